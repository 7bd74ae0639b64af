// The fast readers of the race history give what the whole races give: the results of a span race
// by race, one racer's runs, and a venue's course counts, on three real days and on a hand-made day
// with the rare cases (a flying and a late start, a boat that did not start, a void race).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/text.h"
#include "history/race_history.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;
namespace fs = std::filesystem;

namespace {

// What a results reader gives of a race: the race and each boat's results fields (the boats of
// `racer` only, when not 0).
std::string ResultsOf(const HistoryRace& r, int racer = 0) {
    std::string s = std::to_string(r.Date) + "/" + std::to_string(r.Venue) + "/" + std::to_string(r.Race) + (r.Void ? " void" : "");
    for (const HistoryBoat& b : r.Boats) {
        if (racer && b.Racer != racer) continue;
        s += " [" + std::to_string(b.Boat) + " " + std::to_string(b.Racer) + " c" + std::to_string(b.Course) + " " +
             std::to_string(b.StartTiming) + ToUtf8(std::u16string(1, b.StartMark)) + " p" + std::to_string(b.Place) + "]";
    }
    return s;
}

class HistoryReaders : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<RaceHistory> h;
    void SetUp() override {
        const fs::path folder = dir / "days";
        fs::create_directories(folder);
        for (const char* name : {"b230601.lzh", "k230601.lzh", "b230602.lzh", "k230602.lzh", "b230603.lzh", "k230603.lzh"})
            fs::copy_file(TestData(std::string("history/") + name), folder / name);
        h = std::make_unique<RaceHistory>((dir / "h.db").string());
        ASSERT_EQ(UpdateHistory(*h, FromUtf8(folder.string())).DaysAdded, 3);
        // A day of hand-made races: a flying and a late start, a boat that did not start, a void race.
        HistoryDay day;
        day.Date = 20230610;
        for (int number = 1; number <= 2; ++number) {
            HistoryRace r;
            r.Date = day.Date;
            r.Venue = 24;
            r.Race = number;
            r.Void = number == 2;
            for (int b = 0; b < kHistoryBoats; ++b) {
                r.Boats[b].Boat = b + 1;
                r.Boats[b].Racer = 9001 + b;
                r.Boats[b].Course = b + 1;
                r.Boats[b].StartTiming = 0.11 + b / 100.0;
                r.Boats[b].Place = b + 1;
            }
            r.Boats[0].StartMark = u'F';
            r.Boats[0].Place = 0;
            r.Boats[1].StartMark = u'L';
            r.Boats[1].Course = 0;
            r.Boats[1].Place = 0;
            day.Races.push_back(r);
        }
        h->AddDay(day);
    }
};

TEST_F(HistoryReaders, ResultsOfASpanRaceByRace) {
    for (const auto& [from, to] : {std::pair{20230601, 20230610}, std::pair{20230602, 20230602}, std::pair{20230604, 20230609}}) {
        std::vector<std::string> whole, fast;
        for (const HistoryRace& r : h->Races(from, to)) whole.push_back(ResultsOf(r));
        h->ReadRaceResults(from, to, [&](const HistoryRace& r) { fast.push_back(ResultsOf(r)); });
        EXPECT_EQ(fast, whole) << from << "-" << to;
    }
    std::string marks;
    h->ReadRaceResults(20230610, 20230610, [&](const HistoryRace& r) { marks += ResultsOf(r) + "\n"; });
    EXPECT_NE(marks.find("[1 9001 c1 0.110000F p0] [2 9002 c0 0.120000L p0]"), std::string::npos) << marks;
    EXPECT_NE(marks.find("20230610/24/2 void"), std::string::npos) << marks;
}

TEST_F(HistoryReaders, RunsOfARacerAndCourseCounts) {
    std::map<int, int> racesOf;
    for (const HistoryRace& r : h->Races(20230601, 20230610))
        for (const HistoryBoat& b : r.Boats) ++racesOf[b.Racer];
    int checked = 0;
    for (const auto& [racer, count] : racesOf) {
        if (checked++ % 7) continue;  // a seventh of the racers, the hand-made ones among them
        for (const auto& [from, before] : {std::pair{20230601, 20230611}, std::pair{20230602, 20230603}}) {
            std::vector<std::string> whole, fast;
            for (const HistoryRace& r : h->RacesOfRacer(racer, from, before)) whole.push_back(ResultsOf(r, racer));
            h->ReadRunsOfRacer(racer, from, before, [&](const HistoryRace& r) {
                fast.push_back(ResultsOf(r, racer));
                for (const HistoryBoat& b : r.Boats) EXPECT_TRUE(b.Racer == racer || b.Racer == 0);
            });
            EXPECT_EQ(fast, whole) << racer << " " << from << "-" << before;
        }
    }
    ASSERT_GT(checked, 100);

    // Each venue's starts and wins by course, counted here from the whole races (void ones left out).
    for (const auto& [from, before] : {std::pair{20230601, 20230611}, std::pair{20230602, 20230603}}) {
        for (int venue = 1; venue <= 24; ++venue) {
            std::array<int, 7> starts{}, wins{}, wantStarts{}, wantWins{};
            for (const HistoryRace& r : h->Races(from, before - 1)) {
                if (r.Venue != venue || r.Void) continue;
                for (const HistoryBoat& b : r.Boats)
                    if (b.Course >= 1 && b.Course <= 6) ++wantStarts[b.Course], wantWins[b.Course] += b.Place == 1;
            }
            h->CourseCounts(venue, from, before, starts, wins);
            EXPECT_EQ(starts, wantStarts) << "venue " << venue << " " << from;
            EXPECT_EQ(wins, wantWins) << "venue " << venue << " " << from;
        }
    }
}

}  // namespace
