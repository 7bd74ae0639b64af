// Start-up of the engine side: read the settings with their defaults, probe for the extractor,
// extract the racer statistics file when it is an archive, load it, and clean up the temporary
// files. Messages go through the platform services; the windows (splash, main and entry window,
// the settings window of a first start) are the caller's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/calendar.h"

namespace ap {

struct RaceDayStore;
class PlatformServices;

enum class StartupOutcome {
    Ready,            // go on: open the main window and the entry window
    SettingsMissing,  // the settings file is missing or names no racer file; its message was shown
    Failed,           // the failure message was shown; the program ends
};

// The racer file as the settings name it, else the one file of its folder whose name differs
// only in letter case (the settings are often typed by hand, the official names are upper case).
std::u16string ResolveRacerPath(const std::u16string& path);

// Steps of start-up from setting `AppFolder` (to `startFolder`) to loading `RacerTable`, with the
// clean-up of the extraction's temporary files. `owner` owns the message boxes (the splash window).
StartupOutcome LoadSettingsAndRacers(RaceDayStore& store, PlatformServices& platform, void* owner,
                                     std::u16string_view startFolder);

// How well the racer table fits the race day loaded. A table that lacks most of the day's racers
// (another period's file, a copy whose line ends or encoding were changed, so that its records no
// longer line up) gives forecasts without racer data for those boats: the windows and the command
// line warn for more than half of them missing, not only for all of them.
enum class RacerTableFit {
    Fits,         // no boat with a racer, or at least half of them in the table
    MostMissing,  // more than half of the boats' racers missing, some found
    NoneFound,    // none of the boats' racers in the table
};
struct RacerTableCheck {
    RacerTableFit Fit = RacerTableFit::Fits;
    int Boats = 0;    // boats of the day with a registration number
    int Missing = 0;  // of them, racers the table does not hold
};
RacerTableCheck CheckRacerTableOfDay(const RaceDayStore& store);

// The racer file in use against the race day loaded. A day wants the racer file of the period in
// force on its date; the one before it still serves until that one is published. When the file in
// use (`racerFileName`, as the settings name it) is of another period, the day's date and the
// file it should use; nullopt when it fits or when the file's period or the day's date cannot be
// told from the names.
struct RacerPeriodMismatch {
    CalendarDate Day;
    RacerPeriod Wanted;
};
std::optional<RacerPeriodMismatch> CheckRacerPeriod(std::u16string_view racerFileName,
                                                    std::u16string_view entryFileName);
// The one question shown on loading such a day: which file is in use, which one the day wants,
// and whether to fetch that one.
std::u16string RacerPeriodQuestion(std::u16string_view racerFileName, const RacerPeriodMismatch& mismatch);

}  // namespace ap
