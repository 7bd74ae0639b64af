// The one rule of what a race's forecast bets on, shared by the forecast files, the printed sheets,
// the result panel and the forecast check, so that screen, files and report agree on a hit.
#pragma once

#include <string>
#include <string_view>

namespace ap {

inline constexpr char16_t kBetQuinella[] = u"連複";
inline constexpr char16_t kBetExacta[] = u"連単";

// "連複" for the sale type "連勝複式", "連単" for "連勝単式" and "連勝式同時発売"; any other sale type
// (today's race headers name none) gives "連複" for races 1 to 3 and "連単" from race 4 on.
std::u16string BetTypeOfRace(std::u16string_view toriatukai, int race);

// Whether a quinella combination can hit the race's forecast.
inline bool QuinellaRace(std::u16string_view toriatukai, int race) {
    return BetTypeOfRace(toriatukai, race) == kBetQuinella;
}

}  // namespace ap
