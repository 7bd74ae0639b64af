// The learned model's ways of buying judged on the days of a back-test, beside the forecast's own
// picks: for every race of a checked day, the model's probabilities from the day's entry file and
// the history of the days before it, the tickets of each way of buying, settled by the payout lines
// of the day's results file.
//
// The racers' past is read from the history database once, walking forward with the days of the
// back-test, so a race never sees its own day or a later one.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "backtest/backtest.h"
#include "model/model_bets.h"
#include "model/model_forecast.h"

namespace ap {

class RaceDay;

struct ModelStrategyFigures {
    ModelBet Bet = ModelBet::TopExacta;
    bool Restricted = false;  // only races above the threshold
    double Threshold = 0;     // a probability, or for a value way an estimated return
    Figures Values;
    long long Refunded = 0;  // tickets refunded (not in the stake)
    // A way by estimated return (Bet is of its bet type, Restricted set).
    std::optional<ValueBet> Value{};
};
// "top_exacta", "top_exacta_above_threshold", "value_exacta" ...
std::string ModelStrategyId(const ModelStrategyFigures& s);

class ModelBacktest {
public:
    ModelBacktest(const WinModel& model, const RaceHistory& history);

    // One checked day: its entry file as read and the bytes of its results file.
    void AddDay(const CalendarDate& day, const RaceDay& entry, std::string_view resultsBytes);

    // The ways of buying on every race, then (when the model file holds thresholds) the same
    // restricted to races above the threshold, then (when it holds the public model with its
    // thresholds) the ways by estimated return.
    const std::vector<ModelStrategyFigures>& Strategies() const { return strategies_; }
    long long Races() const { return races_; }  // races forecast and settled

private:
    void CatchUp(int beforeDate);

    const WinModel& model_;
    const RaceHistory& history_;
    std::vector<int> historyDays_;
    std::size_t nextDay_ = 0;  // the first day of historyDays_ not yet in past_
    RacerPast past_;
    std::vector<ModelStrategyFigures> strategies_;
    long long races_ = 0;
};

// A back-test with the model's ways of buying riding along on the same days.
struct BacktestWithModel {
    BacktestResult Result;
    std::vector<ModelStrategyFigures> Strategies;  // empty when the model did not ride along
};

// Runs the back-test of `options`; when `sources` holds both the model and the history database,
// the model's ways of buying are judged on every checked day as well (after any OnDay of
// `options`). Without either, the back-test runs alone. Where the two files come from, and whether
// a missing one is a fault, is the caller's: a file the user named, or one of the settings.
BacktestWithModel RunBacktestWithModel(BacktestOptions options, const ModelSources& sources);

// The model's rows as CSV (a title line "学習モデル", a header row, a row per way of buying), to be
// added after the back-test's own tables; and as a few lines for people.
std::string ModelStrategiesCsv(const std::vector<ModelStrategyFigures>& strategies);
// The back-test's CSV tables followed, when there are any, by the model's rows.
std::string BacktestCsvWithModel(const BacktestResult& result, const std::vector<ModelStrategyFigures>& strategies);
std::u16string ModelStrategiesText(const std::vector<ModelStrategyFigures>& strategies);
// "２連単 上位1点", "２連単 上位1点（12.3％超）" or "２連単 推定回収率上位（135％超）".
std::u16string ModelStrategyTitle(const ModelStrategyFigures& s);
// The same without the threshold, for tables that give it in a column of its own.
std::u16string ModelStrategyBetTitle(const ModelStrategyFigures& s);

inline constexpr char16_t kNoModelStrategies[] =
    u"学習モデルの買い方は、学習モデルのファイルとレース履歴のデータベースがあるときに集計します。";

}  // namespace ap
