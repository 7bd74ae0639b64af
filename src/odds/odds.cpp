/*
 * Maps each bet type to its payout-line name, its id, its boats per combination, whether its
 * combinations are ordered and how many a six-boat race has, and finds one combination's price in
 * a RaceOdds. Each switch names every kind; the value after it is reached only for a number
 * outside the enumeration.
 */
#include "odds/odds.h"

#include <algorithm>

namespace ap {

std::u16string_view OddsKindName(OddsKind kind) {
    switch (kind) {
    case OddsKind::Win: return u"単勝";
    case OddsKind::Place: return u"複勝";
    case OddsKind::Exacta: return u"２連単";
    case OddsKind::Quinella: return u"２連複";
    case OddsKind::QuinellaPlace: return u"拡連複";
    case OddsKind::Trifecta: return u"３連単";
    case OddsKind::Trio: return u"３連複";
    }
    return u"";
}

std::string_view OddsKindId(OddsKind kind) {
    switch (kind) {
    case OddsKind::Win: return "win";
    case OddsKind::Place: return "place";
    case OddsKind::Exacta: return "exacta";
    case OddsKind::Quinella: return "quinella";
    case OddsKind::QuinellaPlace: return "quinella_place";
    case OddsKind::Trifecta: return "trifecta";
    case OddsKind::Trio: return "trio";
    }
    return "";
}

// Linear search of kOddsKinds by id; an id that matches no kind gives nullopt.
std::optional<OddsKind> OddsKindOfId(std::string_view id) {
    for (OddsKind kind : kOddsKinds) {
        if (OddsKindId(kind) == id) return kind;
    }
    return std::nullopt;
}

int OddsKindBoats(OddsKind kind) {
    switch (kind) {
    case OddsKind::Win:
    case OddsKind::Place: return 1;
    case OddsKind::Exacta:
    case OddsKind::Quinella:
    case OddsKind::QuinellaPlace: return 2;
    case OddsKind::Trifecta:
    case OddsKind::Trio: return 3;
    }
    return 0;
}

bool OddsKindOrdered(OddsKind kind) {
    return kind == OddsKind::Win || kind == OddsKind::Exacta || kind == OddsKind::Trifecta;
}

// Ordered kinds count arrangements and sets count choices: exacta 6·5 = 30, trifecta 6·5·4 = 120,
// quinella 6·5/2 = 15, trio 120/6 = 20.
int OddsKindCombinations(OddsKind kind) {
    switch (kind) {
    case OddsKind::Win:
    case OddsKind::Place: return 6;
    case OddsKind::Exacta: return 30;
    case OddsKind::Quinella:
    case OddsKind::QuinellaPlace: return 15;
    case OddsKind::Trifecta: return 120;
    case OddsKind::Trio: return 20;
    }
    return 0;
}

std::string OddsCombinationText(OddsKind kind, const std::array<int, 3>& boats) {
    std::string text;
    // Boats past the kind's count are ignored: exacta {1, 3, 4} gives "1-3".
    for (int i = 0; i < OddsKindBoats(kind); ++i) {
        if (i) text += '-';
        text += std::to_string(boats[i]);
    }
    return text;
}

const KindOdds* RaceOdds::Of(OddsKind kind) const {
    for (const KindOdds& k : Kinds) {
        if (k.Kind == kind) return &k;
    }
    return nullptr;
}

// Only the first n boats are compared, so a set must be given in increasing order, as
// KindCollector stores it. A kind the race lacks and a combination without a price both give
// nullopt.
std::optional<OddsPrice> RaceOdds::Price(OddsKind kind, const std::array<int, 3>& boats) const {
    const KindOdds* k = Of(kind);
    if (k == nullptr) return std::nullopt;
    const int n = OddsKindBoats(kind);
    auto found = std::find_if(k->Prices.begin(), k->Prices.end(), [&](const OddsPrice& p) {
        return std::equal(boats.begin(), boats.begin() + n, p.Boats.begin());
    });
    if (found == k->Prices.end()) return std::nullopt;
    return *found;
}

}  // namespace ap
