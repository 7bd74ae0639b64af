/*
 * Reads the settings of the application folder and fills the store's folders, output format and
 * archive support from them, using defaults where a setting is empty. It then finds the racer
 * file, either by its exact name or by the single case-insensitive match in its folder. When that
 * file is an lzh archive, an ExtractionSession extracts it before it is loaded into the racer
 * table. Each Failed or SettingsMissing outcome is returned only after its message box has been
 * shown. The remaining functions check the loaded racer table and the racer file's period against
 * the race day loaded afterwards, and build the question shown when the periods differ.
 */
#include "raceday/startup.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/text.h"
#include "input/archive.h"
#include "input/racer_file.h"
#include "raceday/race_day_store.h"

namespace ap {

namespace {

namespace fs = std::filesystem;

constexpr char16_t kSettingsOpenFailed[] =
    u"AquaProg.iniファイルのオープンに失敗しました。実行ディレクトリに該当ファイルがある事を確認してください。";
constexpr char16_t kRacerFileMissing[] =
    u"ファン手帳ファイルが見つかりません。AquaProg.iniファイルの内容を確認してください。";
constexpr char16_t kRacerExtractionFailed[] = u"ファン手帳データの展開に失敗しました。";
// The file name the racer archive is extracted to; it is passed to the session together with the
// message shown if extraction fails.
constexpr char16_t kRacerExtractName[] = u"~fandata.tmp";

// An empty path counts as absent. With the error_code overload, a filesystem error makes exists
// return false instead of throwing.
bool Exists(std::u16string_view path) {
    std::error_code ec;
    return !path.empty() && fs::exists(ToFsPath(path), ec);
}

}  // namespace

// The path comes back unchanged when it exists, when its folder cannot be listed, or when no entry
// or more than one entry matches. Only a single case-insensitive match replaces the name:
// "racers.lzh" in a folder holding just "RACERS.LZH" resolves to the folder plus "RACERS.LZH".
std::u16string ResolveRacerPath(const std::u16string& path) {
    if (Exists(path)) return path;
    const std::u16string folder = FolderOf(path);
    const std::u16string wanted = FileNameOf(path);
    std::error_code ec;
    // An empty folder part means a bare file name, so the working folder is listed.
    fs::directory_iterator it(folder.empty() ? fs::path(".") : ToFsPath(folder), ec), end;
    if (ec) return path;
    std::vector<std::u16string> matches;
    // increment(ec) reports a listing error through ec instead of throwing. The loop then stops,
    // and the matches found so far still decide the result.
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        std::u16string name = FromFsPath(it->path().filename());
        if (SameNameIgnoringCase(name, wanted)) matches.push_back(name);
    }
    return matches.size() == 1 ? folder + matches.front() : path;
}

namespace {

// A bare file name counts as having a folder. Otherwise the result is false when the folder is not
// a directory or cannot be checked.
bool FolderExists(std::u16string_view path) {
    std::u16string folder = FolderOf(path);
    if (folder.empty()) return true;  // relative to the working folder, which exists
    std::error_code ec;
    return fs::is_directory(ToFsPath(folder), ec);
}

}  // namespace

StartupOutcome LoadSettingsAndRacers(RaceDayStore& store, PlatformServices& platform, void* owner,
                                     std::u16string_view startFolder) {
    // Trailing separators are dropped, but a lone separator is kept, so a root folder never
    // becomes empty.
    std::u16string appFolder(startFolder);
    while (appFolder.size() > 1 && appFolder.back() == kSeparator) appFolder.pop_back();
    store.AppFolder = appFolder;

    try {
        // Extracted files live until the racer table is loaded; the session removes them on every
        // path out of this block, before any failure message is shown.
        std::optional<ExtractionSession> extraction;

        // A settings file of megabytes is no settings file: refused before anything is read of it.
        if (SettingsFileTooLarge(store.AppFolder)) {
            platform.ShowMessage(owner, kSettingsFileTooLarge, MsgIcon::Error);
            return StartupOutcome::Failed;
        }

        const AppSettings settings = ReadAppSettings(store.AppFolder);
        const std::u16string& fanData = settings.FanData;
        const std::u16string& dataPath = settings.DataPath;
        const std::u16string& fanPath = settings.FanPath;
        const std::u16string& format = settings.OutputFormat;

        // Empty settings fall back: the data folder to the application folder, and the racer
        // folder to the application folder plus a separator, so that the file name can be appended
        // directly.
        store.DataFolder = dataPath.empty() ? store.AppFolder : dataPath;
        store.OutputFormat = format.empty() ? std::u16string(kDefaultOutputFormat) : format;
        const std::u16string racerFolder = fanPath.empty() ? store.AppFolder + kSeparator : fanPath;
        // Stored as 1 or 0; only 1 lets an archive be extracted below.
        store.ArchiveSupport = ProbeArchiveSupport() ? 1 : 0;

        // Without a racer file name the settings are missing or incomplete: the caller lets the
        // user choose one (settings window) instead of failing on a folder opened as a file.
        if (fanData.empty()) {
            platform.ShowMessage(owner, kSettingsOpenFailed, MsgIcon::Error);
            return StartupOutcome::SettingsMissing;
        }

        // Folder and name are joined as they stand: the settings keep the folder's separator.
        std::u16string racerPath = ResolveRacerPath(racerFolder + fanData);
        // Either the configured name or the resolved name ending in lzh marks an archive. The
        // file's header also marks one, so an archive under another name is still extracted.
        const bool isArchive = EndsWith(fanData, u"lzh") || EndsWith(FileNameOf(racerPath), u"lzh") ||
                               FileHasLzhHeader(racerPath);
        // An archive that is not there is reported like a missing plain file below.
        if (isArchive && store.ArchiveSupport == 1 && Exists(racerPath)) {
            // The path that Extract returns replaces racerPath, so the racer table loads the
            // extracted copy.
            extraction.emplace(store, platform, owner);
            racerPath = extraction->Extract(racerPath, ArchiveCopyName(FileNameOf(racerPath)), kRacerExtractName,
                                            kRacerExtractionFailed);
        }

        // The table is emptied before loading, so a missing file leaves it empty rather than
        // holding an earlier load.
        store.RacerTable.clear();
        store.RacerCount = 0;
        // A missing racer file in an existing folder is only reported, and start-up returns Ready
        // with an empty table. A missing folder also throws kPathNotFound, which the catch shows
        // as an unexpected error before returning Failed.
        if (!Exists(racerPath)) {
            platform.ShowMessage(owner, kRacerFileMissing, MsgIcon::Error);
            if (!FolderExists(racerPath)) throw AppError(kPathNotFound);
        } else {
            LoadRacerFile(store, racerPath);
        }
    } catch (const std::exception& e) {
        // Only an AppError numbered kPathFileAccess gets the settings-open message. Any other
        // exception, AppError or not, is shown through FailureMessageOf with its details.
        const auto* app = dynamic_cast<const AppError*>(&e);
        if (app && app->number() == kPathFileAccess)
            platform.ShowMessage(owner, kSettingsOpenFailed, MsgIcon::Error);
        else
            platform.ShowMessage(owner, FailureMessageOf(kUnexpectedError, kMarkerMain, e, InternalError()),
                                 MsgIcon::Error);
        return StartupOutcome::Failed;
    }
    return StartupOutcome::Ready;
}

// Missing is boats minus found. With 12 boats and 5 found, 7 × 2 = 14 > 12 gives MostMissing; with
// 6 found, 12 is not above 12, so the table Fits. With no boats, both tests fail and Fits stays.
RacerTableCheck CheckRacerTableOfDay(const RaceDayStore& store) {
    const RacersOfDay racers = CountRacersOfDay(store);
    RacerTableCheck check;
    check.Boats = racers.boats;
    check.Missing = racers.boats - racers.found;
    if (racers.boats > 0 && racers.found == 0) check.Fit = RacerTableFit::NoneFound;
    else if (check.Missing * 2 > racers.boats) check.Fit = RacerTableFit::MostMissing;
    return check;
}

// Only the file-name parts are parsed. Besides the wanted period, the one before it is accepted,
// so a file of a later period or of two periods back gives a mismatch.
std::optional<RacerPeriodMismatch> CheckRacerPeriod(std::u16string_view racerFileName,
                                                    std::u16string_view entryFileName) {
    const std::optional<RacerPeriod> inUse = ParseRacerFileName(FileNameOf(racerFileName));
    const std::optional<DayFileName> day = ParseDayFileName(FileNameOf(entryFileName));
    if (!inUse || !day) return std::nullopt;
    const RacerPeriod wanted = RacerPeriodFor(day->Day);
    if (*inUse == wanted || *inUse == PreviousPeriod(wanted)) return std::nullopt;
    return RacerPeriodMismatch{day->Day, wanted};
}

// Only the file's name is shown, not its folder. The wanted file appears by its stem.
std::u16string RacerPeriodQuestion(std::u16string_view racerFileName, const RacerPeriodMismatch& mismatch) {
    return u"使用中のファン手帳ファイル " + std::u16string(FileNameOf(racerFileName)) + u" は、" +
           SlashDateText(mismatch.Day) + u" の出走表の期のものではありません（選手のデータがこの日のものと違います）。\r" +
           u"この日の期のファン手帳ファイルは " + RacerFileStem(mismatch.Wanted) + u" です。ダウンロードしますか？";
}

}  // namespace ap
