// The program-wide state of one running program (the window session): the settings in force, the
// racer statistics table, the race day read from the entry file, the current venue and race the
// windows show, and the hand-over values between windows.
//
// The application object owns one `RaceDayStore`; windows and the race-day commands receive it by
// reference. The race day is a value of its own (`RaceDay`, which the entry-file reader returns) so
// that a load can fill a fresh one and replace the old one only when it succeeded. Nothing below
// this floor knows the store: the card, the forecast, the forecast files, the printed layout, the
// results and the back-test take the race day, the racer table and the race as values and return
// values; the commands of this floor hand them the store's.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/version.h"
#include "input/archive.h"
#include "input/race_day.h"
#include "input/racer_file.h"
#include "input/racer_record.h"

namespace ap {

// The folder and extractor state (`AppFolder`, `ArchiveSupport`) are the extraction's own, so an
// `ExtractionSession` works on the store directly.
struct RaceDayStore : ExtractionFolder {
    // Settings and program facts.
    std::u16string AppVersion = kProgramVersion;
    std::u16string DataFolder;  // folder of race files, with its trailing separator once written
    std::u16string OutputFormat = u"1";

    // Racer statistics, in file order (slot k is RacerTable[k-1]).
    std::vector<RacerRecord> RacerTable;
    int RacerCount = 0;

    // The race day.
    RaceDay Day;

    // The current venue slot and race, and the venue name shown (empty until a venue is chosen).
    int WK_RCnt = 0;
    int WK_Race = 0;
    std::u16string Jyo;

    // Hand-over values.
    int CancelRequested = 0;
    long SelectedRacerNo = 0;

    // The racer table as far as `RacerCount` reaches (never past the records held).
    std::span<const RacerRecord> Racers() const;
};

// The store's racer table: reading it from a file, and the lookups of input/racer_file.h on it.
void LoadRacerFile(RaceDayStore& store, std::u16string_view path);
int FindRacerFirst(const RaceDayStore& store, std::u16string_view number);
int FindRacerLast(const RaceDayStore& store, std::u16string_view number);
RacersOfDay CountRacersOfDay(const RaceDayStore& store);

}  // namespace ap
