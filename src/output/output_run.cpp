#include "output/output_run.h"

#include <exception>

#include "core/errors.h"
#include "core/files.h"
#include "raceday/navigation.h"
#include "raceday/race_day_store.h"
#include "core/text.h"
#include "core/venues.h"
#include "input/entry_file.h"

namespace ap {
namespace {

const FileFilter kOwnFilter{u"AP予想結果ﾌｧｲﾙ(AP*.TXT)", u"AP*.txt"};
const FileFilter kCommonFilter{u"共通予想ﾌｧｲﾙﾌｫｰﾏｯﾄ(YAP*.TXT)", u"YAP*.txt"};
const FileFilter kAllFilter{u"全てのﾌｧｲﾙ(*.*)", u"*.*"};

// Makes venue `venue` (in slot `slot`) current, at race 1.
void MakeVenueCurrent(RaceDayStore& store, int venue, int slot) {
    store.Jyo = VenueName(venue);
    store.WK_RCnt = slot;
    store.WK_Race = 1;
}

}  // namespace

std::vector<FileFilter> SingleVenueFilters() { return {kOwnFilter, kAllFilter}; }

std::vector<FileFilter> AllVenueFilters(std::u16string_view outputFormat) {
    if (FormatOfSetting(outputFormat) == ForecastFormat::Common) return {kCommonFilter, kOwnFilter, kAllFilter};
    return {kOwnFilter, kCommonFilter, kAllFilter};
}

ForecastFormat FormatOfSetting(std::u16string_view outputFormat) {
    return outputFormat == u"2" ? ForecastFormat::Common : ForecastFormat::Own;
}

ForecastFormat FormatOfChosenFile(std::u16string_view path) {
    return StartsWith(LowerAscii(FileNameOf(path)), u"yap") ? ForecastFormat::Common : ForecastFormat::Own;
}

std::u16string StatusText(ForecastFormat format) {
    return format == ForecastFormat::Common ? kStatusCommonFormat : kStatusOwnFormat;
}

double ProgressBarRight(double width, int venue, int nextRace) {
    return width * (24 - venue) / 25 + width * 0.0034 * nextRace;
}

std::vector<int> AllVenuesOfDay(const RaceDay& day) {
    std::vector<int> venues;
    for (int venue = kVenueNumbers; venue >= 1; --venue)
        if (day.SlotOfVenue(venue) != 0) venues.push_back(venue);
    return venues;
}

int WriteForecastOutput(RaceDayStore& store, ForecastSink& out, const ForecastOutput& output,
                        const AfterVenueRace& afterRace, const AfterVenue& afterVenue, int* venuesWritten) {
    const bool common = output.format == ForecastFormat::Common;
    if (common) WriteCommonHeader(store, out);
    else WriteOwnHeader(store, out);
    out.EndPart();
    int races = 0, venues = 0;
    for (const int venue : output.venues) {
        MakeVenueCurrent(store, venue, store.Day.SlotOfVenue(venue));
        AfterRace after;
        if (afterRace) after = [&](int race) { return afterRace(venue, race); };
        races += common ? WriteCommonVenueBlock(store, out, venue, after) : WriteOwnVenueBlock(store, out, venue, after);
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

OutputRunResult WriteForecastFileOnce(RaceDayStore& store, const ForecastOutput& output) {
    OutputRunResult result;
    result.path = output.target;
    result.format = output.format;
    ByteSink bytes;
    result.racesWritten = WriteForecastOutput(store, bytes, output, {}, {}, &result.venuesWritten);
    WriteFileAtomically(output.target, bytes.bytes);
    result.end = OutputRunEnd::Completed;
    return result;
}

OutputRunResult RunSingleVenueOutput(RaceDayStore& store, PlatformServices& platform, void* owner) {
    OutputRunResult result;
    if (!RaceDayGuard(store, platform, owner)) return result;
    result.path = platform.ShowSaveFileDialog(owner, SingleVenueFilters(), u"",
                                              DefaultForecastFileName(store.Day.EntryFileName, ForecastFormat::Own));
    if (result.path.empty()) {
        result.end = OutputRunEnd::Quiet;
        return result;
    }
    store.CancelRequested = 0;
    BusyPointer busy(platform);
    try {
        const ForecastOutput output{ForecastFormat::Own, {VenueNumberOfSlot(store.Day, store.WK_RCnt)}, result.path};
        ForecastFile file(result.path, ForecastFile::Mode::Create);
        result.racesWritten = WriteForecastOutput(store, file, output, [&](int, int) {
            platform.ProcessEvents();
            return store.CancelRequested != 1;
        });
        result.cancelled = store.CancelRequested == 1;
        file.Close();
        result.venuesWritten = 1;
    } catch (const std::exception&) {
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
    const ForecastFormat format = FormatOfChosenFile(result.path);
    result.format = format;

    if (view.begin) view.begin(format);
    BusyPointer busy(platform);
    try {
        const ForecastOutput output{format, AllVenuesOfDay(store.Day), result.path};
        PartByPartFile file(result.path);
        result.racesWritten = WriteForecastOutput(
            store, file, output,
            [&](int venue, int race) {
                if (view.progress) view.progress(venue, race + 1);
                platform.ProcessEvents();
                return store.CancelRequested != 1;
            },
            [&](int) {
                platform.ProcessEvents();
                result.cancelled = store.CancelRequested == 1;
                return !result.cancelled;
            },
            &result.venuesWritten);
    } catch (const std::exception&) {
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
