#include "results/results_file.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "input/plain_race_file.h"

namespace ap {

namespace {

long long Value(std::u16string_view line, int start, int length) { return ReadInteger(MidView(line, start, length)); }

bool IsDigitAt(std::u16string_view line, int column) {
    const std::u16string_view c = MidView(line, column, 1);
    return !c.empty() && c[0] >= u'0' && c[0] <= u'9';
}

bool IsBlankAt(std::u16string_view line, int column) { return TrimView(MidView(line, column, 1)).empty(); }

// The number that stands after "特払い" (today's special payout lines).
long long AmountAfterSpecialMark(std::u16string_view line) {
    const size_t at = line.find(u"特払い");
    return at == std::u16string_view::npos ? 0 : ReadInteger(line.substr(at + 3));
}

// Today's win and place lines: a blank where the classic boat stands, the boat two further on, or
// its special mark two further on.
bool IsTodayWinOrPlaceLine(std::u16string_view line) {
    return IsBlankAt(line, 14) && (IsDigitAt(line, 16) || MidView(line, 19, 3) == u"特払い");
}

// A continuation line of today's layout: blanks up to 17, the combination from 18.
bool IsTodayContinuationLine(std::u16string_view line) {
    return !IsBlankAt(line, 18) && TrimView(MidView(line, 1, 17)).empty();
}

bool IsNamedKind(PairKind kind) { return kind != PairKind::Continuation && kind != PairKind::Other; }

// Combination from `start` up to the first blank, payout ending at `payoutEnd`, popularity from
// `popularityStart` to `popularityEnd`.
void ReadTodayFields(PairLine& p, std::u16string_view line, int start, int payoutEnd, int popularityStart,
                     int popularityEnd) {
    const std::u16string_view rest = MidView(line, start, static_cast<int>(line.size()));
    p.Combination = rest.substr(0, rest.find(u' '));
    const int after = start + static_cast<int>(p.Combination.size());
    p.PayoutField = TrimView(MidView(line, after, payoutEnd - after + 1));
    p.Payout = ReadInteger(p.PayoutField);
    p.Popularity = TrimView(MidView(line, popularityStart, popularityEnd - popularityStart + 1));
}

}  // namespace

namespace {

// Characters 3-5 trimmed, as a view into the line.
std::u16string_view RaceField(std::u16string_view line) { return TrimView(MidView(line, 3, 3)); }

// Characters 4-6 of the line without its leading blanks, as a view: the venue mark of a begin or
// end line. It is only ever compared with a mark of three letters, which trailing blanks could not
// be part of, so the end of the line is not trimmed.
std::u16string_view VenueMark(std::u16string_view line) {
    const std::u16string_view trimmed = TrimLeftView(line);
    return trimmed.size() >= 6 ? trimmed.substr(3, 3) : std::u16string_view();
}

// A venue's end line or any venue's begin line: where a venue's lines end.
bool EndsVenue(std::u16string_view line) {
    const std::u16string_view mark = VenueMark(line);
    return mark == u"END" || mark == u"BGN";
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The number n of a line that is exactly `VenueBeginLine(n)` for n of two digits, else -1.
int BeginLineVenue(std::u16string_view line) {
    if (line.size() != 6 || line.substr(2) != u"KBGN" || !IsDigit(line[0]) || !IsDigit(line[1])) return -1;
    return (line[0] - u'0') * 10 + (line[1] - u'0');
}

// The number n of a race field that is exactly `IntegerText(n) + "R"` for n below 100, else -1.
int HeaderFieldRace(std::u16string_view field) {
    if (field.size() == 2 && IsDigit(field[0]) && field[1] == u'R') return field[0] - u'0';
    if (field.size() == 3 && IsDigit(field[0]) && field[0] != u'0' && IsDigit(field[1]) && field[2] == u'R')
        return (field[0] - u'0') * 10 + (field[1] - u'0');
    return -1;
}

constexpr int kIndexedNumbers = 100;  // venue begin lines and race headers of numbers 0-99

}  // namespace

struct ResultsIndex {
    TextLines lines;  // the lines it was built for (held, so no other lines can take their place)
    // (number, line) pairs in ascending order: the begin lines of each venue, the headers of each race.
    std::vector<std::pair<int, std::uint32_t>> venueBegins, raceHeaders;
    std::vector<std::uint32_t> venueEdges;  // lines that end a venue, ascending
    std::vector<std::uint32_t> anyBegins;   // begin lines of any venue, ascending
    std::vector<std::uint32_t> todayLines;  // payout lines of today's layout, ascending

    explicit ResultsIndex(const TextLines& text) : lines(text) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::u16string_view line = lines.View(i);
            const auto at = static_cast<std::uint32_t>(i);
            if (const int venue = BeginLineVenue(line); venue >= 0) venueBegins.emplace_back(venue, at);
            if (const int race = HeaderFieldRace(RaceField(line)); race >= 0) raceHeaders.emplace_back(race, at);
            const std::u16string_view mark = VenueMark(line);
            if (mark == u"END" || mark == u"BGN") venueEdges.push_back(at);
            if (mark == u"BGN") anyBegins.push_back(at);
            if (IsTodayPayoutLine(line)) todayLines.push_back(at);
        }
        std::stable_sort(venueBegins.begin(), venueBegins.end());
        std::stable_sort(raceHeaders.begin(), raceHeaders.end());
    }

    // The first line from `from` on among the pairs of `number`.
    static std::optional<std::size_t> FirstOf(const std::vector<std::pair<int, std::uint32_t>>& pairs, int number,
                                              std::size_t from) {
        const auto it = std::lower_bound(pairs.begin(), pairs.end(), std::pair<int, std::uint32_t>(number, 0),
                                         [from](const auto& a, const auto& b) {
                                             return a.first != b.first ? a.first < b.first : a.second < from;
                                         });
        if (it == pairs.end() || it->first != number) return std::nullopt;
        return it->second;
    }
    // The first of `lines` from `from` on.
    static std::optional<std::size_t> FirstFrom(const std::vector<std::uint32_t>& lines, std::size_t from) {
        const auto it = std::lower_bound(lines.begin(), lines.end(), from, [](std::uint32_t a, std::size_t b) { return a < b; });
        if (it == lines.end()) return std::nullopt;
        return *it;
    }
    // The last of `lines` up to `to`.
    static std::optional<std::size_t> LastUpTo(const std::vector<std::uint32_t>& lines, std::size_t to) {
        const auto it = std::upper_bound(lines.begin(), lines.end(), to, [](std::size_t a, std::uint32_t b) { return a < b; });
        if (it == lines.begin()) return std::nullopt;
        return *std::prev(it);
    }
    std::optional<std::size_t> FirstEdge(std::size_t from) const { return FirstFrom(venueEdges, from); }
};

namespace {

const ResultsIndex& IndexOf(const ResultsFile& file) {
    if (!file.Index || !file.Index->lines.SameLinesAs(file.Lines)) file.Index = std::make_shared<const ResultsIndex>(file.Lines);
    return *file.Index;
}

}  // namespace

namespace {

// A copy whose CR LF pairs were turned around (LF CR) would read as a blank line after every line,
// every venue block out of step and each venue "not finished": an LF CR pair is one line end, as
// CR LF is. The line ends are read in order, so the CR LF CR LF of an empty line stays two ends.
// Nothing is copied unless such a pair is there.
std::optional<std::string> WithTurnedLineEndsMended(std::string_view bytes) {
    std::optional<std::string> mended;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        const bool pair = i + 1 < bytes.size() && (bytes[i + 1] == '\r' || bytes[i + 1] == '\n') && bytes[i + 1] != c;
        if (pair && c == '\n') {
            if (!mended) mended.emplace();
            mended->append(bytes.substr(copied, i - copied));
            mended->append("\r\n");
            copied = i + 2;
        }
        if (pair) ++i;
    }
    if (mended) mended->append(bytes.substr(copied));
    return mended;
}

}  // namespace

ResultsFile ResultsFileFromBytes(std::string_view bytes) {
    ResultsFile file;
    const std::optional<std::string> mended = WithTurnedLineEndsMended(bytes);
    file.Lines = TextLines::FromBytes(mended ? std::string_view(*mended) : bytes);
    IndexOf(file);
    return file;
}

bool IsResultsFileText(const ResultsFile& file) {
    if (file.Lines.empty() || file.Lines.View(0) != kResultsFileStartLine) return false;
    for (std::size_t i = 1; i < file.Lines.size(); ++i) {
        if (!IsAnyVenueBeginLine(file.Lines.View(i))) continue;
        i = VenueEndIndex(file, i + 1);
        if (i >= file.Lines.size() || !IsVenueEndLine(file.Lines.View(i))) return false;
    }
    return true;
}

std::vector<int> UnfinishedVenues(const ResultsFile& file) {
    std::vector<int> venues;
    for (std::size_t i = 0; i + 1 < file.Lines.size(); ++i)
        if (IsAnyVenueBeginLine(file.Lines.View(i)) && file.Lines.View(i + 1).empty())
            venues.push_back(static_cast<int>(ReadInteger(Left(Trim(file.Lines.View(i)), 2))));
    return venues;
}

ResultsFile LoadResultsFile(std::u16string_view path) {
    // The result panel reads the day's results file again for every race shown (an archive is
    // even extracted anew); the lines decoded from the last bytes read are kept, so the same
    // bytes are decoded only once.
    thread_local std::string lastBytes;
    thread_local ResultsFile lastFile;
    std::string bytes = ReadPlainRaceFile(path);
    if (bytes.empty() || bytes != lastBytes) {
        lastFile = ResultsFileFromBytes(bytes);
        lastBytes = std::move(bytes);
    }
    ResultsFile file = lastFile;
    file.Next = 0;
    return file;
}

std::u16string_view ReadLineView(ResultsFile& file) {
    if (file.Next >= file.Lines.size()) throw AppError(kReadPastEnd);
    return file.Lines.View(file.Next++);
}

std::u16string_view CurrentLineView(const ResultsFile& file) {
    if (file.Next == 0 || file.Next > file.Lines.size()) return {};
    return file.Lines.View(file.Next - 1);
}

std::u16string ReadLine(ResultsFile& file) { return std::u16string(ReadLineView(file)); }

std::u16string CurrentLine(const ResultsFile& file) { return std::u16string(CurrentLineView(file)); }

namespace {

// Reads `count` lines without looking at them: AppError 62, with every line read, when fewer are left.
void PassLines(ResultsFile& file, int count) {
    if (count <= 0) return;
    if (file.Next >= file.Lines.size() || file.Lines.size() - file.Next < static_cast<std::size_t>(count)) {
        file.Next = std::max(file.Next, file.Lines.size());
        throw AppError(kReadPastEnd);
    }
    file.Next += static_cast<std::size_t>(count);
}

}  // namespace

std::u16string SkipLines(ResultsFile& file, int count) {
    PassLines(file, count);
    return CurrentLine(file);
}

std::u16string VenueBeginLine(int venue) { return TwoDigits(venue) + u"KBGN"; }

bool IsVenueEndLine(std::u16string_view line) { return VenueMark(line) == u"END"; }

bool IsAnyVenueBeginLine(std::u16string_view line) { return VenueMark(line) == u"BGN"; }

std::optional<std::size_t> VenueBeginIndex(const ResultsFile& file, int venue, std::size_t from) {
    if (venue >= 0 && venue < kIndexedNumbers) return ResultsIndex::FirstOf(IndexOf(file).venueBegins, venue, from);
    const std::u16string begin = VenueBeginLine(venue);
    for (std::size_t i = from; i < file.Lines.size(); ++i)
        if (file.Lines.View(i) == begin) return i;
    return std::nullopt;
}

std::size_t FindVenueBlock(ResultsFile& file, int venue) {
    const std::optional<std::size_t> at = VenueBeginIndex(file, venue, file.Next);
    if (!at) {
        file.Next = std::max(file.Next, file.Lines.size());
        throw AppError(kReadPastEnd);
    }
    file.Next = *at + 1;
    return *at;
}

ResultsLayout VenueLayoutAt(const ResultsFile& file, std::size_t index) {
    const TextLines& lines = file.Lines;
    if (lines.empty()) return ResultsLayout::Classic;
    if (index >= lines.size()) index = lines.size() - 1;
    const ResultsIndex& at = IndexOf(file);
    // Back to the venue's begin line (that line too), and on up to the line that ends the venue.
    const std::size_t begin = ResultsIndex::LastUpTo(at.anyBegins, index).value_or(0);
    if (const auto today = ResultsIndex::LastUpTo(at.todayLines, index); today && *today >= begin)
        return ResultsLayout::Today;
    const std::size_t end = at.FirstEdge(index + 1).value_or(lines.size());
    if (const auto today = ResultsIndex::FirstFrom(at.todayLines, index + 1); today && *today < end)
        return ResultsLayout::Today;
    return ResultsLayout::Classic;
}

std::size_t VenueEndIndex(const ResultsFile& file, std::size_t from) {
    return IndexOf(file).FirstEdge(from).value_or(std::max(from, file.Lines.size()));
}

VenueStatus ReadVenueStatus(ResultsFile& file, bool testLine1) {
    if (ReadLineView(file).empty() && testLine1) return VenueStatus::NotFinished;
    PassLines(file, kFirstRaceLine - kVenueStatusLine);
    return IsVenueEndLine(CurrentLineView(file)) ? VenueStatus::Cancelled : VenueStatus::Racing;
}

bool IsRaceHeader(std::u16string_view line, int race) { return RaceField(line) == IntegerText(race) + u"R"; }

std::optional<std::size_t> RaceHeaderIndex(const ResultsFile& file, std::size_t from, int race) {
    if (race >= 0 && race < kIndexedNumbers) {
        const ResultsIndex& index = IndexOf(file);
        const std::optional<std::size_t> header = ResultsIndex::FirstOf(index.raceHeaders, race, from);
        const std::optional<std::size_t> edge = index.FirstEdge(from);
        // A race never run has no section: the venue's end comes first, never another venue's race.
        if (header && (!edge || *header <= *edge)) return header;
        if (edge) return std::nullopt;
        throw AppError(kReadPastEnd);
    }
    const std::u16string header = IntegerText(race) + u"R";
    for (std::size_t i = from;; ++i) {
        if (i >= file.Lines.size()) throw AppError(kReadPastEnd);
        const std::u16string_view line = file.Lines.View(i);
        if (RaceField(line) == header) return i;
        if (EndsVenue(line)) return std::nullopt;
    }
}

std::optional<std::size_t> FindRaceInVenue(ResultsFile& file, int race) {
    if (file.Next == 0) ReadLine(file);
    try {
        const std::optional<std::size_t> header = RaceHeaderIndex(file, file.Next - 1, race);
        file.Next = header ? *header + 1 : VenueEndIndex(file, file.Next - 1) + 1;
        return header;
    } catch (const AppError&) {
        file.Next = file.Lines.size();
        throw;
    }
}

std::size_t FindRaceSection(ResultsFile& file, int race) {
    const std::optional<std::size_t> header = FindRaceInVenue(file, race);
    if (!header) throw AppError(kReadPastEnd);
    return *header;
}

bool IsVoidRaceLine(std::u16string_view line) { return TrimView(line) == u"レース不成立"; }

bool IsVoidPairLine(std::u16string_view line) { return Right(line, 3) == u"不成立"; }

FinishLine ParseFinishLine(std::u16string_view line, ResultsLayout layout) {
    FinishLine f;
    f.RacerNumber = MidView(line, 9, 4);
    f.Finish = MidView(line, 3, 2);
    f.Boat = MidView(line, 7, 1);
    f.RacerName = MidView(line, 14, layout == ResultsLayout::Today ? 8 : 7);
    f.ColumnShift = ReadNumber(MidView(line, 39, 1)) != 0 ? 0 : 1;
    const int s = f.ColumnShift;
    f.Course = MidView(line, 39 + s, 1);
    f.StartTiming = MidView(line, 43 + s, 5);
    const std::u16string_view mark = MidView(line, 43 + s, 1);
    f.StartMark = mark.empty() ? u' ' : mark[0];
    f.StartSeconds = ReadNumber(MidView(line, 44 + s, 4));
    f.RaceTime = MidView(line, 53 + s, 6);
    const std::u16string_view trimmed = TrimLeftView(line);
    if (!trimmed.empty() && (trimmed[0] == u'F' || trimmed[0] == u'L' || trimmed[0] == u'K')) f.RefundCode = trimmed[0];
    return f;
}

WinLine ParseWinLine(std::u16string_view line) {
    WinLine w;
    if (IsTodayWinOrPlaceLine(line)) {
        w.Layout = ResultsLayout::Today;
        w.BoatText = MidView(line, 16, 1);
        w.Boat = static_cast<int>(Value(line, 16, 1));
        w.SpecialPayout = w.Boat == 0 && MidView(line, 19, 3) == u"特払い";
        if (w.SpecialPayout) {
            w.SpecialAmount = AmountAfterSpecialMark(line);
            return w;
        }
        w.Payout = Value(line, 17, 13);
        w.HasSecond = IsDigitAt(line, 32);
        if (w.HasSecond) {
            w.SecondBoatText = MidView(line, 32, 1);
            w.SecondPayout = Value(line, 33, 13);
        }
        return w;
    }
    w.BoatText = MidView(line, 14, 1);
    w.Boat = static_cast<int>(Value(line, 14, 1));
    w.SpecialPayout = w.Boat == 0 && MidView(line, 17, 3) == u"特払い";
    w.SpecialAmount = Value(line, 20, 5);
    w.Payout = Value(line, 23, 5);
    w.HasSecond = line.size() >= 30;
    if (w.HasSecond) {
        w.SecondBoatText = MidView(line, 30, 1);
        w.SecondPayout = Value(line, 39, 5);
    }
    return w;
}

PlaceLine ParsePlaceLine(std::u16string_view line) {
    PlaceLine p;
    p.Field = TrimView(MidView(line, 14, 8));
    p.Void = p.Field == u"不成立";
    p.SpecialPayout = p.Field == u"特払い";
    p.SpecialAmount = Value(line, 20, 5);
    if (IsTodayWinOrPlaceLine(line)) {
        p.Layout = ResultsLayout::Today;
        if (p.SpecialPayout) {
            p.SpecialAmount = AmountAfterSpecialMark(line);
            return p;
        }
        if (p.Void) return p;
        for (int i = 0; i < 3 && IsDigitAt(line, 16 + 16 * i); ++i) {
            p.BoatText[i] = MidView(line, 16 + 16 * i, 1);
            p.Payout[i] = Value(line, 17 + 16 * i, 13);
            p.Count = i + 1;
        }
        return p;
    }
    if (p.Field.empty() || p.Void || p.SpecialPayout) return p;
    static constexpr int kBoatColumn[3] = {14, 30, 46};
    static constexpr int kPayoutColumn[3] = {23, 39, 55};
    p.Count = line.size() >= 46 ? 3 : line.size() >= 30 ? 2 : 1;
    for (int i = 0; i < p.Count; ++i) {
        p.BoatText[i] = MidView(line, kBoatColumn[i], 1);
        p.Payout[i] = Value(line, kPayoutColumn[i], 5);
    }
    return p;
}

PairKind TodayBetKind(std::u16string_view betType) {
    // Each of them has 連 in the middle: most lines are told apart by one character.
    if (betType.size() != 3 || betType[1] != u'連') return PairKind::Other;
    if (betType == u"２連単") return PairKind::Exacta;
    if (betType == u"２連複") return PairKind::Quinella;
    if (betType == u"拡連複") return PairKind::Wide;
    if (betType == u"３連単") return PairKind::Trifecta;
    if (betType == u"３連複") return PairKind::Trio;
    return PairKind::Other;
}

bool IsTodayPayoutLine(std::u16string_view line) {
    // Checked on every line of a venue block, so without building a text first.
    return line.size() >= 11 && TodayBetKind(line.substr(8, 3)) != PairKind::Other;
}

PairLine ParsePairLine(std::u16string_view line, PairKind previous) {
    PairLine p;
    const PairKind todayKind = TodayBetKind(MidView(line, 9, 3));
    if (todayKind != PairKind::Other || IsTodayContinuationLine(line)) {
        p.Layout = ResultsLayout::Today;
        p.Kind = todayKind != PairKind::Other ? todayKind : PairKind::Continuation;
        p.Continues = todayKind != PairKind::Other ? todayKind : previous;
        p.BetType = todayKind != PairKind::Other ? MidView(line, 9, 3) : std::u16string_view(u"   ");
        if (line.find(u"特払い") != std::u16string_view::npos) {
            p.Special = true;
            p.Payout = AmountAfterSpecialMark(line);
        } else if (MidView(line, 15, 3) == u"不成立" || IsVoidPairLine(TrimRightView(line))) {
            p.Void = true;
        } else if (p.Kind == PairKind::Continuation) {
            ReadTodayFields(p, line, 18, 31, 36, 41);
        } else {
            ReadTodayFields(p, line, 15, 28, 33, 38);
        }
        return p;
    }
    p.BetType = MidView(line, 9, 2);
    if (p.BetType == u"連単")
        p.Kind = PairKind::Exacta;
    else if (p.BetType == u"連複")
        p.Kind = PairKind::Quinella;
    else if (TrimView(p.BetType).empty())
        p.Kind = PairKind::Continuation;
    else
        p.Kind = PairKind::Other;
    if (p.Kind == PairKind::Exacta || p.Kind == PairKind::Quinella)
        p.Continues = p.Kind;
    else if (p.Kind == PairKind::Continuation && IsNamedKind(previous))
        p.Continues = previous;
    else
        p.Continues = PairKind::Other;
    p.Combination = TrimView(MidView(line, 14, 6));
    p.PayoutField = TrimView(MidView(line, 23, 7));
    p.Payout = ReadInteger(p.PayoutField);
    p.Popularity = TrimView(MidView(line, 36, 4));
    p.Technique = TrimView(MidView(line, 50, 10));
    return p;
}

std::u16string PairLine::PayoutText() const { return Special ? IntegerText(Payout) : std::u16string(PayoutField); }

namespace {

// The pair lines from the current line up to the first empty line, which is left current. Today's
// payout lines go on after empty lines where a void 拡連複 left its continuation lines empty.
void ReadPairLines(ResultsFile& file, RaceSection& r) {
    PairKind previous = r.Pairs.empty() ? PairKind::Other : r.Pairs.back().Continues;
    for (;;) {
        for (std::u16string_view line = CurrentLineView(file); !line.empty(); line = ReadLineView(file)) {
            r.Pairs.push_back(ParsePairLine(line, previous));
            previous = r.Pairs.back().Continues;
        }
        if (r.Pairs.empty() || r.Pairs.back().Layout != ResultsLayout::Today) return;
        std::size_t next = file.Next;
        while (next < file.Lines.size() && file.Lines.View(next).empty()) ++next;
        if (next >= file.Lines.size() || !IsTodayPayoutLine(file.Lines.View(next))) return;
        file.Next = next + 1;
    }
}

}  // namespace

RaceSection ReadRaceSection(ResultsFile& file, std::optional<ResultsLayout> venueLayout) {
    RaceSection r;
    r.HeaderIndex = file.Next - 1;
    r.Layout = venueLayout ? *venueLayout : VenueLayoutAt(file, r.HeaderIndex);
    r.Technique = TrimView(MidView(ReadLineView(file), 51, 5));  // H+1
    ReadLineView(file);  // H+2
    for (auto& finisher : r.Finishers) finisher = ParseFinishLine(ReadLineView(file), r.Layout);
    ReadLineView(file);  // separator
    const std::u16string_view h10 = ReadLineView(file);
    if (IsVoidRaceLine(h10)) {
        r.RaceVoid = true;
        return r;
    }
    r.Win = ParseWinLine(h10);
    r.Place = ParsePlaceLine(ReadLineView(file));
    if (ReadLineView(file).empty()) ReadLineView(file);
    if (IsVoidPairLine(CurrentLineView(file))) {
        r.PairBetsVoid = true;
        const std::u16string_view voidLine = CurrentLineView(file);
        r.VoidFollowingLine = ReadLineView(file);
        // Today's void ２連単 line is followed by the other bet types' lines.
        if (IsTodayPayoutLine(voidLine) && IsTodayPayoutLine(r.VoidFollowingLine)) {
            r.Pairs.push_back(ParsePairLine(voidLine));
            ReadPairLines(file, r);
        }
        return r;
    }
    if (CurrentLineView(file).empty()) ReadLineView(file);
    ReadPairLines(file, r);
    return r;
}

int BoatPicture(std::u16string_view boatText) {
    if (boatText.size() != 1 || boatText[0] < u'0' || boatText[0] > u'6') throw AppError(kIndexOutOfRange);
    return boatText[0] - u'0';
}

}  // namespace ap
