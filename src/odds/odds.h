// The public's prices of a race: the odds the official site shows for each bet type, as read from
// its odds pages, with the page's update time and the moment they were fetched.
//
// A price is kept for a combination only where the page gives a number: a scratched boat's cells
// ("欠場", "-") and a page before sales give no price, never zero. The place bets (複勝, 拡連複) are
// shown as ranges ("1.2-1.5"); the other bet types have Low == High.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ap {

enum class OddsKind { Win, Place, Exacta, Quinella, QuinellaPlace, Trifecta, Trio };
inline constexpr std::array<OddsKind, 7> kOddsKinds = {OddsKind::Win,      OddsKind::Place,         OddsKind::Exacta,
                                                       OddsKind::Quinella, OddsKind::QuinellaPlace, OddsKind::Trifecta,
                                                       OddsKind::Trio};

// "単勝", "複勝", "２連単", "２連複", "拡連複", "３連単", "３連複" (the payout lines' names).
std::u16string_view OddsKindName(OddsKind kind);
// "win", "place", "exacta", "quinella", "quinella_place", "trifecta", "trio" (files, the database).
std::string_view OddsKindId(OddsKind kind);
std::optional<OddsKind> OddsKindOfId(std::string_view id);
// Boats of one combination of the kind: 1, 2 or 3.
int OddsKindBoats(OddsKind kind);
// Whether the kind's combinations are ordered (単勝, ２連単, ３連単) or sets (boats increasing).
bool OddsKindOrdered(OddsKind kind);
// How many combinations a race of six boats has of the kind: 6, 6, 30, 15, 15, 120, 20.
int OddsKindCombinations(OddsKind kind);

// "3", "1-3", "1-3-4": the first OddsKindBoats(kind) boats joined by "-" (files, the database,
// messages).
std::string OddsCombinationText(OddsKind kind, const std::array<int, 3>& boats);

struct OddsPrice {
    std::array<int, 3> Boats{};  // boats 1..6; the first OddsKindBoats(kind) are used
    double Low = 0;              // the price for 100 yen, as 12.3
    double High = 0;             // == Low but for 複勝 and 拡連複
};

struct KindOdds {
    OddsKind Kind = OddsKind::Win;
    std::vector<OddsPrice> Prices;  // only combinations the page gives a number for
};

struct RaceOdds {
    std::string Date;     // "YYYYMMDD"
    int Venue = 0;        // 1..24
    int Race = 0;         // 1..12
    std::string Updated;  // the page's "オッズ更新時間" as shown ("9:02"); empty when it shows none
    std::string Fetched;  // when they were fetched, local time "YYYY-MM-DD HH:MM:SS"
    std::vector<KindOdds> Kinds;

    const KindOdds* Of(OddsKind kind) const;
    // The price of one combination (boats in the kind's order; sets in increasing order).
    std::optional<OddsPrice> Price(OddsKind kind, const std::array<int, 3>& boats) const;
};

}  // namespace ap
