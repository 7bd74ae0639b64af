// What a ticket is worth at the public's price: the model's probability of its combination times
// its odds (the expected return of 1 yen), for every combination of a bet type, and the tickets
// whose expected return is above the user's margin.
#pragma once

#include <optional>
#include <vector>

#include "model/win_model.h"
#include "odds/odds.h"

namespace ap {

struct TicketValue {
    std::array<int, 3> Boats{};
    int Count = 0;
    double Probability = 0;               // the model's
    std::optional<double> Odds;           // none when the page gave no price
    std::optional<double> ExpectedReturn; // Probability × Odds
};

// Whether the model gives probabilities of the kind's combinations: 単勝, ２連単, ２連複, ３連単 and
// ３連複 (not the place bets).
bool ModelPricesKind(OddsKind kind);

// Every combination of `kind` (ModelPricesKind) with the model's probability and the price of
// `odds`, most likely first (the model's own order).
std::vector<TicketValue> TicketValues(OddsKind kind, const RaceProbabilities& model, const RaceOdds& odds);

// The tickets of `values` whose expected return is above `margin`, highest first.
std::vector<TicketValue> ValueTickets(const std::vector<TicketValue>& values, double margin);

}  // namespace ap
