// LZH archives: the extractor (libarchive, which reads -lh0- to -lh7-), its probe, recognition of
// an archive by its content, and the one extraction recipe that every extracting operation uses.
//
// The extractor writes the single regular-file member of an archive under a name the caller gives,
// never under the name stored inside the archive. Failures are reported by a false result (the
// extractor) or by the operation's own message (the recipe); nothing here raises except a failed
// copy of the archive (AppError 53/75/76 as for reading).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ap {

class PlatformServices;

// Where extracting operations work: the program's folder, which takes the archive's copy and the
// extracted file, and the extractor's state.
struct ExtractionFolder {
    std::u16string AppFolder;  // start folder, no trailing separator
    int ArchiveSupport = 0;    // 0 no extractor, 1 extractor present, 2 temporary files exist now
};

// Largest member the extractor writes; a larger one fails the extraction.
inline constexpr long long kMaxExtractedBytes = 64LL * 1024 * 1024;
// Largest archive file the program reads: the largest member stored, its headers and end mark.
inline constexpr long long kMaxArchiveBytes = kMaxExtractedBytes + 1024 * 1024;

// Trailing blanks removed and the separator appended unless it ends in one already.
std::u16string WithTrailingBackslash(std::u16string_view folder);

// Writes the archive's single regular-file member into `targetFolder` under `extractName`. True
// only when that succeeded. An archive with no member, with more than one regular member, with a
// member larger than kMaxExtractedBytes, with bytes after its end mark, a damaged archive or one
// that is not LZH gives false. The
// target is created fresh: an existing file or symbolic link of that name is removed first and the
// file is opened exclusively, never through a link. `owner` is the window that asked (unused).
bool ExtractArchive(void* owner, std::u16string_view archivePath, std::u16string_view targetFolder,
                    std::u16string_view extractName);

// The single regular-file member of the archive at `archivePath`, read into memory under the rules
// of ExtractArchive (one regular member, at most kMaxExtractedBytes, undamaged); nullopt otherwise.
// Nothing is written anywhere.
std::optional<std::string> ReadArchiveMember(std::u16string_view archivePath);

// The member as ReadArchiveMember reads it, with the name stored for it in the archive (UTF-8,
// separators as "/"). The name is never used as a path here; it is there for a caller that keeps
// the archive for other archivers, which would.
struct ArchiveMember {
    std::string Bytes;
    std::string StoredName;
};
std::optional<ArchiveMember> ReadArchiveMemberAndName(std::u16string_view archivePath);

// True for a stored member name that another archiver would write inside its folder: not empty,
// not "." or "..", no "/", "\\", ":" (a drive) or zero byte.
bool IsPlainMemberName(std::string_view name);

// True when the extractor can read LZH archives. Tests replace the probe to reach "no extractor".
bool ProbeArchiveSupport();
void SetArchiveProbeForTesting(std::function<bool()> probe);  // empty function: the real probe

// An archive by its content (an LZH header "-lh?-" at byte 3) or by a name ending in "lzh" in any
// letter case. A file that cannot be read is judged by its name alone.
bool IsLzhArchive(std::u16string_view path);
bool HasLzhHeader(std::string_view firstBytes);
// The content test alone, on the first bytes of a regular file; false when it cannot be read.
bool FileHasLzhHeader(std::u16string_view path);

// "~" + name up to and including its first "." + "tmp" (fan0004.lzh -> ~fan0004.tmp); a name
// without "." gives "~" + name + ".tmp".
std::u16string ArchiveCopyName(std::u16string_view archiveName);

// One extracting operation: copy the archive into `AppFolder`, extract it there, and, when the
// operation ends (this object is destroyed, normally or while an error unwinds), delete every
// "~*.tmp" of `AppFolder` and set `ArchiveSupport` back to 1 if it is 2.
class ExtractionSession {
public:
    ExtractionSession(ExtractionFolder& folder, PlatformServices& platform, void* owner);
    ~ExtractionSession();
    ExtractionSession(const ExtractionSession&) = delete;
    ExtractionSession& operator=(const ExtractionSession&) = delete;

    // Copies `archivePath` to `copyName` in `AppFolder` (another "~…tmp" name when it would equal
    // `extractName`), extracts it to `extractName` there, shows `failureMessage` (OK, no icon)
    // when the extraction fails, sets `ArchiveSupport` to 2 and returns the path of the extracted
    // file (which does not exist after a failure). A failed copy raises AppError; so does a copy
    // or extraction name that is not a plain file name.
    std::u16string Extract(std::u16string_view archivePath, std::u16string_view copyName,
                           std::u16string_view extractName, std::u16string_view failureMessage);

private:
    ExtractionFolder& folder_;
    PlatformServices& platform_;
    void* owner_;
    bool started_ = false;  // the clean-up belongs to sessions that began an extraction
};

}  // namespace ap
