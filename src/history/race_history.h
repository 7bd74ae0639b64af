// The race history: every race of past days as the official files record it, kept in one SQLite
// database that is built and brought up to date from a folder of results files ("K" + date, plain
// or LZH archive) and the entry files beside them ("B" + date).
//
// Each boat of a race holds what the entry file said before the race (racer, class, age, weight,
// rates, motor and boat, the meeting so far) and what the results file said after it (course
// taken, start timing, finishing place or status). Each race keeps its payout lines. A day is
// added in one transaction, so an interrupted update leaves whole days only.
//
// A day is stored only from files that pass the readers' checks (the archive member reader, the
// plain race file's size limit, the results and entry readers' tests of a published file, and at
// least one race with results); the database records for each day the files it was read from and
// those passed over (name, size, modification time), and an update reads a day again when those
// files changed. Nothing here shows a message: faults come back as values (a day that cannot be
// read is skipped, counted and described with its files' names) or as `HistoryError` for the
// database itself.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace ap {

inline constexpr int kHistoryBoats = 6;

// Why a database cannot be used: it is not there, another program holds it longer than the busy
// timeout, its file is not a race history (damaged, or another kind of file), or another fault
// (a folder that cannot be written, a full disk).
enum class HistoryFault { Other, Missing, Locked, Damaged };

// How long a connection waits for another one's write before it says the database is locked.
inline constexpr int kHistoryBusyMilliseconds = 5000;

// A database that cannot be opened, read or written: the text says why in the program's words
// with SQLite's own description after it.
class HistoryError : public std::runtime_error {
public:
    explicit HistoryError(const std::string& what, HistoryFault fault = HistoryFault::Other)
        : std::runtime_error(what), fault_(fault) {}
    HistoryFault Fault() const { return fault_; }

private:
    HistoryFault fault_;
};

// Raises the HistoryError of SQLite's result `code` on `db` (the words of its fault and SQLite's
// own description, or `detail` when given), for the other tables kept in a history database.
[[noreturn]] void RaiseHistoryError(sqlite3* db, int code, const char* detail = nullptr);

struct HistoryBoat {
    int Boat = 0;                 // 1..6
    int Racer = 0;                // registration number (0 unknown)
    bool EntryKnown = false;      // the entry file's fields below were read
    std::u16string Class{};       // "A1", "A2", "B1", "B2"
    int Age = 0;
    double Weight = 0;
    double NationalWin = 0, NationalTop2 = 0, LocalWin = 0, LocalTop2 = 0;
    double MotorTop2 = 0, BoatTop2 = 0;
    // The venue's numbers of the motor and the boat (hull) the racer was given; 0 where unknown
    // (no entry file, or a database made before they were kept).
    int MotorNumber = 0, BoatNumber = 0;
    std::u16string Meeting{};     // the entry file's 12 characters of results earlier in the meeting
    // Results.
    int Course = 0;               // course taken, 0 when the boat did not start
    double StartTiming = 0;       // seconds (a flying start is recorded as its positive value)
    char16_t StartMark = u' ';    // ' ', 'F' or 'L'
    std::u16string Finish{};      // "01".."06" or the status code as written ("F", "L0", "K0", "S1" ...)
    int Place = 0;                // 1..6, 0 when the boat has no finishing place
};

struct HistoryPayout {
    std::u16string Kind{};         // "単勝", "複勝", "２連単", "２連複", "拡連複", "３連単", "３連複"
    std::u16string Combination{};  // "1", "1-3", "1-3-4"
    long long Payout = 0;          // yen per 100 yen
    int Popularity = 0;            // 0 where the line gives none (単勝, 複勝)
};

// The grade of a meeting, as its title in the entry file names it (a title without a grade is an
// ordinary meeting); Unknown where no entry file was read or the database was made before grades
// were kept. The values are the order of the grades, the model's feature.
enum class MeetingGrade : int { Unknown = 0, General = 1, G3 = 2, G2 = 3, G1 = 4, SG = 5 };

// The grade of a meeting from its title: the files name no grade, some titles do ("Ｇ３中日カップ"),
// most name the meeting, and the meetings held at one grade every year have fixed names (the SGs,
// the regional championships and the venues' own anniversaries "開設６９周年記念" are G1, ...).
// General when the title names neither.
MeetingGrade GradeOfTitle(std::u16string_view title);

struct HistoryRace {
    int Date = 0;                  // yyyymmdd
    int Venue = 0;                 // 1..24
    int Race = 0;                  // 1..12
    bool Void = false;             // "レース不成立"
    MeetingGrade Grade = MeetingGrade::Unknown;
    std::u16string Title{};        // the meeting's title in the entry file, trimmed (empty: unknown)
    std::array<HistoryBoat, kHistoryBoats> Boats{};
    std::vector<HistoryPayout> Payouts{};
};

struct HistoryDay {
    int Date = 0;
    std::vector<HistoryRace> Races{};
    // The results file was taken before the day's last race: a venue with races in the entry file
    // is still a placeholder block there.
    bool Unfinished = false;
};

// Reads one day from the decoded bytes of its results file and, when given, its entry file. A
// race is taken when its results section is there; the entry file only adds the boats' entry
// fields. Venue blocks that cannot be read (cut off, not finished, cancelled) are passed over.
HistoryDay ReadHistoryDay(int date, std::string_view resultsBytes, std::optional<std::string_view> entryBytes);

// Why the bytes of a file cannot make a day of the history.
enum class HistoryFileFault {
    None,
    NotResults,  // not a results file as published: a web page, nothing but line breaks, other text
    NoRaces,     // a results file without one race whose results are there (and no venue still to come)
    NotEntry,    // not an entry file as published: another text, or blocks that cannot be read
};

// The checks of a day's results file and entry file, alone.
HistoryFileFault ResultsBytesFault(std::string_view bytes);
HistoryFileFault EntryBytesFault(std::string_view bytes);
// "ファイル「path」は競走成績ファイルではありません。" and the like; empty for None.
std::u16string HistoryFileFaultText(HistoryFileFault fault, std::u16string_view path);

// A day read from its files after their checks: `Day` is what may be stored when `Usable()`.
struct CheckedHistoryDay {
    HistoryDay Day{};
    HistoryFileFault Results = HistoryFileFault::None;
    HistoryFileFault Entry = HistoryFileFault::None;
    bool Usable() const { return Results == HistoryFileFault::None && Entry == HistoryFileFault::None; }
};
// The one rule of a day's ingestion: the results bytes must pass ResultsBytesFault, the entry
// bytes (when given) EntryBytesFault, and the day read from both must hold a race unless it is
// unfinished (`Day.Unfinished`, which is usable but waits for its results).
CheckedHistoryDay CheckHistoryDay(int date, std::string_view resultsBytes, std::optional<std::string_view> entryBytes);

// Adds to each race read from a results file the entry fields of its boats from the day's entry
// file (a boat whose racer differs from the results' racer gets none).
class RaceDay;
void JoinEntryFields(const RaceDay& day, std::vector<HistoryRace>& races);

// A race as the entry file gives it (no results yet): the boats' racers and entry fields of race
// `race` of venue slot `slot`. AppError 9 outside the race day's bounds.
HistoryRace EntryRace(const RaceDay& day, int slot, int race, int date);

// yyyymmdd of a results or entry file name ("K240401.TXT", "k240401.lzh", "B240401.TXT"); nullopt
// for any other name (the names of core/calendar.h's ParseDayFileName).
std::optional<int> DateOfRaceFileName(std::u16string_view fileName);

// Days since 1970-01-01 of a yyyymmdd date, for windows of months and gaps between days.
int DayNumber(int date);
// The yyyymmdd date of a day number.
int DateOfDayNumber(int dayNumber);

// One file a stored day was read from (`Used`), or a file of the same day and kind passed over
// for it. A day is read again when the files found for it are no longer these (by name, size and
// modification time).
struct HistorySourceFile {
    char16_t Kind = u'K';    // 'K' results file, 'B' entry file
    std::u16string Path{};
    long long Size = 0;
    long long Modified = 0;  // nanoseconds of the file system's clock
    bool Used = false;
};

class RaceHistory {
public:
    // Opens (creating when missing) the database at `path` and its tables. HistoryError on failure.
    // Every connection waits `busyMilliseconds` for another one's write before it fails as locked.
    explicit RaceHistory(const std::string& path, int busyMilliseconds = kHistoryBusyMilliseconds);
    // An existing database only, read-only; HistoryError when it is missing, locked or not a history.
    static std::unique_ptr<RaceHistory> OpenExisting(const std::string& path,
                                                     int busyMilliseconds = kHistoryBusyMilliseconds);
    // A writing connection checkpoints the write-ahead log into the database file before it
    // closes, so the .db file alone holds every day committed.
    ~RaceHistory();
    RaceHistory(const RaceHistory&) = delete;
    RaceHistory& operator=(const RaceHistory&) = delete;

    bool HasDay(int date) const;
    // The day is there, read as this version of the program reads a day (with the motor and boat
    // numbers and the meeting's grade); false for a day of a database made before them.
    bool DayReadCurrently(int date) const;
    std::vector<int> Days() const;
    // Adds a day in one transaction with the files it came from; a day already there is replaced
    // (its former files with it).
    void AddDay(const HistoryDay& day, const std::vector<HistorySourceFile>& sources = {});
    // The files recorded for a day; none for a day stored without them (a database made before
    // files were recorded, or a day added from bytes).
    std::vector<HistorySourceFile> SourcesOfDay(int date) const;

    // Races of the days from..to (inclusive), by date, venue and race.
    std::vector<HistoryRace> Races(int fromDate, int toDate) const;
    // The same races, handed to `each` one by one, with only what the results file said of each
    // boat (racer, boat, course, start timing and mark, place) and of the entry file the motor's
    // and boat's numbers and top-2 rates and the racer's national top-2 rate (`EntryKnown` with
    // them): no other entry fields, no grade, no payouts. One
    // query over the span holding one race at a time, several times faster than `Races`: what a
    // walk through the racers' past needs.
    void ReadRaceResults(int fromDate, int toDate, const std::function<void(const HistoryRace&)>& each) const;
    // The races of `venue` on days before `beforeDate` and not before `fromDate`, as
    // `ReadRaceResults` gives them: what the venue's motors and boats did.
    void ReadVenueResults(int venue, int fromDate, int beforeDate, const std::function<void(const HistoryRace&)>& each) const;
    // Every race of `racer` on days before `beforeDate` and not before `fromDate`, by date.
    std::vector<HistoryRace> RacesOfRacer(int racer, int fromDate, int beforeDate) const;
    // The same races handed to `each` with only the racer's own boat, as `ReadRaceResults` gives it.
    void ReadRunsOfRacer(int racer, int fromDate, int beforeDate, const std::function<void(const HistoryRace&)>& each) const;

    // Starts (a course taken) and wins of each course 1..6 at `venue` on days before `beforeDate`
    // and not before `fromDate`: element c of `starts` and `wins` for course c (element 0 unused).
    void CourseCounts(int venue, int fromDate, int beforeDate, std::array<int, 7>& starts, std::array<int, 7>& wins) const;

private:
    RaceHistory() = default;
    void CreateTables();
    std::vector<HistoryRace> LoadRaces(const std::string& where, const std::vector<long long>& args) const;
    void ReadResults(const std::string& where, const std::vector<long long>& args,
                     const std::function<void(const HistoryRace&)>& each) const;
    sqlite3* db_ = nullptr;
    bool writable_ = false;
    // The database has the columns of the motor and boat numbers and the grade (a read-only
    // database made before them reads them as unknown).
    bool entryNumbers_ = false;
};

struct HistoryUpdate {
    int DaysAdded = 0;
    int DaysPresent = 0;    // found in the folder but already in the database from the same files
    int DaysRedone = 0;     // in the database, read again because its files changed (or it was read
                            // by an earlier version)
    int DaysUnreadable = 0; // no results file (or, where there is one, no entry file) passed the checks
    int DaysUnfinished = 0; // results not all in yet (not added; a later update takes the day)
    int RacesAdded = 0;     // races of the days added
    bool Stopped = false;   // `stop` said yes before every day was taken
    // One line for each day that could not be read (its files and why) and for each day with two
    // files of a kind (the file used and the ones passed over), by date.
    std::vector<std::u16string> Notes{};
};

// "2024/04/01: " and the day's words, the form of every line of `HistoryUpdate::Notes`.
inline constexpr char16_t kHistoryFileUsed[] = u"」を使い、";
inline constexpr char16_t kHistoryFilesPassedOver[] = u"は使いませんでした。";
inline constexpr char16_t kHistoryDayKept[] = u"データベースには前に読んだ内容を残しています。";

// Brings the database up to the days of `folder` (and the folders below it) whose results file is
// there: a day not yet in the database is added, a day whose files changed since it was stored (or
// that was stored by an earlier version without motor numbers and grades) is read again, a day
// stored from the same files is left. A day whose results are not all in yet
// waits; a day whose files fail the checks is not stored (a day stored before keeps its rows).
// Where a day has several files of a kind (a plain file and an archive, copies in two folders),
// the one used is the first that passes the checks, archives first, then by path.
// `progress`, when given, is told each date added or read again.
// `stop`, when given, is asked before each day: once it says yes the update ends there, after the
// last day it committed (`Stopped` set).
HistoryUpdate UpdateHistory(RaceHistory& history, std::u16string_view folder,
                            const std::function<void(int date)>& progress = {},
                            const std::function<bool()>& stop = {});
// The same for the one day `date` (yyyymmdd): its files of `folder` and the folders below it.
HistoryUpdate UpdateHistoryDay(RaceHistory& history, std::u16string_view folder, int date);

// While one lives, SIGINT and SIGTERM no longer end the process at once: they are only noted, and
// `Requested` says so, for a history run to stop after the day it is adding and close its database
// whole. The handlers before it come back when it goes.
class HistoryStopSignals {
public:
    HistoryStopSignals();
    ~HistoryStopSignals();
    HistoryStopSignals(const HistoryStopSignals&) = delete;
    HistoryStopSignals& operator=(const HistoryStopSignals&) = delete;
    static bool Requested();
};

}  // namespace ap
