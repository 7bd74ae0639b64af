/*
 * Pairs the model's probabilities with recorded prices to find tickets worth buying.
 * `TicketValues` makes one entry for each combination the model gives for a kind, with odds and
 * expected return taken from the price's low end when the race has one. `ValueTickets` keeps the
 * entries above a margin, highest expected return first. Place bets get no entries.
 */
#include "odds/value.h"

#include <algorithm>

namespace ap {

bool ModelPricesKind(OddsKind kind) {
    return kind != OddsKind::Place && kind != OddsKind::QuinellaPlace;
}

namespace {

TicketValue ValueOf(OddsKind kind, std::array<int, 3> boats, int count, double probability, const RaceOdds& odds) {
    TicketValue v;
    v.Boats = boats;
    v.Count = count;
    v.Probability = probability;
    if (auto price = odds.Price(kind, boats)) {
        // For a ranged price only the lower bound counts: probability 0.25 at 5.0 gives an
        // expected return of 1.25.
        v.Odds = price->Low;
        v.ExpectedReturn = probability * price->Low;
    }
    return v;
}

const std::vector<Combination>* CombinationsOf(OddsKind kind, const RaceProbabilities& model) {
    switch (kind) {
    case OddsKind::Exacta: return &model.Exacta;
    case OddsKind::Quinella: return &model.Quinella;
    case OddsKind::Trifecta: return &model.Trifecta;
    case OddsKind::Trio: return &model.Trio;
    // `Place` and `QuinellaPlace` land here (`Win` is handled before), so `TicketValues` returns
    // nothing for them.
    default: return nullptr;
    }
}

}  // namespace

std::vector<TicketValue> TicketValues(OddsKind kind, const RaceProbabilities& model, const RaceOdds& odds) {
    std::vector<TicketValue> values;
    if (kind == OddsKind::Win) {
        // The boat number is the index plus one; a 単勝 ticket is one boat, count 1.
        for (int boat = 1; boat <= static_cast<int>(model.Win.size()); ++boat) {
            values.push_back(ValueOf(kind, {boat, 0, 0}, 1, model.Win[boat - 1], odds));
        }
        // A stable sort keeps lower boat numbers first among equal probabilities.
        std::stable_sort(values.begin(), values.end(),
                         [](const TicketValue& a, const TicketValue& b) { return a.Probability > b.Probability; });
        return values;
    }
    const std::vector<Combination>* combinations = CombinationsOf(kind, model);
    if (combinations == nullptr) return values;
    values.reserve(combinations->size());
    for (const Combination& c : *combinations) values.push_back(ValueOf(kind, c.Boats, c.Count, c.Probability, odds));
    return values;
}

std::vector<TicketValue> ValueTickets(const std::vector<TicketValue>& values, double margin) {
    std::vector<TicketValue> above;
    for (const TicketValue& v : values) {
        // Tickets without a price never pass. The test is strict, so 1.00 with margin 1.00 is left
        // out.
        if (v.ExpectedReturn && *v.ExpectedReturn > margin) above.push_back(v);
    }
    std::stable_sort(above.begin(), above.end(),
                     [](const TicketValue& a, const TicketValue& b) { return *a.ExpectedReturn > *b.ExpectedReturn; });
    return above;
}

}  // namespace ap
