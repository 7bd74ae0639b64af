// The output runs' engine side: every race of one venue (always the own format), or every race of
// every venue of the loaded entry file from venue 24 down to 1 (own or common format, chosen by the
// name of the file the user picks), written to a forecast file.
//
// Every run writes what a `ForecastOutput` value says (format, venues in order, target) from the
// race day and the racer table it is given (`ForecastSource`); the windows fill the value from their
// chooser and settings, the command line from its arguments, the back-test with every venue. The
// commands that choose the file, show the progress and the messages and follow the run with the
// window's current race are the race-day floor's (raceday/output_commands.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "output/forecast_file.h"

namespace ap {

class RaceDay;
class OutputRule;

inline constexpr char16_t kOutputDoneMessage[] = u"ファイル出力完了";
inline constexpr char16_t kOutputStoppedMessage[] = u"予想結果ファイルの出力処理が中断しました。";
inline constexpr char16_t kCancelQuestion[] = u"処理を中断してもよろしいですか？";
inline constexpr char16_t kStatusOwnFormat[] = u"Aquaprognosisオリジナルフォーマットで出力中です。";
inline constexpr char16_t kStatusCommonFormat[] = u"共通ファイルフォーマットで出力中です。";
inline constexpr char16_t kStatusDesigned[] = u"Aquaprognosis予想結果ファイルを出力中です。";

// The chooser filters of the single-venue run.
std::vector<FileFilter> SingleVenueFilters();
// The chooser filters of the all-venue run: the common format's pair first when the setting
// `OutputFormat` is "2", the own format's first otherwise.
std::vector<FileFilter> AllVenueFilters(std::u16string_view outputFormat);
// The default format of the all-venue run by the setting.
ForecastFormat FormatOfSetting(std::u16string_view outputFormat);
// The format a chosen path gets: common when its file name begins with "YAP" in any letter case.
ForecastFormat FormatOfChosenFile(std::u16string_view path);
// The progress dialog's `Status` text for a format.
std::u16string StatusText(ForecastFormat format);
// Right edge of the progress bar in an area `width` wide, after a race of venue `venue`, with
// `nextRace` the number of the race that follows the race just written.
double ProgressBarRight(double width, int venue, int nextRace);

enum class OutputRunEnd {
    NotStarted,  // no race day: the warning was shown, no file touched
    Quiet,       // the chooser was cancelled
    Completed,   // written to its end or up to a cancel; "ファイル出力完了" shown
    Failed,      // the stop message shown; what was written before stays
};

struct OutputRunResult {
    OutputRunEnd end = OutputRunEnd::NotStarted;
    std::u16string path{};
    ForecastFormat format = ForecastFormat::Own;
    bool cancelled = false;  // the run stopped at a cancel
    int venuesWritten = 0;
    int racesWritten = 0;
};

// One forecast file: its format, the venues of its blocks in the order written, and its path.
struct ForecastOutput {
    ForecastFormat format = ForecastFormat::Own;
    std::vector<int> venues{};
    std::u16string target{};
    const OutputRule* rule = nullptr;  // judges the target again just before it is replaced
};

// The venues of the loaded race day in the all-venue run's order, 24 down to 1.
std::vector<int> AllVenuesOfDay(const RaceDay& day);

// Called after each race written; false ends that venue's block (its end line is still written).
using AfterVenueRace = std::function<bool(int venue, int race)>;
// Called after each venue block; false writes no further venue (the trailer is still written).
using AfterVenue = std::function<bool(int venue)>;

// The header, the block of each of `output.venues` and the common format's trailer, to `out`
// (`output.target` is not used); `EndPart` after each of those parts. Returns the races written
// and counts the venues written into `venuesWritten`. This is the one all-venue writer: the
// windows' runs, the command line and the back-test all write through it.
int WriteForecastOutput(const ForecastSource& source, ForecastSink& out, const ForecastOutput& output,
                        const AfterVenueRace& afterRace = {}, const AfterVenue& afterVenue = {},
                        int* venuesWritten = nullptr);

// The command line's run: the whole file built in memory and written to `output.target` once
// (a temporary file renamed over it), without choosers, events or messages. Raises AppError when
// the file cannot be written (nothing reaches the target then).
OutputRunResult WriteForecastFileOnce(const ForecastSource& source, const ForecastOutput& output);

}  // namespace ap
