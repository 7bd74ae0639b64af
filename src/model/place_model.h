// The learned places after the first: gradient-boosted trees (XGBoost) that score each boat left in
// a race for the second place given the winner, and for the third given the first two. The boats
// left share a place by the softmax of their scores (a conditional logit over the boats left), and
// the chain of the win probabilities, the second place given the first and the third given the
// first two gives every exacta, quinella, trifecta and trio (win_model.h's ChainProbabilities).
//
// A place row is the boat's own race features (features.h) followed by what the stage knows: which
// place is being shared out, the boats (and their likely courses) already placed, the boat's
// position among the boats left and, when the model was trained with them, its win probability's
// share and rank among the boats left. The booster lives in the model file beside the win model's
// (win_model.h) and is checked the same way before XGBoost reads it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/features.h"

namespace ap {

struct RaceProbabilities;
using WinProbabilities = std::array<double, kHistoryBoats>;

enum PlaceFeature : int {
    // Second place: 2, third place: 3.
    PF_Stage = kFeatureCount,
    // The boats placed before (boat number 1..6; 0 when the stage has no such boat) and the course
    // each was likely to take (its F_LikelyCourse).
    PF_FirstBoat, PF_SecondBoat, PF_FirstCourse, PF_SecondCourse,
    // Boats left with a lower boat number (so nearer the inside).
    PF_InsideLeft,
    // The boat's win probability over the sum of the boats left, and its rank among them (1: the
    // most likely). Missing (NaN) in a model trained without the win model's probabilities.
    PF_WinShareLeft, PF_WinRankLeft,
    kPlaceFeatureCount
};

// Names of the place features (the race features' names first).
const std::array<const char*, kPlaceFeatureCount>& PlaceFeatureNames();
// The names joined by "," as the model file records its feature set.
std::string PlaceFeatureSetName();

using PlaceRow = std::array<float, kPlaceFeatureCount>;

// The row of boat `boat` (0-based) for the place after the boats `placed` (0-based; one boat for
// the second place, two for the third). `win` may be null: the win-probability features are then
// missing.
PlaceRow PlaceRowOf(const RaceFeatureRows& rows, const WinProbabilities* win, const std::vector<int>& placed, int boat);

// The chance of each boat left to take the next place given the boats before it: Second[i][j] is
// P(j second | i first), Third[i][j][k] is P(k third | i first, j second); 0 for a boat placed.
struct PlaceChances {
    std::array<std::array<double, kHistoryBoats>, kHistoryBoats> Second{};
    std::array<std::array<std::array<double, kHistoryBoats>, kHistoryBoats>, kHistoryBoats> Third{};
};

class PlaceModel {
public:
    // Takes over a booster (trained in this process, or loaded and checked by the model file's
    // reader). `usesWin`: the rows carry the win-probability features.
    PlaceModel(void* booster, bool usesWin);
    ~PlaceModel();
    PlaceModel(const PlaceModel&) = delete;
    PlaceModel& operator=(const PlaceModel&) = delete;

    bool UsesWinProbabilities() const { return usesWin_; }
    // The chances of every order of the race (one prediction of 150 rows).
    PlaceChances Chances(const RaceFeatureRows& rows, const WinProbabilities& win) const;
    // Scores of many place rows at once (kPlaceFeatureCount values each).
    std::vector<float> Scores(const std::vector<float>& rows, std::size_t count) const;
    void* Booster() const { return booster_; }

private:
    void* booster_;
    bool usesWin_;
};

}  // namespace ap
