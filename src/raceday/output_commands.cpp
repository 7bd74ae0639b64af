/*
 * Wraps the engine's forecast writer in the window runs. Both runs ask for a file, reset the
 * cancel flag and show the busy pointer, then call `WriteForecastOutput` with a per-race callback
 * and a per-venue callback. Through `CurrentRaceFollower` these callbacks move the store's current
 * venue and race, let events run, and return false to stop once `CancelRequested` is 1. The
 * single-venue run writes the current slot's venue in the program's own format to one
 * `ForecastFile`. The all-venue run writes every venue of the day in the format the chosen file
 * implies, through a `PartByPartFile`.
 */
#include "raceday/output_commands.h"

#include <exception>

#include "core/text.h"
#include "core/venues.h"
#include "input/entry_file.h"
#include "raceday/navigation.h"

namespace ap {
namespace {

// Keeps the window's current venue and race on the race the run wrote last; a venue block
// without races leaves its venue current at race 1.
class CurrentRaceFollower {
public:
    explicit CurrentRaceFollower(RaceDayStore& store) : store_(store) {}

    // This marks that the venue now being written has produced at least one race.
    void Race(int venue, int race) {
        MakeCurrent(venue, race);
        venueHadRace_ = true;
    }
    void VenueDone(int venue) {
        // A venue that reported no race since the last `VenueDone` becomes current at race 1. The
        // flag is then cleared for the next venue.
        if (!venueHadRace_) MakeCurrent(venue, 1);
        venueHadRace_ = false;
    }

private:
    void MakeCurrent(int venue, int race) {
        store_.Jyo = VenueName(venue);
        // The slot is looked up from the venue number, because the writer reports venues by
        // number.
        store_.WK_RCnt = store_.Day.SlotOfVenue(venue);
        store_.WK_Race = race;
    }

    RaceDayStore& store_;
    bool venueHadRace_ = false;
};

}  // namespace

ForecastSource ForecastSourceOf(const RaceDayStore& store) { return {store.Day, store.Racers(), store.AppVersion}; }

OutputRunResult RunSingleVenueOutput(RaceDayStore& store, PlatformServices& platform, void* owner) {
    OutputRunResult result;
    // The single-venue run needs a current venue, which the `Jyo` guard ensures.
    if (!RaceDayGuard(store, platform, owner)) return result;
    result.path = platform.ShowSaveFileDialog(owner, SingleVenueFilters(), u"",
                                              DefaultForecastFileName(store.Day.EntryFileName, ForecastFormat::Own));
    if (result.path.empty()) {
        result.end = OutputRunEnd::Quiet;
        return result;
    }
    // Clearing the flag stops an earlier cancel request from ending this run.
    store.CancelRequested = 0;
    BusyPointer busy(platform);
    try {
        const ForecastOutput output{ForecastFormat::Own, {VenueNumberOfSlot(store.Day, store.WK_RCnt)}, result.path};
        ForecastFile file(result.path, ForecastFile::Mode::Create);
        CurrentRaceFollower follow(store);
        result.racesWritten = WriteForecastOutput(ForecastSourceOf(store), file, output, [&](int venue, int race) {
            follow.Race(venue, race);
            platform.ProcessEvents();
            // `ProcessEvents` runs first so that a cancel clicked during the race is seen here.
            return store.CancelRequested != 1;
        }, [&](int venue) {
            follow.VenueDone(venue);
            return true;
        });
        // A cancelled run still closes its file and ends with the completion message.
        result.cancelled = store.CancelRequested == 1;
        file.Close();
        result.venuesWritten = 1;
    } catch (const std::exception&) {
        // The busy pointer is restored before the message, so the dialog shows the normal pointer.
        busy.Restore();
        result.end = OutputRunEnd::Failed;
        platform.ShowMessage(owner, kOutputStoppedMessage, MsgIcon::Error);
        return result;
    }
    busy.Restore();
    result.end = OutputRunEnd::Completed;
    platform.ShowMessage(owner, kOutputDoneMessage, MsgIcon::Information);
    return result;
}

OutputRunResult RunAllVenueOutput(RaceDayStore& store, PlatformServices& platform, void* owner,
                                  const AllVenueRunView& view) {
    OutputRunResult result;
    // The all-venue run needs only a loaded day with venues, not a current venue.
    if (store.Day.Venues() == 0) {
        platform.ShowMessage(owner, kNoRaceDayMessage, MsgIcon::Warning);
        return result;
    }
    const ForecastFormat proposed = FormatOfSetting(store.OutputFormat);
    result.path = platform.ShowSaveFileDialog(owner, AllVenueFilters(store.OutputFormat), u"",
                                              DefaultForecastFileName(store.Day.EntryFileName, proposed));
    store.CancelRequested = 0;
    if (result.path.empty()) {
        result.end = OutputRunEnd::Quiet;
        return result;
    }
    // The format is taken from the chosen file name, which may differ from the one `OutputFormat`
    // proposed.
    const ForecastFormat format = FormatOfChosenFile(result.path);
    result.format = format;

    if (view.begin) view.begin(format);
    BusyPointer busy(platform);
    try {
        const ForecastOutput output{format, AllVenuesOfDay(store.Day), result.path};
        PartByPartFile file(result.path);
        CurrentRaceFollower follow(store);
        result.racesWritten = WriteForecastOutput(
            ForecastSourceOf(store), file, output,
            [&](int venue, int race) {
                follow.Race(venue, race);
                // The progress view receives the race after the one just written.
                if (view.progress) view.progress(venue, race + 1);
                platform.ProcessEvents();
                return store.CancelRequested != 1;
            },
            [&](int venue) {
                follow.VenueDone(venue);
                platform.ProcessEvents();
                // A cancel is also checked after each venue; the flag recorded here is the run's
                // `cancelled` result.
                result.cancelled = store.CancelRequested == 1;
                return !result.cancelled;
            },
            &result.venuesWritten);
    } catch (const std::exception&) {
        // The progress view is closed before the message on both the failure path and the success
        // path.
        if (view.end) view.end();
        busy.Restore();
        result.end = OutputRunEnd::Failed;
        platform.ShowMessage(owner, kOutputStoppedMessage, MsgIcon::Error);
        return result;
    }
    if (view.end) view.end();
    busy.Restore();
    result.end = OutputRunEnd::Completed;
    platform.ShowMessage(owner, kOutputDoneMessage, MsgIcon::Information);
    return result;
}

}  // namespace ap
