// Tickets the learned model buys on a race, and what they bring back by the race's payout lines.
//
// Four ways to buy at 100 yen a ticket: the most likely exacta, the three most likely exactas, the
// most likely trio, the five most likely trifectas. Each also has a restricted form that buys only
// races whose most likely combination of its bet type is more likely than a threshold; the
// thresholds are chosen on the validation year (the share of races, in steps, whose tickets
// returned the most) and kept in the model file.
//
// Settling follows the results file: a ticket holding a boat whose finish code begins with "F",
// "L" or "K" (it did not start) is refunded, as is every ticket of a bet type the race has no
// payout line for (a void race, void exacta and quinella bets, too few finishers); a refunded
// ticket counts neither as stake nor as return. A ticket hits when a payout line of its bet type
// holds its combination (each line of a dead heat counts).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "history/race_history.h"
#include "model/public_model.h"
#include "model/win_model.h"

namespace ap {

enum class ModelBet { TopExacta, TopThreeExactas, TopTrio, TopFiveTrifectas };
inline constexpr std::array<ModelBet, kModelBetCount> kModelBets = {ModelBet::TopExacta, ModelBet::TopThreeExactas,
                                                                    ModelBet::TopTrio, ModelBet::TopFiveTrifectas};

// "top_exacta" ... for files; "２連単 上位1点" ... for people.
std::string ModelBetId(ModelBet bet);
std::u16string ModelBetTitle(ModelBet bet);
// The payout lines' name of the bet type: "２連単", "３連複" or "３連単".
std::u16string_view ModelBetKind(ModelBet bet);

// The tickets of `bet` on a race, most likely first.
std::vector<Combination> ModelTickets(ModelBet bet, const RaceProbabilities& p);
// The probability of the most likely combination of the bet's type (what a threshold is set on).
double TopProbability(ModelBet bet, const RaceProbabilities& p);

struct Settlement {
    int Tickets = 0;        // bought and not refunded
    int Refunded = 0;
    long long Stake = 0;    // yen
    long long Return = 0;   // yen
    bool Hit = false;
};

// The tickets of `bet` settled by the race's results (its boats' finish codes and payout lines).
Settlement Settle(const HistoryRace& result, ModelBet bet, const std::vector<Combination>& tickets);

// One race of the validation year for one way of buying.
struct BetOutcome {
    double Top = 0;  // TopProbability
    long long Stake = 0, Return = 0;
    bool Hit = false;
};

// The threshold of one way of buying: of the shares 10 %, 15 % ... 100 % of the races taken from
// the most likely down, the one whose tickets returned the most for their stake (the larger share
// when two return the same); its threshold is
// the top probability of the first race left out (0 when every race is bought).
double ChooseThreshold(std::vector<BetOutcome> outcomes);

// A boat whose tickets are refunded: its finish code begins with "F", "L" or "K" (it did not start).
bool RefundsTickets(const HistoryBoat& boat);
// The boats of a payout line's combination ("1-3-4"); empty when it holds anything else.
std::vector<int> PayoutBoats(std::u16string_view combination);

// Ways of buying by estimated return, where the model file holds the public model
// (model/public_model.h): of a bet type's combinations, the ones whose model probability ×
// estimated payout / 100 is the highest, up to a few a race, each only when that return is above
// the way's threshold (chosen on the validation year, kept in the model file beside the model).
enum class ValueBet { Exacta, Trio, Trifecta };
inline constexpr std::array<ValueBet, kValueBetCount> kValueBets = {ValueBet::Exacta, ValueBet::Trio, ValueBet::Trifecta};
// "value_exacta" ...; "２連単 推定回収率上位" ...
std::string ValueBetId(ValueBet bet);
std::u16string ValueBetTitle(ValueBet bet);
// The way of buying of the same bet type (what Settle and TopProbability take).
ModelBet SameKindBet(ValueBet bet);
PublicKind PublicKindOf(ValueBet bet);
// Most tickets a race.
int ValueBetTickets(ValueBet bet);

struct ValuedTicket {
    Combination Ticket;   // with the model's probability
    double Payout = 0;    // estimated, yen per 100
    double Return = 0;    // Probability × Payout / 100
};
// Every combination of the bet's type with its estimated payout and return, highest return first.
std::vector<ValuedTicket> EstimatedReturns(ValueBet bet, const PublicModel& model, const RaceFeatureRows& rows,
                                           const RaceProbabilities& p);
// The estimated payout and return of each of `tickets` (combinations of the kind's type).
std::vector<ValuedTicket> EstimatedReturnsOf(PublicKind kind, const PublicModel& model, const RaceFeatureRows& rows,
                                             const std::vector<Combination>& tickets);
// The tickets a way considers: of `valued` (highest return first), those the model gives at least
// twice an even share (exacta 1/15, trio 1/10, trifecta 1/60: the long shots, where both models
// know least, are left), the first ValueBetTickets of them.
std::vector<ValuedTicket> ValueCandidates(ValueBet bet, const std::vector<ValuedTicket>& valued);
// The tickets the way buys: the candidates whose return is above `threshold`.
std::vector<Combination> ValueTickets(ValueBet bet, const std::vector<ValuedTicket>& valued, double threshold);

// The threshold of a value way: of 1.00, 1.05 ... 5.00, the one whose tickets above it returned
// the most for their stake among those that buy at least `minimumTickets` tickets (1.00 when none
// does).
double ChooseValueThreshold(const std::vector<ValueOutcome>& outcomes, long long minimumTickets);
// The tickets of `outcomes` estimated above `threshold` and not refunded: how many, their stake,
// what they brought back and the sum of their estimates.
struct ValueTally {
    long long Tickets = 0, Stake = 0, Return = 0;
    double Estimated = 0;
};
ValueTally TallyAbove(const std::vector<ValueOutcome>& outcomes, double threshold);
// What the tickets bought brought back for each yen their estimates gave them (refunded ones left
// out; 1 when nothing was bought or nothing came back), and the estimates multiplied by it.
double CalibrateValueOutcomes(std::vector<ValueOutcome>& outcomes);

}  // namespace ap
