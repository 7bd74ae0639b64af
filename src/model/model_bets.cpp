/*
 * Turns the model's probabilities into tickets for each way of buying and settles them at 100 yen
 * a ticket against a race's payout lines. Two tables, read by enum value, give each ModelBet and
 * ValueBet its id, title, payout kind and ticket count. Plain ways take the first entries of the
 * matching probability list. Value ways rank every combination by the return estimated with the
 * public model, keep the first few that are not too unlikely, and buy those above a threshold. The
 * Choose and Calibrate functions derive those thresholds from past outcomes.
 */
#include "model/model_bets.h"

#include <algorithm>

namespace ap {
namespace {

constexpr long long kTicketYen = 100;

// Kind must equal the Kind text of the results' payout lines, since Settle selects lines by it;
// Tickets is the most tickets bought per race.
struct BetInfo {
    const char* Id;
    std::u16string_view Title;
    std::u16string_view Kind;
    int Tickets;
};

const BetInfo& Info(ModelBet bet) {
    // Rows are read by the enum's value, so their order must follow ModelBet's.
    static const BetInfo kInfo[] = {
        {"top_exacta", u"２連単 上位1点", u"２連単", 1},
        {"top3_exactas", u"２連単 上位3点", u"２連単", 3},
        {"top_trio", u"３連複 上位1点", u"３連複", 1},
        {"top5_trifectas", u"３連単 上位5点", u"３連単", 5},
    };
    return kInfo[static_cast<int>(bet)];
}

const std::vector<Combination>& ListOf(ModelBet bet, const RaceProbabilities& p) {
    switch (bet) {
        case ModelBet::TopTrio: return p.Trio;
        case ModelBet::TopFiveTrifectas: return p.Trifecta;
        default: return p.Exacta;
    }
}

// Only the trio is unordered; Settle sorts both the ticket's boats and the payout line's boats
// before comparing.
bool Ordered(ModelBet bet) { return bet != ModelBet::TopTrio; }

}  // namespace

// Collects the boat digits and skips '-', ' ' and '='; any other character gives an empty list.
// For example, "1-2-3" gives {1,2,3} and "1=2" gives {1,2}.
std::vector<int> PayoutBoats(std::u16string_view combination) {
    std::vector<int> boats;
    for (char16_t c : combination) {
        if (c >= u'1' && c <= u'6') boats.push_back(c - u'0');
        else if (c != u'-' && c != u' ' && c != u'=') return {};
    }
    return boats;
}

// Settle refunds every ticket that names a boat whose finish text begins with F, L or K.
bool RefundsTickets(const HistoryBoat& boat) {
    return !boat.Finish.empty() && (boat.Finish[0] == u'F' || boat.Finish[0] == u'L' || boat.Finish[0] == u'K');
}

std::string ModelBetId(ModelBet bet) { return Info(bet).Id; }
std::u16string ModelBetTitle(ModelBet bet) { return std::u16string(Info(bet).Title); }
std::u16string_view ModelBetKind(ModelBet bet) { return Info(bet).Kind; }

std::vector<Combination> ModelTickets(ModelBet bet, const RaceProbabilities& p) {
    const std::vector<Combination>& list = ListOf(bet, p);
    // Takes the first Tickets entries of the list, or all of them when it is shorter, so the
    // list's order decides which combinations are bought.
    const std::size_t n = std::min<std::size_t>(list.size(), static_cast<std::size_t>(Info(bet).Tickets));
    return {list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n)};
}

double TopProbability(ModelBet bet, const RaceProbabilities& p) {
    const std::vector<Combination>& list = ListOf(bet, p);
    // The first entry stands for the whole race; an empty list gives 0.
    return list.empty() ? 0 : list.front().Probability;
}

Settlement Settle(const HistoryRace& result, ModelBet bet, const std::vector<Combination>& tickets) {
    Settlement s;
    std::vector<std::pair<std::vector<int>, long long>> lines;
    // A void race collects no lines, so every ticket falls to the refund branch.
    if (!result.Void) {
        for (const HistoryPayout& line : result.Payouts) {
            if (line.Kind != ModelBetKind(bet)) continue;
            std::vector<int> boats = PayoutBoats(line.Combination);
            if (!Ordered(bet)) std::sort(boats.begin(), boats.end());
            lines.emplace_back(std::move(boats), line.Payout);
        }
    }
    for (const Combination& ticket : tickets) {
        std::vector<int> boats(ticket.Boats.begin(), ticket.Boats.begin() + ticket.Count);
        // A ticket is refunded, with no stake, when the race has no line of this kind or any of
        // its boats carries a refund mark; a boat number outside 1..6 never marks it.
        const bool refund = lines.empty() || std::any_of(boats.begin(), boats.end(), [&](int b) {
                                return b >= 1 && b <= kHistoryBoats && RefundsTickets(result.Boats[b - 1]);
                            });
        if (refund) {
            ++s.Refunded;
            continue;
        }
        ++s.Tickets;
        s.Stake += kTicketYen;
        if (!Ordered(bet)) std::sort(boats.begin(), boats.end());
        // Only the first equal line pays the ticket; Hit is set once any ticket of the race
        // matches.
        for (const auto& [combination, payout] : lines) {
            if (combination != boats) continue;
            s.Hit = true;
            s.Return += payout;
            break;
        }
    }
    return s;
}

// Sorts races by top probability, highest first, and for each share from 10% to 100% in steps of 5
// adds the next races to running totals. It keeps the share with the best return rate, taking the
// larger share on a tie. The threshold is the Top of the first race left out: with 40 races at
// 10%, four races are taken and outcomes[4].Top is returned. At 100%, or when no share has any
// stake, the result is 0.
double ChooseThreshold(std::vector<BetOutcome> outcomes) {
    std::stable_sort(outcomes.begin(), outcomes.end(), [](const BetOutcome& a, const BetOutcome& b) { return a.Top > b.Top; });
    const std::size_t n = outcomes.size();
    double bestRate = -1, threshold = 0;
    std::size_t taken = 0;
    long long stake = 0, back = 0;
    for (int percent = 10; percent <= 100; percent += 5) {
        const std::size_t upTo = n * static_cast<std::size_t>(percent) / 100;
        for (; taken < upTo; ++taken) {
            stake += outcomes[taken].Stake;
            back += outcomes[taken].Return;
        }
        if (stake == 0) continue;
        const double rate = static_cast<double>(back) / static_cast<double>(stake);
        if (rate >= bestRate) {  // the same return on more races is better
            bestRate = rate;
            threshold = upTo < n ? outcomes[upTo].Top : 0;
        }
    }
    return threshold;
}

namespace {

struct ValueInfo {
    const char* Id;
    std::u16string_view Title;
    ModelBet Bet;
    PublicKind Kind;
    int Tickets;
};

const ValueInfo& Info(ValueBet bet) {
    // Rows follow ValueBet's order; Tickets caps the candidates per race.
    static const ValueInfo kInfo[] = {
        {"value_exacta", u"２連単 推定回収率上位", ModelBet::TopExacta, PublicKind::Exacta, 2},
        {"value_trio", u"３連複 推定回収率上位", ModelBet::TopTrio, PublicKind::Trio, 2},
        {"value_trifecta", u"３連単 推定回収率上位", ModelBet::TopFiveTrifectas, PublicKind::Trifecta, 3},
    };
    return kInfo[static_cast<int>(bet)];
}

}  // namespace

std::string ValueBetId(ValueBet bet) { return Info(bet).Id; }
std::u16string ValueBetTitle(ValueBet bet) { return std::u16string(Info(bet).Title); }
ModelBet SameKindBet(ValueBet bet) { return Info(bet).Bet; }
PublicKind PublicKindOf(ValueBet bet) { return Info(bet).Kind; }
int ValueBetTickets(ValueBet bet) { return Info(bet).Tickets; }

std::vector<ValuedTicket> EstimatedReturnsOf(PublicKind kind, const PublicModel& model, const RaceFeatureRows& rows,
                                             const std::vector<Combination>& tickets) {
    const std::array<double, kHistoryBoats> strengths = PublicStrengths(model, rows);
    std::vector<ValuedTicket> valued;
    valued.reserve(tickets.size());
    for (const Combination& c : tickets) {
        const double payout = CalibratedPayout(model, kind, PublicShare(model, kind, strengths, c.Boats));
        // Return is probability × estimated payout / 100: probability 0.1 with a payout of 1500
        // gives 1.5, shown as 150% in the titles.
        valued.push_back({c, payout, c.Probability * payout / 100});
    }
    return valued;
}

std::vector<ValuedTicket> EstimatedReturns(ValueBet bet, const PublicModel& model, const RaceFeatureRows& rows,
                                           const RaceProbabilities& p) {
    const ModelBet kind = SameKindBet(bet);
    // Values every combination of the kind, not only the first few, then sorts by estimated
    // return, highest first; the stable sort keeps the probability list's order among equal
    // returns.
    const std::vector<Combination>& all = kind == ModelBet::TopTrio ? p.Trio : kind == ModelBet::TopFiveTrifectas ? p.Trifecta : p.Exacta;
    std::vector<ValuedTicket> valued = EstimatedReturnsOf(PublicKindOf(bet), model, rows, all);
    std::stable_sort(valued.begin(), valued.end(), [](const ValuedTicket& a, const ValuedTicket& b) { return a.Return > b.Return; });
    return valued;
}

std::vector<ValuedTicket> ValueCandidates(ValueBet bet, const std::vector<ValuedTicket>& valued) {
    // These are the combination counts of six boats in ValueBet order: 30 exactas, 20 trios and
    // 120 trifectas. The floor is twice the even share: about 0.067, 0.1 and 0.017.
    static constexpr int kCombinations[] = {30, 20, 120};
    const double floor = 2.0 / kCombinations[static_cast<int>(bet)];
    std::vector<ValuedTicket> candidates;
    for (const ValuedTicket& v : valued) {
        // Stops at the ticket cap while walking in return order, so an unlikely high-return
        // combination gives way to the next one that clears the floor.
        if (static_cast<int>(candidates.size()) >= ValueBetTickets(bet)) break;
        if (v.Ticket.Probability >= floor) candidates.push_back(v);
    }
    return candidates;
}

std::vector<Combination> ValueTickets(ValueBet bet, const std::vector<ValuedTicket>& valued, double threshold) {
    std::vector<Combination> tickets;
    // The cap is applied before the threshold, so a race buys only those of its capped candidates
    // above the threshold, possibly none.
    for (const ValuedTicket& v : ValueCandidates(bet, valued))
        if (v.Return > threshold) tickets.push_back(v.Ticket);
    return tickets;
}

// Scales every estimate by one factor so that the estimated yen (estimate × stake) add up to the
// yen actually returned, and returns the factor; it is 1 when either sum is 0. For example, an
// estimate of 1.5 on 100 yen against 120 yen back gives 0.8 and a new estimate of 1.2.
double CalibrateValueOutcomes(std::vector<ValueOutcome>& outcomes) {
    double estimated = 0, back = 0;
    for (const ValueOutcome& o : outcomes) {
        estimated += o.Estimated * static_cast<double>(o.Stake);
        back += static_cast<double>(o.Return);
    }
    const double c = estimated > 0 && back > 0 ? back / estimated : 1.0;
    for (ValueOutcome& o : outcomes) o.Estimated *= c;
    return c;
}

ValueTally TallyAbove(const std::vector<ValueOutcome>& outcomes, double threshold) {
    ValueTally t;
    for (const ValueOutcome& o : outcomes) {
        if (!(o.Estimated > threshold) || o.Stake == 0) continue;
        ++t.Tickets;
        t.Stake += o.Stake;
        t.Return += o.Return;
        t.Estimated += o.Estimated;
    }
    return t;
}

// Tries thresholds from 1.00 to 5.00 in steps of 0.05, keeping the best return rate among those
// with at least minimumTickets tickets. The strict > keeps the lower threshold, which has more
// tickets, on a tie, and the result is 1.0 when none qualifies.
double ChooseValueThreshold(const std::vector<ValueOutcome>& outcomes, long long minimumTickets) {
    double best = 1.0, bestRate = -1;
    for (int step = 0; step <= 80; ++step) {
        const double threshold = 1.0 + 0.05 * step;
        const ValueTally t = TallyAbove(outcomes, threshold);
        if (t.Tickets < minimumTickets || t.Stake == 0) continue;
        const double rate = static_cast<double>(t.Return) / static_cast<double>(t.Stake);
        if (rate > bestRate) {
            bestRate = rate;
            best = threshold;
        }
    }
    return best;
}

}  // namespace ap
