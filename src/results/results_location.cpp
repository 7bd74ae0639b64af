/*
 * Works out where a day's race results file is and how to report a failure to read it.
 * ResultsFileNames and ResultsExtractionName derive the plain, archive and extraction names from a
 * base name. FindFileIgnoringCase finds each of the first two in a folder. OpenResultsFile then
 * chooses between reading the plain file and extracting the archive through the session.
 * ReleaseResultsFile, called after the reader finishes, acts only when `ArchiveSupport` is 2. It
 * removes the temporary files and sets the value back to 1, so the next OpenResultsFile can
 * extract again.
 */
#include "results/results_location.h"

#include <filesystem>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "results/results_file.h"

namespace ap {
namespace {

// An empty folder is the current folder, as a bare file name is.
std::u16string InFolder(std::u16string_view folder, std::u16string_view name) {
    if (folder.empty()) return std::u16string(name);
    return JoinPath(folder, name);
}

// The error_code overload returns false instead of throwing when the path is missing or cannot be
// examined.
bool IsRegularFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

std::u16string ResultsNotFoundMessage(std::u16string_view messageName) {
    return u"競走結果ファイル「" + std::u16string(messageName) + u"」ファイルまたは、lzhファイルがみつかりません。";
}

std::optional<std::u16string> ResultsReadFailureMessage(const std::exception& error, std::u16string_view messageName) {
    const auto* app = dynamic_cast<const AppError*>(&error);
    // A failure that is not an AppError has no number, so it falls through to nullopt.
    if (app && app->number() == kFileNotFound) return ResultsNotFoundMessage(messageName);
    if (app && app->number() == kReadPastEnd) return std::u16string(kResultsFormatError);
    return std::nullopt;
}

ResultsNames ResultsFileNames(std::u16string_view baseName) {
    ResultsNames names;
    names.Plain = u"K" + Right(baseName, 10);
    // Worked example: a plain name of "K240401.TXT" is cut after its first dot to "K240401.",
    // which gives the archive name "K240401.lzh".
    names.Archive = NameUpToFirstDot(names.Plain) + u"lzh";
    return names;
}

std::u16string ResultsExtractionName(std::u16string_view plainName) {
    // Drops the leading "K" of the plain name. With an empty name the offset stays at 0.
    return u"~" + NameUpToFirstDot(plainName).substr(plainName.empty() ? 0 : 1) + u"tmp";
}

std::optional<std::u16string> FindFileIgnoringCase(std::u16string_view folder, std::u16string_view name) {
    // An empty name would make the exact path the folder itself, so it is refused up front.
    if (name.empty()) return std::nullopt;
    std::u16string exact = InFolder(folder, name);
    // The common case of an exact match needs no directory scan.
    if (IsRegularFile(ToFsPath(exact))) return exact;

    std::error_code ec;
    std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : ToFsPath(folder);
    // If the folder cannot be opened, `ec` is set and the loop below never runs, so the result is
    // nullopt.
    std::filesystem::directory_iterator it(dir, ec), end;
    std::optional<std::u16string> found;
    // increment(ec) ends the scan at the first error, and any match found before that error is
    // still returned.
    for (; !ec && it != end; it.increment(ec)) {
        std::u16string entry = FromFsPath(it->path().filename());
        if (!SameNameIgnoringCase(entry, name) || !IsRegularFile(it->path())) continue;
        // Several spellings of one name: take the first in code-unit order, so the choice does
        // not depend on the order the folder lists them in.
        if (!found || entry < FileNameOf(*found)) found = InFolder(folder, entry);
    }
    return found;
}

std::optional<ResultsLocation> OpenResultsFile(ExtractionFolder& place, ExtractionSession& session,
                                               std::u16string_view folder, const ResultsNames& names) {
    std::optional<std::u16string> plain = FindFileIgnoringCase(folder, names.Plain);
    std::optional<std::u16string> archive = FindFileIgnoringCase(folder, names.Archive);
    // Both names are looked up before choosing, so a folder holding only the archive still counts
    // as found.
    if (!plain && !archive) return std::nullopt;

    ResultsLocation where;
    if (archive && place.ArchiveSupport == 1) {
        where.MessageName = ResultsExtractionName(names.Plain);
        where.Path = session.Extract(*archive, kResultsArchiveCopyName, where.MessageName, kResultsExtractionFailed);
        where.Extracted = true;
        return where;
    }
    where.MessageName = names.Plain;
    where.Path = plain ? *plain : InFolder(folder, names.Plain);
    return where;
}

void ReleaseResultsFile(ExtractionFolder& place) {
    // Any other value means nothing was extracted, which is also why a second call does nothing.
    if (place.ArchiveSupport != 2) return;
    try {
        DeleteTempFiles(place.AppFolder);
    } catch (...) {
        // What cannot be removed now goes with the next extracting operation's clean-up.
    }
    // The value is reset even when the deletion threw, so the next call to OpenResultsFile can
    // extract again.
    place.ArchiveSupport = 1;
}

}  // namespace ap
