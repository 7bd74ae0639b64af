/*
 * Gives the second- and third-place probabilities of a race once its first, or first two,
 * finishers are fixed, using an XGBoost booster. Each candidate's row is the win model's feature
 * row followed by place features: the stage, the boats already placed and their likely courses,
 * the unplaced boats inside it and, when the booster uses them, its share and rank of the win
 * chances left. Chances stacks all 150 such rows into one matrix, predicts raw margins, and
 * softmaxes each group of 5 or 4 rivals.
 */
#include "model/place_model.h"
#include "model/win_model.h"
#include "model/xgboost_error.h"

#include <xgboost/c_api.h>

#include <algorithm>
#include <cmath>

namespace ap {

const std::array<const char*, kPlaceFeatureCount>& PlaceFeatureNames() {
    // Built once: the win features are copied into the leading slots, then the place features are
    // named at their PF_ indices.
    static const std::array<const char*, kPlaceFeatureCount> names = [] {
        std::array<const char*, kPlaceFeatureCount> n{};
        std::copy(FeatureNames().begin(), FeatureNames().end(), n.begin());
        n[PF_Stage] = "place_stage";
        n[PF_FirstBoat] = "place_first_boat";
        n[PF_SecondBoat] = "place_second_boat";
        n[PF_FirstCourse] = "place_first_course";
        n[PF_SecondCourse] = "place_second_course";
        n[PF_InsideLeft] = "place_inside_left";
        n[PF_WinShareLeft] = "place_win_share_left";
        n[PF_WinRankLeft] = "place_win_rank_left";
        return n;
    }();
    return names;
}

std::string PlaceFeatureSetName() {
    std::string names;
    for (const char* n : PlaceFeatureNames()) {
        if (!names.empty()) names += ',';
        names += n;
    }
    return names;
}

// `placed` holds 0-based boats, one for the second-place stage and two for the third, and must not
// be empty; boats are stored as 1 to 6, with 0 when there is no second.
PlaceRow PlaceRowOf(const RaceFeatureRows& rows, const WinProbabilities* win, const std::vector<int>& placed, int boat) {
    PlaceRow r{};
    std::copy(rows[boat].begin(), rows[boat].end(), r.begin());
    r[PF_Stage] = static_cast<float>(placed.size() + 1);
    r[PF_FirstBoat] = static_cast<float>(placed[0] + 1);
    r[PF_FirstCourse] = rows[placed[0]][F_LikelyCourse];
    r[PF_SecondBoat] = placed.size() > 1 ? static_cast<float>(placed[1] + 1) : 0.f;
    r[PF_SecondCourse] = placed.size() > 1 ? rows[placed[1]][F_LikelyCourse] : 0.f;
    auto isPlaced = [&](int b) { return std::find(placed.begin(), placed.end(), b) != placed.end(); };
    int inside = 0;
    // Counts the unplaced boats with a lower index; e.g. placed {0} and boat 3 give boats 1 and 2,
    // so 2.
    for (int b = 0; b < boat; ++b) inside += !isPlaced(b);
    r[PF_InsideLeft] = static_cast<float>(inside);
    if (!win) {
        // NAN is the value the DMatrix in Scores treats as missing.
        r[PF_WinShareLeft] = r[PF_WinRankLeft] = NAN;
        return r;
    }
    double left = 0;
    int rank = 1;
    for (int b = 0; b < kHistoryBoats; ++b) {
        if (isPlaced(b)) continue;
        left += (*win)[b];
        // Rank is 1 plus the unplaced rivals with a higher win probability, ties going to the
        // lower index; e.g. win {0.4,0.2,0.2,0.1,0.05,0.05}, placed {0}, boat 2 gives rank 2 and
        // share 0.2/0.6 = 0.333.
        if (b != boat && ((*win)[b] > (*win)[boat] || ((*win)[b] == (*win)[boat] && b < boat))) ++rank;
    }
    r[PF_WinShareLeft] = left > 0 ? static_cast<float>((*win)[boat] / left) : 0.f;
    r[PF_WinRankLeft] = static_cast<float>(rank);
    return r;
}

PlaceModel::PlaceModel(void* booster, bool usesWin) : booster_(booster), usesWin_(usesWin) {}

PlaceModel::~PlaceModel() {
    // The model owns the booster handle and frees it here.
    if (booster_) XGBoosterFree(booster_);
}

std::vector<float> PlaceModel::Scores(const std::vector<float>& rows, std::size_t count) const {
    DMatrixHandle m = nullptr;
    CheckXGBoost(XGDMatrixCreateFromMat(rows.data(), count, kPlaceFeatureCount, NAN, &m));
    bst_ulong length = 0;
    const float* out = nullptr;
    // Option 1: the margin, the utility of the conditional logit.
    const int status = XGBoosterPredict(booster_, m, 1, 0, 0, &length, &out);
    std::vector<float> scores;
    // The output is copied before the matrix is freed, and the status is checked only after
    // freeing, so the matrix is released on failure too.
    if (status == 0) scores.assign(out, out + length);
    XGDMatrixFree(m);
    CheckXGBoost(status);
    if (scores.size() != count) throw ModelError("着順モデルの予測の数が合いません");
    return scores;
}

namespace {

// exp(s - max) / sum over the `n` scores starting at `s`.
void SoftmaxInPlace(const float* s, int n, double* out) {
    // Subtracting the largest score keeps exp from overflowing without changing the result, and
    // the shares sum to 1.
    const float top = *std::max_element(s, s + n);
    double sum = 0;
    for (int k = 0; k < n; ++k) sum += out[k] = std::exp(static_cast<double>(s[k] - top));
    for (int k = 0; k < n; ++k) out[k] /= sum;
}

}  // namespace

PlaceChances PlaceModel::Chances(const RaceFeatureRows& rows, const WinProbabilities& win) const {
    // 30 rows for each first boat with each possible second, plus 120 rows for each ordered first
    // and second pair with each possible third.
    constexpr int kRows = 6 * 5 + 6 * 5 * 4;
    std::vector<float> flat;
    flat.reserve(static_cast<std::size_t>(kRows) * kPlaceFeatureCount);
    const WinProbabilities* w = usesWin_ ? &win : nullptr;
    auto add = [&](const std::vector<int>& placed, int boat) {
        const PlaceRow r = PlaceRowOf(rows, w, placed, boat);
        flat.insert(flat.end(), r.begin(), r.end());
    };
    // The rows must be added in the same order that the loops below read the scores back, 5 per
    // first boat and then 4 per pair.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            if (j != i) add({i}, j);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            if (j == i) continue;
            for (int k = 0; k < 6; ++k)
                if (k != i && k != j) add({i, j}, k);
        }
    const std::vector<float> s = Scores(flat, kRows);
    PlaceChances c;
    std::size_t at = 0;
    double share[5];
    for (int i = 0; i < 6; ++i) {
        SoftmaxInPlace(s.data() + at, 5, share);
        at += 5;
        // n counts only the boats other than i, so share[0..4] map to the other five boats in
        // order; Second[i][i] keeps its default.
        for (int j = 0, n = 0; j < 6; ++j)
            if (j != i) c.Second[i][j] = share[n++];
    }
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            if (j == i) continue;
            SoftmaxInPlace(s.data() + at, 4, share);
            at += 4;
            for (int k = 0, n = 0; k < 6; ++k)
                if (k != i && k != j) c.Third[i][j][k] = share[n++];
        }
    return c;
}

}  // namespace ap
