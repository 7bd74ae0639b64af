/*
 * Builds and queries a SQLite history of race days from results and entry files. UpdateDays walks
 * a folder for files whose names give a date, and ChooseDayFile reads and checks them.
 * ReadHistoryDay parses the results into races and joins the entry fields, and AddDay replaces the
 * date's rows in one transaction. LoadRaces reads back whole races under a caller's WHERE clause;
 * ReadResults streams them one race at a time through a callback. The constructor creates and
 * widens the schema and can write, while OpenExisting opens read-only and only checks the tables.
 */
#include "history/race_history.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <tuple>

#include "core/calendar.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "history/sqlite_access.h"
#include "input/archive.h"
#include "input/boat_line.h"
#include "input/entry_file.h"
#include "input/plain_race_file.h"
#include "results/results_file.h"

namespace ap {
namespace {

// ---------------------------------------------------------------------------------------------
// Reading a day

bool IsDigits(std::u16string_view text) {
    // Empty text is not digits, and only ASCII 0-9 count, so a full-width digit fails.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Any other kind gives empty text, which AddPayouts takes as a line to skip.
std::u16string KindName(PairKind kind) {
    switch (kind) {
        case PairKind::Exacta: return u"２連単";
        case PairKind::Quinella: return u"２連複";
        case PairKind::Wide: return u"拡連複";
        case PairKind::Trifecta: return u"３連単";
        case PairKind::Trio: return u"３連複";
        default: return {};
    }
}

// Collects the payouts of one race as kind, combination, amount and popularity. A win line gives
// its boat and, when HasSecond, a second row. Place rows are kept only where the trimmed boat text
// is digits. Pair lines marked special or void, or with no combination, are skipped. Only pair
// lines carry a popularity; the other rows store 0.
void AddPayouts(const RaceSection& section, HistoryRace& race) {
    const WinLine& win = section.Win;
    if (!win.SpecialPayout && win.Boat > 0) {
        race.Payouts.push_back({u"単勝", IntegerText(win.Boat), win.Payout, 0});
        if (win.HasSecond) race.Payouts.push_back({u"単勝", Trim(win.SecondBoatText), win.SecondPayout, 0});
    }
    const PlaceLine& place = section.Place;
    if (!place.Void && !place.SpecialPayout)
        for (int k = 0; k < place.Count; ++k)
            if (IsDigits(Trim(place.BoatText[k])))
                race.Payouts.push_back({u"複勝", Trim(place.BoatText[k]), place.Payout[k], 0});
    for (const PairLine& line : section.Pairs) {
        if (line.Special || line.Void || line.Combination.empty()) continue;
        std::u16string kind = KindName(line.Continues);
        if (kind.empty()) continue;
        race.Payouts.push_back({kind, std::u16string(line.Combination), line.Payout, static_cast<int>(ReadInteger(line.Popularity))});
    }
}

// Fills the boats from the finish lines by boat number. A line whose boat is outside 1..6 is
// dropped, and a boat with no line keeps its defaults.
void AddResults(const RaceSection& section, HistoryRace& race) {
    race.Void = section.RaceVoid;
    for (const FinishLine& f : section.Finishers) {
        const int boat = static_cast<int>(ReadInteger(f.Boat));
        if (boat < 1 || boat > kHistoryBoats) continue;
        HistoryBoat& b = race.Boats[boat - 1];
        b.Racer = static_cast<int>(ReadInteger(f.RacerNumber));
        b.Course = static_cast<int>(ReadInteger(f.Course));
        // A course outside 1..6 reads as 0, and the next line then stores no start timing for that
        // boat.
        if (b.Course < 1 || b.Course > kHistoryBoats) b.Course = 0;
        b.StartMark = f.StartMark;
        b.StartTiming = b.Course ? f.StartSeconds : 0;
        b.Finish = Trim(f.Finish);
        // A refunded boat with a blank finish keeps its refund code as the finish; that code is no
        // digit, so it gives place 0.
        if (f.Refunded() && b.Finish.empty()) b.Finish = std::u16string(1, f.RefundCode);
        // Only a finish of digits 1..6 is a place: "2" gives 2, while "F" or "7" give 0.
        const long long place = IsDigits(b.Finish) ? ReadInteger(b.Finish) : 0;
        b.Place = place >= 1 && place <= kHistoryBoats ? static_cast<int>(place) : 0;
    }
    // A void race keeps its results but gets no payouts.
    if (!section.RaceVoid) AddPayouts(section, race);
}

void ReadResultsVenue(ResultsFile& file, std::size_t begin, int venue, int date, std::vector<HistoryRace>& races) {
    // The results reader works from file.Next. So the cursor is set past the venue line before the
    // status is read, and again past each race header before that race is read.
    file.Next = begin + 1;
    if (ReadVenueStatus(file) != VenueStatus::Racing) return;
    const ResultsLayout layout = VenueLayoutAt(file, begin);
    // Races 1 to 12 are looked up from the venue line on. A number without a header is skipped, so
    // a venue with fewer races gives fewer records.
    for (int r = 1; r <= 12; ++r) {
        std::optional<std::size_t> header = RaceHeaderIndex(file, begin + 1, r);
        if (!header) continue;
        file.Next = *header + 1;
        RaceSection section = ReadRaceSection(file, layout);
        HistoryRace race;
        race.Date = date;
        race.Venue = venue;
        race.Race = r;
        // Boats are numbered before the results are added, so a boat with no finish line still
        // carries its number.
        for (int b = 0; b < kHistoryBoats; ++b) race.Boats[b].Boat = b + 1;
        AddResults(section, race);
        races.push_back(std::move(race));
    }
}

void AddEntryFields(const std::u16string& text, HistoryBoat& b) {
    const BoatLineFields line = ReadBoatLine(text);
    const int racer = static_cast<int>(ReadInteger(line.Number));
    // A blank line (racer 0) adds nothing. A line naming a different racer from the one the
    // results gave is not taken, so one boat never mixes two racers.
    if (racer == 0 || (b.Racer != 0 && racer != b.Racer)) return;
    b.Racer = racer;
    b.EntryKnown = true;
    b.Age = static_cast<int>(ReadInteger(line.Age));
    b.Weight = ReadNumber(line.Weight);
    b.Class = Trim(line.Class);
    b.NationalWin = ReadNumber(line.NationalWin);
    b.NationalTop2 = ReadNumber(line.NationalTopTwo);
    b.LocalWin = ReadNumber(line.LocalWin);
    b.LocalTop2 = ReadNumber(line.LocalTopTwo);
    b.MotorTop2 = ReadNumber(line.MotorTopTwo);
    b.BoatTop2 = ReadNumber(line.BoatTopTwo);
    b.MotorNumber = static_cast<int>(ReadInteger(line.MotorNo));
    b.BoatNumber = static_cast<int>(ReadInteger(line.BoatNo));
    b.Meeting = line.Meeting;
}

// The meeting of venue slot `slot` as its entry block names it.
void AddMeeting(const RaceDay& day, int slot, HistoryRace& race) {
    // The title is the trimmed venue title line, and GradeOfTitle derives the grade from its
    // words.
    race.Title = Trim(day.VenueTitleLine(slot));
    race.Grade = GradeOfTitle(race.Title);
}

}  // namespace

// Builds a race from the entry file alone: no results, no payouts, and all six boats numbered even
// when their line is blank.
HistoryRace EntryRace(const RaceDay& day, int slot, int race, int date) {
    HistoryRace r;
    r.Date = date;
    r.Venue = VenueNumberOfSlot(day, slot);
    r.Race = race;
    AddMeeting(day, slot, r);
    for (int b = 1; b <= kHistoryBoats; ++b) {
        r.Boats[b - 1].Boat = b;
        AddEntryFields(day.BoatLine(slot, race, b), r.Boats[b - 1]);
    }
    return r;
}

namespace {

// Adds the entry fields to the races; true when a venue of `placeholders` (results not all in) has
// races in the entry file, so the results file was taken before the day's last race.
bool JoinEntryFile(std::string_view entryBytes, std::vector<HistoryRace>& races, const std::vector<int>& placeholders) {
    // If parsing throws, no race has been changed yet.
    const RaceDay day = ReadEntryFile(entryBytes);
    bool unfinished = false;
    // Venue numbers outside 1..24 are ignored. A venue counts as unfinished when the entry file
    // has a slot for it with at least one race.
    for (int venue : placeholders)
        if (venue >= 1 && venue <= 24 && day.SlotOfVenue(venue) != 0 && day.VenueRaceCount(day.SlotOfVenue(venue)) > 0)
            unfinished = true;
    JoinEntryFields(day, races);
    return unfinished;
}

}  // namespace

void JoinEntryFields(const RaceDay& day, std::vector<HistoryRace>& races) {
    // The map holds pointers into `races`, which this function never resizes, so they stay valid.
    // When two records share a venue and race, the later one is the one in the map.
    std::map<std::pair<int, int>, HistoryRace*> byRace;
    for (HistoryRace& r : races) byRace[{r.Venue, r.Race}] = &r;
    for (int slot = 1; slot <= day.Venues(); ++slot) {
        int venue = 0;
        try {
            // A slot whose venue number cannot be worked out throws AppError and is passed over.
            venue = VenueNumberOfSlot(day, slot);
        } catch (const AppError&) {
            continue;
        }
        // At most 12 races per slot are joined. An entry race with no results record is skipped.
        for (int r = 1; r <= std::min(day.VenueRaceCount(slot), 12); ++r) {
            auto it = byRace.find({venue, r});
            if (it == byRace.end()) continue;
            AddMeeting(day, slot, *it->second);
            for (int b = 1; b <= kHistoryBoats; ++b) AddEntryFields(day.BoatLine(slot, r, b), it->second->Boats[b - 1]);
        }
    }
}

namespace {

// ---------------------------------------------------------------------------------------------
// SQLite

const char kSchema[] = R"(
CREATE TABLE IF NOT EXISTS days (date INTEGER PRIMARY KEY, races INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS races (
  id INTEGER PRIMARY KEY, date INTEGER NOT NULL, venue INTEGER NOT NULL, race INTEGER NOT NULL,
  void INTEGER NOT NULL, UNIQUE (date, venue, race));
CREATE TABLE IF NOT EXISTS boats (
  race_id INTEGER NOT NULL REFERENCES races(id) ON DELETE CASCADE, boat INTEGER NOT NULL,
  racer INTEGER NOT NULL, entry_known INTEGER NOT NULL, class TEXT, age INTEGER, weight REAL,
  national_win REAL, national_top2 REAL, local_win REAL, local_top2 REAL, motor_top2 REAL,
  boat_top2 REAL, meeting TEXT, course INTEGER NOT NULL, start_timing REAL, start_mark TEXT,
  finish TEXT, place INTEGER NOT NULL, PRIMARY KEY (race_id, boat));
CREATE INDEX IF NOT EXISTS boats_racer ON boats (racer);
CREATE INDEX IF NOT EXISTS races_venue ON races (venue, date);
CREATE TABLE IF NOT EXISTS payouts (
  race_id INTEGER NOT NULL REFERENCES races(id) ON DELETE CASCADE, kind TEXT NOT NULL,
  combination TEXT NOT NULL, payout INTEGER NOT NULL, popularity INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS payouts_race ON payouts (race_id);
CREATE TABLE IF NOT EXISTS day_files (
  date INTEGER NOT NULL, kind TEXT NOT NULL, path TEXT NOT NULL, size INTEGER NOT NULL,
  modified INTEGER NOT NULL, used INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS day_files_date ON day_files (date);
CREATE TABLE IF NOT EXISTS day_readers (date INTEGER PRIMARY KEY, reader INTEGER NOT NULL);
)";

// Columns kept since a later version of the program. A database made before them gets them
// (ALTER TABLE ... ADD COLUMN) when it is opened for writing, empty for the rows it holds: those
// fields stay unknown until the day is read again (see kHistoryReader).
struct AddedColumn {
    const char* Table;
    const char* Column;
    const char* Type;
};
// The day_readers entry is not a column to add. CreateTables skips it because kSchema creates that
// table whole. OpenExisting checks it like the others, so an older file without the table reads as
// lacking the new columns.
constexpr AddedColumn kAddedColumns[] = {
    {"races", "grade", "INTEGER"},
    {"races", "title", "TEXT"},
    {"boats", "motor", "INTEGER"},
    {"boats", "boat_no", "INTEGER"},
    {"day_readers", "reader", "INTEGER"},  // the table of kSchema, missing in a database made before it
};

// How a day's files were read (table day_readers): days stored by an earlier reading (no motor and
// boat numbers, no grade; no row there) are read again by an update that finds their files.
constexpr int kHistoryReader = 2;

// The low byte of an extended result code is its primary code. So SQLITE_BUSY_SNAPSHOT counts as
// Locked, and SQLITE_CORRUPT_VTAB counts as Damaged.
HistoryFault FaultOfCode(int code) {
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return HistoryFault::Locked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return HistoryFault::Damaged;
    default: return HistoryFault::Other;
    }
}

std::string FaultWords(HistoryFault fault) {
    switch (fault) {
    case HistoryFault::Missing: return "見つかりません";
    case HistoryFault::Locked: return "ほかのプログラムが使用中です";
    case HistoryFault::Damaged: return "壊れているか、レース履歴のデータベースではありません";
    case HistoryFault::Other: break;
    }
    // Other falls through the switch to the general words.
    return "開けないか、読み書きできません";
}

// The error of SQLite's result `code` on `db`, in the program's words with SQLite's after them.
[[noreturn]] void Fail(sqlite3* db, int code, const char* detail = nullptr) {
    const HistoryFault fault = FaultOfCode(code);
    // An explicit detail wins, then the connection's message, then the text of the code alone when
    // there is no connection.
    const std::string sqliteText = detail ? detail : db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw HistoryError(FaultWords(fault) + "（" + sqliteText + "）", fault);
}

using sqlite::Exec;
using sqlite::Statement;
using sqlite::Transaction;

bool HasColumn(sqlite3* db, const char* table, const char* column) {
    Statement st(db, (std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name = ?").c_str());
    st.Bind(1, std::string_view(column));
    return st.Step();
}

// A stored grade (NULL reads as 0): Unknown for anything but a grade's number.
MeetingGrade GradeOfNumber(long long number) {
    // A NULL or out-of-range number, such as 0 or 9, gives Unknown; 1..5 are taken as the
    // enumerator of that value.
    return number >= 1 && number <= 5 ? static_cast<MeetingGrade>(number) : MeetingGrade::Unknown;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace {

// The words of a title that name a meeting of a grade: the grade itself ("Ｇ１", "ＧⅠ", "ＳＧ") or
// the name of a meeting held at that grade every year ("ボートレースクラシック" is an SG, "秩父宮妃記念杯"
// a G2). `Not` names a word that, earlier in the title, makes it another meeting ("Ｂ級ボートレース
// メモリアル", "オールＢ級東海地区選手権").
struct GradeWord {
    std::u16string_view Word;
    MeetingGrade Grade;
    std::u16string_view Not{};
};
// The order of this table does not matter, since GradeOfTitle keeps the largest grade of all the
// words that match.
constexpr GradeWord kGradeWords[] = {
    {u"ＳＧ", MeetingGrade::SG}, {u"Ｇ１", MeetingGrade::G1}, {u"ＧⅠ", MeetingGrade::G1}, {u"Ｇ２", MeetingGrade::G2},
    {u"ＧⅡ", MeetingGrade::G2}, {u"Ｇ３", MeetingGrade::G3}, {u"ＧⅢ", MeetingGrade::G3},
    {u"ボートレースクラシック", MeetingGrade::SG}, {u"総理大臣杯", MeetingGrade::SG},
    {u"ボートレースオールスター", MeetingGrade::SG}, {u"笹川賞", MeetingGrade::SG},
    {u"グランドチャンピオン", MeetingGrade::SG}, {u"オーシャンカップ", MeetingGrade::SG},
    {u"ボートレースメモリアル", MeetingGrade::SG, u"Ｂ級"}, {u"ボートレースダービー", MeetingGrade::SG},
    {u"全日本選手権", MeetingGrade::SG}, {u"チャレンジカップ", MeetingGrade::SG, u"レディース"},
    {u"回グランプリ", MeetingGrade::SG},
    {u"地区選手権", MeetingGrade::G1, u"Ｂ級"}, {u"マスターズチャンピオン", MeetingGrade::G1},
    {u"レディースチャンピオン", MeetingGrade::G1}, {u"ヤングダービー", MeetingGrade::G1},
    {u"高松宮記念", MeetingGrade::G1}, {u"クイーンズクライマックス", MeetingGrade::G1},
    {u"ＢＢＣトーナメント", MeetingGrade::G1}, {u"バトルチャンピオントーナメント", MeetingGrade::G1},
    {u"ダイヤモンドカップ", MeetingGrade::G1},
    {u"秩父宮妃記念杯", MeetingGrade::G2}, {u"モーターボート大賞", MeetingGrade::G2}, {u"ＭＢ大賞", MeetingGrade::G2},
    {u"レディースオールスター", MeetingGrade::G2}, {u"ボートレース甲子園", MeetingGrade::G2},
    {u"レディースチャレンジカップ", MeetingGrade::G2}, {u"レディースＣＣ", MeetingGrade::G2},
    {u"モーターボート誕生祭", MeetingGrade::G2},
    {u"オールレディース", MeetingGrade::G3}, {u"マスターズリーグ", MeetingGrade::G3}, {u"マスターズＬ", MeetingGrade::G3},
    {u"イースタンヤング", MeetingGrade::G3}, {u"ウエスタンヤング", MeetingGrade::G3},
};

// A venue's own anniversary ("開設６９周年記念"; the venues opened in the 1950s, 64 to 71 years
// in 2020-2023) is its G1; the anniversaries of the off-course ticket offices ("ＢＴＳ朝倉開設３０
// 周年") and of the venues' operating bodies ("…事業組合開設５５周年") are younger.
constexpr int kVenueAnniversaryFrom = 60;

bool NamesVenueAnniversary(std::u16string_view title) {
    // Tries every "開設" in turn. The digits right after it, full-width or ASCII, must read 60 or
    // more and be followed by "周年". "開設６９周年記念" gives 69 and true, "開設３０周年" gives 30 and false, and
    // "開設記念" gives 0 and false.
    for (std::size_t at = title.find(u"開設"); at != std::u16string_view::npos; at = title.find(u"開設", at + 1)) {
        std::size_t i = at + 2;
        int years = 0;
        for (; i < title.size(); ++i) {
            const char16_t c = title[i];
            const int digit = c >= u'０' && c <= u'９' ? c - u'０' : c >= u'0' && c <= u'9' ? c - u'0' : -1;
            if (digit < 0) break;
            years = years * 10 + digit;
        }
        if (years >= kVenueAnniversaryFrom && title.substr(i, 2) == u"周年") return true;
    }
    return false;
}

}  // namespace

MeetingGrade GradeOfTitle(std::u16string_view title) {
    // The highest grade named: "第２６回チャレンジカップ／Ｇ２レディースＣＣ" is the SG with a G2 beside it.
    MeetingGrade grade = NamesVenueAnniversary(title) ? MeetingGrade::G1 : MeetingGrade::General;
    for (const GradeWord& w : kGradeWords) {
        for (std::size_t at = title.find(w.Word); at != std::u16string_view::npos; at = title.find(w.Word, at + 1)) {
            // A match counts only if the Not word does not appear anywhere earlier in the title.
            // So "Ｂ級ボートレースメモリアル" finds "Ｂ級" before the word and stays General.
            if (!w.Not.empty() && title.substr(0, at).find(w.Not) != std::u16string_view::npos) continue;
            grade = std::max(grade, w.Grade);
            break;
        }
    }
    return grade;
}

// A yyyymmdd integer such as 20230501 splits into year 2023, month 5 and day 1.
int DayNumber(int date) { return DaysSinceEpoch({date / 10000, date / 100 % 100, date % 100}); }

// Day number n is n days after 1970-01-01, so 0 gives 19700101.
int DateOfDayNumber(int dayNumber) { return DateNumber(AddDays({1970, 1, 1}, dayNumber)); }

std::optional<int> DateOfRaceFileName(std::u16string_view name) {
    // A name that does not parse as a day file gives no date, and UpdateDays then passes the file
    // over.
    const std::optional<DayFileName> file = ParseDayFileName(name);
    if (!file) return std::nullopt;
    return DateNumber(file->Day);
}

namespace {

// Reads every venue block of the results file, joins the entry file when one is given, then orders
// the races by venue and race.
HistoryDay ReadDayOfFile(int date, ResultsFile& file, std::optional<std::string_view> entryBytes) {
    HistoryDay day;
    day.Date = date;
    for (std::size_t i = 0; i < file.Lines.size(); ++i) {
        if (!IsAnyVenueBeginLine(file.Lines[i])) continue;
        const std::u16string head = Trim(file.Lines[i]);
        // The venue number is the first two characters of the trimmed venue line. Both must be
        // digits, and they must read 1..24.
        const int venue = static_cast<int>(ReadInteger(Left(head, 2)));
        if (venue < 1 || venue > 24 || !IsDigits(Left(head, 2))) continue;
        std::vector<HistoryRace> races;
        try {
            ReadResultsVenue(file, i, venue, date, races);
        } catch (const AppError&) {
            continue;  // a venue block cut off: its races are not taken
        }
        for (HistoryRace& r : races) day.Races.push_back(std::move(r));
    }
    // Unfinished stays false when there are no entry bytes or the entry file throws, since only
    // the entry file can set it.
    if (entryBytes) {
        try {
            day.Unfinished = JoinEntryFile(*entryBytes, day.Races, UnfinishedVenues(file));
        } catch (const AppError&) {
            // An entry file that cannot be read leaves the races without entry fields.
        }
    }
    // Sorting puts records of the same venue and race next to each other, which std::unique needs
    // in order to drop the repeats.
    std::sort(day.Races.begin(), day.Races.end(),
              [](const HistoryRace& a, const HistoryRace& b) { return std::pair(a.Venue, a.Race) < std::pair(b.Venue, b.Race); });
    // A venue listed twice keeps its first block.
    day.Races.erase(std::unique(day.Races.begin(), day.Races.end(),
                                [](const HistoryRace& a, const HistoryRace& b) { return a.Venue == b.Venue && a.Race == b.Race; }),
                    day.Races.end());
    return day;
}

}  // namespace

HistoryDay ReadHistoryDay(int date, std::string_view resultsBytes, std::optional<std::string_view> entryBytes) {
    ResultsFile file = ResultsFileFromBytes(resultsBytes);
    return ReadDayOfFile(date, file, entryBytes);
}

HistoryFileFault ResultsBytesFault(std::string_view bytes) {
    ResultsFile file = ResultsFileFromBytes(bytes);
    if (!IsResultsFileText(file)) return HistoryFileFault::NotResults;
    // Placeholder blocks only (taken before the first race was over): the day waits, it is not bad.
    if (ReadDayOfFile(0, file, std::nullopt).Races.empty() && UnfinishedVenues(file).empty()) return HistoryFileFault::NoRaces;
    return HistoryFileFault::None;
}

HistoryFileFault EntryBytesFault(std::string_view bytes) {
    return IsEntryFileText(bytes) ? HistoryFileFault::None : HistoryFileFault::NotEntry;
}

std::u16string HistoryFileFaultText(HistoryFileFault fault, std::u16string_view path) {
    const std::u16string file = u"ファイル「" + std::u16string(path) + u"」";
    switch (fault) {
        case HistoryFileFault::None: break;
        case HistoryFileFault::NotResults: return file + u"は競走成績ファイルではありません。";
        case HistoryFileFault::NoRaces: return file + u"には結果の出たレースがありません。";
        case HistoryFileFault::NotEntry: return file + u"は出走表ファイルではありません。";
    }
    return {};
}

CheckedHistoryDay CheckHistoryDay(int date, std::string_view resultsBytes, std::optional<std::string_view> entryBytes) {
    CheckedHistoryDay checked;
    checked.Day.Date = date;
    ResultsFile file = ResultsFileFromBytes(resultsBytes);
    if (!IsResultsFileText(file)) checked.Results = HistoryFileFault::NotResults;
    if (entryBytes) checked.Entry = EntryBytesFault(*entryBytes);
    // Both files are checked before anything is parsed; when Usable() refuses, Day holds only the
    // date.
    if (!checked.Usable()) return checked;
    checked.Day = ReadDayOfFile(date, file, entryBytes);
    // An empty day whose entry file shows races still to come is not a fault: it waits.
    if (checked.Day.Races.empty() && !checked.Day.Unfinished) checked.Results = HistoryFileFault::NoRaces;
    return checked;
}

void RaiseHistoryError(sqlite3* db, int code, const char* detail) { Fail(db, code, detail); }

// Opens or creates the file for writing, sets up the connection and makes sure every table and
// column exists.
RaceHistory::RaceHistory(const std::string& path, int busyMilliseconds) {
    if (const int r = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr); r != SQLITE_OK) {
        // The message is copied before sqlite3_close frees the handle it comes from, because db_
        // may be set even when opening fails.
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(r);
        sqlite3_close(db_);
        db_ = nullptr;
        Fail(nullptr, r, message.c_str());
    }
    // Waits up to busyMilliseconds on a locked database before a call returns SQLITE_BUSY.
    sqlite3_busy_timeout(db_, busyMilliseconds);
    try {
        // A larger page cache and fewer checkpoints keep a bulk load from rewriting the same pages.
        Exec(db_, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
                  "PRAGMA cache_size = -65536; PRAGMA wal_autocheckpoint = 8192;");
        CreateTables();
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
    // Set last, so that only a fully opened, writable connection checkpoints in the destructor.
    writable_ = true;
}

std::unique_ptr<RaceHistory> RaceHistory::OpenExisting(const std::string& path, int busyMilliseconds) {
    std::error_code ec;
    // Checked up front, so a missing path is reported as Missing rather than through SQLite's
    // result code.
    if (!std::filesystem::exists(path, ec)) throw HistoryError(FaultWords(HistoryFault::Missing), HistoryFault::Missing);
    std::unique_ptr<RaceHistory> h(new RaceHistory());
    if (const int r = sqlite3_open_v2(path.c_str(), &h->db_, SQLITE_OPEN_READONLY, nullptr); r != SQLITE_OK)
        Fail(h->db_, r);
    sqlite3_busy_timeout(h->db_, busyMilliseconds);
    // All four core tables must exist; a file that lacks any of them is reported as Damaged, with
    // their names.
    Statement check(h->db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('days', 'races', 'boats', 'payouts')");
    if (!check.Step() || check.Int(0) != 4)
        throw HistoryError(FaultWords(HistoryFault::Damaged) + "（表 days, races, boats, payouts がありません）", HistoryFault::Damaged);
    // A database made before the motor and boat numbers and the grade were kept reads them as unknown.
    h->entryNumbers_ = std::all_of(std::begin(kAddedColumns), std::end(kAddedColumns),
                                   [&](const AddedColumn& c) { return HasColumn(h->db_, c.Table, c.Column); });
    return h;
}

RaceHistory::~RaceHistory() {
    // The days committed move from the write-ahead log into the database file, whose log is then
    // empty: the .db file alone is the whole history. A checkpoint that cannot run now (another
    // connection reading) leaves the log to the next one; nothing committed is lost either way.
    if (writable_) sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
}

void RaceHistory::CreateTables() {
    // The schema statements use IF NOT EXISTS, so on an existing file they only add what is
    // missing. The new columns follow, which lets entryNumbers_ be true for every writable
    // connection.
    Exec(db_, kSchema);
    for (const AddedColumn& c : kAddedColumns)
        if (std::string_view(c.Table) != "day_readers" && !HasColumn(db_, c.Table, c.Column))
            Exec(db_, (std::string("ALTER TABLE ") + c.Table + " ADD COLUMN " + c.Column + " " + c.Type).c_str());
    entryNumbers_ = true;
}

bool RaceHistory::DayReadCurrently(int date) const {
    // A database without the newer columns, or a date with no day_readers row, counts as read by
    // an earlier reader, so UpdateDays reads that day again.
    if (!entryNumbers_) return false;
    Statement st(db_, "SELECT reader FROM day_readers WHERE date = ?");
    st.Bind(1, static_cast<long long>(date));
    return st.Step() && st.Int(0) >= kHistoryReader;
}

bool RaceHistory::HasDay(int date) const {
    Statement st(db_, "SELECT 1 FROM days WHERE date = ?");
    st.Bind(1, static_cast<long long>(date));
    return st.Step();
}

std::vector<int> RaceHistory::Days() const {
    // Dates come back in ascending order as yyyymmdd integers.
    Statement st(db_, "SELECT date FROM days ORDER BY date");
    std::vector<int> days;
    while (st.Step()) days.push_back(static_cast<int>(st.Int(0)));
    return days;
}

void RaceHistory::AddDay(const HistoryDay& day, const std::vector<HistorySourceFile>& sources) {
    Transaction tx(db_);
    for (const char* sql : {"DELETE FROM races WHERE date = ?", "DELETE FROM day_files WHERE date = ?"}) {
        Statement del(db_, sql);
        del.Bind(1, static_cast<long long>(day.Date)).Run();
    }
    {
        Statement file(db_, "INSERT INTO day_files VALUES (?, ?, ?, ?, ?, ?)");
        for (const HistorySourceFile& f : sources) {
            // Each source keeps its kind letter, path, size, modification time and whether it was
            // the file used.
            file.Bind(1, static_cast<long long>(day.Date)).Bind(2, std::u16string(1, f.Kind)).Bind(3, f.Path);
            file.Bind(4, f.Size).Bind(5, f.Modified).Bind(6, static_cast<long long>(f.Used)).Run();
        }
    }
    Statement race(db_, "INSERT INTO races (date, venue, race, void, grade, title) VALUES (?, ?, ?, ?, ?, ?)");
    Statement boat(db_,
                   "INSERT INTO boats (race_id, boat, racer, entry_known, class, age, weight, national_win, national_top2, "
                   "local_win, local_top2, motor_top2, boat_top2, meeting, course, start_timing, start_mark, finish, place, "
                   "motor, boat_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Statement pay(db_, "INSERT INTO payouts VALUES (?, ?, ?, ?, ?)");
    for (const HistoryRace& r : day.Races) {
        race.Bind(1, static_cast<long long>(day.Date)).Bind(2, static_cast<long long>(r.Venue));
        race.Bind(3, static_cast<long long>(r.Race)).Bind(4, static_cast<long long>(r.Void));
        // Unknown stays unknown (NULL): a race read without its entry file.
        if (r.Grade != MeetingGrade::Unknown) race.Bind(5, static_cast<long long>(r.Grade));
        if (!r.Title.empty()) race.Bind(6, r.Title);
        race.Run();
        race.Reset();
        // Read right after the race insert, because the boat and payout inserts that follow change
        // the last inserted rowid.
        const long long id = sqlite3_last_insert_rowid(db_);
        for (const HistoryBoat& b : r.Boats) {
            boat.Bind(1, id).Bind(2, static_cast<long long>(b.Boat)).Bind(3, static_cast<long long>(b.Racer));
            boat.Bind(4, static_cast<long long>(b.EntryKnown)).Bind(5, b.Class).Bind(6, static_cast<long long>(b.Age));
            boat.Bind(7, b.Weight).Bind(8, b.NationalWin).Bind(9, b.NationalTop2).Bind(10, b.LocalWin);
            boat.Bind(11, b.LocalTop2).Bind(12, b.MotorTop2).Bind(13, b.BoatTop2).Bind(14, b.Meeting);
            boat.Bind(15, static_cast<long long>(b.Course)).Bind(16, b.StartTiming);
            boat.Bind(17, std::u16string(1, b.StartMark)).Bind(18, b.Finish).Bind(19, static_cast<long long>(b.Place));
            if (b.MotorNumber) boat.Bind(20, static_cast<long long>(b.MotorNumber));
            if (b.BoatNumber) boat.Bind(21, static_cast<long long>(b.BoatNumber));
            boat.Run();
            boat.Reset();
        }
        for (const HistoryPayout& p : r.Payouts) {
            pay.Bind(1, id).Bind(2, p.Kind).Bind(3, p.Combination).Bind(4, p.Payout);
            pay.Bind(5, static_cast<long long>(p.Popularity)).Run();
        }
    }
    // The days row counts the races stored. The day_readers row marks the day as read by
    // kHistoryReader, which DayReadCurrently checks. Both go into the same transaction as the
    // races.
    Statement d(db_, "INSERT OR REPLACE INTO days VALUES (?, ?)");
    d.Bind(1, static_cast<long long>(day.Date)).Bind(2, static_cast<long long>(day.Races.size())).Run();
    Statement reader(db_, "INSERT OR REPLACE INTO day_readers VALUES (?, ?)");
    reader.Bind(1, static_cast<long long>(day.Date)).Bind(2, static_cast<long long>(kHistoryReader)).Run();
    tx.Commit();
}

std::vector<HistorySourceFile> RaceHistory::SourcesOfDay(int date) const {
    std::vector<HistorySourceFile> files;
    Statement st(db_, "SELECT kind, path, size, modified, used FROM day_files WHERE date = ? ORDER BY rowid");
    st.Bind(1, static_cast<long long>(date));
    while (st.Step()) {
        const std::u16string kind = st.Text(0);
        // An empty kind reads as 'K'.
        files.push_back({kind.empty() ? u'K' : kind[0], st.Text(1), st.Int(2), st.Int(3), st.Int(4) != 0});
    }
    return files;
}

// `where` is pasted into three statements and must name the race table as `races`, since the boat
// and payout queries join it under that name. args bind to ?1, ?2 and so on in each statement.
std::vector<HistoryRace> RaceHistory::LoadRaces(const std::string& where, const std::vector<long long>& args) const {
    std::vector<HistoryRace> races;
    std::map<long long, std::size_t> index;
    {
        // A database without the newer columns selects NULLs, which read as 0: grade Unknown, and
        // motor and boat numbers 0.
        Statement st(db_, ("SELECT id, date, venue, race, void, " + std::string(entryNumbers_ ? "grade, title" : "NULL, NULL") +
                           " FROM races WHERE " + where + " ORDER BY date, venue, race")
                              .c_str());
        for (std::size_t i = 0; i < args.size(); ++i) st.Bind(static_cast<int>(i + 1), args[i]);
        while (st.Step()) {
            HistoryRace r;
            r.Date = static_cast<int>(st.Int(1));
            r.Venue = static_cast<int>(st.Int(2));
            r.Race = static_cast<int>(st.Int(3));
            r.Void = st.Int(4) != 0;
            r.Grade = GradeOfNumber(st.Int(5));
            r.Title = st.Text(6);
            // index maps each race id to its position in `races`, so boat rows, which come in no
            // set order, find their race.
            index[st.Int(0)] = races.size();
            races.push_back(std::move(r));
        }
    }
    // With no races there are no boats or payouts to look for, so the two other queries are
    // skipped.
    if (races.empty()) return races;
    {
        Statement st(db_, ("SELECT b.race_id, b.boat, b.racer, b.entry_known, b.class, b.age, b.weight, b.national_win, "
                           "b.national_top2, b.local_win, b.local_top2, b.motor_top2, b.boat_top2, b.meeting, b.course, "
                           "b.start_timing, b.start_mark, b.finish, b.place, " +
                           std::string(entryNumbers_ ? "b.motor, b.boat_no" : "NULL, NULL") +
                           " FROM boats b JOIN races ON races.id = b.race_id WHERE " + where)
                              .c_str());
        for (std::size_t i = 0; i < args.size(); ++i) st.Bind(static_cast<int>(i + 1), args[i]);
        while (st.Step()) {
            auto it = index.find(st.Int(0));
            const int boat = static_cast<int>(st.Int(1));
            // A boat row of a race that was not loaded, or with a boat outside 1..6, is passed
            // over.
            if (it == index.end() || boat < 1 || boat > kHistoryBoats) continue;
            HistoryBoat& b = races[it->second].Boats[boat - 1];
            b.Boat = boat;
            b.Racer = static_cast<int>(st.Int(2));
            b.EntryKnown = st.Int(3) != 0;
            b.Class = st.Text(4);
            b.Age = static_cast<int>(st.Int(5));
            b.Weight = st.Real(6);
            b.NationalWin = st.Real(7);
            b.NationalTop2 = st.Real(8);
            b.LocalWin = st.Real(9);
            b.LocalTop2 = st.Real(10);
            b.MotorTop2 = st.Real(11);
            b.BoatTop2 = st.Real(12);
            b.Meeting = st.Text(13);
            b.Course = static_cast<int>(st.Int(14));
            b.StartTiming = st.Real(15);
            const std::u16string mark = st.Text(16);
            b.StartMark = mark.empty() ? u' ' : mark[0];
            b.Finish = st.Text(17);
            b.Place = static_cast<int>(st.Int(18));
            b.MotorNumber = static_cast<int>(st.Int(19));
            b.BoatNumber = static_cast<int>(st.Int(20));
        }
    }
    {
        Statement st(db_, ("SELECT p.* FROM payouts p JOIN races ON races.id = p.race_id WHERE " + where + " ORDER BY p.rowid").c_str());
        for (std::size_t i = 0; i < args.size(); ++i) st.Bind(static_cast<int>(i + 1), args[i]);
        while (st.Step()) {
            auto it = index.find(st.Int(0));
            if (it == index.end()) continue;
            // p.* gives the columns in schema order: race id, kind, combination, payout,
            // popularity.
            races[it->second].Payouts.push_back({st.Text(1), st.Text(2), st.Int(3), static_cast<int>(st.Int(4))});
        }
    }
    return races;
}

std::vector<HistoryRace> RaceHistory::Races(int fromDate, int toDate) const {
    // Both dates are inclusive.
    return LoadRaces("races.date >= ?1 AND races.date <= ?2", {fromDate, toDate});
}

// Streams the rows of races joined with their boats and groups consecutive rows of one date, venue
// and race into a HistoryRace. The ORDER BY keeps each race's rows together. `each` is called once
// per race after its last row, and for the final race after the loop. Only the selected fields are
// set; the rest keep their defaults.
void RaceHistory::ReadResults(const std::string& where, const std::vector<long long>& args,
                              const std::function<void(const HistoryRace&)>& each) const {
    Statement st(db_, ("SELECT r.date, r.venue, r.race, r.void, b.boat, b.racer, b.course, b.start_timing, b.start_mark, b.place, "
                       "b.entry_known, b.motor_top2, b.boat_top2, b.national_top2, " +
                       std::string(entryNumbers_ ? "b.motor, b.boat_no" : "NULL, NULL") +
                       " FROM races r JOIN boats b ON b.race_id = r.id WHERE " + where + " ORDER BY r.date, r.venue, r.race")
                          .c_str());
    for (std::size_t i = 0; i < args.size(); ++i) st.Bind(static_cast<int>(i + 1), args[i]);
    HistoryRace race;
    bool started = false;
    while (st.Step()) {
        const int date = static_cast<int>(st.Int(0)), venue = static_cast<int>(st.Int(1)), number = static_cast<int>(st.Int(2));
        if (!started || race.Date != date || race.Venue != venue || race.Race != number) {
            if (started) each(race);
            started = true;
            race = HistoryRace{};
            race.Date = date;
            race.Venue = venue;
            race.Race = number;
            race.Void = st.Int(3) != 0;
        }
        const int boat = static_cast<int>(st.Int(4));
        // A boat outside 1..6 adds nothing, though its race is still passed to `each`.
        if (boat < 1 || boat > kHistoryBoats) continue;
        HistoryBoat& b = race.Boats[boat - 1];
        b.Boat = boat;
        b.Racer = static_cast<int>(st.Int(5));
        b.Course = static_cast<int>(st.Int(6));
        b.StartTiming = st.Real(7);
        // The marks stored are ASCII (' ', 'F', 'L'); anything else is read as `Races` reads it.
        const unsigned char* mark = sqlite3_column_text(st.Handle(), 8);
        // An ASCII byte is taken as it stands, which avoids a text conversion per row. A NULL or
        // empty mark reads as a blank.
        b.StartMark = !mark || !*mark ? u' ' : *mark < 0x80 ? static_cast<char16_t>(*mark) : st.Text(8)[0];
        b.Place = static_cast<int>(st.Int(9));
        b.EntryKnown = st.Int(10) != 0;
        b.MotorTop2 = st.Real(11);
        b.BoatTop2 = st.Real(12);
        b.NationalTop2 = st.Real(13);
        b.MotorNumber = static_cast<int>(st.Int(14));
        b.BoatNumber = static_cast<int>(st.Int(15));
    }
    if (started) each(race);
}

void RaceHistory::ReadRaceResults(int fromDate, int toDate, const std::function<void(const HistoryRace&)>& each) const {
    // Both dates are inclusive.
    ReadResults("r.date >= ?1 AND r.date <= ?2", {fromDate, toDate}, each);
}

void RaceHistory::ReadVenueResults(int venue, int fromDate, int beforeDate,
                                   const std::function<void(const HistoryRace&)>& each) const {
    // fromDate is inclusive and beforeDate exclusive.
    ReadResults("r.venue = ?1 AND r.date >= ?2 AND r.date < ?3", {venue, fromDate, beforeDate}, each);
}

void RaceHistory::ReadRunsOfRacer(int racer, int fromDate, int beforeDate,
                                  const std::function<void(const HistoryRace&)>& each) const {
    // The WHERE filters boat rows, so each race passed holds only this racer's boat, and the other
    // five stay at their defaults.
    ReadResults("b.racer = ?1 AND r.date >= ?2 AND r.date < ?3", {racer, fromDate, beforeDate}, each);
}

std::vector<HistoryRace> RaceHistory::RacesOfRacer(int racer, int fromDate, int beforeDate) const {
    // The racer test sits in a subquery on race ids, so each race comes back with all its boats.
    return LoadRaces("races.date >= ?2 AND races.date < ?3 AND races.id IN (SELECT race_id FROM boats WHERE racer = ?1)",
                     {racer, fromDate, beforeDate});
}

void RaceHistory::CourseCounts(int venue, int fromDate, int beforeDate, std::array<int, 7>& starts,
                               std::array<int, 7>& wins) const {
    // Elements are indexed by course 1..6, and element 0 stays 0. Only dates present in `days` and
    // races that are not void count, and sum(b.place = 1) counts the wins. For example, course 1
    // with 120 starts and 60 firsts gives starts[1] = 120 and wins[1] = 60.
    starts.fill(0);
    wins.fill(0);
    Statement st(db_,
                 "SELECT b.course, count(*), sum(b.place = 1) FROM boats b JOIN races r ON r.id = b.race_id "
                 "WHERE r.date IN (SELECT date FROM days WHERE date >= ?2 AND date < ?3) AND r.venue = ?1 AND r.void = 0 "
                 "AND b.course BETWEEN 1 AND 6 GROUP BY b.course");
    st.Bind(1, static_cast<long long>(venue)).Bind(2, static_cast<long long>(fromDate)).Bind(3, static_cast<long long>(beforeDate));
    while (st.Step()) {
        const int c = static_cast<int>(st.Int(0));
        starts[c] = static_cast<int>(st.Int(1));
        wins[c] = static_cast<int>(st.Int(2));
    }
}

namespace {

// Set by the handler and read by Requested; sig_atomic_t keeps a store to it usable from a signal
// handler.
volatile std::sig_atomic_t gStopRequested = 0;
// The handlers in place before; one pair is shared by every HistoryStopSignals.
struct sigaction gFormerInt, gFormerTerm;

// Only sets the flag, which Requested reads.
extern "C" void NoteStopSignal(int) { gStopRequested = 1; }

}  // namespace

HistoryStopSignals::HistoryStopSignals() {
    // The flag is cleared first, so a request made before this object existed does not stop the
    // new run.
    gStopRequested = 0;
    struct sigaction note {};
    note.sa_handler = NoteStopSignal;
    sigemptyset(&note.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    note.sa_flags = SA_RESTART;
    sigaction(SIGINT, &note, &gFormerInt);
    sigaction(SIGTERM, &note, &gFormerTerm);
}

HistoryStopSignals::~HistoryStopSignals() {
    // Puts back the handlers the constructor saved.
    sigaction(SIGINT, &gFormerInt, nullptr);
    sigaction(SIGTERM, &gFormerTerm, nullptr);
}

bool HistoryStopSignals::Requested() { return gStopRequested != 0; }

namespace {

// A file found for a day, read and checked: `Fault` says why it cannot be used (empty when it can).
struct DayFile {
    HistorySourceFile Source;
    // Set from FileHasLzhHeader; when true, the bytes are taken from the archive's single member.
    bool Archive = false;
    std::string Bytes{};
    // Empty while the file can be used; once the file is refused, it holds the text shown to the
    // user.
    std::u16string Fault{};
};

// The bytes of a race file by the readers' rules: an archive's single member, or a plain file no
// larger than the largest member.
bool ReadDayFile(DayFile& file) {
    // On failure, Fault holds the reason and Bytes stays empty.
    const std::u16string& path = file.Source.Path;
    if (file.Archive) {
        std::optional<std::string> member = ReadArchiveMember(path);
        if (!member) {
            file.Fault = u"書庫「" + path + u"」を展開できません。";
            return false;
        }
        file.Bytes = std::move(*member);
        return true;
    }
    try {
        file.Bytes = ReadPlainRaceFile(path);
        return true;
    } catch (const AppError& e) {
        // The size limit names the file itself; any other failure is said here with the name.
        file.Fault = e.description() == PlainFileTooLargeText(path) ? e.description()
                                                                    : u"ファイル「" + path + u"」を読めません。";
        return false;
    }
}

// The first file of `files` (archives first, then by path) that reads and passes `check`;
// nullptr when none does. Every file tried and refused gets its fault.
DayFile* ChooseDayFile(std::vector<DayFile>& files, HistoryFileFault (*check)(std::string_view)) {
    for (DayFile& f : files) {
        if (!ReadDayFile(f)) continue;
        // A refused file's bytes are cleared at once, so only the chosen file keeps its contents.
        // Files after the chosen one are never read and keep an empty Fault.
        if (const HistoryFileFault fault = check(f.Bytes); fault != HistoryFileFault::None) {
            f.Fault = HistoryFileFaultText(fault, f.Source.Path);
            f.Bytes.clear();
            continue;
        }
        // Used marks the file that AddDay records as the one the day was read from.
        f.Source.Used = true;
        return &f;
    }
    return nullptr;
}

// The prefix of every note about the day: the date followed by ": ".
std::u16string DayText(int date) { return SlashDateText({date / 10000, date / 100 % 100, date % 100}) + u": "; }

std::u16string Faults(const std::vector<DayFile>& files) {
    std::u16string text;
    // Files that read and passed, or were never tried, add nothing.
    for (const DayFile& f : files) text += f.Fault;
    return text;
}

// "競走成績ファイル「used」を使い、「other」は使いませんでした。" and the faults of the files passed over.
std::u16string ChoiceText(const std::vector<DayFile>& files, const DayFile& used, std::u16string_view kindWords) {
    // kindWords names the file kind. The used file comes first, then every other file of that
    // kind, then the faults of those refused.
    std::u16string text = std::u16string(kindWords) + u"「" + used.Source.Path + kHistoryFileUsed;
    for (const DayFile& f : files)
        if (&f != &used) text += u"「" + f.Source.Path + u"」";
    text += kHistoryFilesPassedOver;
    return text + Faults(files);
}

// The files found for a day as the database keeps them, to tell whether they changed: by kind,
// name, size and modification time (a folder moved or renamed is not a change).
using FileKey = std::tuple<char16_t, std::u16string, long long, long long>;
std::vector<FileKey> Keys(const std::vector<HistorySourceFile>& files) {
    std::vector<FileKey> keys;
    for (const HistorySourceFile& f : files)
        keys.emplace_back(f.Kind, FromFsPath(ToFsPath(f.Path).filename()), f.Size, f.Modified);
    // Sorting makes the order of discovery irrelevant, so two files found in reverse order still
    // match the stored list.
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

namespace {

// UpdateHistory over the days of the folder, or over `only` alone when it is given.
HistoryUpdate UpdateDays(RaceHistory& history, std::u16string_view folder, const std::function<void(int date)>& progress,
                         const std::function<bool()>& stop, std::optional<int> only) {
    // Every results and entry file of each date, wherever it lies below the folder.
    struct DayFiles {
        std::vector<DayFile> results, entry;
    };
    std::map<int, DayFiles> days;
    std::error_code ec;
    const std::filesystem::path root = ToFsPath(folder);
    // A folder that is not a directory, or cannot be checked, throws AppError(kPathNotFound)
    // before any day is touched.
    if (!std::filesystem::is_directory(root, ec)) throw AppError(kPathNotFound);
    // The first error of the walk ends it, and the files found before it are still used.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code fileError;
        // An entry that cannot be checked counts as not a regular file and is skipped.
        if (!it->is_regular_file(fileError)) continue;
        const std::u16string name = FromFsPath(it->path().filename());
        const std::optional<int> date = DateOfRaceFileName(name);
        if (!date || (only && *date != *only)) continue;
        DayFile file;
        // A name starting with K or k is a results file; any other dated name counts as an entry
        // file.
        file.Source.Kind = name[0] == u'K' || name[0] == u'k' ? u'K' : u'B';
        file.Source.Path = FromFsPath(it->path());
        file.Source.Size = static_cast<long long>(it->file_size(fileError));
        const auto modified = it->last_write_time(fileError);
        file.Source.Modified = static_cast<long long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count());
        file.Archive = FileHasLzhHeader(file.Source.Path);
        (file.Source.Kind == u'K' ? days[*date].results : days[*date].entry).push_back(std::move(file));
    }

    HistoryUpdate update;
    // One day: added, read again, left as it is, or refused.
    auto take = [&](int date, DayFiles& files) {
        for (std::vector<DayFile>* kind : {&files.results, &files.entry})
            std::sort(kind->begin(), kind->end(), [](const DayFile& a, const DayFile& b) {
                // Archives come first, then paths in order, because the pair sorts !Archive false
                // before true.
                return std::pair(!a.Archive, a.Source.Path) < std::pair(!b.Archive, b.Source.Path);
            });
        std::vector<HistorySourceFile> found;
        for (const std::vector<DayFile>* kind : {&files.results, &files.entry})
            for (const DayFile& f : *kind) found.push_back(f.Source);
        const bool present = history.HasDay(date);
        // A day of an earlier reading (a database made before the motor numbers and grades) is
        // read again from the same files.
        if (present && Keys(history.SourcesOfDay(date)) == Keys(found) && history.DayReadCurrently(date)) {
            // The files are unchanged and the reading is current, so the stored day is kept and
            // nothing is read.
            ++update.DaysPresent;
            return;
        }

        const DayFile* results = ChooseDayFile(files.results, ResultsBytesFault);
        // Entry files are read only once a results file is chosen. When entry files exist but all
        // are refused, the whole day is refused rather than stored without entry fields.
        const DayFile* entry = results ? ChooseDayFile(files.entry, EntryBytesFault) : nullptr;
        const bool entryRefused = results && !files.entry.empty() && !entry;
        HistoryDay day;
        if (results && !entryRefused)
            day = ReadHistoryDay(date, results->Bytes, entry ? std::optional<std::string_view>(entry->Bytes) : std::nullopt);
        // An unfinished day is neither stored nor noted, and a stored day of that date stays as it
        // is.
        if (day.Unfinished) {
            ++update.DaysUnfinished;  // taken again once its results are all in
            return;
        }
        // Covers no usable results, refused entry files or no races. The note gathers every file's
        // fault, adds NoRaces when the chosen results file gave nothing, and says when the stored
        // day stays.
        if (!results || entryRefused || day.Races.empty()) {
            std::u16string text = DayText(date) + Faults(files.results) + Faults(files.entry);
            if (results && day.Races.empty() && !entryRefused) text += HistoryFileFaultText(HistoryFileFault::NoRaces, results->Source.Path);
            if (present) text += kHistoryDayKept;
            update.Notes.push_back(std::move(text));
            ++update.DaysUnreadable;
            return;
        }
        for (const auto& [kind, used, words] : {std::tuple(&files.results, results, u"競走成績ファイル"),
                                                std::tuple(&files.entry, entry, u"出走表ファイル")})
            if (kind->size() > 1) update.Notes.push_back(DayText(date) + ChoiceText(*kind, *used, words));

        std::vector<HistorySourceFile> sources;
        // Every file found is recorded, used or not, so the next update's key comparison sees the
        // same list.
        for (const std::vector<DayFile>* kind : {&files.results, &files.entry})
            for (const DayFile& f : *kind) sources.push_back(f.Source);
        history.AddDay(day, sources);
        if (present) {
            ++update.DaysRedone;
        } else {
            ++update.DaysAdded;
            update.RacesAdded += static_cast<int>(day.Races.size());
        }
        // progress runs only for days stored, not for days kept, unfinished or refused.
        if (progress) progress(date);
    };
    // std::map visits dates in ascending order. A date with entry files alone is skipped, and stop
    // is asked before each day, so a stop leaves the earlier days stored.
    for (auto& [date, files] : days) {
        if (files.results.empty()) continue;
        if (stop && stop()) {
            update.Stopped = true;
            break;
        }
        take(date, files);
        // Drops the day's file bytes before the next day, so at most one day's files are held at a
        // time.
        files = DayFiles{};  // the day's bytes go with it
    }
    return update;
}

}  // namespace

HistoryUpdate UpdateHistory(RaceHistory& history, std::u16string_view folder,
                            const std::function<void(int date)>& progress, const std::function<bool()>& stop) {
    // Takes every date found below the folder.
    return UpdateDays(history, folder, progress, stop, std::nullopt);
}

HistoryUpdate UpdateHistoryDay(RaceHistory& history, std::u16string_view folder, int date) {
    // Takes only files whose names give `date`, with no progress callback and no stop check.
    return UpdateDays(history, folder, {}, {}, date);
}

}  // namespace ap
