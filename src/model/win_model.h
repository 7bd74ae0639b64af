// The learned model: gradient-boosted trees (XGBoost) that score each boat of a race from its
// features, turned into six win probabilities that sum to 1, and the probabilities of the
// combinations (exacta, quinella, trifecta, trio): from the learned places after the first
// (place_model.h) when the model file holds them, else from the win probabilities by the
// discounted Harville rule (the place powers).
//
// A model file holds XGBoost's own model bytes behind a mark, their length and a checksum (a file
// cut short or damaged is refused before XGBoost reads it); a file with the place model holds a
// second section of the same form for its booster. The settings the probabilities need beside the
// trees (the temperature of the softmax, the feature set) are stored in them as attributes. Loading a file
// that is missing, damaged or made for another feature set raises `ModelError`, and so does one
// whose checksum holds but whose trees or settings no training writes (a child out of the tree, a
// loop, a split on a feature the model lacks, a value that is not finite or out of range): every
// tree is checked before XGBoost reads the bytes, so no prediction runs on such a file.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/features.h"
#include "model/place_model.h"
#include "model/public_model.h"

namespace ap {

class OutputRule;

class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using WinProbabilities = std::array<double, kHistoryBoats>;

// The ways the model buys tickets (model/model_bets.h) and, for each, the probability its race's
// most likely combination must exceed to be bought in the restricted form, chosen on the
// validation year and kept in the model file.
inline constexpr int kModelBetCount = 4;
using BetThresholds = std::array<double, kModelBetCount>;

// One combination of boats (1..6) in order; `Count` boats are used (2 or 3). For quinella and
// trio the boats are in increasing order.
struct Combination {
    std::array<int, 3> Boats{};
    int Count = 0;
    double Probability = 0;
};

// Every combination of each bet type with its probability, most likely first.
struct RaceProbabilities {
    WinProbabilities Win{};
    std::vector<Combination> Exacta, Quinella, Trifecta, Trio;
};

// How the places after the first are shared out: the boats left take the second place in proportion
// to p^Second and the third in proportion to p^Third. {1, 1} is the Harville rule; powers below 1
// give the outsiders more of the lower places, as races show (fitted on the validation year).
struct PlacePowers {
    double Second = 1;
    double Third = 1;
};

// P(i first, j second) = p_i a_j / sum of a_k over k != i with a = p^Second, and on with p^Third for
// the third place; with the default powers the Harville (Plackett–Luce) rule.
RaceProbabilities CombinationProbabilities(const WinProbabilities& win, const PlacePowers& powers = {});
// The chances of the places after the first that the powers give.
PlaceChances PowerPlaceChances(const WinProbabilities& win, const PlacePowers& powers);
// Every combination from the chain: P(i, j) = p_i P(j | i), P(i, j, k) = P(i, j) P(k | i, j); a
// quinella or trio sums its orders.
RaceProbabilities ChainProbabilities(const WinProbabilities& win, const PlaceChances& places);
// Boats joined by "-" ("1-3-4").
std::string CombinationText(const Combination& c);

// p_i = exp(T m_i) / sum_j exp(T m_j) over the boats of the race.
WinProbabilities SoftmaxOfScores(const std::array<double, kHistoryBoats>& scores, double temperature);

// The whole model file of XGBoost's model bytes `payload` (and of the place booster's, when given),
// and back: the payloads of a whole file, nullopt for a file cut short, damaged (either section)
// or of another kind. A file of the win model alone is written as before the place model existed.
struct ModelFileSections {
    std::string_view Win;
    std::optional<std::string_view> Place;
};
std::string ModelFileBytes(std::string_view payload, std::optional<std::string_view> placePayload = std::nullopt);
std::optional<ModelFileSections> ModelFileParts(std::string_view file);
// The win model's payload of a whole file.
std::optional<std::string_view> ModelFilePayload(std::string_view file);

class WinModel {
public:
    static std::unique_ptr<WinModel> Load(const std::string& path);
    // Takes over a booster trained in this process (training sets the temperature afterwards).
    explicit WinModel(void* booster, double temperature = 1.0);
    ~WinModel();
    WinModel(const WinModel&) = delete;
    WinModel& operator=(const WinModel&) = delete;

    // The raw scores (log-odds of winning) of the six boats.
    std::array<double, kHistoryBoats> Scores(const RaceFeatureRows& rows) const;
    // Scores of many rows at once (rows.size() a multiple of six is not required).
    std::vector<float> Scores(const std::vector<float>& features, std::size_t rows) const;
    WinProbabilities Predict(const RaceFeatureRows& rows) const;
    // The combinations from the place model when the file has one, else by the place powers.
    RaceProbabilities PredictRace(const RaceFeatureRows& rows) const;

    double Temperature() const { return temperature_; }
    void SetTemperature(double t) { temperature_ = t; }
    // {1, 1} (Harville) for a model file made before the powers were fitted.
    const PlacePowers& Powers() const { return powers_; }
    void SetPowers(const PlacePowers& p) { powers_ = p; }
    // Empty for a model file made before the thresholds were chosen.
    const std::optional<BetThresholds>& Thresholds() const { return thresholds_; }
    void SetThresholds(const BetThresholds& t) { thresholds_ = t; }
    // The learned places after the first; null when the powers share them out.
    const PlaceModel* Places() const { return places_.get(); }
    void SetPlaces(std::unique_ptr<PlaceModel> places);
    // The public's model of the payouts (model/public_model.h); empty for a model file made without
    // it, which then gives no estimated payout.
    const std::optional<PublicModel>& Public() const { return public_; }
    void SetPublic(const PublicModel& m) { public_ = m; }
    // Writes the model file (the temperature and feature set included). ModelError on failure;
    // OutputRefused when `rule` refuses the target just before it is replaced.
    void Save(const std::string& path, const OutputRule* rule = nullptr) const;

private:
    void* booster_;
    double temperature_;
    PlacePowers powers_;
    std::optional<BetThresholds> thresholds_;
    std::unique_ptr<PlaceModel> places_;
    std::optional<PublicModel> public_;
};

}  // namespace ap
