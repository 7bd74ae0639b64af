/*
 * Maps the format setting and chosen file names to a forecast format and chooser filters, and
 * drives the all-venue writer. WriteForecastOutput writes the header, each requested venue block
 * and, for the common format only, the trailer, calling EndPart after every part so that a
 * part-by-part sink commits each one. WriteForecastFileOnce runs it into a ByteSink and hands the
 * bytes to WriteFileAtomically.
 */
#include "output/output_run.h"

#include <exception>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "core/venues.h"
#include "input/entry_file.h"

namespace ap {
namespace {

const FileFilter kOwnFilter{u"AP予想結果ﾌｧｲﾙ(AP*.TXT)", u"AP*.txt"};
const FileFilter kCommonFilter{u"共通予想ﾌｧｲﾙﾌｫｰﾏｯﾄ(YAP*.TXT)", u"YAP*.txt"};
const FileFilter kAllFilter{u"全てのﾌｧｲﾙ(*.*)", u"*.*"};

}  // namespace

std::vector<FileFilter> SingleVenueFilters() { return {kOwnFilter, kAllFilter}; }

std::vector<FileFilter> AllVenueFilters(std::u16string_view outputFormat) {
    if (FormatOfSetting(outputFormat) == ForecastFormat::Common) return {kCommonFilter, kOwnFilter, kAllFilter};
    return {kOwnFilter, kCommonFilter, kAllFilter};
}

ForecastFormat FormatOfSetting(std::u16string_view outputFormat) {
    // Only the exact text "2" selects the common format; any other text, empty included, gives the
    // own format.
    return outputFormat == u"2" ? ForecastFormat::Common : ForecastFormat::Own;
}

ForecastFormat FormatOfChosenFile(std::u16string_view path) {
    return StartsWith(LowerAscii(FileNameOf(path)), u"yap") ? ForecastFormat::Common : ForecastFormat::Own;
}

std::u16string StatusText(ForecastFormat format) {
    return format == ForecastFormat::Common ? kStatusCommonFormat : kStatusOwnFormat;
}

double ProgressBarRight(double width, int venue, int nextRace) {
    // Venues run from 24 down to 1, so the bar grows as venue falls: width 100, venue 24, next
    // race 2 gives 0.68; venue 1, next race 13 gives 92 + 4.42 = 96.42.
    return width * (24 - venue) / 25 + width * 0.0034 * nextRace;
}

std::vector<int> AllVenuesOfDay(const RaceDay& day) {
    std::vector<int> venues;
    for (int venue = kVenueNumbers; venue >= 1; --venue)
        if (day.SlotOfVenue(venue) != 0) venues.push_back(venue);
    return venues;
}

int WriteForecastOutput(const ForecastSource& source, ForecastSink& out, const ForecastOutput& output,
                        const AfterVenueRace& afterRace, const AfterVenue& afterVenue, int* venuesWritten) {
    const bool common = output.format == ForecastFormat::Common;
    if (common) WriteCommonHeader(source.Version, out);
    else WriteOwnHeader(source.Version, out);
    out.EndPart();
    int races = 0, venues = 0;
    for (const int venue : output.venues) {
        AfterRace after;
        // Left empty when no callback is given, so the block runs to its last race; the lambda
        // captures the loop's venue by reference and lives only for this iteration.
        if (afterRace) after = [&](int race) { return afterRace(venue, race); };
        races += common ? WriteCommonVenueBlock(source, out, venue, after) : WriteOwnVenueBlock(source, out, venue, after);
        out.EndPart();
        ++venues;
        if (afterVenue && !afterVenue(venue)) break;
    }
    if (common) {
        WriteCommonTrailer(out);
        out.EndPart();
    }
    if (venuesWritten) *venuesWritten = venues;
    return races;
}

OutputRunResult WriteForecastFileOnce(const ForecastSource& source, const ForecastOutput& output) {
    OutputRunResult result;
    result.path = output.target;
    result.format = output.format;
    ByteSink bytes;
    result.racesWritten = WriteForecastOutput(source, bytes, output, {}, {}, &result.venuesWritten);
    // The whole file is built in memory first, so an error while forecasting leaves the target
    // untouched.
    WriteFileAtomically(output.target, bytes.bytes, output.rule);
    result.end = OutputRunEnd::Completed;
    return result;
}

}  // namespace ap
