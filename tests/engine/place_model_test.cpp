// The learned places after the first: the chain of the win probabilities and the place chances
// into every bet type, the place rows, a place model trained on races whose places follow a rule the
// win probabilities do not tell, and the model file holding the place booster beside the win one.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <sstream>

#include "model/training.h"
#include "model/ubjson.h"
#include "model/win_model.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;

namespace {

double Sum(const std::vector<Combination>& list) {
    return std::accumulate(list.begin(), list.end(), 0.0, [](double s, const Combination& c) { return s + c.Probability; });
}

double Find(const std::vector<Combination>& list, const std::string& text) {
    for (const Combination& c : list)
        if (CombinationText(c) == text) return c.Probability;
    return -1;
}

// Random chances: for each winner a distribution over the five left, for each first two one over
// the four left.
PlaceChances RandomChances(std::mt19937& random) {
    std::gamma_distribution<double> shape(0.7, 1.0);
    PlaceChances c;
    for (int i = 0; i < 6; ++i) {
        double sum = 0;
        for (int j = 0; j < 6; ++j)
            if (j != i) sum += c.Second[i][j] = shape(random);
        for (int j = 0; j < 6; ++j) c.Second[i][j] /= sum;
        for (int j = 0; j < 6; ++j) {
            if (j == i) continue;
            double rest = 0;
            for (int k = 0; k < 6; ++k)
                if (k != i && k != j) rest += c.Third[i][j][k] = shape(random);
            for (int k = 0; k < 6; ++k) c.Third[i][j][k] /= rest;
        }
    }
    return c;
}

// Races whose winner is boat 1 when its national win rate is high, else boat 2 (sometimes 3), as the
// win model's own synthetic races; the second place goes to the boat left with the best motor
// (most often) and the third to the boat left with the best local win rate, two features that say
// nothing of the winner, so the win probabilities (and so Harville) cannot tell the places.
FeatureTable PlacesByRule(int races, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> rate(2.0f, 8.0f), noise(0.f, 1.f);
    std::uniform_int_distribution<int> anyBoat(0, 5);
    FeatureTable t;
    for (int r = 0; r < races; ++r) {
        std::array<float, kHistoryBoats> win{}, motor{}, local{};
        for (int b = 0; b < kHistoryBoats; ++b) {
            win[b] = rate(random);
            motor[b] = rate(random);
            local[b] = rate(random);
            BoatFeatures f{};
            f[F_Boat] = static_cast<float>(b + 1);
            f[F_LikelyCourse] = static_cast<float>(b + 1);
            f[F_NationalWin] = win[b];
            f[F_MotorTop2] = motor[b];
            f[F_LocalWin] = local[b];
            t.Features.insert(t.Features.end(), f.begin(), f.end());
        }
        int first = win[0] > 5.0f ? 0 : 1;
        if (noise(random) < 0.1f) first = 2;
        auto best = [&](const std::array<float, kHistoryBoats>& by, std::initializer_list<int> placed) {
            int pick = -1;
            for (int b = 0; b < kHistoryBoats; ++b)
                if (std::find(placed.begin(), placed.end(), b) == placed.end() && (pick < 0 || by[b] > by[pick])) pick = b;
            return pick;
        };
        int second = best(motor, {first});
        if (noise(random) < 0.2f)
            do second = anyBoat(random);
            while (second == first);
        const int third = best(local, {first, second});
        t.Races.push_back({20230101 + r % 28, 1, 1, {first + 1, second + 1, third + 1}});
    }
    return t;
}

TrainSettings SmallSettings(int rounds) {
    TrainSettings s;
    s.MaxRounds = rounds;
    s.Threads = 1;
    return s;
}

}  // namespace

TEST(PlaceChain, EveryBetTypeSumsToOneAndTheUnorderedOnesSumTheirOrders) {
    std::mt19937 random(5);
    const WinProbabilities win{0.35, 0.25, 0.15, 0.12, 0.08, 0.05};
    for (int round = 0; round < 3; ++round) {
        const PlaceChances c = RandomChances(random);
        const RaceProbabilities r = ChainProbabilities(win, c);
        ASSERT_EQ(r.Exacta.size(), 30u);
        ASSERT_EQ(r.Quinella.size(), 15u);
        ASSERT_EQ(r.Trifecta.size(), 120u);
        ASSERT_EQ(r.Trio.size(), 20u);
        for (const auto* list : {&r.Exacta, &r.Quinella, &r.Trifecta, &r.Trio}) {
            EXPECT_NEAR(Sum(*list), 1.0, 1e-12);
            EXPECT_TRUE(std::is_sorted(list->begin(), list->end(),
                                       [](const Combination& a, const Combination& b) { return a.Probability > b.Probability; }));
        }
        EXPECT_NEAR(Find(r.Exacta, "2-5"), win[1] * c.Second[1][4], 1e-15);
        EXPECT_NEAR(Find(r.Quinella, "2-5"), win[1] * c.Second[1][4] + win[4] * c.Second[4][1], 1e-15);
        EXPECT_NEAR(Find(r.Trifecta, "6-1-3"), win[5] * c.Second[5][0] * c.Third[5][0][2], 1e-15);
        double trio = 0;
        for (auto [i, j, k] : {std::array{0, 2, 5}, {0, 5, 2}, {2, 0, 5}, {2, 5, 0}, {5, 0, 2}, {5, 2, 0}})
            trio += win[i] * c.Second[i][j] * c.Third[i][j][k];
        EXPECT_NEAR(Find(r.Trio, "1-3-6"), trio, 1e-15);
    }
    // The powers are one set of chances among others: the chain of theirs is the rule they name.
    const RaceProbabilities byPowers = CombinationProbabilities(win, {0.6, 0.4});
    const RaceProbabilities chained = ChainProbabilities(win, PowerPlaceChances(win, {0.6, 0.4}));
    for (std::size_t i = 0; i < byPowers.Trio.size(); ++i) EXPECT_NEAR(byPowers.Trio[i].Probability, chained.Trio[i].Probability, 1e-15);
}

TEST(PlaceRows, TheStageTheBoatsBeforeAndTheWinShareAmongTheBoatsLeft) {
    RaceFeatureRows rows{};
    for (int b = 0; b < 6; ++b) {
        rows[b][F_Boat] = static_cast<float>(b + 1);
        rows[b][F_LikelyCourse] = static_cast<float>(6 - b);  // every boat in another course than its number
    }
    const WinProbabilities win{0.4, 0.1, 0.2, 0.1, 0.15, 0.05};
    const struct {
        std::vector<int> placed;
        int boat;
        float stage, firstBoat, secondBoat, firstCourse, secondCourse, inside, share, rank;
    } cases[] = {
        // Boat 4 after boat 1 won: boats 2, 3 left inside it; 0.1 of the 0.6 left; boats 3 and 5
        // ahead of it and boat 2 tied with it but of a lower number.
        {{0}, 3, 2, 1, 0, 6, 0, 2, 0.1f / 0.6f, 4},
        // Boat 2 after 1 and 3: no boat left inside it; it leads the 0.4 left with boat 4 tied behind.
        {{0, 2}, 1, 3, 1, 3, 6, 4, 0, 0.1f / 0.4f, 2},
        // Boat 1 third after 5 and 6: first among the boats left by number and by win probability.
        {{4, 5}, 0, 3, 5, 6, 2, 1, 0, 0.4f / 0.8f, 1},
    };
    for (const auto& c : cases) {
        const PlaceRow r = PlaceRowOf(rows, &win, c.placed, c.boat);
        SCOPED_TRACE(c.boat);
        EXPECT_EQ(r[F_Boat], c.boat + 1.0f);
        EXPECT_EQ(r[PF_Stage], c.stage);
        EXPECT_EQ(r[PF_FirstBoat], c.firstBoat);
        EXPECT_EQ(r[PF_SecondBoat], c.secondBoat);
        EXPECT_EQ(r[PF_FirstCourse], c.firstCourse);
        EXPECT_EQ(r[PF_SecondCourse], c.secondCourse);
        EXPECT_EQ(r[PF_InsideLeft], c.inside);
        EXPECT_NEAR(r[PF_WinShareLeft], c.share, 1e-6);
        EXPECT_EQ(r[PF_WinRankLeft], c.rank);
        // Without the win probabilities those two are missing, the rest the same.
        const PlaceRow plain = PlaceRowOf(rows, nullptr, c.placed, c.boat);
        EXPECT_TRUE(std::isnan(plain[PF_WinShareLeft]) && std::isnan(plain[PF_WinRankLeft]));
        EXPECT_EQ(plain[PF_InsideLeft], c.inside);
    }
    EXPECT_EQ(PlaceFeatureNames()[F_Boat], std::string(FeatureNames()[F_Boat]));
}

TEST(PlaceTraining, APlaceModelLearnsPlacesThatTheWinProbabilitiesDoNotTell) {
    const FeatureTable train = PlacesByRule(1500, 1), valid = PlacesByRule(400, 2);
    std::ostringstream log;
    const TrainOutcome win = TrainWinModel(train, valid, SmallSettings(40), log);
    const std::vector<WinProbabilities> trainWin = WinProbabilitiesOf(*win.Model, train);
    const std::vector<WinProbabilities> validWin = WinProbabilitiesOf(*win.Model, valid);
    auto winP = [&](std::size_t r) { return validWin[r]; };

    const PlaceTable table = BuildPlaceTable(valid, &validWin);
    ASSERT_EQ(table.Groups(), 2 * valid.Races.size());
    EXPECT_EQ(table.Rows(), 9 * valid.Races.size());

    const PlaceFigures harville =
        JudgePlaces(valid, winP, [&](std::size_t r) { return PowerPlaceChances(validWin[r], win.Powers); });
    for (bool usesWin : {false, true}) {
        SCOPED_TRACE(usesWin);
        const PlaceTrainOutcome places = TrainPlaceModel(train, trainWin, valid, validWin, usesWin, SmallSettings(60), log);
        ASSERT_TRUE(places.Model);
        EXPECT_GT(places.Rounds, 0);
        EXPECT_EQ(places.Model->UsesWinProbabilities(), usesWin);
        const PlaceFigures learned =
            JudgePlaces(valid, winP, [&](std::size_t r) { return places.Model->Chances(valid.RowsOf(r), validWin[r]); });
        EXPECT_EQ(learned.SecondRaces, static_cast<long long>(valid.Races.size()));
        // The third place follows one feature without noise: nearly certain once learned.
        EXPECT_LT(learned.Second, 0.75 * harville.Second) << harville.Second;
        EXPECT_LT(learned.Third, 0.5 * harville.Third) << harville.Third;
        EXPECT_LT(learned.Trifecta, harville.Trifecta - 1.0) << harville.Trifecta;
        // Each winner's second-place chances and each pair's third-place chances are distributions.
        const PlaceChances c = places.Model->Chances(valid.RowsOf(0), validWin[0]);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(c.Second[i][i], 0);
            EXPECT_NEAR(std::accumulate(c.Second[i].begin(), c.Second[i].end(), 0.0), 1.0, 1e-9);
            for (int j = 0; j < 6; ++j) {
                if (j != i) {
                    EXPECT_NEAR(std::accumulate(c.Third[i][j].begin(), c.Third[i][j].end(), 0.0), 1.0, 1e-9);
                }
            }
        }
    }
}

TEST(PlaceModelFile, AFileWithAndWithoutThePlaceBoosterRoundTripsAndADamagedPlaceSectionIsRefused) {
    const FeatureTable train = PlacesByRule(300, 3), valid = PlacesByRule(100, 4);
    std::ostringstream log;
    TrainOutcome win = TrainWinModel(train, valid, SmallSettings(5), log);
    win.Model->SetPowers({0.7, 0.5});
    const std::vector<WinProbabilities> trainWin = WinProbabilitiesOf(*win.Model, train);
    const std::vector<WinProbabilities> validWin = WinProbabilitiesOf(*win.Model, valid);
    TempDir dir;
    const std::string plain = (dir / "plain.ubj").string(), placed = (dir / "placed.ubj").string();

    // Without the place booster: the file is of the first form, and the powers share the places.
    win.Model->Save(plain);
    const std::string plainBytes = ReadBytes(plain);
    EXPECT_EQ(plainBytes.substr(0, 8), "AQMODEL1");
    const std::unique_ptr<WinModel> a = WinModel::Load(plain);
    EXPECT_FALSE(a->Places());
    const RaceFeatureRows rows = valid.RowsOf(0);
    EXPECT_NEAR(Find(a->PredictRace(rows).Trifecta, "1-2-3"),
                Find(CombinationProbabilities(a->Predict(rows), {0.7, 0.5}).Trifecta, "1-2-3"), 1e-12);

    // With it, for either kind of rows: the same chances after loading.
    for (bool usesWin : {true, false}) {
        SCOPED_TRACE(usesWin);
        win.Model->SetPlaces(TrainPlaceModel(train, trainWin, valid, validWin, usesWin, SmallSettings(8), log).Model);
        win.Model->Save(placed);
        const std::unique_ptr<WinModel> b = WinModel::Load(placed);
        ASSERT_TRUE(b->Places());
        EXPECT_EQ(b->Places()->UsesWinProbabilities(), usesWin);
        const RaceProbabilities before = win.Model->PredictRace(rows), after = b->PredictRace(rows);
        for (std::size_t i = 0; i < before.Trifecta.size(); ++i) {
            EXPECT_EQ(CombinationText(before.Trifecta[i]), CombinationText(after.Trifecta[i]));
            EXPECT_NEAR(before.Trifecta[i].Probability, after.Trifecta[i].Probability, 1e-6);
        }
        // The learned chances differ from the powers' (the file's place model is in use).
        EXPECT_GT(std::fabs(Find(after.Trifecta, "1-2-3") - Find(a->PredictRace(rows).Trifecta, "1-2-3")), 1e-4);
    }
    const std::string bytes = ReadBytes(placed);
    ASSERT_EQ(bytes.substr(0, 8), "AQMODEL2");
    const std::optional<ModelFileSections> parts = ModelFileParts(bytes);
    ASSERT_TRUE(parts && parts->Place);
    EXPECT_EQ(std::string(parts->Win), std::string(*ModelFilePayload(bytes)));

    // A byte changed in the place section, the file cut inside it, bytes after it, and sections
    // whose checksums hold around a place booster that is not one of this program's.
    const std::size_t placeAt = static_cast<std::size_t>(parts->Place->data() - bytes.data());
    std::string flipped = bytes;
    flipped[placeAt + parts->Place->size() / 2] ^= 0x04;
    UbjValue wrongTree = ParseUbj(*parts->Place);
    {
        UbjValue& tree = wrongTree.Find("learner")->Find("gradient_booster")->Find("model")->Find("trees")->items.at(0);
        tree.Find("left_children")->integers[0] = 0;  // the root its own child: a loop
    }
    UbjValue otherSet = ParseUbj(*parts->Place);
    otherSet.Find("learner")->Find("attributes")->Find("aquaprog_place_features")->text = "boat";
    UbjValue noKind = ParseUbj(*parts->Place);
    noKind.Find("learner")->Find("attributes")->Find("aquaprog_place_uses_win")->text = "yes";
    const struct {
        const char* name;
        std::string file;
        const char* reason;
    } cases[] = {
        {"flipped", flipped, "壊れています"},
        {"cut", bytes.substr(0, placeAt + parts->Place->size() - 10), "壊れています"},
        {"longer", bytes + "x", "壊れています"},
        {"loop", ModelFileBytes(parts->Win, WriteUbj(wrongTree)), "決定木 0"},
        {"win model as places", ModelFileBytes(parts->Win, parts->Win), "着順モデル"},
        {"other features", ModelFileBytes(parts->Win, WriteUbj(otherSet)), "別の特徴量の組で作られた着順モデル"},
        {"uses win", ModelFileBytes(parts->Win, WriteUbj(noKind)), "aquaprog_place_uses_win"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "bad.ubj").string();
        WriteBytes(path, c.file);
        try {
            WinModel::Load(path);
            ADD_FAILURE() << "loaded";
        } catch (const ModelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // Framed again unchanged, the place section loads.
    WriteBytes(dir / "again.ubj", ModelFileBytes(parts->Win, WriteUbj(ParseUbj(*parts->Place))));
    EXPECT_TRUE(WinModel::Load((dir / "again.ubj").string())->Places());
}
