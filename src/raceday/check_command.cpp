/*
 * Runs the forecast check for one forecast file: it checks the chosen path, finds the matching
 * results file (extracting it from an archive if needed), gets the report path from the caller or
 * a save dialog, loads both files and lets `CheckForecast` write the report. The
 * `ExtractionSession` lives in an inner block, so it has ended before any closing message appears.
 * Failures are caught and kept as text, then shown after that block. A successful run ends by
 * asking whether to show the report.
 */
#include "raceday/check_command.h"

#include <exception>
#include <optional>

#include "core/files.h"
#include "core/text.h"
#include "input/archive.h"
#include "results/results_file.h"
#include "results/results_location.h"

namespace ap {

CheckOutcome RunForecastCheck(RaceDayStore& store, PlatformServices& platform, void* owner,
                              std::u16string_view forecastPath, const CheckTargets& targets) {
    CheckOutcome outcome;
    if (forecastPath.empty()) {
        platform.ShowMessage(owner, kCheckChooseFileFirst, MsgIcon::Error);
        return outcome;
    }
    // The path is split at its last separator, and `cut + 1` keeps the separator on the folder.
    // Without a separator the folder is empty and the whole text is the name.
    const size_t cut = forecastPath.rfind(kSeparator);
    const std::u16string folder(cut == std::u16string_view::npos ? u"" : forecastPath.substr(0, cut + 1));
    const std::u16string name(cut == std::u16string_view::npos ? forecastPath : forecastPath.substr(cut + 1));
    if (!StartsWith(name, u"AP")) {
        platform.ShowMessage(owner, kCheckNotForecastFile, MsgIcon::Error);
        return outcome;
    }

    const ResultsNames names = ResultsFileNames(name);
    std::u16string resultsName = names.Plain;
    std::optional<std::u16string> failure;
    {
        ExtractionSession session(store, platform, owner);
        CheckReport report;
        report.KeepRaces = false;
        std::optional<AtomicFileWriter> reportFile;
        try {
            // When the targets give no results folder, the results file is looked for in the
            // forecast file's own folder.
            const std::u16string resultsFolder = targets.ResultsFolder.empty() ? folder : targets.ResultsFolder;
            std::optional<ResultsLocation> where = OpenResultsFile(store, session, resultsFolder, names);
            // If no results file was located, the path falls back to the folder plus the plain
            // results name.
            const std::u16string resultsPath = where ? where->Path : resultsFolder + names.Plain;
            if (where) resultsName = where->MessageName;

            // A caller-supplied report stream takes the caller's `ReportPath`; otherwise the save
            // dialog proposes a name built from the results file's message name.
            outcome.ReportPath = targets.Report ? targets.ReportPath
                                                     : platform.ShowSaveFileDialog(owner, CheckReportFilters(), u"",
                                                                                   CheckReportName(resultsName));
            if (outcome.ReportPath.empty()) {
                // This return skips the release after the try block, so the results file is
                // released here.
                ReleaseResultsFile(store);
                outcome.Ended = CheckOutcome::End::Cancelled;
                return outcome;
            }
            platform.SetBusy(true);
            // `Idle` clears the busy pointer on every exit from the try block, exceptions
            // included.
            struct Idle {
                PlatformServices& p;
                ~Idle() { p.SetBusy(false); }
            } idle{platform};
            ResultsFile forecast = LoadResultsFile(forecastPath);
            ResultsFile results = LoadResultsFile(resultsPath);
            // Without a caller stream, the report goes to an `AtomicFileWriter` on the chosen
            // path, and only `Commit` makes that file appear.
            report.Out = targets.Report ? targets.Report : &reportFile.emplace(outcome.ReportPath);
            CheckForecast(forecast, results, report);
            if (reportFile) reportFile->Commit();
            outcome.Ended = CheckOutcome::End::Written;
        } catch (const std::exception& e) {
            failure = CheckFailureText(e, resultsName);
            outcome.Ended = CheckOutcome::End::Failed;
            // What was checked before the failure stays readable in the report.
            if (reportFile && report.LinesAdded > 0) {
                // A failing commit is swallowed so that the check's own failure message is the one
                // shown.
                try {
                    reportFile->Commit();
                } catch (const std::exception&) {
                }
            }
        }
        ReleaseResultsFile(store);
    }
    if (failure) {
        platform.ShowMessage(owner, *failure, MsgIcon::Error);
        return outcome;
    }
    outcome.ShowReport = platform.ShowMessage(owner, kCheckDoneQuestion, MsgIcon::Question, MsgButtons::YesNo) ==
                         MsgAnswer::Yes;
    return outcome;
}

}  // namespace ap
