// The value ways of buying over recorded odds: only races with a recorded fetch (the latest one)
// and results in the history count, tickets are those whose probability × odds is above the
// threshold, settled by the payout lines (hits, misses, refunds of boats that did not start).
#include <gtest/gtest.h>

#include "core/text.h"
#include "model/model_forecast.h"
#include "model/win_model.h"
#include "odds/odds_record.h"
#include "odds/value_backtest.h"
#include "test_support.h"

namespace {

using ap::OddsKind;
using aptest::TempDir;

// Boats 1..6 finishing in `order`, racers 4001.. with middling entry figures.
ap::HistoryRace Race(int date, int venue, int number, std::array<int, 6> order, std::vector<ap::HistoryPayout> payouts,
                     int notStarted = 0) {
    ap::HistoryRace r;
    r.Date = date;
    r.Venue = venue;
    r.Race = number;
    for (int b = 0; b < 6; ++b) {
        ap::HistoryBoat& boat = r.Boats[b];
        boat.Boat = b + 1;
        boat.Racer = 4001 + b;
        boat.EntryKnown = true;
        boat.Class = b < 2 ? u"A1" : u"B1";
        boat.NationalWin = 7.0 - b;
        boat.Course = b + 1;
    }
    for (int place = 0; place < 6; ++place) {
        ap::HistoryBoat& boat = r.Boats[order[place] - 1];
        boat.Place = place + 1;
        boat.Finish = u"0" + ap::IntegerText(place + 1);
    }
    if (notStarted) {
        r.Boats[notStarted - 1].Finish = u"K0";
        r.Boats[notStarted - 1].Place = 0;
    }
    r.Payouts = std::move(payouts);
    return r;
}

// Odds of 0.1 for every combination of the three value kinds but `cheap` of each kind, at 10000.0:
// whatever the model's probability of it, that one ticket alone is worth buying.
ap::RaceOdds OneValueTicket(int venue, int race, const std::string& fetched, std::array<int, 3> exacta,
                            std::array<int, 3> trio, std::array<int, 3> trifecta) {
    ap::RaceOdds odds;
    odds.Date = "20240401";
    odds.Venue = venue;
    odds.Race = race;
    odds.Fetched = fetched;
    odds.Updated = "10:00";
    for (OddsKind kind : ap::kValueKinds) {
        ap::KindOdds k{kind, {}};
        const std::array<int, 3> chosen = kind == OddsKind::Exacta ? exacta : kind == OddsKind::Trio ? trio : trifecta;
        const int n = ap::OddsKindBoats(kind);
        for (int a = 1; a <= 6; ++a)
            for (int b = 1; b <= 6; ++b)
                for (int c = n == 3 ? 1 : 0; c <= (n == 3 ? 6 : 0); ++c) {
                    std::array<int, 3> boats{a, b, c};
                    if (a == b || (n == 3 && (c == a || c == b))) continue;
                    if (!ap::OddsKindOrdered(kind) && !(a < b && (n == 2 || b < c))) continue;
                    const double price = boats == chosen ? 10000.0 : 0.1;
                    k.Prices.push_back({boats, price, price});
                }
        odds.Kinds.push_back(k);
    }
    return odds;
}

TEST(ValueBacktest, BuysTheTicketsAboveTheThresholdOnRacesWithRecordedOddsAndSettlesThem) {
    TempDir dir;
    const std::string db = (dir / "history.db").string();
    {
        ap::RaceHistory history(db);
        ap::HistoryDay day;
        day.Date = 20240401;
        // Race 1: 1-2-3 pays; race 2: 1-2-3 again (the value tickets of 2-1, 2-1-3... miss);
        // race 3: boat 5 did not start; race 4 has no recorded odds.
        const std::vector<ap::HistoryPayout> paid = {
            {u"２連単", u"1-2", 1230, 1}, {u"３連複", u"1-2-3", 560, 1}, {u"３連単", u"1-2-3", 2890, 1}};
        day.Races.push_back(Race(20240401, 2, 1, {1, 2, 3, 4, 5, 6}, paid));
        day.Races.push_back(Race(20240401, 2, 2, {1, 2, 3, 4, 5, 6}, paid));
        day.Races.push_back(Race(20240401, 2, 3, {1, 2, 3, 4, 6, 5}, paid, 5));
        day.Races.push_back(Race(20240401, 2, 4, {1, 2, 3, 4, 5, 6}, paid));
        history.AddDay(day);
    }
    {
        const auto record = ap::OddsRecord::Open(db, true);
        // An earlier fetch of race 1 pointing elsewhere: only the latest counts.
        record->Record(OneValueTicket(2, 1, "2024-04-01 09:00:00", {3, 4, 0}, {3, 4, 5}, {3, 4, 5}));
        record->Record(OneValueTicket(2, 1, "2024-04-01 10:00:00", {1, 2, 0}, {1, 2, 3}, {1, 2, 3}));
        record->Record(OneValueTicket(2, 2, "2024-04-01 10:30:00", {2, 1, 0}, {1, 2, 4}, {2, 1, 3}));
        record->Record(OneValueTicket(2, 3, "2024-04-01 11:00:00", {1, 5, 0}, {1, 2, 5}, {5, 1, 2}));
        // Recorded, but the history has no results of it.
        record->Record(OneValueTicket(2, 9, "2024-04-01 15:00:00", {1, 2, 0}, {1, 2, 3}, {1, 2, 3}));
    }
    const std::unique_ptr<ap::WinModel> model = ap::WinModel::Load(ap::ShippedModelPath());
    const std::unique_ptr<ap::RaceHistory> history = ap::RaceHistory::OpenExisting(db);
    const auto record = ap::OddsRecord::Open(db, false);
    const ap::ValueBacktestResult r = ap::RunValueBacktest(*model, *history, *record, 20240401, 20240401, {1.0, 1e9});
    EXPECT_EQ(r.RacesWithOdds, 3);
    EXPECT_EQ(r.DaysWithOdds, 1);
    EXPECT_EQ(r.RecordedWithoutResults, 1);
    ASSERT_EQ(r.Ways.size(), 6u);
    for (const ap::ValueWayFigures& w : r.Ways) {
        SCOPED_TRACE(ap::ToUtf8(ap::ValueWayTitle(w)));
        if (w.Threshold > 1e8) {
            EXPECT_EQ(w.Values.Races, 0);  // nothing is worth that much
            EXPECT_EQ(w.Values.Stake, 0);
            continue;
        }
        // Race 1 hits, race 2 misses, race 3's ticket holds boat 5 and is refunded.
        EXPECT_EQ(w.Values.Races, 2);
        EXPECT_EQ(w.Tickets, 2);
        EXPECT_EQ(w.Refunded, 1);
        EXPECT_EQ(w.Values.Hits, 1);
        EXPECT_EQ(w.Values.Stake, 200);
        EXPECT_EQ(w.Values.Return, w.Kind == OddsKind::Exacta ? 1230 : w.Kind == OddsKind::Trio ? 560 : 2890);
    }
    // No recorded day in the period: said so.
    const ap::ValueBacktestResult none = ap::RunValueBacktest(*model, *history, *record, 20240402, 20240430);
    EXPECT_EQ(none.RacesWithOdds, 0);
    EXPECT_NE(ap::ValueWaysText(none).find(u"オッズを記録したレースがない"), std::u16string::npos);
    EXPECT_NE(ap::ValueWaysText(r).find(u"オッズを記録したレース 3（1日）"), std::u16string::npos);
}

}  // namespace
