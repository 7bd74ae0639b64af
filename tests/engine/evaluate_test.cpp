// Scoring a forecast on a span of the history: log-losses worked by hand on a tiny database, the
// baseline drawn from the year before the span only, the month rows and the reliability bins; and
// no look-ahead on real days (a race's score is the same whether or not later days are stored).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/text.h"
#include "model/evaluate.h"
#include "model/model_forecast.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;
namespace fs = std::filesystem;

namespace {

// A race whose boats finish in `order` (boat numbers, first to sixth); racers 1001..1006 on boats
// 1..6. A place of 0 in `places` overrides: {2, 2} makes the first two boats of `order` share 2nd.
HistoryRace FinishedRace(int date, int venue, int number, std::array<int, 6> order, std::array<int, 6> places = {}) {
    HistoryRace r;
    r.Date = date;
    r.Venue = venue;
    r.Race = number;
    for (int b = 0; b < kHistoryBoats; ++b) {
        HistoryBoat& boat = r.Boats[b];
        boat.Boat = b + 1;
        boat.Racer = 1001 + b;
        boat.Course = b + 1;
        boat.StartTiming = 0.15;
    }
    for (int i = 0; i < kHistoryBoats; ++i) r.Boats[order[i] - 1].Place = places[i] ? places[i] : i + 1;
    return r;
}

void Store(RaceHistory& h, std::vector<HistoryRace> races) {
    HistoryDay day;
    day.Date = races.front().Date;
    day.Races = std::move(races);
    h.AddDay(day);
}

// Every boat's win probability fixed, the places by the Harville rule.
constexpr WinProbabilities kFixed = {0.5, 0.2, 0.1, 0.1, 0.05, 0.05};
RaceProbabilities FixedForecast(const RaceFeatureRows&) { return CombinationProbabilities(kFixed); }

TEST(Evaluate, LogLossesWorkedByHandOnATinyHistory) {
    TempDir dir;
    RaceHistory h((dir / "h.db").string());
    // More than a year before the span: not in the baseline.
    Store(h, {FinishedRace(20220531, 1, 1, {6, 5, 4, 3, 2, 1}), FinishedRace(20220531, 1, 2, {6, 5, 4, 3, 2, 1})});
    // The year before 2023-06-01 (2022-06-01 is its first day): wins of boats 1, 1, 2 and 3, a
    // void race and one without a winner that count for nothing.
    Store(h, {FinishedRace(20220601, 2, 1, {1, 2, 3, 4, 5, 6}), FinishedRace(20220601, 2, 2, {2, 1, 3, 4, 5, 6})});
    HistoryRace voided = FinishedRace(20230110, 3, 1, {4, 1, 2, 3, 5, 6});
    voided.Void = true;
    HistoryRace noWinner = FinishedRace(20230110, 3, 3, {5, 1, 2, 3, 4, 6});
    noWinner.Boats[4].Place = 0;
    Store(h, {voided, FinishedRace(20230110, 3, 2, {1, 3, 2, 4, 5, 6}), noWinner, FinishedRace(20230531, 3, 4, {3, 1, 2, 4, 5, 6})});
    // The span: 1-2-3 and a dead heat for second in June, 3-1-2 in July; a void race.
    HistoryRace voidInSpan = FinishedRace(20230601, 5, 2, {6, 1, 2, 3, 4, 5});
    voidInSpan.Void = true;
    Store(h, {FinishedRace(20230601, 5, 1, {1, 2, 3, 4, 5, 6}), voidInSpan});
    Store(h, {FinishedRace(20230602, 5, 1, {2, 1, 4, 3, 5, 6}, {1, 2, 2, 4, 5, 6})});
    Store(h, {FinishedRace(20230702, 6, 1, {3, 1, 2, 4, 5, 6})});
    // After the span: not scored, and no part of the baseline.
    Store(h, {FinishedRace(20230801, 6, 1, {6, 5, 4, 3, 2, 1})});

    const Evaluation e = Evaluate(h, 20230601, 20230731, FixedForecast);

    EXPECT_EQ(e.BaselineRaces, 4);
    const WinProbabilities baseline = {0.5, 0.25, 0.25, 0, 0, 0};
    for (int b = 0; b < kHistoryBoats; ++b) EXPECT_DOUBLE_EQ(e.Baseline[b], baseline[b]) << "boat " << b + 1;

    ASSERT_EQ(e.Races.size(), 3u);
    EXPECT_EQ(e.Races[1].Placed, (std::array<int, 3>{2, 0, 0}));
    const EvaluationFigures& t = e.Total;
    EXPECT_EQ(t.Races, 3);
    EXPECT_NEAR(t.Winner.Mean(), -(std::log(0.5) + std::log(0.2) + std::log(0.1)) / 3, 1e-12);
    EXPECT_NEAR(t.BaselineWinner.Mean(), -(std::log(0.5) + std::log(0.25) + std::log(0.25)) / 3, 1e-12);
    EXPECT_NEAR(t.WinnerGain(), 1 - t.Winner.Mean() / t.BaselineWinner.Mean(), 1e-12);
    EXPECT_EQ(t.Top1, 1);  // boat 1 is the most likely, and won once
    EXPECT_EQ(t.BaselineTop1, 1);
    // After the dead heat only the winner is scored.
    ASSERT_EQ(t.Second.Races, 2);
    ASSERT_EQ(t.Third.Races, 2);
    ASSERT_EQ(t.Exacta.Races, 2);
    ASSERT_EQ(t.Trifecta.Races, 2);
    // 1-2-3: 2nd 0.2 / 0.5 of the rest, 3rd 0.1 / 0.3. 3-1-2: 2nd 0.5 / 0.9, 3rd 0.2 / 0.4.
    EXPECT_NEAR(t.Second.Mean(), -(std::log(0.2 / 0.5) + std::log(0.5 / 0.9)) / 2, 1e-12);
    EXPECT_NEAR(t.Third.Mean(), -(std::log(0.1 / 0.3) + std::log(0.2 / 0.4)) / 2, 1e-12);
    EXPECT_NEAR(t.Exacta.Mean(), -(std::log(0.5 * 0.4) + std::log(0.1 * 0.5 / 0.9)) / 2, 1e-12);
    EXPECT_NEAR(t.Trifecta.Mean(), -(std::log(0.5 * 0.4 / 3) + std::log(0.1 * 0.5 / 0.9 * 0.5)) / 2, 1e-12);

    ASSERT_EQ(e.Months.size(), 2u);
    EXPECT_EQ(e.Months[0].Month, 202306);
    EXPECT_EQ(e.Months[0].Figures.Races, 2);
    EXPECT_NEAR(e.Months[0].Figures.Winner.Mean(), -(std::log(0.5) + std::log(0.2)) / 2, 1e-12);
    EXPECT_EQ(e.Months[1].Month, 202307);
    EXPECT_NEAR(e.Months[1].Figures.Trifecta.Mean(), -std::log(0.1 * 0.5 / 0.9 * 0.5), 1e-12);

    // Tenths: 0.05 twice a race in 0-0.1, 0.1 twice in 0.1-0.2, 0.2 in 0.2-0.3, 0.5 in 0.5-0.6.
    ASSERT_EQ(e.Reliability.size(), 10u);
    const int boats[10] = {6, 6, 3, 0, 0, 3, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(e.Reliability[i].Boats, boats[i]) << "bin " << i;
    EXPECT_NEAR(e.Reliability[5].MeanForecast, 0.5, 1e-12);
    EXPECT_NEAR(e.Reliability[5].WinShare, 1.0 / 3, 1e-12);   // boat 1 won one of three
    EXPECT_NEAR(e.Reliability[1].WinShare, 1.0 / 6, 1e-12);   // boat 3 (0.1) won one of six
    EXPECT_NEAR(e.Reliability[2].WinShare, 1.0 / 3, 1e-12);   // boat 2 (0.2) won one of three

    // A span without a stored day scores nothing, and the baseline falls back to 1/6 each
    // when the year before is empty too.
    const Evaluation empty = Evaluate(h, 20250101, 20250131, FixedForecast);
    EXPECT_EQ(empty.Total.Races, 0);
    EXPECT_EQ(empty.BaselineRaces, 0);
    for (double share : empty.Baseline) EXPECT_DOUBLE_EQ(share, 1.0 / 6);
}

// A database of the fixtures' real days named in `dates` (of 200222, 220809, 220813, 230601,
// 230602 and 230603).
fs::path RealHistory(const TempDir& dir, const char* name, std::vector<const char*> dates) {
    const fs::path folder = dir / (std::string(name) + "_days");
    fs::create_directories(folder);
    for (const char* date : dates)
        for (const char* kind : {"b", "k"})
            fs::copy_file(TestData(std::string("history/") + kind + date + ".lzh"), folder / (std::string(kind) + date + ".lzh"));
    const fs::path db = dir / (std::string(name) + ".db");
    RaceHistory h(db.string());
    EXPECT_EQ(UpdateHistory(h, FromUtf8(folder.string())).DaysAdded, static_cast<int>(dates.size()));
    return db;
}

bool SameScore(const RaceEvaluation& a, const RaceEvaluation& b) {
    return a.Date == b.Date && a.Venue == b.Venue && a.Race == b.Race && a.Placed == b.Placed && a.Win == b.Win &&
           a.Second == b.Second && a.Third == b.Third && a.Exacta == b.Exacta && a.Trifecta == b.Trifecta;
}

std::vector<RaceEvaluation> OfDay(const Evaluation& e, int date) {
    std::vector<RaceEvaluation> races;
    for (const RaceEvaluation& r : e.Races)
        if (r.Date == date) races.push_back(r);
    return races;
}

// How many races of `a` and `b` (the same races in the same order) were scored differently.
int Differing(const std::vector<RaceEvaluation>& a, const std::vector<RaceEvaluation>& b) {
    EXPECT_EQ(a.size(), b.size());
    int differ = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) differ += !SameScore(a[i], b[i]);
    return differ;
}

TEST(Evaluate, ARaceIsScoredFromTheDaysBeforeItOnlyWhateverTheSpanAndTheDaysAfter) {
    TempDir dir;
    const std::unique_ptr<WinModel> model = WinModel::Load(ShippedModelPath());
    const auto upTo0602 = RaceHistory::OpenExisting(RealHistory(dir, "to0602", {"220809", "220813", "230601", "230602"}).string());
    const auto all = RaceHistory::OpenExisting(
        RealHistory(dir, "all", {"200222", "220809", "220813", "230601", "230602", "230603"}).string());
    const auto gap = RaceHistory::OpenExisting(RealHistory(dir, "gap", {"220809", "220813", "230603"}).string());

    // 2023-06-02 alone with no later day stored, and in spans that run on to a stored 06-03.
    const Evaluation alone = Evaluate(*upTo0602, 20230602, 20230602, *model);
    ASSERT_GT(alone.Total.Races, 50);
    for (const auto& [from, to] : {std::pair{20230602, 20230603}, std::pair{20230601, 20230603}}) {
        SCOPED_TRACE(std::to_string(from) + "-" + std::to_string(to));
        const Evaluation longer = Evaluate(*all, from, to, *model);
        EXPECT_EQ(Differing(alone.Races, OfDay(longer, 20230602)), 0);
        // 06-03 sees 06-01 and 06-02 whether they are in the span or before it.
        EXPECT_EQ(Differing(OfDay(Evaluate(*all, 20230603, 20230603, *model), 20230603), OfDay(longer, 20230603)), 0);
    }
    // The year before is the same from both databases (2020-02-22 lies outside it).
    EXPECT_EQ(alone.BaselineRaces, Evaluate(*all, 20230602, 20230602, *model).BaselineRaces);

    // And the days before do reach the score: without 06-01 and 06-02 most races of 06-03 differ.
    const std::vector<RaceEvaluation> withPast = OfDay(Evaluate(*all, 20230603, 20230603, *model), 20230603);
    EXPECT_GT(Differing(withPast, OfDay(Evaluate(*gap, 20230603, 20230603, *model), 20230603)),
              static_cast<int>(withPast.size()) / 2);
}

}  // namespace
