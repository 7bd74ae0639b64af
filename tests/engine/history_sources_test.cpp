// The race history's intake of a day's files: only files that pass the readers' checks make a day
// (a web page, a file of line breaks, a results file without races, a damaged entry archive or an
// oversized plain file leave the day unread, counted and named); the files a day came from are
// recorded, a day whose files changed is read again and a day that cannot be read again keeps
// its rows; of two files of a kind the one used is fixed and said; a database made before the
// files were recorded is upgraded and its days read once more.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/text.h"
#include "history/race_history.h"
#include "input/archive.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;
namespace fs = std::filesystem;

namespace {

std::string Member(const std::string& archive) { return *ReadArchiveMember(FromFsPath(TestData("history/" + archive))); }

std::string RealResults() { return ReadBytes(RealData("K240401.TXT")); }
std::string RealEntry() { return ReadBytes(RealData("B240401.TXT")); }

// The real results file with venue 24's block a placeholder (taken before its races were over).
std::string Placeholder(const std::string& results) {
    const std::size_t begin = results.find("24KBGN\r\n") + 8;
    return results.substr(0, begin) + results.substr(results.find("\r\n", begin));
}

std::string LineBreaks(std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) bytes += "\r\n";
    return bytes;
}

const char kWebPage[] = "<!DOCTYPE html>\r\n<html><head><title>404 Not Found</title></head><body>Not Found</body></html>\r\n";

bool AnyNoteHas(const HistoryUpdate& u, const std::vector<std::u16string>& words) {
    return std::any_of(u.Notes.begin(), u.Notes.end(), [&](const std::u16string& note) {
        return std::all_of(words.begin(), words.end(), [&](const std::u16string& w) { return note.find(w) != std::u16string::npos; });
    });
}

std::string NotesText(const HistoryUpdate& u) {
    std::string text;
    for (const std::u16string& n : u.Notes) text += ToUtf8(n) + "\n";
    return text;
}

bool EntryFieldsKnown(const RaceHistory& h, int date) {
    const std::vector<HistoryRace> races = h.Races(date, date);
    return !races.empty() && races.front().Boats[0].EntryKnown;
}

}  // namespace

// The checks on the bytes alone: what the fuzz target feeds the ingestion, too.
TEST(HistorySources, OnlyBytesThatPassTheReadersMakeADay) {
    const std::string results = RealResults(), entry = RealEntry();
    const struct {
        const char* name;
        std::string results;
        std::optional<std::string> entry;
        HistoryFileFault resultsFault, entryFault;
        bool unfinished;
    } cases[] = {
        {"the real day", results, entry, HistoryFileFault::None, HistoryFileFault::None, false},
        {"the real results alone", results, std::nullopt, HistoryFileFault::None, HistoryFileFault::None, false},
        {"a web page for results", kWebPage, entry, HistoryFileFault::NotResults, HistoryFileFault::None, false},
        {"line breaks for results", LineBreaks(200000), entry, HistoryFileFault::NotResults, HistoryFileFault::None, false},
        {"garbage for results", std::string("\x81\xff\x00\x1a garbage", 12), std::nullopt, HistoryFileFault::NotResults,
         HistoryFileFault::None, false},
        {"an empty results file", "", std::nullopt, HistoryFileFault::NotResults, HistoryFileFault::None, false},
        {"a results file cut inside a venue", results.substr(0, results.size() / 2), entry, HistoryFileFault::NotResults,
         HistoryFileFault::None, false},
        {"a results file of no venue", "STARTK\r\nFINALK\r\n", std::nullopt, HistoryFileFault::NoRaces, HistoryFileFault::None,
         false},
        {"a web page for the entry file", results, std::string(kWebPage), HistoryFileFault::None, HistoryFileFault::NotEntry,
         false},
        {"an empty entry file", results, std::string(), HistoryFileFault::None, HistoryFileFault::NotEntry, false},
        {"an entry file cut inside a block", results, entry.substr(0, entry.size() / 3), HistoryFileFault::None,
         HistoryFileFault::NotEntry, false},
        {"results before the last race", Placeholder(results), entry, HistoryFileFault::None, HistoryFileFault::None, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckedHistoryDay checked =
            CheckHistoryDay(20240401, c.results, c.entry ? std::optional<std::string_view>(*c.entry) : std::nullopt);
        EXPECT_EQ(checked.Results, c.resultsFault);
        EXPECT_EQ(checked.Entry, c.entryFault);
        EXPECT_EQ(checked.Day.Unfinished, c.unfinished);
        // A usable day that is over has races; a refused one has none to store.
        if (checked.Usable() && !c.unfinished) {
            EXPECT_EQ(checked.Day.Races.size(), 128u);
            EXPECT_EQ(checked.Day.Races.front().Boats[0].EntryKnown, c.entry.has_value());
        }
        if (!checked.Usable()) { EXPECT_TRUE(checked.Day.Races.empty()); }
        // The checks of each file alone agree with the day's.
        EXPECT_EQ(ResultsBytesFault(c.results), c.resultsFault);
        if (c.entry) { EXPECT_EQ(EntryBytesFault(*c.entry), c.entryFault); }
    }
}

// A folder of one day's files, and what an update makes of it: the day stored or not, the files
// named in its note, and the file used among several.
TEST(HistorySources, ADayIsStoredOnlyFromFilesThatPassAndItsNoteNamesThem) {
    const std::string results = Member("k230601.lzh"), entry = Member("b230601.lzh");
    const std::string archive = ReadBytes(TestData("history/k230601.lzh"));
    const std::string entryArchive = ReadBytes(TestData("history/b230601.lzh"));
    const std::string cutArchive = archive.substr(0, archive.size() / 2);
    struct File {
        const char* path;
        std::string bytes;
    };
    const struct {
        const char* name;
        std::vector<File> files;
        int added, unreadable;
        bool entryKnown;                         // the stored day has the entry file's fields
        std::vector<std::vector<std::u16string>> notes;  // words of each note expected
    } cases[] = {
        {"a web page saved as the results file", {{"K230601.TXT", kWebPage}, {"B230601.TXT", entry}}, 0, 1, false,
         {{u"2023/06/01: ", u"K230601.TXT」は競走成績ファイルではありません。"}}},
        {"a line-break bomb as the results file", {{"K230601.TXT", LineBreaks(100000)}}, 0, 1, false,
         {{u"K230601.TXT」は競走成績ファイルではありません。"}}},
        {"a results file without races", {{"K230601.TXT", "STARTK\r\nFINALK\r\n"}}, 0, 1, false,
         {{u"K230601.TXT」には結果の出たレースがありません。"}}},
        {"a damaged results archive", {{"k230601.lzh", cutArchive}}, 0, 1, false, {{u"書庫「", u"k230601.lzh」を展開できません。"}}},
        {"a damaged entry archive beside good results", {{"K230601.TXT", results}, {"b230601.lzh", entryArchive.substr(0, 300)}},
         0, 1, false, {{u"b230601.lzh」を展開できません。"}}},
        {"an entry file that is a web page", {{"K230601.TXT", results}, {"B230601.TXT", kWebPage}}, 0, 1, false,
         {{u"B230601.TXT」は出走表ファイルではありません。"}}},
        {"good files", {{"K230601.TXT", results}, {"B230601.TXT", entry}}, 1, 0, true, {}},
        {"good results without an entry file", {{"K230601.TXT", results}}, 1, 0, false, {}},
        {"a good archive beside a good plain file: the archive",
         {{"K230601.TXT", results}, {"k230601.lzh", archive}, {"b230601.lzh", entryArchive}}, 1, 0, true,
         {{u"競走成績ファイル「", u"k230601.lzh」を使い、「", u"K230601.TXT」は使いませんでした。"}}},
        {"a damaged archive beside a good plain file: the plain file",
         {{"K230601.TXT", results}, {"k230601.lzh", cutArchive}, {"B230601.TXT", entry}}, 1, 0, true,
         {{u"K230601.TXT」を使い、「", u"k230601.lzh」は使いませんでした。", u"k230601.lzh」を展開できません。"}}},
        {"a bad entry file beside a good one: the good one",
         {{"K230601.TXT", results}, {"b230601.lzh", entryArchive.substr(0, 300)}, {"B230601.TXT", entry}}, 1, 0, true,
         {{u"出走表ファイル「", u"B230601.TXT」を使い、「", u"b230601.lzh」は使いませんでした。"}}},
        {"copies in two folders: the first by path",
         {{"a/K230601.TXT", results}, {"b/K230601.TXT", results}, {"B230601.TXT", entry}}, 1, 0, true,
         {{u"a/K230601.TXT」を使い、「", u"b/K230601.TXT」は使いませんでした。"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const File& f : c.files) {
            fs::create_directories((dir / "days" / f.path).parent_path());
            WriteBytes(dir / "days" / f.path, f.bytes);
        }
        RaceHistory h((dir / "h.db").string());
        const HistoryUpdate u = UpdateHistory(h, FromFsPath(dir / "days"));
        EXPECT_EQ(u.DaysAdded, c.added);
        EXPECT_EQ(u.DaysUnreadable, c.unreadable);
        EXPECT_EQ(h.HasDay(20230601), c.added == 1);
        if (c.added) { EXPECT_EQ(EntryFieldsKnown(h, 20230601), c.entryKnown); }
        EXPECT_EQ(u.Notes.size(), c.notes.size()) << NotesText(u);
        for (const auto& words : c.notes) EXPECT_TRUE(AnyNoteHas(u, words)) << NotesText(u);
        // The files the day came from are recorded, the one used marked.
        if (c.added) {
            const std::vector<HistorySourceFile> sources = h.SourcesOfDay(20230601);
            EXPECT_EQ(sources.size(), c.files.size());
            EXPECT_EQ(std::count_if(sources.begin(), sources.end(), [](const HistorySourceFile& f) { return f.Used; }),
                      c.entryKnown ? 2 : 1);
        }
    }
}

// A plain file larger than the largest archive member is refused unread, and the note names it.
TEST(HistorySources, AnOversizedPlainFileIsNamed) {
    TempDir dir;
    WriteBytes(dir / "K230601.TXT", "STARTK\r\n");
    fs::resize_file(dir / "K230601.TXT", static_cast<std::uintmax_t>(kMaxExtractedBytes) + 1);  // sparse: no disk taken
    RaceHistory h((dir / "h.db").string());
    const HistoryUpdate u = UpdateHistory(h, dir.text());
    EXPECT_EQ(u.DaysUnreadable, 1);
    EXPECT_TRUE(AnyNoteHas(u, {u"K230601.TXT」は大きすぎます"})) << NotesText(u);
    EXPECT_TRUE(h.Days().empty());
}

// A day is read again when its files change: a repaired file makes the day, a new entry file
// adds its fields, and a file damaged after the day was stored leaves the day's rows as they are.
TEST(HistorySources, ADayWhoseFilesChangeIsReadAgain) {
    TempDir dir;
    const fs::path k = dir / "days" / "K230601.TXT", b = dir / "days" / "B230601.TXT";
    fs::create_directories(k.parent_path());
    const std::string results = Member("k230601.lzh"), entry = Member("b230601.lzh");
    RaceHistory h((dir / "h.db").string());
    auto update = [&] { return UpdateHistory(h, FromFsPath(dir / "days")); };
    // Each step: the file written (nullopt: left), then the counts and whether the entry fields are there.
    const struct {
        const char* name;
        fs::path file;
        std::optional<std::string> bytes;
        int added, present, redone, unreadable;
        bool stored, entryKnown;
    } steps[] = {
        {"a web page for results", k, std::string(kWebPage), 0, 0, 0, 1, false, false},
        {"the same web page again", k, std::nullopt, 0, 0, 0, 1, false, false},
        {"the results repaired", k, results, 1, 0, 0, 0, true, false},
        {"nothing changed", k, std::nullopt, 0, 1, 0, 0, true, false},
        {"the entry file arrives", b, entry, 0, 0, 1, 0, true, true},
        {"the results damaged later", k, LineBreaks(1000), 0, 0, 0, 1, true, true},
        {"repaired again", k, results, 0, 0, 1, 0, true, true},
    };
    std::size_t races = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.bytes) {
            WriteBytes(s.file, *s.bytes);
            // The same size written within the clock's tick still differs by its time.
            fs::last_write_time(s.file, fs::last_write_time(s.file) + std::chrono::seconds(&s - steps + 1));
        }
        const HistoryUpdate u = update();
        EXPECT_EQ(u.DaysAdded, s.added);
        EXPECT_EQ(u.DaysPresent, s.present);
        EXPECT_EQ(u.DaysRedone, s.redone);
        EXPECT_EQ(u.DaysUnreadable, s.unreadable);
        EXPECT_EQ(h.HasDay(20230601), s.stored);
        if (s.stored) {
            EXPECT_EQ(EntryFieldsKnown(h, 20230601), s.entryKnown);
            if (races == 0) races = h.Races(20230601, 20230601).size();
            EXPECT_EQ(h.Races(20230601, 20230601).size(), races);  // never lost, never doubled
        }
        if (s.unreadable && s.stored) { EXPECT_TRUE(AnyNoteHas(u, {u"K230601.TXT」", kHistoryDayKept})) << NotesText(u); }
    }
    EXPECT_GT(races, 0u);
}

// A database made before the files were recorded (no day_files table) is upgraded when opened for
// writing; its days are read once more from their files and then recorded, and a day whose files
// are gone stays as it was.
TEST(HistorySources, AnOlderDatabaseIsUpgradedAndItsDaysReadOnceMore) {
    TempDir dir;
    const fs::path db = dir / "h.db";
    fs::create_directories(dir / "days");
    for (const char* name : {"k230601.lzh", "b230601.lzh", "k230602.lzh", "b230602.lzh"})
        fs::copy_file(TestData(std::string("history/") + name), dir / "days" / name);
    {
        RaceHistory h(db.string());
        ASSERT_EQ(UpdateHistory(h, FromFsPath(dir / "days")).DaysAdded, 2);
    }
    std::size_t races0602 = 0;
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db.string().c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "DROP TABLE day_files", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
        races0602 = RaceHistory::OpenExisting(db.string())->Races(20230602, 20230602).size();
    }
    fs::remove(dir / "days" / "k230602.lzh");
    fs::remove(dir / "days" / "b230602.lzh");

    RaceHistory h(db.string());
    HistoryUpdate u = UpdateHistory(h, FromFsPath(dir / "days"));
    EXPECT_EQ(u.DaysRedone, 1);
    EXPECT_EQ(u.DaysAdded, 0);
    EXPECT_EQ(h.SourcesOfDay(20230601).size(), 2u);
    EXPECT_EQ(h.Days(), (std::vector<int>{20230601, 20230602}));
    EXPECT_EQ(h.Races(20230602, 20230602).size(), races0602);
    EXPECT_GT(races0602, 0u);
    u = UpdateHistory(h, FromFsPath(dir / "days"));
    EXPECT_EQ(u.DaysRedone, 0);
    EXPECT_EQ(u.DaysPresent, 1);
}

// A database made before the motor and boat numbers and the grade were kept (no such columns):
// read as it is, they are unknown (never another race's values); opened for writing it gets the
// columns, and an update reads its days once more from the same files and fills them.
TEST(HistorySources, ADatabaseWithoutMotorNumbersAndGradesReadsThemUnknownUntilItsDaysAreReadAgain) {
    TempDir dir;
    const fs::path db = dir / "h.db";
    fs::create_directories(dir / "days");
    for (const char* name : {"k230601.lzh", "b230601.lzh", "k230602.lzh", "b230602.lzh"})
        fs::copy_file(TestData(std::string("history/") + name), dir / "days" / name);
    std::vector<HistoryRace> fresh;
    {
        RaceHistory h(db.string());
        ASSERT_EQ(UpdateHistory(h, FromFsPath(dir / "days")).DaysAdded, 2);
        fresh = h.Races(20230601, 20230602);
    }
    ASSERT_FALSE(fresh.empty());
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db.string().c_str(), &raw), SQLITE_OK);
        for (const char* sql : {"ALTER TABLE boats DROP COLUMN motor", "ALTER TABLE boats DROP COLUMN boat_no",
                                "ALTER TABLE races DROP COLUMN grade", "ALTER TABLE races DROP COLUMN title",
                                "DROP TABLE day_readers"})
            ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(raw);
    }
    auto unknown = [](const HistoryRace& r) {
        return r.Grade == MeetingGrade::Unknown && r.Title.empty() &&
               std::all_of(r.Boats.begin(), r.Boats.end(), [](const HistoryBoat& b) { return b.MotorNumber == 0 && b.BoatNumber == 0; });
    };
    {
        const auto old = RaceHistory::OpenExisting(db.string());
        const std::vector<HistoryRace> races = old->Races(20230601, 20230602);
        ASSERT_EQ(races.size(), fresh.size());
        EXPECT_TRUE(std::all_of(races.begin(), races.end(), unknown));
        EXPECT_EQ(races.front().Boats[0].Racer, fresh.front().Boats[0].Racer);
        std::size_t read = 0;
        old->ReadVenueResults(fresh.front().Venue, 20230601, 20230603, [&](const HistoryRace& r) {
            EXPECT_TRUE(unknown(r));
            ++read;
        });
        EXPECT_GT(read, 0u);
        EXPECT_FALSE(old->DayReadCurrently(20230601));
    }
    RaceHistory h(db.string());
    const std::vector<HistoryRace> migrated = h.Races(20230601, 20230602);
    EXPECT_TRUE(std::all_of(migrated.begin(), migrated.end(), unknown));
    HistoryUpdate u = UpdateHistory(h, FromFsPath(dir / "days"));
    EXPECT_EQ(u.DaysRedone, 2);
    const std::vector<HistoryRace> again = h.Races(20230601, 20230602);
    ASSERT_EQ(again.size(), fresh.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(std::tie(again[i].Grade, again[i].Title), std::tie(fresh[i].Grade, fresh[i].Title));
        for (int b = 0; b < kHistoryBoats; ++b)
            EXPECT_EQ(std::pair(again[i].Boats[b].MotorNumber, again[i].Boats[b].BoatNumber),
                      std::pair(fresh[i].Boats[b].MotorNumber, fresh[i].Boats[b].BoatNumber));
    }
    EXPECT_FALSE(unknown(again.front()));
    u = UpdateHistory(h, FromFsPath(dir / "days"));
    EXPECT_EQ(u.DaysRedone, 0);
    EXPECT_EQ(u.DaysPresent, 2);
}
