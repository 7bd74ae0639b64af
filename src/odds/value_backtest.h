// Value ways of buying judged on the races whose odds the user recorded: on each such race of the
// back-test's days, the tickets of a bet type whose model probability × recorded odds (the latest
// fetch of the race) is above a threshold, 100 yen each, settled by the race's payout lines in the
// history as the model's other ways are (model_bets.h: refunds, dead heats).
//
// The model sees each race as the back-test does: the race's entry fields and the racers' past of
// the days before it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "backtest/backtest.h"
#include "history/race_history.h"
#include "model/win_model.h"
#include "odds/odds.h"

namespace ap {

class OddsRecord;

inline constexpr std::array<OddsKind, 3> kValueKinds = {OddsKind::Exacta, OddsKind::Trio, OddsKind::Trifecta};
inline constexpr std::array<double, 3> kValueThresholds = {1.0, 1.2, 1.5};

struct ValueWayFigures {
    OddsKind Kind = OddsKind::Exacta;
    double Threshold = 1.0;
    Figures Values;          // races with at least one ticket bought
    long long Tickets = 0;   // bought and not refunded
    long long Refunded = 0;
};

struct ValueBacktestResult {
    int RacesWithOdds = 0;  // recorded races of the period with results in the history
    int DaysWithOdds = 0;
    int RecordedWithoutResults = 0;  // recorded races the history has no results of
    std::vector<ValueWayFigures> Ways;  // each kind of kValueKinds with each threshold
};

// The value ways over the recorded races of the days from..to (yyyymmdd).
ValueBacktestResult RunValueBacktest(const WinModel& model, const RaceHistory& history, const OddsRecord& record,
                                     int fromDate, int toDate,
                                     const std::vector<double>& thresholds = {kValueThresholds.begin(), kValueThresholds.end()});

// "２連単 期待値1.20超" and the lines for people, with how many races had recorded odds.
std::u16string ValueWayTitle(const ValueWayFigures& way);
std::u16string ValueWaysText(const ValueBacktestResult& result);

// ValueWaysText of the odds recorded in the history database at `historyPath` (`history` open on
// it), or the line saying why they could not be read.
std::u16string RecordedValueWaysText(const WinModel& model, const RaceHistory& history, const std::string& historyPath,
                                     int fromDate, int toDate);

}  // namespace ap
