#include "input/racer_file.h"

#include "input/boat_line.h"
#include "input/plain_race_file.h"


#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"

namespace ap {
namespace {

// A number that is empty or all blanks names no racer, so a boat line without a number never
// picks up a record of blanks.
bool NamesNoRacer(std::u16string_view number) { return Trim(number).empty(); }

}  // namespace

int RacerRecordLength(std::string_view bytes) {
    constexpr size_t kFirstCheckedRecords = 3;
    // Today's records end in CR LF, or in LF alone once a copy has turned the line ends into LF.
    for (const std::string_view end : {std::string_view("\r\n"), std::string_view("\n")}) {
        const size_t length = kTodayRacerDataBytes + end.size();
        if (bytes.find(end) != kTodayRacerDataBytes || (end.size() == 1 && bytes[kTodayRacerDataBytes - 1] == '\r'))
            continue;
        // More than one record ending so makes the layout certain, not a chance pair of bytes.
        bool all = true;
        for (size_t k = 1; all && k < kFirstCheckedRecords && (k + 1) * length <= bytes.size(); ++k)
            all = bytes.substr((k + 1) * length - end.size(), end.size()) == end;
        if (all) return static_cast<int>(length);
    }
    return kRacerRecordBytes;
}

std::vector<RacerRecord> ParseRacerRecords(std::string_view bytes) {
    const size_t length = static_cast<size_t>(RacerRecordLength(bytes));
    const size_t data = length == kRacerRecordBytes ? length : kTodayRacerDataBytes;
    // A short tail is no record; the data of a record without its line end is one.
    const size_t records = (bytes.size() + (length - data)) / length;
    // The table holds kMaxRacers slots: one more record overflows it.
    if (records > static_cast<size_t>(kMaxRacers)) throw AppError(kIndexOutOfRange);
    std::vector<RacerRecord> table;
    table.reserve(records);
    for (size_t k = 0; k < records; ++k) table.emplace_back(bytes.substr(k * length, data));
    return table;
}

bool IsWholeRacerFile(std::string_view bytes) {
    // An empty line or an end-of-file byte after the last record is common in published files.
    while (!bytes.empty() && (bytes.back() == '\r' || bytes.back() == '\n' || bytes.back() == '\x1a'))
        bytes.remove_suffix(1);
    const size_t length = static_cast<size_t>(RacerRecordLength(bytes));
    const size_t data = length == kTodayRacerRecordBytes ? kTodayRacerDataBytes : length;
    // The line end of the last record went with the trimmed tail.
    if (bytes.size() < data || (bytes.size() + (length - data)) % length != 0) return false;
    return (bytes.size() + (length - data)) / length <= static_cast<size_t>(kMaxRacers);
}

std::vector<RacerRecord> ReadRacerFile(std::u16string_view path) { return ParseRacerRecords(ReadPlainRaceFile(path)); }

int FindRacerFirst(std::span<const RacerRecord> racers, std::u16string_view number) {
    if (number.size() > 4 || NamesNoRacer(number)) return 0;
    const RacerRecord::NumberKey key = RacerRecord::KeyOf(number);
    for (size_t k = 0; k < racers.size(); ++k)
        if (racers[k].RegistrationKey() == key) return static_cast<int>(k) + 1;
    return 0;
}

int FindRacerLast(std::span<const RacerRecord> racers, std::u16string_view number) {
    if (number.size() > 4 || NamesNoRacer(number)) return 0;
    const RacerRecord::NumberKey key = RacerRecord::KeyOf(number);
    for (size_t k = racers.size(); k > 0; --k)
        if (racers[k - 1].RegistrationKey() == key) return static_cast<int>(k);
    return 0;
}

RacersOfDay CountRacersOfDay(const RaceDay& day, std::span<const RacerRecord> racers) {
    RacersOfDay count;
    for (int slot = 1; slot <= day.Venues(); ++slot)
        for (int race = 1; race <= day.VenueRaceCount(slot); ++race)
            for (int boat = 1; boat <= 6; ++boat) {
                const std::u16string_view number = BoatLineNumber(day.BoatLine(slot, race, boat));
                if (NamesNoRacer(number)) continue;
                ++count.boats;
                if (FindRacerFirst(racers, number) > 0) ++count.found;
            }
    return count;
}

}  // namespace ap
