// How well a model forecast the races of a span of days: the winner's log-loss beside the
// boat-number baseline, the share of races whose most likely boat won, the log-loss of the second
// and third places (each given the boats before it), of the exacta and of the trifecta that won, a
// reliability table of the win probabilities, and the same figures month by month.
//
// The history is read once, walking forward day by day: a race's features come only from the days
// before it, as in the back-test and the training table, so the score of a race does not change
// when later days are added to the database. The baseline is each boat number's share of the wins
// in the year (365 days) before the span's first day.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "model/training.h"
#include "model/win_model.h"

namespace ap {

// A mean of -ln(p) over the races it was taken on.
struct LogLoss {
    long long Races = 0;
    double Sum = 0;
    // Probabilities below 1e-12 count as 1e-12 (a forecast of zero for what happened).
    void Add(double probability);
    double Mean() const { return Races ? Sum / static_cast<double>(Races) : 0; }
};

struct EvaluationFigures {
    long long Races = 0;                      // usable races scored
    LogLoss Winner, BaselineWinner;
    long long Top1 = 0, BaselineTop1 = 0;     // races whose most likely boat won
    // Taken on the races whose places up to that one are known (not after a dead heat).
    LogLoss Second, Third, Exacta, Trifecta;
    double Top1Share() const { return Races ? static_cast<double>(Top1) / static_cast<double>(Races) : 0; }
    double BaselineTop1Share() const { return Races ? static_cast<double>(BaselineTop1) / static_cast<double>(Races) : 0; }
    // 1 - model / baseline winner log-loss: how much better than the boat number alone.
    double WinnerGain() const;
};

struct MonthEvaluation {
    int Month = 0;  // yyyymm
    EvaluationFigures Figures;
};

// One race scored: the probabilities the forecast gave to what happened (0 where a place is not
// known).
struct RaceEvaluation {
    int Date = 0, Venue = 0, Race = 0;
    std::array<int, 3> Placed{};  // boats first, second and third; 0 when not known
    WinProbabilities Win{};
    double Second = 0, Third = 0;     // given the boats before
    double Exacta = 0, Trifecta = 0;  // of the combination that won
};

struct Evaluation {
    int From = 0, To = 0;              // yyyymmdd as asked
    WinProbabilities Baseline{};       // each boat number's share of the wins in the year before
    long long BaselineRaces = 0;       // races it was counted on (none: every boat 1/6)
    EvaluationFigures Total;
    std::vector<MonthEvaluation> Months;      // months with races scored, in order
    std::vector<ReliabilityBin> Reliability;  // ten bins: 0-0.1, 0.1-0.2 ... 0.9-1.0
    std::vector<RaceEvaluation> Races;        // by date, venue and race
};

// A forecast of a race from its features: the win probabilities and the combinations with their
// probabilities (every exacta and trifecta).
using RaceForecaster = std::function<RaceProbabilities(const RaceFeatureRows&)>;

// Scores `forecast` on every usable race (training.h's IsUsableRace) of the days from..to
// (yyyymmdd, inclusive) of `history`. `progress` is told each day scored. HistoryError when the
// database cannot be read; a span without races gives `Total.Races` 0.
Evaluation Evaluate(const RaceHistory& history, int from, int to, const RaceForecaster& forecast,
                    const std::function<void(int date)>& progress = {});
// The same with a model's own forecast (its win probabilities and combination probabilities).
Evaluation Evaluate(const RaceHistory& history, int from, int to, const WinModel& model,
                    const std::function<void(int date)>& progress = {});

}  // namespace ap
