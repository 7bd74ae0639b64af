// The public's view of a race: how the bettors share a pool among its combinations, estimated from
// what they see before the race (boat numbers, classes, national and local rates, motor and boat,
// the meeting so far, the racers' recent form), and so what a ticket would pay without its odds.
//
// Each boat gets a public strength s = w · x (x its terms below); a bet type's shares follow the
// chain of model/win_model.h from p = softmax(T s) with the type's own temperature T and place
// powers. A winning combination paying Y yen per 100 had a pool share of about R × 100 / Y, R the
// share of its pool paid back (about 75 %); the strengths, each type's temperature, powers and
// log R are fitted by least squares on log(100 / Y) of the winning combinations of the history
// (a race gives one observation per bet type). The model lives in the model file as one attribute;
// its text is read back here, and a text this code did not write is refused.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/features.h"

namespace ap {

enum class PublicKind { Win, Exacta, Quinella, Trifecta, Trio };
inline constexpr int kPublicKindCount = 5;
inline constexpr std::array<PublicKind, kPublicKindCount> kPublicKinds = {
    PublicKind::Win, PublicKind::Exacta, PublicKind::Quinella, PublicKind::Trifecta, PublicKind::Trio};
// The payout lines' name of the bet type: "単勝", "２連単", "２連複", "３連単", "３連複".
std::u16string_view PublicKindName(PublicKind kind);
// Boats in a combination of the kind (1, 2 or 3) and whether their order counts.
int PublicKindBoats(PublicKind kind);
bool PublicKindOrdered(PublicKind kind);

// The terms of a boat the strength is a sum of (boat number, its national win rate by boat number,
// class, rates, the meeting so far ...), by name, for the model file.
const std::vector<std::string>& PublicTermNames();
int PublicTermCount();
// The terms of the six boats of a race, boat b at [b-1 * count ...].
std::vector<double> PublicTerms(const RaceFeatureRows& rows);

struct PublicKindParams {
    double Temperature = 1;   // the win pool's is 1: it sets the strengths' scale
    double Second = 1, Third = 1;
    double LogPayback = -0.2876820724517809;  // log R: log 0.75
    double Spread = 0;        // variance of the fitted log payouts around the winning ones
    // What the tickets the model picks in this pool brought back for each yen the estimate gave
    // them, measured on the validation year: their estimated payouts are multiplied by it. The
    // estimate is fitted on winning combinations; the tickets the model rates far above the
    // public's share are also those whose share the public model underrates, and pay less.
    double Calibration = 1;
};

// How many ways of buying by estimated return there are (model/model_bets.h: ValueBet).
inline constexpr int kValueBetCount = 3;
using ValueThresholds = std::array<double, kValueBetCount>;

struct PublicModel {
    std::vector<double> Weights;  // PublicTermCount() of them
    std::array<PublicKindParams, kPublicKindCount> Kinds{};
    // The estimated returns a ticket must exceed to be bought, chosen on the validation year.
    std::optional<ValueThresholds> Thresholds;
};

// The strengths of the race's six boats.
std::array<double, kHistoryBoats> PublicStrengths(const PublicModel& model, const RaceFeatureRows& rows);
// The public's share of the pool of `kind` on the combination `boats` (PublicKindBoats of them,
// 1..6; any order for the unordered kinds).
double PublicShare(const PublicModel& model, PublicKind kind, const std::array<double, kHistoryBoats>& strengths,
                   const std::array<int, 3>& boats);
// The same share of every boat for the second and third places: the win shares of the kind's
// pool (softmax(T s)) and its powers, for model/win_model.h's CombinationProbabilities.
std::array<double, kHistoryBoats> PublicWinShares(const PublicModel& model, PublicKind kind,
                                                  const std::array<double, kHistoryBoats>& strengths);
// What a combination with the public's share `share` of the kind's pool pays per 100 yen on
// average when it wins: 100 R / share, corrected for the spread of the fit, at least 100.
double EstimatedPayout(const PublicModel& model, PublicKind kind, double share);
// The same for a ticket the model picks: times the kind's calibration.
double CalibratedPayout(const PublicModel& model, PublicKind kind, double share);

// The model's text for the model file, and back (nullopt for a text this code does not write: another
// list of terms, a number missing, not finite or out of range).
std::string PublicModelText(const PublicModel& model);
std::optional<PublicModel> ParsePublicModel(std::string_view text);
std::string ValueThresholdsText(const ValueThresholds& t);
std::optional<ValueThresholds> ParseValueThresholds(std::string_view text);

// What the fit learns from: each race's terms and, per bet type, its winning combination with
// log(100 / payout).
struct PublicObservation {
    std::size_t Race = 0;
    PublicKind Kind = PublicKind::Win;
    std::array<int, 3> Boats{};
    double LogShare = 0;  // log(100 / Y)
};
struct PublicTable {
    std::vector<double> Terms;  // PublicTermCount() per boat, six boats per race
    std::vector<PublicObservation> Observations;
    std::size_t Races() const;
    // Adds a race's terms and its observations; returns the race's index.
    std::size_t AddRace(const RaceFeatureRows& rows);
};

// The observations of a race from its payout lines: one per bet type whose pool paid one winning
// combination of boats (no dead heat, no special payout), none at all when a boat's tickets were
// refunded (its pool is not the one the public bet).
std::vector<PublicObservation> ObservationsOfRace(const HistoryRace& race, std::size_t index);

// Least squares on log(100 / Y) (Levenberg–Marquardt from the even start); the spread of each
// kind is its residuals' variance. log R is fitted with the rest unless `FitPayback` is off (then
// it stays at `Payback`, the share paid back by law). Fitted, it comes out far above 75 %: the
// winning combinations are those the public backed more than what it saw can tell, and the fitted
// R carries that, so that the estimate is the payout of a combination given that it wins (what an
// expected return needs); held at 75 % the estimates fall about twice short of the winning
// payouts. `Iterations` bounds the steps.
struct PublicFitSettings {
    double Payback = 0.75;
    bool FitPayback = true;
    int Iterations = 60;
};
PublicModel FitPublicModel(const PublicTable& table, const PublicFitSettings& settings = {});

// How well the fitted payouts match the winning ones, per bet type.
struct PublicFitFigures {
    int Observations = 0;
    double MeanAbsLogError = 0;  // |log estimated payout - log payout|, the estimate without the spread
    double Correlation = 0;      // of the two logs
    double MeanLogError = 0;     // bias: mean of log estimated - log payout
    // What 100 yen on every combination of every race brought back: the mean payout over the
    // number of combinations. R itself where the public's shares are right on average.
    double EveryCombinationReturn = 0;
};
std::array<PublicFitFigures, kPublicKindCount> JudgePublicModel(const PublicModel& model, const PublicTable& table);

// The table of the races of `races` (model/training.h) with their payout lines from `history`.
struct FeatureTable;
PublicTable BuildPublicTable(const FeatureTable& races, const RaceHistory& history);

// One ticket of the validation year a value way would consider: its estimated return and what it
// brought back (Stake 0 when refunded).
struct ValueOutcome {
    double Estimated = 0;
    long long Stake = 0, Return = 0;
};

// The thresholds of the ways by estimated return (model/model_bets.h), chosen on the validation
// races with their payout lines, the model's combination probabilities of race k being
// probabilities(k); `Candidates` holds, per way, every ticket it would consider (the first few by
// estimated return of each race) with what it brought back.
struct ValueChoice {
    ValueThresholds Thresholds{};
    // Each way's calibration (realised over estimated return of its candidates); the candidates'
    // estimates and the thresholds are calibrated by it.
    std::array<double, kValueBetCount> Calibration{1, 1, 1};
    std::array<std::vector<ValueOutcome>, kValueBetCount> Candidates{};
};
struct RaceProbabilities;
ValueChoice ChooseValueThresholds(const FeatureTable& valid, const RaceHistory& history,
                                  const std::function<RaceProbabilities(std::size_t)>& probabilities,
                                  const PublicModel& model);

}  // namespace ap
