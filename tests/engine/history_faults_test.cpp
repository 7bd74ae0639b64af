// The race history's database when it cannot be used: missing, locked by another connection
// longer than the busy timeout, or damaged are told apart; a second writer waits for the first
// instead of failing at once; and a history run stopped by SIGINT or SIGTERM ends after the day it
// was adding with the .db file alone holding every day committed.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "core/files.h"
#include "core/text.h"
#include "history/race_history.h"
#include "model/model_forecast.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;
namespace fs = std::filesystem;

namespace {

constexpr int kShortWait = 50;  // milliseconds: a lock held for the whole test is seen soon

// A raw connection of the test, standing for another program.
struct Other {
    sqlite3* db = nullptr;
    explicit Other(const fs::path& path) { EXPECT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK); }
    ~Other() { sqlite3_close(db); }
    void Exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << "\n" << sql; }
};

HistoryDay OneDay(int date) {
    HistoryDay day;
    day.Date = date;
    HistoryRace race;
    race.Date = date;
    race.Venue = 1;
    race.Race = 1;
    for (int b = 0; b < kHistoryBoats; ++b) race.Boats[b].Boat = b + 1;
    day.Races.push_back(race);
    return day;
}

std::optional<HistoryFault> FaultOf(const std::function<void()>& open) {
    try {
        open();
    } catch (const HistoryError& e) {
        return e.Fault();
    }
    return std::nullopt;
}

TEST(HistoryFaults, MissingLockedAndDamagedAreToldApart) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::optional<HistoryFault> reading, writing;  // nullopt: opens
    } cases[] = {
        {"missing", [](const fs::path&) {}, HistoryFault::Missing, std::nullopt},
        {"a text file", [](const fs::path& p) { WriteBytes(p, "not a database at all, only words of some length"); },
         HistoryFault::Damaged, HistoryFault::Damaged},
        {"a history whose header is overwritten",
         [](const fs::path& p) {
             { RaceHistory h(p.string()); h.AddDay(OneDay(20240401)); }
             std::string bytes = ReadBytes(p);
             for (int i = 0; i < 16; ++i) bytes[i] = 'x';
             WriteBytes(p, bytes);
         },
         HistoryFault::Damaged, HistoryFault::Damaged},
        {"a database of something else",
         [](const fs::path& p) { Other(p).Exec("CREATE TABLE notes (text TEXT)"); }, HistoryFault::Damaged, std::nullopt},
        {"a whole history", [](const fs::path& p) { RaceHistory h(p.string()); }, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path db = dir / "h.db";
        c.make(db);
        EXPECT_EQ(FaultOf([&] { RaceHistory::OpenExisting(db.string(), kShortWait); }), c.reading) << c.name;
        EXPECT_EQ(FaultOf([&] { RaceHistory h(db.string(), kShortWait); }), c.writing) << c.name;
    }

    // Another program holding the database (a write under an exclusive lock) past the wait.
    TempDir dir;
    const fs::path db = dir / "h.db";
    { RaceHistory h(db.string()); h.AddDay(OneDay(20240401)); }
    Other other(db);
    other.Exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO days VALUES (20240402, 0);");
    EXPECT_EQ(FaultOf([&] { RaceHistory::OpenExisting(db.string(), kShortWait)->Days(); }), HistoryFault::Locked);
    EXPECT_EQ(FaultOf([&] { RaceHistory(db.string(), kShortWait).AddDay(OneDay(20240403)); }), HistoryFault::Locked);
    try {
        RaceHistory::OpenExisting(db.string(), kShortWait)->Days();
    } catch (const HistoryError& e) {
        EXPECT_NE(std::string(e.what()).find("使用中"), std::string::npos) << e.what();
    }
}

// The panel's one line for each.
TEST(HistoryFaults, ThePanelSaysWhichInItsLine) {
    TempDir dir;
    WriteBytes(dir / "text.db", "not a database at all, only words of some length");
    const std::string model = ShippedModelPath();
    EXPECT_EQ(OpenModelSources(model, (dir / "none.db").string()).Problem, kNoHistoryDatabase);
    const ModelSources damaged = OpenModelSources(model, (dir / "text.db").string());
    EXPECT_EQ(damaged.Problem, kHistoryDamaged);
    EXPECT_EQ(damaged.HistoryKind, HistoryFault::Damaged);
    EXPECT_FALSE(damaged.HistoryReason.empty());
}

// Without a busy timeout the second writer would fail at once with "database is locked".
TEST(HistoryFaults, ASecondWriterWaitsForTheFirst) {
    TempDir dir;
    const fs::path db = dir / "h.db";
    RaceHistory second(db.string());
    Other first(db);
    first.Exec("BEGIN IMMEDIATE; INSERT INTO days VALUES (20240401, 0);");
    std::thread commit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        first.Exec("COMMIT");
    });
    EXPECT_NO_THROW(second.AddDay(OneDay(20240402)));
    commit.join();
    EXPECT_EQ(second.Days(), (std::vector<int>{20240401, 20240402}));
}

// A signal in the middle of a run: the day being added is committed, the run stops there, the
// process goes on, and once the history is closed its .db file alone (copied without the log)
// holds the days committed.
TEST(HistoryFaults, AStopSignalEndsTheRunAfterItsDayWithTheDatabaseWhole) {
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction before {};
        sigaction(signal, nullptr, &before);
        TempDir dir;
        const fs::path db = dir / "h.db";
        HistoryUpdate u;
        {
            const HistoryStopSignals signals;
            RaceHistory h(db.string());
            u = UpdateHistory(h, FromFsPath(TestData("history")), [&](int) { std::raise(signal); },
                              [] { return HistoryStopSignals::Requested(); });
        }
        EXPECT_TRUE(u.Stopped) << signal;
        EXPECT_EQ(u.DaysAdded, 1) << signal;
        struct sigaction after {};
        sigaction(signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler) << signal;

        fs::create_directories(dir / "copy");
        fs::copy_file(db, dir / "copy" / "h.db");
        EXPECT_EQ(RaceHistory::OpenExisting((dir / "copy" / "h.db").string())->Days().size(), 1u) << signal;
    }
}

}  // namespace
