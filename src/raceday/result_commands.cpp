/*
 * Reads results for the main window's race. Each function opens an `ExtractionSession` in an inner
 * block, locates the results file that belongs to the entry file's name in `DataFolder`, loads it,
 * and fills a value from the venue number and the race. Exceptions are caught and turned into
 * failure text on the returned value instead of being shown here.
 */
#include "raceday/result_commands.h"

#include <exception>
#include <optional>

#include "core/errors.h"
#include "core/text.h"
#include "input/archive.h"
#include "results/results_file.h"
#include "results/results_location.h"
#include "raceday/navigation.h"

namespace ap {

ResultPanel Result_Print(RaceDayStore& store, PlatformServices& platform, void* owner, RaceRef at,
                         std::u16string_view picksText, std::u16string_view toriatukai, ResultPanel panel) {
    // Hit marks and the previous failure are cleared first, so a stale result never survives a
    // redraw, even when no results file exists.
    panel.ShowTekityu = false;
    panel.HitState = 0;
    panel.DeadHeat = false;
    panel.Status.clear();
    panel.Failure.reset();

    const ResultsNames names = ResultsFileNames(store.Day.EntryFileName);
    std::u16string messageName = names.Plain;
    {
        ExtractionSession session(store, platform, owner);
        try {
            std::optional<ResultsLocation> where = OpenResultsFile(store, session, store.DataFolder, names);
            // With no results file, the panel and its button are hidden and the rest of the panel
            // stays as passed in.
            if (!where) {
                panel.Picture3Visible = false;
                panel.Command1Visible = false;
                return panel;
            }
            // From here on, failure messages name the file that was actually found.
            messageName = where->MessageName;
            ResetPanel(panel);
            ResultsFile file = LoadResultsFile(where->Path);
            // The venue number is the first two characters of the venue's head line, read as an
            // integer. For example, a line starting "05" gives venue 5.
            const int venue = static_cast<int>(ReadInteger(Left(store.Day.VenueHeadLine(at.slot), 2)));
            FillResultPanel(file, venue, at.race, picksText, toriatukai, panel, panel.Summary);
        } catch (const std::exception& e) {
            panel.Picture3Visible = false;
            // The failure is only recorded on the panel; the caller decides how to show it.
            panel.Failure = ResultPanelFailure(e, messageName);
        }
        ReleaseResultsFile(store);
    }
    return panel;
}

RaceResult ReadRaceResult(RaceDayStore& store, PlatformServices& platform, void* owner) {
    RaceResult result;
    // These labels are set before the lookup, so they are filled even when no results file exists.
    result.Jyo = u" " + store.Jyo;
    result.Race = RaceItemText(store.WK_Race);

    const ResultsNames names = ResultsFileNames(store.Day.EntryFileName);
    {
        ExtractionSession session(store, platform, owner);
        try {
            std::optional<ResultsLocation> where = OpenResultsFile(store, session, store.DataFolder, names);
            if (!where) {
                result.ResultsMissing = true;
                return result;
            }
            ResultsFile file = LoadResultsFile(where->Path);
            const int venue = static_cast<int>(ReadInteger(Left(store.Day.VenueHeadLine(store.WK_RCnt), 2)));
            FillRaceResult(file, venue, store.WK_Race, result);
        } catch (const std::exception& e) {
            // The failure text is kept on the result for the result window to show.
            result.Failure = FailureMessageOf(kUnexpectedError, kMarkerForm7, e);
        }
        ReleaseResultsFile(store);
    }
    return result;
}

}  // namespace ap
