#include "model/model_bets.h"

#include <algorithm>

namespace ap {
namespace {

constexpr long long kTicketYen = 100;

struct BetInfo {
    const char* Id;
    std::u16string_view Title;
    std::u16string_view Kind;
    int Tickets;
};

const BetInfo& Info(ModelBet bet) {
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

bool Ordered(ModelBet bet) { return bet != ModelBet::TopTrio; }

// The boats of a payout line's combination ("1-3-4"); empty when it holds anything else.
std::vector<int> BoatsOf(std::u16string_view combination) {
    std::vector<int> boats;
    for (char16_t c : combination) {
        if (c >= u'1' && c <= u'6') boats.push_back(c - u'0');
        else if (c != u'-' && c != u' ' && c != u'=') return {};
    }
    return boats;
}

bool Refunded(const HistoryBoat& boat) {
    return !boat.Finish.empty() && (boat.Finish[0] == u'F' || boat.Finish[0] == u'L' || boat.Finish[0] == u'K');
}

}  // namespace

std::string ModelBetId(ModelBet bet) { return Info(bet).Id; }
std::u16string ModelBetTitle(ModelBet bet) { return std::u16string(Info(bet).Title); }
std::u16string_view ModelBetKind(ModelBet bet) { return Info(bet).Kind; }

std::vector<Combination> ModelTickets(ModelBet bet, const RaceProbabilities& p) {
    const std::vector<Combination>& list = ListOf(bet, p);
    const std::size_t n = std::min<std::size_t>(list.size(), static_cast<std::size_t>(Info(bet).Tickets));
    return {list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n)};
}

double TopProbability(ModelBet bet, const RaceProbabilities& p) {
    const std::vector<Combination>& list = ListOf(bet, p);
    return list.empty() ? 0 : list.front().Probability;
}

Settlement Settle(const HistoryRace& result, ModelBet bet, const std::vector<Combination>& tickets) {
    Settlement s;
    std::vector<std::pair<std::vector<int>, long long>> lines;
    if (!result.Void) {
        for (const HistoryPayout& line : result.Payouts) {
            if (line.Kind != ModelBetKind(bet)) continue;
            std::vector<int> boats = BoatsOf(line.Combination);
            if (!Ordered(bet)) std::sort(boats.begin(), boats.end());
            lines.emplace_back(std::move(boats), line.Payout);
        }
    }
    for (const Combination& ticket : tickets) {
        std::vector<int> boats(ticket.Boats.begin(), ticket.Boats.begin() + ticket.Count);
        const bool refund = lines.empty() || std::any_of(boats.begin(), boats.end(), [&](int b) {
                                return b >= 1 && b <= kHistoryBoats && Refunded(result.Boats[b - 1]);
                            });
        if (refund) {
            ++s.Refunded;
            continue;
        }
        ++s.Tickets;
        s.Stake += kTicketYen;
        if (!Ordered(bet)) std::sort(boats.begin(), boats.end());
        for (const auto& [combination, payout] : lines) {
            if (combination != boats) continue;
            s.Hit = true;
            s.Return += payout;
            break;
        }
    }
    return s;
}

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

}  // namespace ap
