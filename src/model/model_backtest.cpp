/*
 * Runs the learned model alongside a back-test. The constructor builds the list of ways of buying
 * once. Each checked day given to AddDay then goes through these steps: the racers' past is
 * brought up to the day before, the results file is parsed and joined with the entry fields, each
 * race is predicted, and each way's tickets are settled against the race's payout lines. Days must
 * come in non-decreasing date order, because past_ only grows forward and nextDay_ never moves
 * back. The other functions turn each way's figures into ids, titles, CSV rows and text, and
 * RunBacktestWithModel hooks AddDay into the back-test's OnDay callback.
 */
#include "model/model_backtest.h"

#include <optional>

#include "core/text.h"
#include "input/race_day.h"

namespace ap {

ModelBacktest::ModelBacktest(const WinModel& model, const RaceHistory& history)
    : model_(model), history_(history), historyDays_(history.Days()) {
    for (ModelBet bet : kModelBets) strategies_.push_back({bet, false, 0, {}, 0});
    // Restricted copies take each bet's threshold from the model file, indexed by the bet's enum
    // value; without thresholds in the file they are left out.
    if (const std::optional<BetThresholds>& t = model.Thresholds())
        for (ModelBet bet : kModelBets) strategies_.push_back({bet, true, (*t)[static_cast<int>(bet)], {}, 0});
    // Value ways need both the public model and its thresholds. Each is stored under the ModelBet
    // of the same ticket kind, so Settle reads the right payout lines, and is marked Restricted so
    // the CSV shows its threshold.
    if (model.Public() && model.Public()->Thresholds)
        for (ValueBet bet : kValueBets)
            strategies_.push_back({SameKindBet(bet), true, (*model.Public()->Thresholds)[static_cast<int>(bet)], {}, 0, bet});
}

// Days older than 365 days before `beforeDate` are passed over for good by advancing nextDay_, so
// the first call reads about a year and later calls read only the new days.
void ModelBacktest::CatchUp(int beforeDate) {
    // The features look back twelve months; older days are not needed.
    const int start = DateOfDayNumber(DayNumber(beforeDate) - 365);
    while (nextDay_ < historyDays_.size() && historyDays_[nextDay_] < start) ++nextDay_;
    // end stops at the first day on or after `beforeDate`, so the checked day and any later day
    // stay out of past_.
    std::size_t end = nextDay_;
    while (end < historyDays_.size() && historyDays_[end] < beforeDate) ++end;
    if (end == nextDay_) return;
    // The days not yet in the past, in one read of their results (the first day reads a year).
    history_.ReadRaceResults(historyDays_[nextDay_], historyDays_[end - 1], [this](const HistoryRace& race) { past_.Add(race); });
    nextDay_ = end;
}

void ModelBacktest::AddDay(const CalendarDate& day, const RaceDay& entry, std::string_view resultsBytes) {
    const int date = DateNumber(day);
    // Runs before any features are built, so past_ holds exactly the history days before this one.
    CatchUp(date);
    // The races of the results file with their boats' entry fields, as the history stores them.
    HistoryDay races = ReadHistoryDay(date, resultsBytes, std::nullopt);
    JoinEntryFields(entry, races.Races);
    for (const HistoryRace& race : races.Races) {
        // Void races are neither forecast nor counted in races_.
        if (race.Void) continue;
        const RaceFeatureRows rows = RaceFeatures(race, past_);
        const RaceProbabilities p = model_.PredictRace(rows);
        // Counts every race forecast, whether or not any way bought tickets on it.
        ++races_;
        for (ModelStrategyFigures& s : strategies_) {
            std::vector<Combination> tickets;
            if (s.Value) {
                tickets = ValueTickets(*s.Value, EstimatedReturns(*s.Value, *model_.Public(), rows, p), s.Threshold);
                // A value way with no ticket above its threshold skips the race and adds nothing
                // to its figures.
                if (tickets.empty()) continue;
            } else {
                // Written as !(p > t), so a top probability equal to the threshold also skips the
                // race.
                if (s.Restricted && !(TopProbability(s.Bet, p) > s.Threshold)) continue;
                tickets = ModelTickets(s.Bet, p);
            }
            const Settlement paid = Settle(race, s.Bet, tickets);
            s.Refunded += paid.Refunded;
            // A race whose tickets were all refunded adds only to Refunded, not to the races,
            // stake or hits of Values.
            if (paid.Tickets > 0) s.Values.Add(paid.Hit, paid.Stake, paid.Return);
        }
    }
}

// For example, a restricted TopExacta gives "top_exacta_above_threshold".
std::string ModelStrategyId(const ModelStrategyFigures& s) {
    if (s.Value) return ValueBetId(*s.Value);
    return ModelBetId(s.Bet) + (s.Restricted ? "_above_threshold" : "");
}

std::u16string ModelStrategyBetTitle(const ModelStrategyFigures& s) {
    return s.Value ? ValueBetTitle(*s.Value) : ModelBetTitle(s.Bet);
}

std::u16string ModelStrategyTitle(const ModelStrategyFigures& s) {
    // Value thresholds are estimated returns, shown as whole percents (1.35 gives 135％超);
    // probability thresholds keep one decimal (0.123 gives 12.3％超).
    if (s.Value) return ValueBetTitle(*s.Value) + u"（" + FormatNumber(s.Threshold * 100, u"0") + u"％超）";
    std::u16string title = ModelBetTitle(s.Bet);
    if (s.Restricted) title += u"（" + FormatNumber(s.Threshold * 100, u"0.0") + u"％超）";
    return title;
}

std::string ModelStrategiesCsv(const std::vector<ModelStrategyFigures>& strategies) {
    std::string out = "学習モデル\n買い方,しきい値(%)," + std::string(FigureCsvHeader()) + ",返還票数\n";
    for (const ModelStrategyFigures& s : strategies) {
        // Unrestricted ways leave the threshold cell empty. Value ways are Restricted, so their
        // return threshold appears with one decimal, 1.35 as 135.0.
        out += ToUtf8(ModelStrategyBetTitle(s)) + "," +
               (s.Restricted ? ToUtf8(FormatNumber(s.Threshold * 100, u"0.0")) : "") +
               "," + FigureCsvCells(s.Values) + "," + std::to_string(s.Refunded) + "\n";
    }
    return out;
}

std::string BacktestCsvWithModel(const BacktestResult& result, const std::vector<ModelStrategyFigures>& strategies) {
    std::string csv = BacktestCsv(result);
    if (!strategies.empty()) csv += "\n" + ModelStrategiesCsv(strategies);
    return csv;
}

std::u16string ModelStrategiesText(const std::vector<ModelStrategyFigures>& strategies) {
    std::u16string text = u"学習モデル（1点100円）";
    for (const ModelStrategyFigures& s : strategies) {
        const Figures& f = s.Values;
        text += u"\n　" + ModelStrategyTitle(s) + u"　" + IntegerText(f.Races) + u"レース　的中 " +
                FormatNumber(f.HitPercent(), u"0.0") + u"％　投資額 " +
                FormatNumber(static_cast<double>(f.Stake), u"#,###,##0") + u"円　回収率 " +
                FormatNumber(f.ReturnPercent(), u"0.0") + u"％";
    }
    return text;
}

BacktestWithModel RunBacktestWithModel(BacktestOptions options, const ModelSources& sources) {
    BacktestWithModel run;
    std::optional<ModelBacktest> model;
    if (sources.Model && sources.History) {
        model.emplace(*sources.Model, *sources.History);
        // Calls any OnDay the caller set first, then the model's AddDay; `model` is captured by
        // reference and lives until after RunBacktest returns.
        options.OnDay = [&model, before = std::move(options.OnDay)](const CalendarDate& day, const RaceDay& raceDay,
                                                                    std::string_view results) {
            if (before) before(day, raceDay, results);
            model->AddDay(day, raceDay, results);
        };
    }
    run.Result = RunBacktest(options);
    if (model) run.Strategies = model->Strategies();
    return run;
}

}  // namespace ap
