// The value of the model's tickets at the public's prices, worked by hand.
#include <gtest/gtest.h>

#include <algorithm>

#include "odds/value.h"

namespace ap {
namespace {

// Tests TicketValues, ValueTickets and the kind tables with hand-worked numbers. OddsWith builds a
// RaceOdds with only Kinds filled, holding one kind's prices, so any match found must come from
// those prices. The model's probabilities are set directly for Win, or come from
// CombinationProbabilities for the combination kinds. A ticket's expected return is its
// probability times its odds, and it is absent when the page gave no price. A kind the model does
// not price yields no values.
RaceOdds OddsWith(OddsKind kind, std::vector<OddsPrice> prices) {
    RaceOdds odds;
    odds.Kinds.push_back({kind, std::move(prices)});
    return odds;
}

TEST(OddsValue, WinValuesFollowTheModelsOrderAndLeaveUnpricedBoatsWithoutValue) {
    RaceProbabilities model;
    model.Win = {0.5, 0.1, 0.2, 0.1, 0.05, 0.05};
    // Boat 4 scratched: no price at all.
    RaceOdds odds = OddsWith(OddsKind::Win, {{{1, 0, 0}, 1.8, 1.8},
                                             {{2, 0, 0}, 11.0, 11.0},
                                             {{3, 0, 0}, 6.0, 6.0},
                                             {{5, 0, 0}, 30.0, 30.0},
                                             {{6, 0, 0}, 15.0, 15.0}});
    std::vector<TicketValue> values = TicketValues(OddsKind::Win, model, odds);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0].Boats[0], 1);
    // Values come in the model's order: boat 1 at 0.5 first, 0.5 × 1.8 = 0.9, then boat 3 at 0.2,
    // 0.2 × 6.0 = 1.2.
    EXPECT_DOUBLE_EQ(*values[0].ExpectedReturn, 0.9);
    EXPECT_EQ(values[1].Boats[0], 3);
    EXPECT_DOUBLE_EQ(*values[1].ExpectedReturn, 1.2);
    // Boats 2 and 4 tie at 0.1, so boat 4 is found by search rather than by position.
    auto boat4 = std::find_if(values.begin(), values.end(), [](const TicketValue& v) { return v.Boats[0] == 4; });
    ASSERT_NE(boat4, values.end());
    EXPECT_FALSE(boat4->Odds);
    EXPECT_FALSE(boat4->ExpectedReturn);

    // Above 1.0: 5 (1.5), 3 (1.2), 2 (1.1); 6 gives 0.75.
    std::vector<TicketValue> above = ValueTickets(values, 1.0);
    ASSERT_EQ(above.size(), 3u);
    EXPECT_EQ(above[0].Boats[0], 5);
    EXPECT_DOUBLE_EQ(*above[0].ExpectedReturn, 1.5);
    EXPECT_EQ(above[1].Boats[0], 3);
    EXPECT_EQ(above[2].Boats[0], 2);
    // The comparison is strict, so boat 5's 1.5 is left out at a threshold of 1.5.
    EXPECT_TRUE(ValueTickets(values, 1.5).empty()) << "the margin itself is not above it";
}

TEST(OddsValue, CombinationsAreMatchedByTheirBoatsNotTheirPosition) {
    RaceProbabilities model = CombinationProbabilities({0.4, 0.2, 0.15, 0.1, 0.1, 0.05});
    // Only 2-1 and 1-2 priced, given in the page's order (1-2 first), the model has 1-2 first too;
    // 2-1 must get its own price, not its neighbour's.
    RaceOdds odds = OddsWith(OddsKind::Exacta, {{{1, 2, 0}, 4.0, 4.0}, {{2, 1, 0}, 9.0, 9.0}});
    std::vector<TicketValue> values = TicketValues(OddsKind::Exacta, model, odds);
    // All 30 exacta combinations are returned, priced or not.
    ASSERT_EQ(values.size(), 30u);
    int priced = 0;
    for (const TicketValue& v : values) {
        if (!v.Odds) continue;
        ++priced;
        const double expected = v.Boats[0] == 1 ? 4.0 : 9.0;
        EXPECT_DOUBLE_EQ(*v.Odds, expected);
        // Matching is by boats, so 2-1 gets 9.0 even though 1-2 sits before it in both lists.
        EXPECT_DOUBLE_EQ(*v.ExpectedReturn, v.Probability * expected);
    }
    EXPECT_EQ(priced, 2);
    EXPECT_TRUE(TicketValues(OddsKind::Place, model, odds).empty()) << "the model gives no place probabilities";
    EXPECT_FALSE(ModelPricesKind(OddsKind::QuinellaPlace));
}

TEST(OddsValue, KindsNameAndCountTheirCombinations) {
    int total = 0;
    for (OddsKind kind : kOddsKinds) {
        EXPECT_EQ(OddsKindOfId(OddsKindId(kind)), kind);
        total += OddsKindCombinations(kind);
    }
    // 6 win, 6 place, 30 exacta, 15 quinella, 15 quinella-place, 120 trifecta and 20 trio: 212 in
    // all.
    EXPECT_EQ(total, 6 + 6 + 30 + 15 + 15 + 120 + 20);
    EXPECT_FALSE(OddsKindOfId("show"));
    EXPECT_EQ(OddsKindName(OddsKind::Trifecta), u"３連単");
}

}  // namespace
}  // namespace ap
