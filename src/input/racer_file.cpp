#include "input/racer_file.h"

#include <algorithm>

#include "core/errors.h"
#include "core/files.h"
#include "core/race_day_store.h"
#include "core/text.h"

namespace ap {
namespace {

// A number that is empty or all blanks names no racer, so a boat line without a number never
// picks up a record of blanks.
bool NamesNoRacer(std::u16string_view number) { return Trim(number).empty(); }

int Slots(const RaceDayStore& store) {
    return std::min(store.RacerCount, static_cast<int>(store.RacerTable.size()));
}

}  // namespace

std::vector<RacerRecord> ParseRacerRecords(std::string_view bytes) {
    const size_t records = bytes.size() / kRacerRecordBytes;  // a short tail is no record
    // The table holds kMaxRacers slots: one more record overflows it.
    if (records > static_cast<size_t>(kMaxRacers)) throw AppError(kIndexOutOfRange);
    std::vector<RacerRecord> table;
    table.reserve(records);
    for (size_t k = 0; k < records; ++k) table.emplace_back(bytes.substr(k * kRacerRecordBytes, kRacerRecordBytes));
    return table;
}

void LoadRacerFile(RaceDayStore& store, std::u16string_view path) {
    std::vector<RacerRecord> table = ParseRacerRecords(ReadWholeFile(path));
    store.RacerCount = static_cast<int>(table.size());
    store.RacerTable = std::move(table);
}

int FindRacerFirst(const RaceDayStore& store, std::u16string_view number) {
    if (NamesNoRacer(number)) return 0;
    const int slots = Slots(store);
    for (int k = 0; k < slots; ++k)
        if (store.RacerTable[static_cast<size_t>(k)].RegistrationNumber() == number) return k + 1;
    return 0;
}

int FindRacerLast(const RaceDayStore& store, std::u16string_view number) {
    if (NamesNoRacer(number)) return 0;
    for (int k = Slots(store); k > 0; --k)
        if (store.RacerTable[static_cast<size_t>(k - 1)].RegistrationNumber() == number) return k;
    return 0;
}

}  // namespace ap
