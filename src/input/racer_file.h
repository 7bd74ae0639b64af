// The racer statistics file: fixed records of 412 bytes, one per registered racer, loaded whole
// into `RacerTable`, and the lookups by registration number.
//
// Loading raises AppError 9 when the file holds more than 3000 records and the errors of
// ReadWholeFile (53, 75, 76) when it cannot be read. A trailing part shorter than a record is
// ignored. Nothing checks the content: a record of blanks loads like any other.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "input/racer_record.h"

namespace ap {

struct RaceDayStore;

// Record length of the file layout read today; parsing uses nothing else, so a longer layout is a
// change of this one place (and of the fields it adds).
inline constexpr int kRacerRecordBytes = 412;

// Fills store.RacerTable and store.RacerCount from the file at `path`.
void LoadRacerFile(RaceDayStore& store, std::u16string_view path);
// The records of a file's bytes (for tests and the loader).
std::vector<RacerRecord> ParseRacerRecords(std::string_view bytes);

// Slot (1-based) of the first / last record whose registration number equals `number`
// (four characters, compared exactly); 0 when there is none. Only slots 1..RacerCount are looked
// at, and an empty or all-blank number matches nothing (not even a record of blanks), so a boat
// line without a number never picks up a racer.
int FindRacerFirst(const RaceDayStore& store, std::u16string_view number);
int FindRacerLast(const RaceDayStore& store, std::u16string_view number);

}  // namespace ap
