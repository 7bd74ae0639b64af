/*
 * Holds the racer table on the store and exposes only its first `RacerCount` records; the lookups
 * and the day's racer count work on that view.
 */
#include "raceday/race_day_store.h"

#include <algorithm>

namespace ap {

std::span<const RacerRecord> RaceDayStore::Racers() const {
    // For example, a negative `RacerCount` gives an empty view, and a `RacerCount` of 500 with 400
    // records held gives 400.
    const size_t count = static_cast<size_t>(std::max(RacerCount, 0));
    return std::span<const RacerRecord>(RacerTable).first(std::min(count, RacerTable.size()));
}

void LoadRacerFile(RaceDayStore& store, std::u16string_view path) {
    std::vector<RacerRecord> table = ReadRacerFile(path);
    // The count is taken before the move, so it matches the new table.
    store.RacerCount = static_cast<int>(table.size());
    store.RacerTable = std::move(table);
}

int FindRacerFirst(const RaceDayStore& store, std::u16string_view number) {
    return FindRacerFirst(store.Racers(), number);
}

int FindRacerLast(const RaceDayStore& store, std::u16string_view number) {
    return FindRacerLast(store.Racers(), number);
}

RacersOfDay CountRacersOfDay(const RaceDayStore& store) { return CountRacersOfDay(store.Day, store.Racers()); }

}  // namespace ap
