// The racer statistics file: fixed records, one per registered racer, read whole into a racer
// table (the records in file order, slot k being record k-1), and the lookups by registration
// number in such a table.
//
// Two layouts are read, told apart by the file's bytes and never by its name:
// - records of 412 bytes (fields 1-410, bytes 411-412 free; often no line ends at all);
// - today's records of 418 bytes: 416 data bytes (the same fields 1-410, then the birthplace in
//   411-416) followed by CR LF.
// The file is in today's layout when its first CR LF stands at bytes 417-418 and each of its first
// (up to three) whole 418-byte records ends in CR LF. A copy whose line ends became LF has records
// of 417 bytes: its first LF stands at byte 417 (no CR before it) and its first records end in LF;
// it is read like today's layout. Every other file is read in 412-byte records,
// exactly as before. The CR LF decides, not the length, so a file whose length divides by both 412
// and 418 is read right either way, and a 412-byte file whose records end in CR LF (first CR LF at
// 411-412) stays a 412-byte file. Code page 932 never has CR or LF inside a character, so no field
// can fake a line end.
//
// Loading raises AppError 9 when the file holds more than 3000 records and the errors of
// ReadWholeFile (53, 75, 76) when it cannot be read. A trailing part shorter than a record is
// ignored, except that in today's layout a last record whose 416 data bytes are all there but
// whose line end is missing (or only its CR) still counts. Nothing checks the content: a record of
// blanks loads like any other.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/race_day.h"
#include "input/racer_record.h"

namespace ap {

// Records a racer table holds at most.
inline constexpr int kMaxRacers = 3000;

// Record length of the 412-byte layout.
inline constexpr int kRacerRecordBytes = 412;
// Today's layout: 416 data bytes and CR LF.
inline constexpr int kTodayRacerDataBytes = 416;
inline constexpr int kTodayRacerRecordBytes = kTodayRacerDataBytes + 2;
inline constexpr int kTodayRacerLfRecordBytes = kTodayRacerDataBytes + 1;

// Length of one record of the file whose bytes are `bytes`: kTodayRacerRecordBytes,
// kTodayRacerLfRecordBytes or kRacerRecordBytes, by the rule above.
int RacerRecordLength(std::string_view bytes);

// The records of the file at `path`.
std::vector<RacerRecord> ReadRacerFile(std::u16string_view path);
// The records of a file's bytes (for tests and the loader); a record of today's layout keeps its
// 416 data bytes, without the line end.
std::vector<RacerRecord> ParseRacerRecords(std::string_view bytes);

// True when `bytes` are a racer file of whole records: at least one record, no more than the
// table holds, and nothing after the last record but line ends or an end-of-file byte. Used to
// accept a fetched file, which must never be cut inside a record.
bool IsWholeRacerFile(std::string_view bytes);

// Slot (1-based) of the first / last record whose registration number equals `number`
// (four characters, compared exactly) in `racers`; 0 when there is none. An empty or all-blank
// number matches nothing (not even a record of blanks), so a boat
// line without a number never picks up a racer.
int FindRacerFirst(std::span<const RacerRecord> racers, std::u16string_view number);

// Boats of the race day with a registration number, and how many of them the racer table holds.
struct RacersOfDay {
    int boats = 0;
    int found = 0;
};
RacersOfDay CountRacersOfDay(const RaceDay& day, std::span<const RacerRecord> racers);
int FindRacerLast(std::span<const RacerRecord> racers, std::u16string_view number);

}  // namespace ap
