// The output runs as the windows start them: the race-day guard, the file chooser, the busy
// pointer, the progress, the cancel and the closing message around the engine's one writer
// (output/output_run.h), which writes from the store's race day and racer table.
//
// The window's current race follows a run: after each race written, the store's current venue
// and race (`Jyo`, `WK_RCnt`, `WK_Race`) name it, so the run ends on the last race written and
// the caller shows that race afterwards. The windows' all-venue run reopens its file for each
// venue, so what was written survives a later failure. Both let events run after each race and
// stop after it when `CancelRequested` is 1 (the file keeps its end lines). A failure to create or
// write the file ends either run with the stop message; a cancelled chooser ends it quietly.
#pragma once

#include <functional>

#include "core/platform.h"
#include "output/output_run.h"
#include "raceday/race_day_store.h"

namespace ap {

// The store's race day and racer table as the forecast files' source.
ForecastSource ForecastSourceOf(const RaceDayStore& store);

// Writes the current venue (slot `WK_RCnt`) to a file the user chooses (`owner`: the main window).
OutputRunResult RunSingleVenueOutput(RaceDayStore& store, PlatformServices& platform, void* owner);

// How the all-venue run shows itself; every member may be empty.
struct AllVenueRunView {
    // The file is chosen: hide the entry window, show the progress dialog with the format's text.
    std::function<void(ForecastFormat format)> begin;
    // After each race: draw the progress bar for `venue` and the race that follows `race`.
    std::function<void(int venue, int nextRace)> progress;
    // The run is over (or failed): close the progress dialog without asking, show the entry window.
    std::function<void()> end;
};

// Writes every venue of the race day, 24 down to 1 (`owner`: the entry window).
OutputRunResult RunAllVenueOutput(RaceDayStore& store, PlatformServices& platform, void* owner,
                                  const AllVenueRunView& view = {});

}  // namespace ap
