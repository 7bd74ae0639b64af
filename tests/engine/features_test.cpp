// The features of a race come from its entry fields and from earlier days only: a result of the
// race's day or later (nor an entry field of a later day) changes none of them, a result of the
// day before does; the racer's windows of 6 and 12 months, the course he is likely to take, his
// start timing and the meeting so far; the motor and boat since the venue replaced them.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <unordered_set>

#include "core/text.h"
#include "history/race_history.h"
#include "model/features.h"
#include "model/training.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;
namespace fs = std::filesystem;

namespace {

// The three fixture days in a fresh database at `path`.
void BuildHistory(const fs::path& path) {
    RaceHistory h(path.string());
    UpdateHistory(h, FromUtf8(TestData("history").string()));
}

void Exec(const fs::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.string().c_str(), &h), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(h);
}

// Every result of the days from `date` on turned upside down: places reversed (the winner stays
// one boat), courses, start timings and marks changed, payouts changed.
std::string ScrambleResultsFrom(int date) {
    const std::string races = "(SELECT id FROM races WHERE date >= " + std::to_string(date) + ")";
    return "UPDATE boats SET place = CASE WHEN place BETWEEN 1 AND 6 THEN 7 - place ELSE place END, "
           "course = 7 - boat, start_timing = start_timing + 0.2, start_mark = CASE boat WHEN 3 THEN 'F' ELSE ' ' END, "
           "finish = 'S1' WHERE race_id IN " + races + ";"
           "UPDATE payouts SET payout = payout * 3 + 10, popularity = popularity + 1 WHERE race_id IN " + races + ";";
}

// The entry fields of the days after `date` changed: every motor and boat shows 0.00 (as on the
// first day of new motors) under other numbers.
std::string ScrambleEntriesAfter(int date) {
    return "UPDATE boats SET motor_top2 = 0, boat_top2 = 0, motor = 100 - motor, boat_no = 100 - boat_no "
           "WHERE race_id IN (SELECT id FROM races WHERE date > " + std::to_string(date) + ");";
}

std::vector<RaceFeatureRows> FeaturesOfDay(const fs::path& db, int date) {
    const auto h = RaceHistory::OpenExisting(db.string());
    std::vector<RaceFeatureRows> rows;
    for (const HistoryRace& r : h->Races(date, date)) rows.push_back(RaceFeatures(r, PastOfRace(*h, r)));
    return rows;
}

HistoryRace EntryOnlyRace(int date, int racer, int boat) {
    HistoryRace r;
    r.Date = date;
    r.Venue = 4;
    r.Race = 7;
    for (int b = 0; b < kHistoryBoats; ++b) {
        r.Boats[b].Boat = b + 1;
        r.Boats[b].Racer = 9000 + b;
    }
    r.Boats[boat - 1].Racer = racer;
    return r;
}

HistoryRace PastRace(int date, int racer, int boat, int course, int place, double start, char16_t mark = u' ') {
    HistoryRace r = EntryOnlyRace(date, racer, boat);
    HistoryBoat& b = r.Boats[boat - 1];
    b.Course = course;
    b.Place = place;
    b.StartTiming = start;
    b.StartMark = mark;
    return r;
}

}  // namespace

TEST(FeaturesNoLookAhead, ResultsOfTheDayOrLaterChangeNoFeatureButTheDayBeforeDoes) {
    TempDir dir;
    const fs::path original = dir / "original.db", later = dir / "later.db", before = dir / "before.db";
    BuildHistory(original);
    fs::copy_file(original, later);
    fs::copy_file(original, before);
    Exec(later, ScrambleResultsFrom(20230602));
    Exec(later, ScrambleEntriesAfter(20230602));
    Exec(before, ScrambleResultsFrom(20230601));

    const std::vector<RaceFeatureRows> base = FeaturesOfDay(original, 20230602);
    ASSERT_GT(base.size(), 100u);
    // Not a vacuous comparison: the day's racers have runs of the day before.
    int withPast = 0, here = 0, hereCourse = 0, keeps = 0, venueRecent = 0, motors = 0, hulls = 0, graded = 0;
    for (const RaceFeatureRows& race : base) {
        for (const BoatFeatures& f : race) {
            motors += f[F_MotorRaces] > 0;
            hulls += f[F_HullRaces] > 0;
            graded += f[F_Grade] > 0;
            withPast += f[F_Starts12] > 0;
            here += f[F_HereStarts12] > 0;
            hereCourse += f[F_HereCourseStarts12] > 0;
            keeps += f[F_HereKeepsCourse] >= 0;
        }
        venueRecent += race[0][F_VenueCourse1Win30] != race[0][F_VenueCourse1Win];
    }
    ASSERT_GT(withPast, 100);
    // The racers' runs at the venue and the venue's last days take part too.
    ASSERT_GT(here, 100);
    ASSERT_GT(hereCourse, 50);
    ASSERT_GT(keeps, 50);
    ASSERT_GT(venueRecent, 10);
    // The motors and boats of the day before count, and every race has its grade.
    ASSERT_GT(motors, 100);
    ASSERT_GT(hulls, 100);
    ASSERT_EQ(graded, static_cast<int>(base.size()) * kHistoryBoats);

    EXPECT_EQ(FeaturesOfDay(later, 20230602), base);
    EXPECT_NE(FeaturesOfDay(before, 20230602), base);

    // The table the model learns from: the same rows, built walking the days in order.
    const auto h = RaceHistory::OpenExisting(original.string());
    const auto hl = RaceHistory::OpenExisting(later.string());
    const FeatureTable table = BuildFeatureTable(*h, 20230602, 20230602);
    const FeatureTable scrambled = BuildFeatureTable(*hl, 20230602, 20230602);
    ASSERT_FALSE(table.Races.empty());
    // Scrambling may leave a race without a winner (out of the table); every race in both is alike.
    std::size_t same = 0;
    for (std::size_t i = 0, j = 0; i < table.Races.size() && j < scrambled.Races.size();) {
        const RaceOutcome &a = table.Races[i], &b = scrambled.Races[j];
        if (std::tie(a.Venue, a.Race) < std::tie(b.Venue, b.Race)) {
            ++i;
        } else if (std::tie(b.Venue, b.Race) < std::tie(a.Venue, a.Race)) {
            ++j;
        } else {
            EXPECT_EQ(table.RowsOf(i++), scrambled.RowsOf(j++));
            ++same;
        }
    }
    EXPECT_GT(same, table.Races.size() * 9 / 10);
    const std::vector<HistoryRace> races = h->Races(20230602, 20230602);
    std::size_t k = 0;
    for (std::size_t i = 0; i < races.size() && k < table.Races.size(); ++i) {
        if (!IsUsableRace(races[i])) continue;
        EXPECT_EQ(table.RowsOf(k), base[i]) << races[i].Venue << " " << races[i].Race;
        ++k;
    }
    EXPECT_EQ(k, table.Races.size());
}

// A window that shows race after race reads the past of the whole day at once: every race of the
// day gets from it exactly the features its own past gives (runs of 12 months across months and
// years, the venue's course tally, its motors and boats), and nothing of the day itself.
TEST(FeaturesOfADay, ThePastReadForTheWholeDayGivesEachRaceTheFeaturesOfItsOwnPast) {
    TempDir dir;
    BuildHistory(dir / "history.db");
    const auto h = RaceHistory::OpenExisting((dir / "history.db").string());
    int motors = 0;
    for (const int date : {20230603, 20230602, 20220813}) {
        SCOPED_TRACE(date);
        const std::vector<HistoryRace> races = h->Races(date, date);
        ASSERT_FALSE(races.empty());
        std::unordered_set<int> racers;
        for (const HistoryRace& r : races)
            for (const HistoryBoat& b : r.Boats) racers.insert(b.Racer);
        const RacerPast day = PastOfDay(*h, date, racers);
        int withPast = 0, venueTallies = 0;
        for (const HistoryRace& r : races) {
            const RaceFeatureRows rows = RaceFeatures(r, day);
            EXPECT_EQ(rows, RaceFeatures(r, PastOfRace(*h, r))) << r.Venue << " " << r.Race;
            for (const BoatFeatures& f : rows) {
                withPast += f[F_Starts12] > 0;
                motors += f[F_MotorRaces] > 0;
            }
            venueTallies += rows[0][F_VenueCourse1Win] != static_cast<float>(1.0 / 6);
        }
        EXPECT_GT(withPast, 20);
        EXPECT_GT(venueTallies, 0);
    }
    // The venues' motors read for the whole day give what each race's own reading gives.
    EXPECT_GT(motors, 100);
}

TEST(FeaturesOfARacer, WindowsLikelyCourseStartsAndTheMeeting) {
    const int racer = 4321, day = 20230701;
    RacerPast past;
    // Boat 2 taken to course 1 twice and to course 2 once within 6 months; older runs and a run on
    // the race's own day and after it must not count.
    past.Add(PastRace(20220601, racer, 2, 2, 1, 0.10));   // more than 12 months back
    past.Add(PastRace(20221101, racer, 2, 2, 6, 0.30));   // 8 months back: the 12-month window only
    past.Add(PastRace(20230501, racer, 2, 1, 1, 0.12));
    past.Add(PastRace(20230520, racer, 2, 1, 3, 0.14, u'F'));
    past.Add(PastRace(20230610, racer, 5, 5, 2, 0.16));
    past.Add(PastRace(20230615, racer, 2, 0, 0, 0, u'L'));  // did not start
    past.Add(PastRace(day, racer, 2, 2, 1, 0.01));          // the race's day
    past.Add(PastRace(20230801, racer, 2, 2, 1, 0.01));     // later

    HistoryRace race = EntryOnlyRace(day, racer, 2);
    HistoryBoat& b = race.Boats[1];
    b.EntryKnown = true;
    b.Class = u"A1";
    b.NationalWin = 7.5;
    b.Meeting = u"1 3 F 2     ";
    race.Boats[0].EntryKnown = true;
    race.Boats[0].NationalWin = 5.0;
    const BoatFeatures f = RaceFeatures(race, past)[1];

    EXPECT_EQ(f[F_Boat], 2);
    EXPECT_EQ(f[F_Class], 4);
    EXPECT_EQ(f[F_LikelyCourse], 1);                      // two of three starts from boat 2
    EXPECT_FLOAT_EQ(f[F_CourseShare], 2.f / 3);
    EXPECT_EQ(f[F_Starts12], 4);                          // started: 11-01, 05-01, 05-20, 06-10
    EXPECT_EQ(f[F_Starts6], 3);
    EXPECT_FLOAT_EQ(f[F_Win12], (1 + 3.0f / 6) / (4 + 3));  // one win, pulled toward 1/6 by 3 races
    EXPECT_FLOAT_EQ(f[F_Top3_6], (3 + 3 * 0.5f) / (3 + 3));
    EXPECT_EQ(f[F_CourseStarts12], 2);
    EXPECT_FLOAT_EQ(f[F_CourseWin12], (1 + 3.0f / 6) / (2 + 3));
    EXPECT_EQ(f[F_Flying12], 1);
    EXPECT_EQ(f[F_Late12], 1);
    EXPECT_NEAR(f[F_StartMean], (0.30 + 0.12 + 0.16) / 3, 1e-6);  // the flying start is left out
    EXPECT_EQ(f[F_DaysSinceLast], DayNumber(day) - DayNumber(20230615));
    EXPECT_EQ(f[F_MeetingRaces], 4);
    EXPECT_EQ(f[F_MeetingWins], 1);
    EXPECT_FLOAT_EQ(f[F_MeetingMeanPlace], 2);
    EXPECT_EQ(f[F_MeetingTop2], 2);
    EXPECT_FLOAT_EQ(f[F_NationalWinVsBest], 0);
    EXPECT_EQ(f[F_NationalWinRank], 1);
    EXPECT_FLOAT_EQ(RaceFeatures(race, past)[0][F_NationalWinVsBest], -2.5f);

    // A racer without runs: no starts, the likely course is his boat number.
    const BoatFeatures none = RaceFeatures(EntryOnlyRace(day, 1111, 4), RacerPast())[3];
    EXPECT_EQ(none[F_Starts12], 0);
    EXPECT_EQ(none[F_LikelyCourse], 4);
    EXPECT_EQ(none[F_DaysSinceLast], -1);
}

// The racer at the race's venue (not at others), from his likely course there, how often he kept
// the course of his boat number there, his start timing from that course beside the inside boat's,
// the A-class racers of the race and the venue's course 1 of the last 30 days and of the same days
// a year back; the race's day and later days change none of them.
TEST(FeaturesOfARacer, TheVenueTheCourseThereTheSeasonAndTheField) {
    const int racer = 4321, day = 20230701, venue = 4;
    auto at = [](HistoryRace r, int v) {
        r.Venue = v;
        return r;
    };
    auto course1 = [](int starts, int wins) {
        CourseTally t;
        t.Starts[1] = starts;
        t.Wins[1] = wins;
        return t;
    };
    RacerPast past;
    past.AddCourseTally(venue, DayNumber(20220705), course1(10, 10));      // a year back
    past.Add(PastRace(20230501, racer, 2, 2, 1, 0.12));                    // here, kept course 2
    past.Add(PastRace(20230510, racer, 2, 1, 2, 0.10));                    // here, taken to course 1
    past.Add(at(PastRace(20230520, racer, 2, 2, 3, 0.20), 7));             // another venue
    past.Add(PastRace(20230601, racer, 3, 3, 4, 0.15));                    // here, boat 3
    past.AddCourseTally(venue, DayNumber(20230620), course1(20, 0));       // the last 30 days

    HistoryRace race = EntryOnlyRace(day, racer, 2);
    const char16_t* classes[] = {u"A2", u"A1", u"B1", u"B2", u"B1", u"A2"};
    for (int b = 0; b < kHistoryBoats; ++b) {
        race.Boats[b].EntryKnown = true;
        race.Boats[b].Class = classes[b];
    }
    const RaceFeatureRows rows = RaceFeatures(race, past);
    const BoatFeatures& f = rows[1];

    EXPECT_EQ(f[F_LikelyCourse], 2);
    EXPECT_EQ(f[F_HereStarts12], 3);
    EXPECT_FLOAT_EQ(f[F_HereWin12], (1 + 0.5f) / (3 + 3));
    EXPECT_FLOAT_EQ(f[F_HereTop2_12], (2 + 1.0f) / (3 + 3));
    EXPECT_EQ(f[F_HereCourseStarts12], 1);
    EXPECT_FLOAT_EQ(f[F_HereCourseWin12], (1 + 0.5f) / (1 + 3));
    EXPECT_FLOAT_EQ(f[F_HereKeepsCourse], 0.5f);
    const double mean = (0.12 + 0.10 + 0.20 + 0.15) / 4;
    EXPECT_NEAR(f[F_CourseStartMean], (0.12 + 0.20 + 3 * mean) / (2 + 3), 1e-6);
    EXPECT_NEAR(rows[0][F_CourseStartMean], 0.18, 1e-6);  // no runs: the field's usual timing
    EXPECT_NEAR(f[F_StartVsInside], f[F_CourseStartMean] - 0.18f, 1e-6);
    EXPECT_EQ(rows[0][F_StartVsInside], 0);
    EXPECT_EQ(rows[1][F_HereKeepsCourse], 0.5f);
    EXPECT_EQ(rows[3][F_HereKeepsCourse], -1);
    for (const BoatFeatures& g : rows) EXPECT_EQ(g[F_AClassCount], 3);
    EXPECT_FLOAT_EQ(rows[0][F_HereWin12VsBest], -f[F_HereWin12] + rows[0][F_HereWin12]);

    // Course 1 at the venue: 31 starts and 10 wins in 12 months (the tallies and boat 2's start
    // from course 1); the shorter spans are pulled toward that by 30 starts.
    const double year = (10 + 30.0 / 6) / (31 + 30);
    EXPECT_FLOAT_EQ(f[F_VenueCourse1Win], static_cast<float>(year));
    EXPECT_FLOAT_EQ(f[F_VenueCourse1WinSeason], static_cast<float>((10 + 30 * year) / (10 + 30)));
    EXPECT_FLOAT_EQ(f[F_VenueCourse1Win30], static_cast<float>((0 + 30 * year) / (20 + 30)));

    // Races of the day and later, here and for the venue's tally, change nothing.
    past.Add(PastRace(day, racer, 2, 2, 1, 0.01));
    past.AddCourseTally(venue, DayNumber(day), course1(50, 50));
    past.Add(PastRace(20230705, racer, 2, 1, 1, 0.01));
    EXPECT_EQ(RaceFeatures(race, past), rows);
    // Nor does a race at another venue change what is counted here.
    RacerPast elsewhere;
    elsewhere.Add(at(PastRace(20230601, racer, 2, 2, 1, 0.12), 7));
    EXPECT_EQ(RaceFeatures(race, elsewhere)[1][F_HereStarts12], 0);
    EXPECT_EQ(RaceFeatures(race, elsewhere)[1][F_HereKeepsCourse], -1);
}

namespace {

// A race of venue `venue` whose boats have motors (and hulls) 11..16, all with the top-2 rate
// `rate`, finishing in boat order; every racer's national top-2 rate is 50 %.
HistoryRace EquipmentRace(int date, int venue, int race, double rate) {
    HistoryRace r = EntryOnlyRace(date, 9000, 1);
    r.Venue = venue;
    r.Race = race;
    for (int b = 0; b < kHistoryBoats; ++b) {
        HistoryBoat& boat = r.Boats[b];
        boat.EntryKnown = true;
        boat.Class = u"B1";
        boat.NationalTop2 = 50;
        boat.MotorNumber = 11 + b;
        boat.BoatNumber = 11 + b;
        boat.MotorTop2 = rate;
        boat.BoatTop2 = 30;
        boat.Course = b + 1;
        boat.Place = b + 1;
    }
    return r;
}

// A day of two races at the venue (twelve boats: enough to tell new motors); the last `zeros`
// boats of each race show 0.00 whatever `rate` is (motors not run since they came).
void AddVenueDay(RacerPast& past, int date, int venue, double rate, int motor11Place, int zeros = 0) {
    for (int race = 1; race <= 2; ++race) {
        HistoryRace r = EquipmentRace(date, venue, race, rate);
        for (int b = kHistoryBoats - zeros; b < kHistoryBoats; ++b) r.Boats[b].MotorTop2 = 0;
        if (race == 1) {
            // Motor 11 (boat 1) finishes `motor11Place`, the boat that held that place takes first.
            std::swap(r.Boats[0].Place, r.Boats[motor11Place - 1].Place);
        } else {
            r.Boats[0].MotorNumber = 0;  // motor 11 runs once a day
            r.Boats[0].BoatNumber = 0;
        }
        past.Add(r);
    }
}

}  // namespace

// The motor's record at the venue counts from the day its venue's motors were replaced (the first
// day on which nearly every motor there shows 0.00), the boat's (hull's) from its own change or the
// twelve months; a number of another venue, a race of the race's day or later, and a motor number
// not given count nothing; a race whose six motors all show 0.00 after a day of settled rates has
// new motors itself. The meeting's grade and the A1 racers of the race.
TEST(FeaturesOfTheEquipment, TheMotorCountsSinceTheVenuesMotorsWereReplaced) {
    const int venue = 4;
    RacerPast past;
    AddVenueDay(past, 20230301, venue, 35.0, 1);  // old motors: not counted for the motor
    AddVenueDay(past, 20230401, venue, 0.0, 2);   // new motors: every one at 0.00
    AddVenueDay(past, 20230402, venue, 0.0, 3);   // the same meeting
    AddVenueDay(past, 20230420, venue, 20.0, 6, 3);  // the next meeting: half with rates of their own
    past.Add(EquipmentRace(20230425, 7, 1, 30.0));  // motor 11 of another venue: first
    AddVenueDay(past, 20230501, venue, 20.0, 1);  // the race's own day and after: never counted
    AddVenueDay(past, 20230510, venue, 0.0, 1);

    HistoryRace race = EquipmentRace(20230501, venue, 5, 25.0);
    race.Grade = MeetingGrade::G1;
    race.Boats[2].Class = u"A1";
    race.Boats[4].Class = u"A2";
    race.Boats[5].MotorNumber = 0;  // not given: the prior
    const RaceFeatureRows rows = RaceFeatures(race, past);
    const BoatFeatures& f = rows[0];
    EXPECT_EQ(f[F_MotorRaces], 3);  // 04-01 (second), 04-02 (third), 04-20 (sixth)
    EXPECT_FLOAT_EQ(f[F_MotorTop2Here], (1 + 3 * 2.0f / 6) / (3 + 3));
    EXPECT_FLOAT_EQ(f[F_MotorTop3Here], (2 + 3 * 3.0f / 6) / (3 + 3));
    EXPECT_FLOAT_EQ(f[F_MotorMeanPlace], (2 + 3 + 6 + 3 * 3.5f) / (3 + 3));
    EXPECT_EQ(f[F_MotorAgeDays], DayNumber(20230501) - DayNumber(20230401));
    EXPECT_EQ(f[F_HullRaces], 4);  // the hulls were not replaced: the twelve months
    EXPECT_FLOAT_EQ(f[F_HullMeanPlace], (1 + 2 + 3 + 6 + 3 * 3.5f) / (4 + 3));
    // Beyond its racers' top-2 rate of 50 %: one top-2 in three races.
    EXPECT_FLOAT_EQ(f[F_MotorTop2Excess], (1 - 3 * 0.5f) / (3 + 3));
    // Motor 12 ran in both races of each day since the change, always in the first two.
    EXPECT_EQ(rows[1][F_MotorRaces], 6);
    EXPECT_FLOAT_EQ(rows[1][F_MotorTop2Excess], (6 - 6 * 0.5f) / (6 + 3));
    EXPECT_EQ(rows[5][F_MotorRaces], 0);
    EXPECT_EQ(rows[5][F_MotorTop2Excess], 0);
    EXPECT_FLOAT_EQ(rows[5][F_MotorTop2Here], 2.f / 6);
    EXPECT_FLOAT_EQ(rows[5][F_MotorMeanPlace], 3.5f);
    for (const BoatFeatures& g : rows) {
        EXPECT_EQ(g[F_Grade], 4);
        EXPECT_EQ(g[F_A1Count], 1);
        EXPECT_EQ(g[F_AClassCount], 2);
    }

    // Six motors at 0.00 after a day of settled rates: new motors today, nothing counts yet.
    HistoryRace fresh = EquipmentRace(20230315, venue, 1, 0.0);
    EXPECT_EQ(RaceFeatures(fresh, past)[0][F_MotorRaces], 0);
    EXPECT_EQ(RaceFeatures(fresh, past)[0][F_MotorAgeDays], 0);
    EXPECT_EQ(RaceFeatures(fresh, past)[0][F_HullRaces], 1);
    // In the second meeting of new motors (half of them still at 0.00), six 0.00 are chance.
    fresh.Date = 20230421;
    EXPECT_EQ(RaceFeatures(fresh, past)[0][F_MotorRaces], 3);
    // Without the past, every motor starts from the prior.
    EXPECT_EQ(RaceFeatures(race, RacerPast())[0][F_MotorRaces], 0);
    EXPECT_FLOAT_EQ(RaceFeatures(race, RacerPast())[0][F_MotorTop3Here], 0.5f);
}
