// The learned model: combination probabilities by the Harville rule, the softmax of the scores,
// the figures of a forecast and of the boat-number baseline, and a small model trained, saved,
// loaded back and refused when its file is broken.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "model/model_forecast.h"
#include "model/training.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;

namespace {

// Adds up the probabilities of a list, so a test can check that the combinations of one bet type
// share out exactly 1.
double Sum(const std::vector<Combination>& list) {
    return std::accumulate(list.begin(), list.end(), 0.0, [](double s, const Combination& c) { return s + c.Probability; });
}

// Looks a combination up by its text, such as "1-2-3". It returns -1 when the list lacks the
// combination, which no probability can equal, so a missing entry fails the comparison instead of
// passing.
double Find(const std::vector<Combination>& list, std::string text) {
    for (const Combination& c : list)
        if (CombinationText(c) == text) return c.Probability;
    return -1;
}

// Races where boat 1 wins when its national win rate is high and boat 2 wins otherwise (with a
// little noise), so a model can learn from one feature what the boat number alone cannot tell.
FeatureTable SyntheticTable(int races, unsigned seed) {
    // The same seed always yields the same races, so tables built with different seeds differ but
    // can be reproduced.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> rate(2.0f, 8.0f), noise(0.f, 1.f);
    FeatureTable t;
    for (int r = 0; r < races; ++r) {
        // All the rates are drawn before any row is written, because the winner below depends on
        // boat 1's rate.
        std::array<float, kHistoryBoats> win{};
        for (float& w : win) w = rate(random);
        // Each boat adds one row of features, so a race fills kHistoryBoats consecutive rows in
        // boat order. Only the boat number and the national win rate are set; the other features
        // stay zero.
        for (int b = 0; b < kHistoryBoats; ++b) {
            BoatFeatures f{};
            f[F_Boat] = static_cast<float>(b + 1);
            f[F_NationalWin] = win[b];
            t.Features.insert(t.Features.end(), f.begin(), f.end());
        }
        // Boat 1's rate is uniform on 2 to 8, so it exceeds 5 in about half the races. About one
        // race in ten is then given to boat 3 as noise.
        int winner = win[0] > 5.0f ? 1 : 2;
        if (noise(random) < 0.1f) winner = 3;
        // Second place goes to whichever of boats 1 and 2 did not win, or to boat 1 when boat 3
        // won, and boat 4 is always third.
        const int second = winner == 1 ? 2 : 1;
        t.Races.push_back({20230101, 1, 1, {winner, second, 4}});
    }
    return t;
}

// A model of a few rounds saved at `path`.
void SaveTinyModel(const std::string& path) {
    // Five rounds on one thread keep this quick, because the model only has to make a valid file.
    TrainSettings settings;
    settings.MaxRounds = 5;
    settings.Threads = 1;
    std::ostringstream log;
    // Trains on 200 races and validates on 50, each table with its own seed, then saves at once
    // and drops the rest of the outcome.
    TrainWinModel(SyntheticTable(200, 3), SyntheticTable(50, 4), settings, log).Model->Save(path);
}

}  // namespace

TEST(ModelCombinations, HarvilleProbabilitiesOfEveryBetType) {
    const WinProbabilities p{0.5, 0.2, 0.1, 0.1, 0.05, 0.05};
    const RaceProbabilities r = CombinationProbabilities(p);
    // Six boats give 6·5 = 30 ordered pairs, 15 unordered pairs, 6·5·4 = 120 ordered triples and
    // 20 unordered triples.
    ASSERT_EQ(r.Exacta.size(), 30u);
    ASSERT_EQ(r.Quinella.size(), 15u);
    ASSERT_EQ(r.Trifecta.size(), 120u);
    ASSERT_EQ(r.Trio.size(), 20u);
    for (const auto* list : {&r.Exacta, &r.Quinella, &r.Trifecta, &r.Trio}) {
        EXPECT_NEAR(Sum(*list), 1.0, 1e-12);
        // Each list must come sorted from most to least likely, which is why front() below is the
        // favourite.
        EXPECT_TRUE(std::is_sorted(list->begin(), list->end(),
                                   [](const Combination& a, const Combination& b) { return a.Probability > b.Probability; }));
    }
    // Each expected value is a Harville product: a boat's win probability, then each following
    // boat's share of what is left. For example, exacta 2-1 is 0.2 · 0.5/(1 − 0.2) = 0.125. The
    // trio {1,2,3} adds the six orders of those three boats.
    const struct {
        const std::vector<Combination>& list;
        const char* combination;
        double probability;
    } cases[] = {
        {r.Exacta, "1-2", 0.5 * 0.2 / 0.5},
        {r.Exacta, "2-1", 0.2 * 0.5 / 0.8},
        {r.Quinella, "1-2", 0.5 * 0.2 / 0.5 + 0.2 * 0.5 / 0.8},
        {r.Trifecta, "1-2-3", 0.5 * (0.2 / 0.5) * (0.1 / 0.3)},
        {r.Trifecta, "3-2-1", 0.1 * (0.2 / 0.9) * (0.5 / 0.7)},
        {r.Trio, "1-2-3", 0.5 * (0.2 / 0.5) * (0.1 / 0.3) + 0.5 * (0.1 / 0.5) * (0.2 / 0.4) +
                              0.2 * (0.5 / 0.8) * (0.1 / 0.3) + 0.2 * (0.1 / 0.8) * (0.5 / 0.7) +
                              0.1 * (0.5 / 0.9) * (0.2 / 0.4) + 0.1 * (0.2 / 0.9) * (0.5 / 0.7)},
    };
    for (const auto& c : cases) EXPECT_NEAR(Find(c.list, c.combination), c.probability, 1e-12) << c.combination;
    // Exacta 1-2 leads at 0.5 · 0.2/0.5 = 0.2, ahead of 2-1 at 0.125.
    EXPECT_EQ(CombinationText(r.Exacta.front()), "1-2");
    EXPECT_EQ(CombinationText(r.Trifecta.front()), "1-2-3");

    // A boat sure to win leaves the others the places behind it, and nothing divides by zero.
    const RaceProbabilities sure = CombinationProbabilities({1, 0, 0, 0, 0, 0});
    // Every other boat has win probability 0, so each exacta is 0 and their sum is 0 rather than
    // 1. The 1 − 1 left after boat 1 must not turn into a 0/0.
    EXPECT_NEAR(Sum(sure.Exacta), 0.0, 1e-12);
    for (const Combination& c : sure.Trifecta) EXPECT_TRUE(std::isfinite(c.Probability));
}

// Powers below 1 give the outsiders more of the lower places; the fit finds the powers races were
// drawn with.
TEST(ModelCombinations, PlacePowersShareOutTheLowerPlacesAndAreFittedBack) {
    const WinProbabilities p{0.5, 0.2, 0.1, 0.1, 0.05, 0.05};
    // Second place is drawn from the win probabilities raised to 0.5 and third place from them
    // raised to 0.25, each share taken over the boats still running.
    const RaceProbabilities r = CombinationProbabilities(p, {0.5, 0.25});
    for (const auto* list : {&r.Exacta, &r.Quinella, &r.Trifecta, &r.Trio}) EXPECT_NEAR(Sum(*list), 1.0, 1e-12);
    // These are the denominators of the powered shares: rest1 runs over boats 2 to 6 once boat 1
    // has won, and rest12 over boats 3 to 6 once boats 1 and 2 are placed.
    double rest1 = 0, rest12 = 0;
    for (int b = 1; b < 6; ++b) rest1 += std::sqrt(p[b]);
    for (int b = 2; b < 6; ++b) rest12 += std::pow(p[b], 0.25);
    EXPECT_NEAR(Find(r.Exacta, "1-2"), 0.5 * std::sqrt(0.2) / rest1, 1e-12);
    EXPECT_NEAR(Find(r.Trifecta, "1-2-3"), 0.5 * std::sqrt(0.2) / rest1 * std::pow(0.1, 0.25) / rest12, 1e-12);
    // A power below 1 raises small probabilities relative to large ones, so the outsider, boat 5,
    // takes second place more often than under plain Harville.
    EXPECT_GT(Find(r.Exacta, "1-5"), Find(CombinationProbabilities(p).Exacta, "1-5"));

    // Races drawn with powers 0.7 and 0.5 from varied win probabilities.
    std::mt19937 random(11);
    // Gamma(1,1) weights scaled to sum to 1 are spread evenly over all win-probability vectors, so
    // the races range from open to one-sided.
    std::gamma_distribution<double> shape(1.0, 1.0);
    FeatureTable t;
    std::vector<WinProbabilities> win;
    // Draws one boat from the weights of the boats not yet taken by walking their running sum. The
    // weights need not sum to 1, because u is drawn up to their total.
    auto draw = [&](const std::array<double, 6>& weight, const std::vector<int>& taken) {
        double total = 0;
        for (int b = 0; b < 6; ++b)
            if (std::find(taken.begin(), taken.end(), b + 1) == taken.end()) total += weight[b];
        double u = std::uniform_real_distribution<double>(0, total)(random);
        for (int b = 0; b < 6; ++b) {
            if (std::find(taken.begin(), taken.end(), b + 1) != taken.end()) continue;
            if ((u -= weight[b]) <= 0) return b + 1;
        }
        // When rounding leaves u just above 0 after the loop, this returns the highest-numbered
        // boat still free.
        for (int b = 6; b >= 1; --b)
            if (std::find(taken.begin(), taken.end(), b) == taken.end()) return b;
        return 0;
    };
    // 20,000 races are enough for the fitted powers to land within 0.05 of the powers the races
    // were drawn with.
    for (int race = 0; race < 20000; ++race) {
        WinProbabilities w{};
        double total = 0;
        for (double& v : w) total += v = shape(random);
        for (double& v : w) v /= total;
        std::array<double, 6> second{}, third{};
        // Second and third places use the powers 0.7 and 0.5, which the fit has to recover.
        for (int b = 0; b < 6; ++b) second[b] = std::pow(w[b], 0.7), third[b] = std::pow(w[b], 0.5);
        const int first = draw(w, {});
        const int next = draw(second, {first});
        const int last = draw(third, {first, next});
        win.push_back(w);
        t.Races.push_back({20230101, 1, 1, {first, next, last}});
    }
    // The feature rows stay zero because the fit takes its win probabilities from the lambda,
    // indexed by race, and not from a model.
    t.Features.assign(t.Rows() * kFeatureCount, 0.f);
    const PlacePowers fitted = FitPlacePowers(t, [&](std::size_t k) { return win[k]; });
    EXPECT_NEAR(fitted.Second, 0.7, 0.05);
    EXPECT_NEAR(fitted.Third, 0.5, 0.05);
    // The place loss with the fitted power has to be lower than the loss with power 1, which is
    // plain Harville.
    EXPECT_LT(PlaceLogLossOf(t, [&](std::size_t k) { return win[k]; }, 1, fitted.Second),
              PlaceLogLossOf(t, [&](std::size_t k) { return win[k]; }, 1, 1.0));
}

TEST(ModelCombinations, SoftmaxOfScoresAndItsTemperature) {
    // A score of -30 makes boat 6 negligible without making its probability exactly zero.
    const std::array<double, 6> scores{2, 1, 0, 0, -1, -30};
    const WinProbabilities p = SoftmaxOfScores(scores, 1.0);
    EXPECT_NEAR(std::accumulate(p.begin(), p.end(), 0.0), 1.0, 1e-12);
    // At temperature 1 the ratio of two boats is e raised to their score difference, here e^(2−1).
    EXPECT_NEAR(p[0] / p[1], std::exp(1.0), 1e-9);
    // Temperature 0 gives every score the same weight, so all six boats get 1/6.
    const WinProbabilities flat = SoftmaxOfScores(scores, 0.0);
    for (double v : flat) EXPECT_NEAR(v, 1.0 / 6, 1e-12);
    // With temperature 2, a score of 800 would mean exp(1600), which overflows a double if taken
    // directly.
    const WinProbabilities sharp = SoftmaxOfScores({800, 0, 0, 0, 0, 0}, 2.0);  // no overflow
    EXPECT_NEAR(sharp[0], 1.0, 1e-12);
}

TEST(ModelFigures, BaselineAndJudgeOfAForecast) {
    FeatureTable t;
    // Zero features are enough for three races, because the baseline and Judge here read only the
    // finishing orders.
    t.Features.assign(3 * kHistoryBoats * kFeatureCount, 0.f);
    // Each race is {date, venue, race, {first, second, third}}; a 0 stands for a place that is not
    // known.
    t.Races = {{1, 1, 1, {1, 2, 3}}, {1, 1, 2, {1, 3, 2}}, {1, 1, 3, {2, 1, 0}}};
    // The baseline is each boat number's share of the wins: boat 1 won two of the three races and
    // boat 2 won one, so 2/3, 1/3 and 0 for the rest.
    const WinProbabilities base = BoatNumberBaseline(t);
    EXPECT_NEAR(base[0], 2.0 / 3, 1e-12);
    EXPECT_NEAR(base[1], 1.0 / 3, 1e-12);
    EXPECT_EQ(base[2], 0);

    const WinProbabilities p{0.5, 0.3, 0.1, 0.05, 0.03, 0.02};
    const ValidationFigures f = Judge(t, [&](std::size_t) { return p; });
    EXPECT_EQ(f.Races, 3);
    // The log loss averages −log of the probability given to the actual winner: 0.5 twice for boat
    // 1 and 0.3 once for boat 2.
    EXPECT_NEAR(f.WinnerLogLoss, -(2 * std::log(0.5) + std::log(0.3)) / 3, 1e-12);
    // A race counts as correct when the most likely boat won; boat 1 is favoured at 0.5 and won
    // two of the three races.
    EXPECT_NEAR(f.WinnerAccuracy, 2.0 / 3, 1e-12);
    EXPECT_NEAR(f.ExactaHit, 1.0 / 3, 1e-12);    // 1-2 came in once
    EXPECT_NEAR(f.TrifectaHit, 1.0 / 3, 1e-12);  // 1-2-3 once
    EXPECT_NEAR(f.TrioHit, 2.0 / 3, 1e-12);      // {1,2,3} twice; the third place of race 3 is unknown

    // Every boat of every race falls into one bin: 3 races × 6 boats = 18.
    const std::vector<ReliabilityBin> bins = ReliabilityTable(t, [&](std::size_t) { return p; });
    int boats = 0;
    for (const ReliabilityBin& b : bins) boats += b.Boats;
    EXPECT_EQ(boats, 18);
    // The bin starting at 0.5 holds boat 1 of each race, the only boat given 0.5 or more. Boat 1
    // won two of those three races, so the bin's win share is 2/3.
    const auto half = std::find_if(bins.begin(), bins.end(), [](const ReliabilityBin& b) { return b.From == 0.5; });
    ASSERT_NE(half, bins.end());
    EXPECT_EQ(half->Boats, 3);
    EXPECT_NEAR(half->WinShare, 2.0 / 3, 1e-12);
}

TEST(ModelTraining, ASmallModelLearnsSavesAndLoadsBack) {
    // The two seeds give training and validation races drawn by the same rule but not the same
    // races.
    const FeatureTable train = SyntheticTable(1500, 1), valid = SyntheticTable(400, 2);
    TrainSettings settings;
    settings.MaxRounds = 60;
    settings.Threads = 1;
    std::ostringstream log;
    const TrainOutcome out = TrainWinModel(train, valid, settings, log);
    ASSERT_TRUE(out.Model);
    EXPECT_GT(out.Rounds, 0);

    const WinProbabilities base = BoatNumberBaseline(train);
    // Predict takes the feature rows of one race of the validation table.
    auto model = [&](std::size_t r) { return out.Model->Predict(valid.RowsOf(r)); };
    const ValidationFigures m = Judge(valid, model), b = Judge(valid, [&](std::size_t) { return base; });
    // The baseline knows only the boat numbers, while the winner here depends on the win rate. The
    // model must therefore reach a log loss below 70% of the baseline's and pick the winner in
    // over 80% of races.
    EXPECT_LT(m.WinnerLogLoss, 0.7 * b.WinnerLogLoss);
    EXPECT_GT(m.WinnerAccuracy, 0.8);

    TempDir dir;
    const std::string path = (dir / "model.ubj").string();
    out.Model->Save(path);
    const std::unique_ptr<WinModel> loaded = WinModel::Load(path);
    // The temperature travels in the file, so the loaded model must give the same probabilities,
    // to within 1e-6, for the first five races.
    EXPECT_DOUBLE_EQ(loaded->Temperature(), out.Model->Temperature());
    for (std::size_t r = 0; r < 5; ++r) {
        const WinProbabilities x = loaded->Predict(valid.RowsOf(r)), y = out.Model->Predict(valid.RowsOf(r));
        for (int k = 0; k < kHistoryBoats; ++k) EXPECT_NEAR(x[k], y[k], 1e-6);
    }
    // Fixed seed: the same data trains the same model.
    const TrainOutcome again = TrainWinModel(train, valid, settings, log);
    // With the same data and settings, training repeats exactly: the same number of rounds and
    // scores that are equal, not just close.
    EXPECT_EQ(again.Rounds, out.Rounds);
    EXPECT_EQ(again.Model->Scores(valid.RowsOf(0)), out.Model->Scores(valid.RowsOf(0)));
}

TEST(ModelTraining, BrokenOrMissingModelFilesAreRefused) {
    TempDir dir;
    const std::string tiny = (dir / "tiny.ubj").string();
    // A valid small model is the source of three broken copies: one cut in half, one replaced by
    // text, and one with bit 0x20 of its middle byte flipped.
    SaveTinyModel(tiny);
    const std::string full = ReadBytes(tiny);
    WriteBytes(dir / "cut.ubj", full.substr(0, full.size() / 2));
    WriteBytes(dir / "text.ubj", "not a model");
    std::string damaged = full;
    damaged[damaged.size() / 2] ^= 0x20;
    WriteBytes(dir / "damaged.ubj", damaged);
    // Each broken or absent file must raise ModelError, while the intact file still loads.
    for (const char* name : {"cut.ubj", "text.ubj", "damaged.ubj", "missing.ubj"})
        EXPECT_THROW(WinModel::Load((dir / name).string()), ModelError) << name;
    EXPECT_NO_THROW(WinModel::Load(tiny));

    // The panel's sources: a missing model or history is named in one line.
    const ModelSources none = OpenModelSources((dir / "missing.ubj").string(), (dir / "missing.db").string());
    EXPECT_EQ(none.Problem, kNoModelFile);
    const ModelSources noHistory = OpenModelSources(tiny, (dir / "missing.db").string());
    EXPECT_TRUE(noHistory.Model);
    EXPECT_EQ(noHistory.Problem, kNoHistoryDatabase);
    // A model file that exists but cannot be read gives kModelFailed, not kNoModelFile.
    const ModelSources broken = OpenModelSources((dir / "text.ubj").string(), (dir / "missing.db").string());
    EXPECT_EQ(broken.Problem, kModelFailed);
}

TEST(ModelFiles, SettingsNameTheFilesElseTheDataFolderElseTheShippedModel) {
    TempDir dir;
    const std::u16string app = dir.text();
    // Empty settings fall back: with no model in the data folder the shipped model is used, and
    // the history defaults to history.db in the data folder.
    ModelPaths p = ModelPathsOf(u"", u"", app);
    EXPECT_EQ(p.Model, ShippedModelPath());
    EXPECT_EQ(p.History, (dir / "history.db").string());
    // Once win_model.ubj exists in the data folder it is chosen over the shipped model. A history
    // setting made only of spaces counts as empty.
    WriteBytes(dir / "win_model.ubj", "x");
    p = ModelPathsOf(u"", u"  ", app);
    EXPECT_EQ(p.Model, (dir / "win_model.ubj").string());
    // Paths named in the settings are used as they are.
    p = ModelPathsOf(u"/models/m.ubj", u"/data/h.db", app);
    EXPECT_EQ(p.Model, "/models/m.ubj");
    EXPECT_EQ(p.History, "/data/h.db");
    // Probabilities are shown as percentages with one decimal place and the full-width percent
    // sign: 0.5317 gives 53.2％ and 0.004 gives 0.4％.
    EXPECT_EQ(ProbabilityText(0.5317), u"53.2％");
    EXPECT_EQ(ProbabilityText(0.004), u"0.4％");
}
