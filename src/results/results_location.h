// Where the race results file of a day ("K" + date, plain text or LZH archive) is: its names, the
// lookup in a folder ignoring letter case, and the unpacking of an archived copy. Reading its
// lines is results/results_file.h.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "input/archive.h"

namespace ap {

inline constexpr char16_t kResultsExtractionFailed[] = u"競走結果ファイルの展開に失敗しました。";
inline constexpr char16_t kResultsArchiveCopyName[] = u"~k_lzh.tmp";

// "競走結果ファイル「" + name + "」ファイルまたは、lzhファイルがみつかりません。"
std::u16string ResultsNotFoundMessage(std::u16string_view messageName);
// The message of a results file that could not be read, for the two failures the readers number:
// a missing file (53) is ResultsNotFoundMessage of `messageName`, a file of another layout (62)
// kResultsFormatError; nullopt for any other failure, which the caller words.
std::optional<std::u16string> ResultsReadFailureMessage(const std::exception& error, std::u16string_view messageName);

// ---------------------------------------------------------------------------------------------
// Names and opening

struct ResultsNames {
    std::u16string Plain;    // "K" + the last 10 characters of the base name (B240401.TXT -> K240401.TXT)
    std::u16string Archive;  // the plain name up to and including its first "." + "lzh"
};

// The names of the results file that belongs to `baseName` (the entry file or a forecast file).
ResultsNames ResultsFileNames(std::u16string_view baseName);

// "~" + the plain name from its second character up to and including its first "." + "tmp"
// (K240401.TXT -> ~240401.tmp).
std::u16string ResultsExtractionName(std::u16string_view plainName);

// Full path of the file in `folder` whose name equals `name` ignoring the letter case of ASCII
// letters (an exact match wins); nullopt when there is none. Only regular files count. An empty
// folder is the current folder.
std::optional<std::u16string> FindFileIgnoringCase(std::u16string_view folder, std::u16string_view name);

// Where the results are read from and the name to put in messages.
struct ResultsLocation {
    std::u16string Path;
    std::u16string MessageName;
    bool Extracted = false;  // read from an extraction in `AppFolder`
};

// Looks up the plain file and the archive in `folder`. Neither there: nullopt. The archive with an
// extractor present (`ArchiveSupport` 1): extracted through `session` (copy "~k_lzh.tmp", the
// extraction name, the failure message shown once) and read from `AppFolder`, even when the plain
// file exists too; `ArchiveSupport` is then 2 until the session ends or `ReleaseResultsFile`.
// Otherwise the plain file (which may not exist: an archive without an extractor ends in the
// reader's not-found message for the plain name). A failed copy of the archive raises AppError.
std::optional<ResultsLocation> OpenResultsFile(ExtractionFolder& place, ExtractionSession& session,
                                               std::u16string_view folder, const ResultsNames& names);

// After a reader is done (normally or after an error): when `ArchiveSupport` is 2, deletes every
// "~*.tmp" in `AppFolder` and sets it back to 1. Calling it again does nothing.
void ReleaseResultsFile(ExtractionFolder& place);

}  // namespace ap
