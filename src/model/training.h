// Training and judging the learned model on the race history: the table of features and outcomes
// of a period (built walking the days in order, so each race sees only the days before it), the
// boat-number baseline, the validation figures and the reliability table, and the training run
// itself with a fixed seed.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "backtest/backtest.h"
#include "model/features.h"
#include "model/model_bets.h"
#include "model/win_model.h"

namespace ap {

// The outcome of one race of a table: the boats placed first, second and third (0 when that place
// is not known, as after a dead heat).
struct RaceOutcome {
    int Date = 0, Venue = 0, Race = 0;
    std::array<int, 3> Placed{};
};

struct FeatureTable {
    std::vector<float> Features;       // kFeatureCount values per boat, six boats per race
    std::vector<RaceOutcome> Races;
    std::size_t Rows() const { return Races.size() * kHistoryBoats; }
    RaceFeatureRows RowsOf(std::size_t race) const;
};

// A race the model learns from and is judged on: not void, one winner, every boat with its racer.
bool IsUsableRace(const HistoryRace& race);

// The usable races of the days from..to (yyyymmdd, inclusive) with their features, reading the
// history from 12 months before `from` on. `progress` is told each day.
FeatureTable BuildFeatureTable(const RaceHistory& history, int from, int to,
                               const std::function<void(int date)>& progress = {});
// The races of `table` whose day lies in from..to.
FeatureTable Slice(const FeatureTable& table, int from, int to);
// Calls visit(k, race) for each race k of `table` with the race as the history has it (its results
// and payout lines), reading the history a day at a time; a race the history lacks is left out.
void ForEachHistoryRace(const FeatureTable& table, const RaceHistory& history,
                        const std::function<void(std::size_t race, const HistoryRace& result)>& visit);

// What the baseline knows: each boat number's share of the wins in the training races.
WinProbabilities BoatNumberBaseline(const FeatureTable& train);

struct ValidationFigures {
    int Races = 0;
    double WinnerLogLoss = 0;
    double WinnerAccuracy = 0;   // share of races whose most likely boat won
    double ExactaHit = 0;        // share of races whose most likely exacta came in
    double TrifectaHit = 0;
    double TrioHit = 0;
};

// Figures of a forecast that gives the win probabilities of race k as probabilities(k), the
// combinations shared out by `powers`.
ValidationFigures Judge(const FeatureTable& table, const std::function<WinProbabilities(std::size_t)>& probabilities,
                        const PlacePowers& powers = {});
// The same with every combination of race k given by races(k).
ValidationFigures JudgeRaces(const FeatureTable& table, const std::function<RaceProbabilities(std::size_t)>& races);

// Mean log-losses of the places after the first: the second place given the winner, the third
// given the first two (each on the races whose places up to it are known) and the trifecta that
// came in.
struct PlaceFigures {
    long long SecondRaces = 0, ThirdRaces = 0;
    double Second = 0, Third = 0, Trifecta = 0;
};
PlaceFigures JudgePlaces(const FeatureTable& table, const std::function<WinProbabilities(std::size_t)>& win,
                         const std::function<PlaceChances(std::size_t)>& places);

// The powers that give the second and third places of the races of `table` the lowest log-loss
// (each fitted on its own: the second place given the winner, the third given the first two).
PlacePowers FitPlacePowers(const FeatureTable& table, const std::function<WinProbabilities(std::size_t)>& probabilities);
// The mean log-loss of the second (place 1) or third (place 2) place under a power.
double PlaceLogLossOf(const FeatureTable& table, const std::function<WinProbabilities(std::size_t)>& probabilities, int place,
                      double power);

struct ReliabilityBin {
    double From = 0, To = 0;
    int Boats = 0;
    double MeanForecast = 0;
    double WinShare = 0;
};
std::vector<ReliabilityBin> ReliabilityTable(const FeatureTable& table,
                                             const std::function<WinProbabilities(std::size_t)>& probabilities);

// The thresholds of the restricted ways of buying, chosen on the validation races with their payout
// lines from the history, and the figures of each way on those races: buying every race, and
// buying only the races above the threshold; every combination of race k is given by races(k).
struct BetChoice {
    BetThresholds Thresholds{};
    std::array<Figures, kModelBetCount> Every{}, Above{};
};
BetChoice ChooseBetThresholds(const FeatureTable& valid, const RaceHistory& history,
                              const std::function<RaceProbabilities(std::size_t)>& races);

struct TrainSettings {
    int MaxRounds = 600;
    int EarlyStop = 40;           // rounds without a better validation log-loss
    double LearningRate = 0.08;
    int MaxDepth = 6;
    double MinChildWeight = 20;
    double Subsample = 0.8;
    double ColumnSample = 0.8;
    int Seed = 19;
    int Threads = 2;
};

struct TrainOutcome {
    std::unique_ptr<WinModel> Model;
    int Rounds = 0;               // rounds kept (best on the validation races)
    double Temperature = 1;
    PlacePowers Powers;           // fitted on the validation races
};

// Trains on `train` so that the softmax of the six scores of a race is its win distribution (the
// winner log-loss is the loss), keeps the rounds that do best on `valid` and fits the temperature
// and the place powers on `valid`. `log` gets one line now and then. ModelError when XGBoost fails.
TrainOutcome TrainWinModel(const FeatureTable& train, const FeatureTable& valid, const TrainSettings& settings,
                           std::ostream& log);
// Trains exactly `rounds` rounds on `table` with the given temperature (a refit on more days).
std::unique_ptr<WinModel> RefitWinModel(const FeatureTable& table, int rounds, double temperature,
                                        const TrainSettings& settings);

// The win probabilities of every race of `table` under `model`.
std::vector<WinProbabilities> WinProbabilitiesOf(const WinModel& model, const FeatureTable& table);

// The place rows of a table's races: for each race whose second place is known a group of the five
// boats left after the winner, and when its third place is known too a group of the four left after
// the first two (place_model.h's rows; the win-probability features from `win` when given).
struct PlaceTable {
    std::vector<float> Features;          // kPlaceFeatureCount values per row
    std::vector<std::size_t> GroupStart;  // first row of each group, then the number of rows
    std::vector<int> Chosen;              // per group: the row (within it) of the boat that took the place
    std::size_t Rows() const { return GroupStart.empty() ? 0 : GroupStart.back(); }
    std::size_t Groups() const { return Chosen.size(); }
};
PlaceTable BuildPlaceTable(const FeatureTable& table, const std::vector<WinProbabilities>* win);

struct PlaceTrainOutcome {
    std::unique_ptr<PlaceModel> Model;
    int Rounds = 0;
    bool UsesWin = false;
};

// Trains the place model on `train` so that the softmax of the scores of each group's boats is the
// chance of each to take the place (the group's log-loss is the loss), keeping the rounds that do
// best on `valid`. `trainWin` and `validWin` are the win probabilities of the races (only with
// `usesWin`; pass the ones a forecast would have: beware the win model's in-sample ones are sharper
// than any it gives later). ModelError when XGBoost fails or there is nothing to learn from.
PlaceTrainOutcome TrainPlaceModel(const FeatureTable& train, const std::vector<WinProbabilities>& trainWin,
                                  const FeatureTable& valid, const std::vector<WinProbabilities>& validWin, bool usesWin,
                                  const TrainSettings& settings, std::ostream& log);
// Trains exactly `rounds` rounds on `table` (a refit on more days).
std::unique_ptr<PlaceModel> RefitPlaceModel(const FeatureTable& table, const std::vector<WinProbabilities>& win, bool usesWin,
                                            int rounds, const TrainSettings& settings);

}  // namespace ap
