/*
 * Measures a race file before reading it, so one over the limit is refused unread with AppError 75
 * and a message naming the path and the limit with digit grouping.
 */
#include "input/plain_race_file.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "input/archive.h"

namespace ap {

std::u16string FileTooLargeText(std::u16string_view path, long long limit) {
    return u"ファイル「" + std::u16string(path) + u"」は大きすぎます（上限 " +
           FormatNumber(static_cast<double>(limit), u"#,###,##0") + u" バイト）。";
}

std::u16string PlainFileTooLargeText(std::u16string_view path) { return FileTooLargeText(path, kMaxExtractedBytes); }

bool FileLargerThan(std::u16string_view path, long long limit) {
    std::error_code ec;
    // The error_code overload does not throw: a missing or unreadable file sets ec, this answers
    // false, and the read that follows reports the real failure.
    const auto size = std::filesystem::file_size(ToFsPath(path), ec);
    return !ec && size > static_cast<std::uintmax_t>(limit);
}

std::string ReadPlainRaceFile(std::u16string_view path) {
    if (FileLargerThan(path, kMaxExtractedBytes)) throw AppError(kPathFileAccess, PlainFileTooLargeText(path));
    return ReadWholeFile(path);
}

}  // namespace ap
