// Reading the official site's odds pages: from a page's bytes (UTF-8 HTML) to the prices of its
// bet types and the update time it shows.
//
// The page is parsed by libxml2's HTML parser, which takes the site's markup as a browser would
// (unclosed cells, entities, stray tags). The odds tables are the tables of a `div.table1` that hold
// `td.oddsPoint` cells. The grouped tables (every page but oddstf) name in their `thead` the first
// boat of each of six column groups (`th.is-boatColorN`, the boat's number as text); a group of a
// body row is the other boat's cell (two cells for three-boat kinds: second and third) and the
// price cell, cells spanning rows (`rowspan`) counting in each row they cover, `td.is-disabled`
// cells giving no combination. oddstf has a table for 単勝 and one for 複勝, a row a boat: the
// first `is-boatColorN` cell names the boat, the `oddsPoint` cell its price.
//
// Boats are read from the numbers in the cells, never from a cell's position alone, and a page is
// taken only when each of its tables gives every combination of its kind exactly once. A price
// cell holds a decimal ("12.3", "1,234.5"), a range for 複勝 and 拡連複 ("1.2-1.5"), or nothing to
// buy ("欠場", "-", empty): the combination is there without a price. Nothing here raises.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "odds/odds.h"

namespace ap {

enum class OddsPage { WinPlace, Exacta, QuinellaPlace, Trifecta, Trio };
inline constexpr std::array<OddsPage, 5> kOddsPages = {OddsPage::WinPlace, OddsPage::Exacta, OddsPage::QuinellaPlace,
                                                       OddsPage::Trifecta, OddsPage::Trio};

// The page's name in its address: "oddstf", "odds2tf", "oddsk", "odds3t", "odds3f".
std::string_view OddsPageName(OddsPage page);
// Its bet types, in the order of its tables: 単勝 and 複勝; ２連単 and ２連複; 拡連複; ３連単; ３連複.
std::vector<OddsKind> OddsPageKinds(OddsPage page);
// How messages name a page of a race: "odds3t 1R 桐生 2024/04/01" (`date` "YYYYMMDD").
std::u16string OddsPageTitle(OddsPage page, std::string_view date, int venue, int race);

// Whether the page gave prices, showed none yet (every combination without a number, or the site's
// notice that there is no data), or could not be read.
enum class OddsPageStatus { Read, NotYet, Unreadable };

struct OddsPageRead {
    OddsPageStatus Status = OddsPageStatus::Unreadable;
    std::vector<KindOdds> Kinds;  // Read: one per OddsPageKinds, prices in the kind's order
    std::string Updated;          // "9:02", empty when the page shows no update time
    std::u16string Message;       // Unreadable: why, naming the page by `title`
};

// The largest page the reader takes (a full 3連単 page is some hundred kilobytes).
inline constexpr long long kMaxOddsPageBytes = 4 * 1024 * 1024;

OddsPageRead ReadOddsPage(OddsPage page, std::string_view bytes, std::u16string_view title);

// The message of a page that cannot be read: "オッズのページ「title」の表が読めません（why）。"
std::u16string OddsPageFaultMessage(std::u16string_view title, std::u16string_view why);

}  // namespace ap
