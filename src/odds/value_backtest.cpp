/*
 * Backtests buying value tickets at recorded odds. For each race's latest recorded fetch in the
 * days, it finds the race in the history, predicts it with the model, and for every pair of bet
 * type and threshold settles the tickets above the threshold against the result, adding up the
 * figures. `ValueWaysText` writes the totals as a summary. `RecordedValueWaysText` opens the
 * record read-only and turns a HistoryError into a message.
 */
#include "odds/value_backtest.h"

#include <map>
#include <set>

#include "core/text.h"
#include "model/features.h"
#include "model/model_bets.h"
#include "odds/odds_record.h"
#include "odds/value.h"

namespace ap {

namespace {

// The way of buying whose bet type settles the kind's tickets.
ModelBet SettledAs(OddsKind kind) {
    // `Settle` pays tickets by the bet type of the way of buying it is given. Trio and Trifecta
    // map to their own ways; every other kind settles as `TopExacta`'s bet type.
    switch (kind) {
    case OddsKind::Trio: return ModelBet::TopTrio;
    case OddsKind::Trifecta: return ModelBet::TopFiveTrifectas;
    default: return ModelBet::TopExacta;
    }
}

}  // namespace

ValueBacktestResult RunValueBacktest(const WinModel& model, const RaceHistory& history, const OddsRecord& record,
                                     int fromDate, int toDate, const std::vector<double>& thresholds) {
    ValueBacktestResult result;
    // Kinds are the outer loop, so each kind's thresholds sit next to each other in `Ways`.
    for (OddsKind kind : kValueKinds)
        for (double t : thresholds) result.Ways.push_back({kind, t, {}, 0, 0});
    std::set<int> days;
    std::map<int, std::vector<HistoryRace>> racesOfDay;
    for (const RaceOdds& odds : record.LatestOfDays(fromDate, toDate)) {
        const int date = std::stoi(odds.Date);
        auto day = racesOfDay.find(date);
        // Each day's history races are read once and cached; the record's races come sorted by
        // date.
        if (day == racesOfDay.end()) day = racesOfDay.emplace(date, history.Races(date, date)).first;
        const HistoryRace* race = nullptr;
        for (const HistoryRace& r : day->second)
            if (r.Venue == odds.Venue && r.Race == odds.Race) race = &r;
        // Recorded odds with no race in the history are counted only here, not in `RacesWithOdds`
        // or the days.
        if (!race) {
            ++result.RecordedWithoutResults;
            continue;
        }
        ++result.RacesWithOdds;
        days.insert(date);
        // Void races count as races and days with odds but are never bet.
        if (race->Void) continue;
        const RaceProbabilities p = model.PredictRace(RaceFeatures(*race, PastOfRace(history, *race)));
        for (ValueWayFigures& way : result.Ways) {
            std::vector<Combination> tickets;
            // Only tickets priced above the threshold are bought; each becomes a Combination for
            // `Settle`.
            for (const TicketValue& v : ValueTickets(TicketValues(way.Kind, p, odds), way.Threshold))
                tickets.push_back({v.Boats, v.Count, v.Probability});
            // Skipping here keeps a way that buys nothing in a race from counting that race.
            if (tickets.empty()) continue;
            const Settlement paid = Settle(*race, SettledAs(way.Kind), tickets);
            way.Refunded += paid.Refunded;
            way.Tickets += paid.Tickets;
            // `Refunded` and `Tickets` are summed for every settlement, but the hit, stake and
            // return figures only when some ticket was settled.
            if (paid.Tickets > 0) way.Values.Add(paid.Hit, paid.Stake, paid.Return);
        }
    }
    // Counts only dates on which at least one recorded race was found in the history.
    result.DaysWithOdds = static_cast<int>(days.size());
    return result;
}

std::u16string ValueWayTitle(const ValueWayFigures& way) {
    // The threshold is written with the pattern "0.00".
    return std::u16string(OddsKindName(way.Kind)) + u" 期待値" + FormatNumber(way.Threshold, u"0.00") + u"超";
}

std::u16string ValueWaysText(const ValueBacktestResult& result) {
    std::u16string text = u"記録したオッズでの期待値買い（1点100円）: オッズを記録したレース " + IntegerText(result.RacesWithOdds) +
                          u"（" + IntegerText(result.DaysWithOdds) + u"日）";
    if (result.RecordedWithoutResults)
        text += u"、結果がレース履歴にないレース " + IntegerText(result.RecordedWithoutResults);
    // With no recorded race in the period, the lines for each way are left out.
    if (result.RacesWithOdds == 0) return text + u"\n　期間にオッズを記録したレースがないため、期待値買いは集計していません。";
    for (const ValueWayFigures& w : result.Ways) {
        const Figures& f = w.Values;
        text += u"\n　" + ValueWayTitle(w) + u"　" + IntegerText(f.Races) + u"レース " + IntegerText(w.Tickets) + u"点　的中 " +
                FormatNumber(f.HitPercent(), u"0.0") + u"％　投資額 " + FormatNumber(static_cast<double>(f.Stake), u"#,###,##0") +
                u"円　回収率 " + FormatNumber(f.ReturnPercent(), u"0.0") + u"％";
    }
    return text;
}

std::u16string RecordedValueWaysText(const WinModel& model, const RaceHistory& history, const std::string& historyPath,
                                     int fromDate, int toDate) {
    try {
        // Opened read-only, so there are no refusal checks and no table is created; a missing
        // table gives no races.
        const std::unique_ptr<OddsRecord> record = OddsRecord::Open(historyPath, false);
        return ValueWaysText(RunValueBacktest(model, history, *record, fromDate, toDate));
    } catch (const HistoryError& e) {
        return u"記録したオッズを読めないため、期待値買いは集計していません: " + FromUtf8(e.what());
    }
}

}  // namespace ap
