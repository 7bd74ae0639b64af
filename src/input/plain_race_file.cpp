#include "input/plain_race_file.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "input/archive.h"

namespace ap {

std::u16string PlainFileTooLargeText(std::u16string_view path) {
    return u"ファイル「" + std::u16string(path) + u"」は大きすぎます（上限 " +
           FormatNumber(static_cast<double>(kMaxExtractedBytes), u"#,###,##0") + u" バイト）。";
}

std::string ReadPlainRaceFile(std::u16string_view path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(ToFsPath(path), ec);
    if (!ec && size > static_cast<std::uintmax_t>(kMaxExtractedBytes))
        throw AppError(kPathFileAccess, PlainFileTooLargeText(path));
    return ReadWholeFile(path);
}

}  // namespace ap
