// Writes the race day of model.h as the official files: the racer statistics file (412-byte
// records), the entry file (Byymmdd.TXT) and the results file (Kyymmdd.TXT), all code page 932,
// the text files with CR LF line ends. Each function gives the file's bytes; the caller stores them.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "core/text.h"
#include "core/venues.h"
#include "model.h"

namespace gen {

// ---------------------------------------------------------------------------------------------
// Text helpers

inline std::string Cp932(std::u16string_view text) {
    // Encoding failure throws rather than dropping or replacing characters, so any text in the
    // model that code page 932 cannot hold stops generation with the offending text in the
    // message.
    auto bytes = ap::EncodeCp932(text);
    if (!bytes) throw std::runtime_error("text without a code page 932 form: " + ap::ToUtf8(text));
    return *bytes;
}

// A line built by placing texts at 1-based character columns; gaps are blanks.
class Line {
public:
    // Converts the 1-based column to an index, grows the line with blanks when the text would run
    // past its end, then overwrites in place, so a later Put over the same columns wins. Columns
    // count UTF-16 units, not bytes: a full-width character takes one column here but two bytes
    // once encoded. Example: an empty line, Put(3, u"AB") gives "  AB".
    Line& Put(int column, std::u16string_view text) {
        const std::size_t start = static_cast<std::size_t>(column - 1);
        if (text_.size() < start + text.size()) text_.resize(start + text.size(), u' ');
        text_.replace(start, text.size(), text);
        return *this;
    }
    const std::u16string& Text() const { return text_; }

private:
    std::u16string text_;
};

// Widens each byte to one UTF-16 unit, which gives the same characters only for ASCII input such
// as the output of std::to_string.
inline std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Zero-padded decimal digits; a value too wide keeps its last digits.
inline std::u16string Digits(long long value, int width) {
    // Negative values are written as zero. Digits(7, 3) gives "007"; Digits(12345, 3) keeps the
    // last three digits, "345".
    std::string s = std::to_string(value < 0 ? 0 : value);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return Ascii(s.substr(s.size() - static_cast<std::size_t>(width)));
}

// Pads on the left only; text already as wide as or wider than width comes back unchanged, never
// cut.
inline std::u16string RightAligned(std::u16string_view text, int width, char16_t fill = u' ') {
    std::u16string s(text);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), fill);
    return s;
}

// Blank-padded on the left; unlike Digits, a value wider than width is not cut.
inline std::u16string Number(long long value, int width) { return RightAligned(Ascii(std::to_string(value)), width); }

// Hundredths as a decimal with two places ("4.23"), right-aligned.
inline std::u16string Hundredths(int value, int width) {
    // For non-negative values: 423 gives "4" + "." + "23" = "4.23", and 5 gives "0.05" because a
    // remainder below 10 gets a leading zero.
    std::string s = std::to_string(value / 100) + "." + (value % 100 < 10 ? "0" : "") + std::to_string(value % 100);
    return RightAligned(Ascii(s), width);
}

// Maps '0' to '9' onto the full-width digits starting at U+FF10 and a blank onto the ideographic
// space; other characters pass unchanged.
inline std::u16string FullWidthDigits(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) out += (c >= u'0' && c <= u'9') ? static_cast<char16_t>(u'０' + (c - u'0')) : (c == u' ' ? u'　' : c);
    return out;
}

// A number in full-width digits right-aligned in `width` with ideographic spaces ("　４", "１２").
inline std::u16string FullWidthNumber(int value, int width) {
    return RightAligned(FullWidthDigits(Ascii(std::to_string(value))), width, u'　');
}

// Every line, the last one included, ends with CR LF.
inline std::u16string TextLines(const std::vector<std::u16string>& lines) {
    std::u16string all;
    for (const auto& line : lines) all += line + u"\r\n";
    return all;
}

// The venue name as the sheets print it: two-character names spread with an ideographic space.
inline std::u16string SpacedVenueName(int venue) {
    // A name of exactly two characters becomes three, with an ideographic space between them;
    // names of any other length are returned as they are.
    std::u16string name = ap::VenueName(venue);
    return name.size() == 2 ? std::u16string{name[0], u'　', name[1]} : name;
}

// Pads with fill or cuts so that the result is exactly width UTF-16 units.
inline std::u16string PadTo(std::u16string text, std::size_t width, char16_t fill) {
    if (text.size() < width) text.resize(width, fill);
    return text.substr(0, width);
}

// ---------------------------------------------------------------------------------------------
// Racer statistics file

// A field of exactly `width` bytes: the text encoded, blanks after it, cut at a character edge.
inline std::string Field(std::u16string_view text, std::size_t width) {
    // Encodes one character at a time so a double-byte character is never split at the field's
    // end. The first character that would overflow stops the loop, and blanks fill the rest.
    // Example: width 3 and two double-byte characters gives the first character's two bytes and
    // one blank.
    std::string out;
    for (char16_t c : text) {
        std::string one = Cp932(std::u16string_view(&c, 1));
        if (out.size() + one.size() > width) break;
        out += one;
    }
    out.resize(width, ' ');
    return out;
}

inline std::string CourseGroupA(const Racer& r, const CourseStats& s) {
    // A racer whose course data is Blank gets 13 blanks. Otherwise 3 + 4 + 3 + 3 digits fill the
    // group exactly.
    if (r.courseData == CourseData::Blank) return std::string(13, ' ');
    return Field(Digits(s.starts, 3) + Digits(s.topTwo10, 4) + Digits(s.st100, 3) + Digits(s.stRank100, 3), 13);
}

inline std::string CourseGroupB(const Racer& r, const CourseStats& s) {
    // Wins and second places, 3 digits each, followed by 28 zeros, making 34 bytes.
    if (r.courseData == CourseData::Blank) return std::string(34, ' ');
    return Field(Digits(s.firsts, 3) + Digits(s.seconds, 3) + std::u16string(28, u'0'), 34);
}

// One 412-byte record.
inline std::string RacerRecordBytes(const Racer& r, const std::u16string& periodStart, const std::u16string& periodEnd) {
    // Fields are appended in file order at fixed widths. The fixed fields take 130 bytes and each
    // course entry 13 + 34 = 47, so the 412-byte check below passes only when r.course holds six
    // entries.
    std::string rec;
    rec += Field(Digits(r.number, 4), 4);
    rec += Field(KanjiName8(r), 16);
    rec += Field(r.familyKana + u" " + r.givenKana, 15);
    rec += Field(r.branch, 4);
    rec += Field(r.cls, 2);
    rec += Field(std::u16string(1, r.era), 1);
    rec += Field(Digits(r.birthYear, 2) + Digits(r.birthMonth, 2) + Digits(r.birthDay, 2), 6);
    rec += Field(r.male ? u"1" : u"2", 1);
    rec += Field(Digits(r.age, 2), 2);
    rec += Field(Digits(r.height, 3), 3);
    rec += Field(Digits(r.weight, 2), 2);
    rec += Field(r.blood, 2);
    rec += Field(Digits(r.winRate100, 4), 4);
    rec += Field(Digits(r.topTwo10, 4), 4);
    rec += Field(Digits(r.firsts, 3) + Digits(r.seconds, 3) + Digits(r.starts, 3), 9);
    rec += Field(Digits(r.finals, 2) + Digits(r.wins, 2), 4);
    rec += Field(Digits(r.st100, 3), 3);
    for (const CourseStats& s : r.course) rec += CourseGroupA(r, s);
    rec += Field(r.pastClass[0] + r.pastClass[1] + r.pastClass[2], 6);
    rec += Field(Digits(r.abilityPrev100, 4) + Digits(r.ability100, 4), 8);
    rec += Field(u"00000", 5);
    rec += Field(periodStart + periodEnd, 16);
    rec += Field(Digits(r.trainingClass, 3), 3);
    for (const CourseStats& s : r.course) rec += CourseGroupB(r, s);
    // The branch is spread with an ideographic space, matching how the venue names are printed,
    // into an 8-byte field.
    rec += Field(std::u16string{r.branch[0], u'　', r.branch[1]}, 8);
    rec += Field(u"", 2);
    // A width change to any field above makes every record the wrong size, so it fails here rather
    // than writing a file that readers would misalign.
    if (rec.size() != 412) throw std::logic_error("racer record is not 412 bytes");
    return rec;
}

// The statistics period the file of `day` covers, as YYYYMMDD texts.
inline std::pair<std::u16string, std::u16string> StatisticsPeriod(const RaceDay& day) {
    // Files published in April cover November to April; those of October cover May to October.
    int y = day.year;
    // Days from April to September take the previous November to this April; other days take May
    // to October. Examples: 2024-04 gives 20231101 to 20240430, 2024-02 gives 20230501 to
    // 20231031, and 2024-11 gives 20240501 to 20241031.
    if (day.month >= 4 && day.month < 10) return {Digits(y - 1, 4) + u"1101", Digits(y, 4) + u"0430"};
    if (day.month < 4) y -= 1;
    return {Digits(y, 4) + u"0501", Digits(y, 4) + u"1031"};
}

// "fanYYMM": the racer file in force on the day (YYMM 04 from April, 10 from October).
inline std::string RacerFileStem(const RaceDay& day) {
    int y = day.year % 100;
    // January to March belong to the previous year's October file; adding 99 wraps year 00 to 99.
    // Examples: 2024-02 gives "fan2310" and 2024-05 gives "fan2404".
    if (day.month < 4) y = (y + 99) % 100;
    return "fan" + ap::ToUtf8(Digits(y, 2)) + (day.month >= 4 && day.month < 10 ? "04" : "10");
}

// Records are concatenated with no separators or line ends. Racers whose inRacerFile is false are
// left out, so the day can contain racers the file has no record of.
inline std::string WriteRacerFile(const RaceDay& day) {
    auto [start, end] = StatisticsPeriod(day);
    std::string bytes;
    for (const Racer& r : day.racers)
        if (r.inRacerFile) bytes += RacerRecordBytes(r, start, end);
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Entry file

inline std::u16string DateJapanese(const RaceDay& day) {
    // The year is padded to four full-width digits; month and day are padded to two with
    // ideographic spaces.
    return FullWidthNumber(day.year, 4) + u"年" + FullWidthNumber(day.month, 2) + u"月" + FullWidthNumber(day.day, 2) + u"日";
}

// Appends the twelve header lines of a venue block, starting with its two-digit number and "BBGN".
inline void EntryVenueHead(const RaceDay& day, const Venue& v, std::vector<std::u16string>& out) {
    const std::u16string name = u"ボートレース" + SpacedVenueName(v.number);
    const std::u16string dayOf = u"第" + FullWidthNumber(v.meetingDay, 2) + u"日";
    out.push_back(ap::TwoDigits(v.number) + u"BBGN");
    out.push_back(name + u"   　" + FullWidthNumber(day.month, 2) + u"月" + FullWidthNumber(day.day, 2) + u"日  " +
                  PadTo(v.title, 10, u'　') + u"  " + dayOf);
    out.push_back(u"");
    out.push_back(u"                            ＊＊＊　番組表　＊＊＊");
    out.push_back(u"");
    out.push_back(u"          " + PadTo(v.title, 24, u'　'));
    out.push_back(u"");
    out.push_back(u"   " + dayOf + u"          " + DateJapanese(day) + u"                  " + name);
    out.push_back(u"");
    out.push_back(u"               －内容については主催者発行のものと照合して下さい－");
    out.push_back(u"");
    out.push_back(u"");
}

// Places fields at fixed character columns. The hour fills 34 and 35, the full-width colon stands
// at 36, the minutes fill 37 and 38, and the bet types start at 40. A race name longer than seven
// characters is overwritten by "進入固定" at column 13.
inline std::u16string EntryRaceHeader(const Race& race) {
    Line h;
    h.Put(1, FullWidthNumber(race.number, 2)).Put(3, u"Ｒ").Put(6, race.name);
    if (race.fixedEntry) h.Put(13, u"進入固定");
    const std::u16string time = FullWidthNumber(race.closeHour, 2) + u"：" + FullWidthDigits(Digits(race.closeMinute, 2));
    h.Put(18, u"Ｈ１８００ｍ  電話投票締切予定").Put(34, time);  // the colon stands at 36
    h.Put(40, race.betTypes);
    return h.Text();
}

// Resolves the boat through its member index in the venue and then the racer index in the day; the
// numbers come from these three records.
inline std::u16string EntryBoatLine(const RaceDay& day, const Venue& v, const Race& race, int boat) {
    const Boat& b = race.boats[static_cast<std::size_t>(boat - 1)];
    const Member& m = v.members[static_cast<std::size_t>(b.member)];
    const Racer& r = day.racers[static_cast<std::size_t>(m.racer)];
    Line l;
    l.Put(1, Number(boat, 1));
    l.Put(3, Digits(r.number, 4));
    l.Put(7, EntryName4(r));
    l.Put(11, Digits(r.age, 2));
    l.Put(13, r.branch);
    l.Put(15, Digits(r.weight, 2));
    l.Put(17, r.cls);
    l.Put(19, Hundredths(r.winRate100, 5));
    // The top-two rate is stored in tenths, so multiplying by 10 gives hundredths for Hundredths:
    // 423 becomes "42.30".
    l.Put(24, Hundredths(r.topTwo10 * 10, 6));
    l.Put(30, Hundredths(m.localWin100, 5));
    l.Put(35, Hundredths(m.localTopTwo100, 6));
    l.Put(41, Number(m.motorNo, 3));
    l.Put(44, Hundredths(m.motorTopTwo100, 6));
    l.Put(50, Number(m.boatNo, 3));
    l.Put(53, Hundredths(m.boatTopTwo100, 6));
    l.Put(59, u" ");
    l.Put(60, m.meetingResults);
    // A hayami of zero or below leaves the last two columns blank.
    l.Put(72, b.hayami > 0 ? Number(b.hayami, 2) : u"  ");
    return l.Text();
}

// Wraps all venues between "STARTB" and "FINALB". A venue without data gets a fixed seven-line
// placeholder block. Each race adds its header, the column headings between two rules, and six
// boat lines.
inline std::string WriteEntryFile(const RaceDay& day) {
    std::vector<std::u16string> out;
    out.push_back(u"STARTB");
    const std::u16string rule(79, u'-');
    for (const Venue& v : day.venues) {
        if (!v.hasData) {
            // Not published yet: the head line, an empty line and five lines nobody reads.
            out.push_back(ap::TwoDigits(v.number) + u"BBGN");
            out.push_back(u"");
            out.push_back(u"ボートレース" + SpacedVenueName(v.number));
            out.push_back(u"");
            out.push_back(u"　　　　番組未発表");
            out.push_back(u"");
            out.push_back(ap::TwoDigits(v.number) + u"BEND");
            continue;
        }
        EntryVenueHead(day, v, out);
        for (const Race& race : v.races) {
            out.push_back(EntryRaceHeader(race));
            out.push_back(rule);
            out.push_back(u"艇 選手 選手  年 支 体級    全国      当地     モーター   ボート   今節成績  早");
            out.push_back(u"番 登番  名   齢 部 重別 勝率  2率  勝率  2率  NO  2率  NO  2率  １２３４５６見");
            out.push_back(rule);
            for (int b = 1; b <= 6; ++b) out.push_back(EntryBoatLine(day, v, race, b));
            // After the last race of the venue, found by address, "BEND" closes the block; after
            // other races a blank line separates them. A venue with data but no races gets no
            // "BEND" line.
            out.push_back(&race == &v.races.back() ? ap::TwoDigits(v.number) + u"BEND" : u"");
        }
    }
    out.push_back(u"FINALB");
    return Cp932(TextLines(out));
}

// ---------------------------------------------------------------------------------------------
// Results file

inline std::u16string RaceTimeText(int tenths) {
    // Zero means no recorded time and gives a blank template. Example: 1125 tenths gives minutes
    // 1125 / 600 = 1, seconds 112 % 60 = 52 and tenth 5, so "1.52.5".
    if (tenths == 0) return u" .  . ";
    const int minutes = tenths / 600, seconds = tenths / 10 % 60, tenth = tenths % 10;
    return Ascii(std::to_string(minutes) + "." + (seconds < 10 ? "0" : "") + std::to_string(seconds) + "." +
                 std::to_string(tenth));
}

inline std::u16string FinishLineText(const RaceDay& day, const Venue& v, const Race& race, const FinishLine& f) {
    const Member& m = v.members[static_cast<std::size_t>(race.boats[static_cast<std::size_t>(f.boat - 1)].member)];
    const Racer& r = day.racers[static_cast<std::size_t>(m.racer)];
    // A shifted line moves the course, start timing and race time one column to the right.
    const int s = f.shifted ? 1 : 0;
    Line l;
    l.Put(3, f.code).Put(7, Number(f.boat, 1)).Put(9, Digits(r.number, 4)).Put(14, ResultName7(r));
    l.Put(23, Number(m.motorNo, 2)).Put(28, Number(m.boatNo, 2));
    if (f.exhibition100 > 0) l.Put(32, Hundredths(f.exhibition100, 4));
    // The course and start timing are written only for a boat with a course; the start mark goes
    // before the timing.
    if (f.course > 0) {
        l.Put(39 + s, Number(f.course, 1));
        l.Put(43 + s, std::u16string(1, f.startMark) + Hundredths(f.st100, 4));
    }
    // Every line runs to the race time, so a boat that did not start has a blank course column.
    l.Put(53 + s, f.code == u"K " ? u"      " : RaceTimeText(f.raceTimeTenths));
    return l.Text();
}

// An empty bet type writes two blanks, so continuation lines keep the same columns as the first.
inline std::u16string PairLineText(const std::u16string& betType, const PairPayout& p, const std::u16string& technique) {
    Line l;
    l.Put(9, betType.empty() ? u"  " : betType).Put(14, p.combination).Put(23, Number(p.yen, 7));
    l.Put(32, u"人気").Put(36, Number(p.popularity, 4));
    if (!technique.empty()) l.Put(50, technique);
    return l.Text();
}

// Each section holds the race header, the column headings, a rule, the finish lines and a blank
// line, followed by the payouts unless the race is void.
inline void WriteRaceSection(const RaceDay& day, const Venue& v, const Race& race, std::vector<std::u16string>& out) {
    const RaceResult& res = race.result;
    out.push_back(Line().Put(3, Number(race.number, 2) + u"R").Put(13, race.name).Put(38, u"H1800m  晴　  風  北西　 3m  波　  2cm").Text());
    // The technique goes either in the headings line at column 51 or, when techniqueInExactaLine
    // is set, into the first exacta line only.
    const std::u16string technique = res.techniqueInExactaLine ? u"" : res.technique;
    out.push_back(Line()
                      .Put(1, u"  着 艇 登番 　選　手　名　　ﾓｰﾀｰ ﾎﾞｰﾄ 展示 進入 ｽﾀｰﾄﾀｲﾐﾝｸ ﾚｰｽﾀｲﾑ ")
                      .Put(51, PadTo(technique, 5, u'　'))
                      .Text());
    out.push_back(std::u16string(79, u'-'));
    for (const FinishLine& f : res.lines) out.push_back(FinishLineText(day, v, race, f));
    out.push_back(u"");

    if (res.outcome == Outcome::Void) {
        // The next race's header follows at once: readers skip exactly two lines after this one.
        out.push_back(u"        レース不成立");
        return;
    }
    Line win;
    win.Put(9, u"単勝");
    // A special payout replaces the boat and yen pairs on the win line.
    if (res.specialWin > 0) {
        win.Put(17, u"特払い").Put(20, Number(res.specialWin, 5));
    } else {
        win.Put(14, Number(res.win[0].first, 1)).Put(23, Number(res.win[0].second, 5));
        if (res.win.size() > 1) win.Put(30, Number(res.win[1].first, 1)).Put(39, Number(res.win[1].second, 5));
    }
    out.push_back(win.Text());

    Line place;
    place.Put(9, u"複勝");
    if (res.placeVoid) {
        place.Put(14, u"不成立");
    } else {
        // Place entries are written at columns 14, 30 and 46, each with its yen 9 columns further
        // right.
        static const int kBoatColumn[3] = {14, 30, 46};
        for (std::size_t i = 0; i < res.place.size(); ++i)
            place.Put(kBoatColumn[i], Number(res.place[i].first, 1)).Put(kBoatColumn[i] + 9, Number(res.place[i].second, 5));
    }
    out.push_back(place.Text());

    if (res.outcome == Outcome::PairsVoid) {
        out.push_back(u"        連単・連複        不成立");
        return;  // as after a void race, the next header follows at once
    }
    // Some sections have a blank line between the place line and the pairs, as set by the model.
    if (res.emptyLineBeforePairs) out.push_back(u"");
    for (std::size_t i = 0; i < res.exacta.size(); ++i)
        out.push_back(PairLineText(i == 0 ? u"連単" : u"", res.exacta[i],
                                   res.techniqueInExactaLine && i == 0 ? res.technique : u""));
    for (std::size_t i = 0; i < res.quinella.size(); ++i)
        out.push_back(PairLineText(i == 0 ? u"連複" : u"", res.quinella[i], u""));
    // Two blank lines end every section that has pairs.
    out.push_back(u"");
    out.push_back(u"");
}

inline std::u16string PayoutSummaryRow(const Venue& v, const Race& race) {
    Line row;
    row.Put(12, Number(race.number, 2) + u"R");
    if (v.results == VenueResults::Cancelled) return row.Put(17, u"中　止").Text();
    const RaceResult& res = race.result;
    if (res.outcome != Outcome::Normal) return row.Put(17, u"不成立").Text();
    if (!res.exacta.empty()) row.Put(17, res.exacta[0].combination).Put(24, Number(res.exacta[0].yen, 7));
    if (!res.quinella.empty()) row.Put(34, res.quinella[0].combination).Put(41, Number(res.quinella[0].yen, 7));
    return row.Text();
}

// Builds a 27-line head: twelve fixed lines followed by one summary row per race shown. With
// twelve races, that is 24 lines plus 3 blanks. With more than fifteen rows the head runs past 27
// lines, because the padding loop only adds lines.
inline void ResultsVenueHead(const RaceDay& day, const Venue& v, std::vector<std::u16string>& out) {
    const std::u16string date = Ascii(std::to_string(day.year) + "/") + Number(day.month, 2) + u"/" + Number(day.day, 2);
    const std::u16string dayOf = u"第" + Number(v.meetingDay, 2) + u"日";
    const std::size_t first = out.size();
    out.push_back(ap::TwoDigits(v.number) + u"KBGN");
    // Line 1 stays empty until every race of the venue has been run.
    out.push_back(v.results == VenueResults::Unfinished
                      ? u""
                      : PadTo(SpacedVenueName(v.number), 3, u'　') + u"［成績］      " + Number(day.month, 2) + u"/" +
                            Number(day.day, 2) + u"      " + PadTo(v.title, 10, u'　') + u"  " + dayOf);
    out.push_back(u"");
    out.push_back(u"                            ＊＊＊　競走成績　＊＊＊");
    out.push_back(u"");
    out.push_back(u"          " + PadTo(v.title, 24, u'　'));
    out.push_back(u"");
    out.push_back(u"   " + dayOf + u"          " + date + u"                             ボートレース" + SpacedVenueName(v.number));
    out.push_back(u"");
    out.push_back(u"               －内容については主催者発行のものと照合して下さい－");
    out.push_back(u"");
    out.push_back(u"   [払戻金]       連単             連複");
    // An unfinished venue lists only its finishedRaces first races; the others list all of them.
    const std::size_t shown = v.results == VenueResults::Unfinished ? static_cast<std::size_t>(v.finishedRaces) : v.races.size();
    for (std::size_t i = 0; i < shown; ++i) out.push_back(PayoutSummaryRow(v, v.races[i]));
    while (out.size() - first < 27) out.push_back(u"");  // lines 0 to 26
}

// Wraps all venues between "STARTK" and "FINALK". An unpublished venue gets an eight-line
// placeholder block. A cancelled venue gets only its head, and others get one section per race
// shown.
inline std::string WriteResultsFile(const RaceDay& day) {
    std::vector<std::u16string> out;
    out.push_back(u"STARTK");
    for (const Venue& v : day.venues) {
        if (v.results == VenueResults::NotPublished) {
            // The block the official service keeps for a venue until its races are over.
            out.push_back(ap::TwoDigits(v.number) + u"KBGN");
            out.push_back(u"");
            out.push_back(u"");
            out.push_back(u"ボートレース" + SpacedVenueName(v.number));
            out.push_back(u"データは、この場の全レース終了後に登録されます。");
            out.push_back(u"");
            out.push_back(u"");
            out.push_back(ap::TwoDigits(v.number) + u"KEND");
            continue;
        }
        ResultsVenueHead(day, v, out);
        if (v.results != VenueResults::Cancelled) {
            const std::size_t shown =
                v.results == VenueResults::Unfinished ? static_cast<std::size_t>(v.finishedRaces) : v.races.size();
            for (std::size_t i = 0; i < shown; ++i) WriteRaceSection(day, v, v.races[i], out);
        }
        // Because a cancelled venue writes only its 27-line head, this "KEND" line lands at index
        // 27 of its block.
        out.push_back(ap::TwoDigits(v.number) + u"KEND");  // line 27 of a cancelled meeting
    }
    out.push_back(u"FINALK");
    return Cp932(TextLines(out));
}

}  // namespace gen
