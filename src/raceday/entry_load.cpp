#include "raceday/entry_load.h"

#include <optional>

#include "core/app_settings.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/settings.h"
#include "core/text.h"
#include "input/archive.h"
#include "input/plain_race_file.h"

namespace ap {
namespace {

// The chosen folder is remembered even when the file then fails to load. A settings file that
// cannot take the value does not stop the load; the user is told why.
void SaveDataFolder(RaceDayStore& store, PlatformServices& platform, void* owner) {
    try {
        AppSettings settings = ReadAppSettings(store.AppFolder);
        settings.DataPath = store.DataFolder;
        WriteAppSettings(settings, store.AppFolder);
    } catch (const SettingsValueRefused& e) {
        platform.ShowMessage(owner, e.message(), MsgIcon::Warning);
    } catch (const AppError& e) {
        platform.ShowMessage(owner, FailureMessage(u"設定ファイルに書き込めませんでした。", kMarkerPlain, e),
                             MsgIcon::Error);
    }
}

}  // namespace

EntryLoadResult LoadEntryFile(RaceDayStore& store, PlatformServices& platform, void* owner,
                              std::u16string_view chosenPath, bool rememberFolder) {
    EntryLoadResult result;
    if (chosenPath.empty()) {
        result.cancelled = true;
        return result;
    }
    store.DataFolder = FolderOf(chosenPath);
    const std::u16string fileName = FileNameOf(chosenPath);
    if (rememberFolder) SaveDataFolder(store, platform, owner);

    BusyPointer busy(platform);
    try {
        std::u16string entryName = fileName;
        std::u16string readPath(chosenPath);
        std::optional<ExtractionSession> extraction;  // its end removes the temporary files
        if (store.ArchiveSupport == 1 && IsLzhArchive(chosenPath)) {
            entryName = NameUpToFirstDot(fileName) + u"txt";
            extraction.emplace(store, platform, owner);
            readPath = extraction->Extract(chosenPath, ArchiveCopyName(fileName), kEntryExtractName,
                                           kEntryExtractFailed);
        }
        EntryFileText text = ReadEntryFileText(ReadPlainRaceFile(readPath));
        RaceDay& day = text.Day;
        day.EntryFileName = entryName;
        result.venues = VenueItems(day);
        store.Day = std::move(day);
        // A new day shows no venue until one is chosen, so no window mixes two race days.
        store.Jyo.clear();
        store.WK_RCnt = 0;
        store.WK_Race = 0;
        result.loaded = true;
        // A file cut right after a venue block reads like a whole day of fewer venues: said.
        if (!text.Closed && store.Day.Venues() > 0) {
            busy.Restore();
            platform.ShowMessage(owner, EntryFileCutMessage(store.Day), MsgIcon::Warning);
        }
    } catch (const std::exception& e) {
        busy.Restore();
        result.venues.clear();
        platform.ShowMessage(owner, FailureMessageOf(kNotAnEntryFile, kMarkerPlain, e), MsgIcon::Error);
    }
    return result;
}

EntryLoadResult ChooseAndLoadEntryFile(RaceDayStore& store, PlatformServices& platform, void* owner) {
    std::u16string path = platform.ShowOpenFileDialog(owner, EntryChooserFilters(store.ArchiveSupport),
                                                      store.DataFolder);
    return LoadEntryFile(store, platform, owner, path);
}

}  // namespace ap
