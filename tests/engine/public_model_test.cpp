// The public's model of the payouts: the fit recovers the parameters a synthetic table was made
// with, the shares follow the chain the win model uses, a race gives the observations its payout
// lines allow, and the model's text reads back exactly while a damaged one is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "model/model_bets.h"
#include "model/public_model.h"
#include "model/win_model.h"

using namespace ap;

namespace {

// A race with every term the strengths read drawn at random.
RaceFeatureRows RandomRace(std::mt19937& random) {
    // The ranges keep every term near real race data: both win rates are 2 to 8, the top-two
    // percentages are 10 to 60, the class is 1 to 4, the meeting race count is 0 to 6, and the
    // three shares are 0 to 0.4.
    std::uniform_real_distribution<float> rate(2.0f, 8.0f), percent(10.0f, 60.0f), share(0.0f, 0.4f);
    std::uniform_int_distribution<int> classOf(1, 4), races(0, 6);
    RaceFeatureRows rows{};
    // Each row's boat term is its position plus one, so the rows always stand for boats 1 to
    // kHistoryBoats in order.
    for (int b = 0; b < kHistoryBoats; ++b) {
        BoatFeatures& f = rows[b];
        f[F_Boat] = static_cast<float>(b + 1);
        f[F_NationalWin] = rate(random);
        f[F_NationalTop2] = percent(random);
        f[F_LocalWin] = rate(random);
        f[F_LocalTop2] = percent(random);
        f[F_MotorTop2] = percent(random);
        f[F_BoatTop2] = percent(random);
        f[F_Class] = static_cast<float>(classOf(random));
        f[F_MeetingRaces] = static_cast<float>(races(random));
        // Half a rate added to 1 gives a mean place from 2.0 to 5.0.
        f[F_MeetingMeanPlace] = 1.0f + rate(random) / 2;
        f[F_Win12] = share(random);
        f[F_CourseWin12] = share(random);
        // A quarter of a share added to 0.12 keeps the mean start timing between 0.12 and 0.22.
        f[F_StartMean] = 0.12f + share(random) / 4;
    }
    return rows;
}

// The fixed seed gives the same weights on every call, so each case of the fit test and the
// held-out table of the noise test are built from one model.
PublicModel KnownModel() {
    PublicModel m;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> weight(-0.3, 0.3);
    for (int i = 0; i < PublicTermCount(); ++i) m.Weights.push_back(weight(random));
    // These two weights are set after the draw, so they stand well outside the ±0.3 range that all
    // the other weights keep.
    m.Weights[0] = -1.2;  // boat 2 .. boat 6 behind boat 1
    m.Weights[4] = -2.0;
    // Each kind gets its own values and its own payback between 74 % and 78 %, so a fit that mixed
    // the kinds up would miss at least one of them.
    m.Kinds[static_cast<int>(PublicKind::Win)] = {1.0, 1.0, 1.0, std::log(0.78), 0};
    m.Kinds[static_cast<int>(PublicKind::Exacta)] = {1.1, 0.8, 1.0, std::log(0.75), 0};
    m.Kinds[static_cast<int>(PublicKind::Quinella)] = {0.9, 0.9, 1.0, std::log(0.77), 0};
    m.Kinds[static_cast<int>(PublicKind::Trifecta)] = {1.2, 0.7, 0.6, std::log(0.74), 0};
    m.Kinds[static_cast<int>(PublicKind::Trio)] = {1.0, 0.85, 0.75, std::log(0.76), 0};
    return m;
}

// Races whose winning combinations are drawn at random, each observation the known model's log
// share plus log R, with normal noise of `noise`.
PublicTable SyntheticTable(const PublicModel& truth, int races, double noise, unsigned seed) {
    // The same seed always rebuilds the same races, so a table made with another seed gives unseen
    // races for judging a fit.
    std::mt19937 random(seed);
    std::normal_distribution<double> error(0, noise);
    PublicTable table;
    for (int r = 0; r < races; ++r) {
        const RaceFeatureRows rows = RandomRace(random);
        // AddRace returns the position that each observation uses to refer back to this race's
        // feature rows.
        const std::size_t index = table.AddRace(rows);
        const std::array<double, kHistoryBoats> s = PublicStrengths(truth, rows);
        // One shuffle per race gives the winning order, and all five kinds in that race use the
        // same first three boats.
        std::array<int, 6> order{1, 2, 3, 4, 5, 6};
        std::shuffle(order.begin(), order.end(), random);
        for (PublicKind kind : kPublicKinds) {
            const std::array<int, 3> boats{order[0], order[1], order[2]};
            const double share = PublicShare(truth, kind, s, boats);
            // With a noise of zero no error is drawn, so each observation is exactly LogPayback
            // plus log share, and the exact-recovery test depends on that.
            const double logShare = truth.Kinds[static_cast<int>(kind)].LogPayback + std::log(share) + (noise > 0 ? error(random) : 0);
            table.Observations.push_back({index, kind, boats, logShare});
        }
    }
    return table;
}

// Boat b finishes with the text "0" and then digit b + 1, so boat 1 is "01" and boat 6 is "06".
// Every boat finishes in boat order, and none is refunded.
HistoryRace RaceWith(std::vector<HistoryPayout> payouts) {
    HistoryRace r;
    for (int b = 0; b < kHistoryBoats; ++b) {
        r.Boats[b].Boat = b + 1;
        r.Boats[b].Finish = u"0" + std::u16string(1, static_cast<char16_t>(u'1' + b));
    }
    r.Payouts = std::move(payouts);
    return r;
}

}  // namespace

TEST(PublicModelFit, RecoversTheParametersOfASyntheticTable) {
    // Each kind's share paid back fitted too, or held at the 75 % the table was made with.
    PublicModel byLaw = KnownModel();
    for (PublicKindParams& k : byLaw.Kinds) k.LogPayback = std::log(0.75);
    const struct {
        const char* name;
        PublicModel truth;
        PublicFitSettings settings;
    } cases[] = {{"payback fitted", KnownModel(), {.FitPayback = true}}, {"payback by law", byLaw, {.FitPayback = false}}};
    for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PublicModel& truth = c.truth;
    // The 400 races are noise-free (seed 5), so every parameter must come back to within 1e-4.
    const PublicTable table = SyntheticTable(truth, 400, 0, 5);
    const PublicModel fitted = FitPublicModel(table, c.settings);
    ASSERT_EQ(fitted.Weights.size(), truth.Weights.size());
    for (std::size_t i = 0; i < truth.Weights.size(); ++i)
        EXPECT_NEAR(fitted.Weights[i], truth.Weights[i], 1e-4) << PublicTermNames()[i];
    for (PublicKind kind : kPublicKinds) {
        const PublicKindParams& want = truth.Kinds[static_cast<int>(kind)];
        const PublicKindParams& got = fitted.Kinds[static_cast<int>(kind)];
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_NEAR(got.LogPayback, want.LogPayback, 1e-4);
        EXPECT_NEAR(got.Temperature, want.Temperature, 1e-4);
        // Second is checked only for kinds of two or three boats and Third only for kinds of
        // three, because a shorter combination gives the fit nothing to recover them from.
        if (PublicKindBoats(kind) >= 2) EXPECT_NEAR(got.Second, want.Second, 1e-3);
        if (PublicKindBoats(kind) == 3) EXPECT_NEAR(got.Third, want.Third, 1e-3);
        // Noise-free observations leave no residual, so the fitted spread must be close to zero.
        EXPECT_LT(got.Spread, 1e-8);
    }
    for (const PublicFitFigures& f : JudgePublicModel(fitted, table)) {
        // SyntheticTable adds one observation per kind for each race, so every kind's figures must
        // count all 400 races.
        EXPECT_EQ(f.Observations, 400);
        EXPECT_LT(f.MeanAbsLogError, 1e-4);
        EXPECT_GT(f.Correlation, 0.9999);
    }
    }
}

TEST(PublicModelFit, NoiseShowsInTheSpreadAndTheErrorsNotInTheParameters) {
    const PublicModel truth = KnownModel();
    const double noise = 0.4;
    // The noise has an sd of 0.4, and with 3000 races (seed 8) the fitted weights must land within
    // 0.08 of the truth.
    const PublicModel fitted = FitPublicModel(SyntheticTable(truth, 3000, noise, 8), {.FitPayback = true});
    for (std::size_t i = 0; i < truth.Weights.size(); ++i) EXPECT_NEAR(fitted.Weights[i], truth.Weights[i], 0.08) << PublicTermNames()[i];
    // Judged on other races: the mean absolute error of a normal error is its sd × sqrt(2 / pi).
    const std::array<PublicFitFigures, kPublicKindCount> figures = JudgePublicModel(fitted, SyntheticTable(truth, 3000, noise, 9));
    for (PublicKind kind : kPublicKinds) {
        const int k = static_cast<int>(kind);
        SCOPED_TRACE(k);
        EXPECT_NEAR(fitted.Kinds[k].LogPayback, truth.Kinds[k].LogPayback, 0.05);
        // Spread is compared with the noise's variance: 0.4 × 0.4 = 0.16, within 0.02.
        EXPECT_NEAR(fitted.Kinds[k].Spread, noise * noise, 0.02);
        // 0.4 × sqrt(2 / π) ≈ 0.4 × 0.798 ≈ 0.319, checked within 0.03.
        EXPECT_NEAR(figures[k].MeanAbsLogError, noise * std::sqrt(2 / M_PI), 0.03);
        EXPECT_NEAR(figures[k].MeanLogError, 0, 0.05);
        EXPECT_GT(figures[k].Correlation, 0.5);
    }
}

TEST(PublicModelShares, FollowTheWinModelsChainAndSumToOne) {
    const PublicModel m = KnownModel();
    std::mt19937 random(3);
    const RaceFeatureRows rows = RandomRace(random);
    const std::array<double, kHistoryBoats> s = PublicStrengths(m, rows);
    const struct {
        PublicKind kind;
        std::vector<Combination> RaceProbabilities::*list;
    } cases[] = {{PublicKind::Exacta, &RaceProbabilities::Exacta},
                 {PublicKind::Quinella, &RaceProbabilities::Quinella},
                 {PublicKind::Trifecta, &RaceProbabilities::Trifecta},
                 {PublicKind::Trio, &RaceProbabilities::Trio}};
    for (const auto& c : cases) {
        const PublicKindParams& k = m.Kinds[static_cast<int>(c.kind)];
        // Feeding this kind's win shares and its Second and Third values into the win model's
        // chain has to reproduce PublicShare for every combination the chain lists.
        const RaceProbabilities chain = CombinationProbabilities(PublicWinShares(m, c.kind, s), {k.Second, k.Third});
        double sum = 0;
        // The member pointer in each case picks which of the chain's lists to walk: exacta,
        // quinella, trifecta or trio.
        for (const Combination& comb : chain.*c.list) {
            const double share = PublicShare(m, c.kind, s, comb.Boats);
            EXPECT_NEAR(share, comb.Probability, 1e-12) << CombinationText(comb);
            sum += share;
        }
        // The chain lists every combination of the kind, so the shares must add up to one.
        EXPECT_NEAR(sum, 1.0, 1e-12);
    }
    // The unordered kinds take their boats in any order; a boat twice or out of range has no share.
    EXPECT_DOUBLE_EQ(PublicShare(m, PublicKind::Trio, s, {4, 1, 2}), PublicShare(m, PublicKind::Trio, s, {1, 2, 4}));
    // Boat 2 named twice.
    EXPECT_EQ(PublicShare(m, PublicKind::Exacta, s, {2, 2, 0}), 0);
    // Boat 7 is past the six boats.
    EXPECT_EQ(PublicShare(m, PublicKind::Trifecta, s, {1, 7, 2}), 0);
    // 100 R / share, with half the spread on top, never below 100 yen.
    PublicModel spread = m;
    spread.Kinds[static_cast<int>(PublicKind::Exacta)].Spread = 0.5;
    // Exacta pays back 0.75, so a share of 0.01 gives 100 × 0.75 / 0.01 = 7500.
    EXPECT_NEAR(EstimatedPayout(m, PublicKind::Exacta, 0.01), 7500, 1e-9);
    // With a spread of 0.5, the factor is exp(0.5 / 2) ≈ 1.284, which gives about 9630.
    EXPECT_NEAR(EstimatedPayout(spread, PublicKind::Exacta, 0.01), 7500 * std::exp(0.25), 1e-9);
    // 100 × 0.75 / 0.9 ≈ 83.3 is raised to the 100-yen floor.
    EXPECT_EQ(EstimatedPayout(m, PublicKind::Exacta, 0.9), 100);
}

TEST(PublicModelObservations, ARaceGivesOneForEachPoolThatPaidOneCombination) {
    // The place line (複勝) and the wide line (拡連複) match none of the five kinds, so "every pool"
    // expects five observations and none for these two.
    const std::vector<HistoryPayout> lines = {{u"単勝", u"1", 150, 0},       {u"複勝", u"1", 110, 0},
                                              {u"２連単", u"1-3", 1200, 4},  {u"２連複", u"1-3", 800, 3},
                                              {u"拡連複", u"1-3", 300, 2},   {u"３連単", u"1-3-2", 4500, 12},
                                              {u"３連複", u"1-2-3", 900, 3}};
    const struct {
        const char* name;
        HistoryRace race;
        std::vector<std::pair<PublicKind, std::u16string_view>> want;  // kind and the line's combination
    } cases[] = {
        {"every pool", RaceWith(lines),
         {{PublicKind::Win, u"1"}, {PublicKind::Exacta, u"1-3"}, {PublicKind::Quinella, u"1-3"},
          {PublicKind::Trifecta, u"1-3-2"}, {PublicKind::Trio, u"1-2-3"}}},
        {"a dead heat leaves its pools out",
         RaceWith({{u"単勝", u"1", 150, 0}, {u"２連単", u"1-3", 1200, 4}, {u"２連単", u"1-2", 900, 3}}), {{PublicKind::Win, u"1"}}},
        {"a special payout is no combination", RaceWith({{u"２連単", u"特払い", 70, 0}, {u"３連複", u"1-2-3", 900, 3}}),
         {{PublicKind::Trio, u"1-2-3"}}},
    };
    for (const auto& c : cases) {
        // The race index passed in (7) has to come back unchanged in every observation.
        const std::vector<PublicObservation> got = ObservationsOfRace(c.race, 7);
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Race, 7u) << c.name;
            EXPECT_EQ(got[i].Kind, c.want[i].first) << c.name;
            // PayoutBoats turns the combination text into boat numbers, which are compared
            // position by position with the observation's boats.
            const std::vector<int> boats = PayoutBoats(c.want[i].second);
            for (std::size_t b = 0; b < boats.size(); ++b) EXPECT_EQ(got[i].Boats[b], boats[b]) << c.name;
        }
    }
    const std::vector<PublicObservation> all = ObservationsOfRace(RaceWith(lines), 0);
    // The exacta, second in the list, paid 1200 yen on 100, so its log share is log(100 / 1200) ≈
    // -2.485. No payback is taken out.
    EXPECT_DOUBLE_EQ(all[1].LogShare, std::log(100.0 / 1200));

    HistoryRace refunded = RaceWith(lines);
    // Boat 5 is marked "F" while every pool line stays in place.
    refunded.Boats[4].Finish = u"F";
    EXPECT_TRUE(ObservationsOfRace(refunded, 0).empty()) << "a boat's tickets refunded: no pool is the one bet";
    HistoryRace voided = RaceWith(lines);
    voided.Void = true;
    EXPECT_TRUE(ObservationsOfRace(voided, 0).empty());
}

TEST(PublicModelText, ReadsBackExactlyAndRefusesWhatItDoesNotWrite) {
    PublicModel m = KnownModel();
    // Long-digit values for a spread and a calibration make sure the text keeps full double
    // precision, since the comparisons below are exact.
    m.Kinds[2].Spread = 0.123456789012345;
    m.Kinds[3].Calibration = 0.3612345678901234;
    const std::optional<PublicModel> back = ParsePublicModel(PublicModelText(m));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Weights, m.Weights);
    for (int k = 0; k < kPublicKindCount; ++k) {
        EXPECT_EQ(back->Kinds[k].Temperature, m.Kinds[k].Temperature);
        EXPECT_EQ(back->Kinds[k].Second, m.Kinds[k].Second);
        EXPECT_EQ(back->Kinds[k].Third, m.Kinds[k].Third);
        EXPECT_EQ(back->Kinds[k].LogPayback, m.Kinds[k].LogPayback);
        EXPECT_EQ(back->Kinds[k].Spread, m.Kinds[k].Spread);
        EXPECT_EQ(back->Kinds[k].Calibration, m.Kinds[k].Calibration);
    }
    const std::string text = PublicModelText(m);
    // The term names are everything before the first ';'. The numbers part starts at that ';' and
    // keeps it, so appending it to another list of terms rebuilds a well-formed text.
    const std::string terms = text.substr(0, text.find(';'));
    const std::string numbers = text.substr(text.find(';'));
    const struct {
        const char* name;
        std::string text;
    } refused[] = {
        {"empty", ""},
        {"another list of terms", "boat2,boat3" + numbers},
        {"a number missing", text.substr(0, text.rfind(' '))},
        {"something after the numbers", text + " 1"},
        {"a temperature of zero", terms + numbers.substr(0, numbers.find(" ; ")) + " ; 0 1 1 -0.28 0 1" + numbers.substr(numbers.find(" ; ", numbers.find(" ; ") + 1))},
        {"a calibration of zero", terms + numbers.substr(0, numbers.find(" ; ")) + " ; 1 1 1 -0.28 0 0" + numbers.substr(numbers.find(" ; ", numbers.find(" ; ") + 1))},
        {"not a number", terms + "; nan" + numbers.substr(numbers.find(' ', 2))},
    };
    for (const auto& c : refused) EXPECT_FALSE(ParsePublicModel(c.text)) << c.name << ": " << c.text;

    // The thresholds need exactly three numbers. Two, four, a negative value or a word are all
    // refused.
    EXPECT_EQ(ParseValueThresholds(ValueThresholdsText({1.25, 1.5, 2.75})), (ValueThresholds{1.25, 1.5, 2.75}));
    for (const char* bad : {"", "1.2 1.3", "1.2 1.3 1.4 1.5", "1.2 -1 1.4", "1.2 x 1.4"}) EXPECT_FALSE(ParseValueThresholds(bad)) << bad;
}
