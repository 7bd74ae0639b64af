// The program-wide state of one running program: the settings in force, the racer statistics
// table, the race day read from the entry file, the current venue and race, the forecast state of
// the race computed last, the result summary, and the hand-over values between windows.
//
// The application object owns one `RaceDayStore`; windows and engine functions receive it by
// reference. The race day is a value of its own (`RaceDay`, which the entry-file reader returns) so
// that a load can fill a fresh one and replace the old one only when it succeeded. The readers
// below this floor take and return plain values; the functions here hand them the store's.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/archive.h"
#include "input/race_day.h"
#include "input/racer_file.h"
#include "input/racer_record.h"

namespace ap {

// The folder and extractor state (`AppFolder`, `ArchiveSupport`) are the extraction's own, so an
// `ExtractionSession` works on the store directly.
struct RaceDayStore : ExtractionFolder {
    // Settings and program facts.
    std::u16string AppVersion = u"3.23";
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

    // Forecast state of the race computed last.
    std::u16string FixedEntryMark;
    std::array<int, 10> PredictedEntry{};
    double FirstDashCourse = 0;
    std::array<std::array<double, 10>, 10> CourseEntryPercent{};
    std::u16string ForecastPicksText;
    std::u16string ForecastExactaList;
    std::u16string ForecastVerdict;

    // Result summary of the race shown last (entries 1..9).
    std::array<std::u16string, 10> ResultSummary;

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
