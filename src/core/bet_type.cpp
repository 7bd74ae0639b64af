/*
 * Chooses quinella or exacta from the sale type, falling back on the race number.
 */
#include "core/bet_type.h"

namespace ap {

std::u16string BetTypeOfRace(std::u16string_view toriatukai, int race) {
    if (toriatukai == u"連勝複式") return kBetQuinella;
    if (toriatukai == u"連勝単式" || toriatukai == u"連勝式同時発売") return kBetExacta;
    return race <= 3 ? kBetQuinella : kBetExacta;
}

}  // namespace ap
