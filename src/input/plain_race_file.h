// The size rule of a plain (not archived) race file: no larger than the largest member an archive
// may hold, so no file named like a race file can take the program's memory.
#pragma once

#include <string>
#include <string_view>

namespace ap {

// A plain race file (entry, results, racer statistics) read whole (ReadWholeFile). One larger than
// kMaxExtractedBytes is refused unread with AppError 75 and PlainFileTooLargeText.
std::string ReadPlainRaceFile(std::u16string_view path);
// "ファイル「path」は大きすぎます（上限 N バイト）。"
std::u16string PlainFileTooLargeText(std::u16string_view path);
// The same text for a file of another limit (an archive: kMaxArchiveBytes).
std::u16string FileTooLargeText(std::u16string_view path, long long limit);
// True when the file at `path` is larger than `limit` bytes (a file that cannot be measured is not:
// its reader tells why it cannot be read).
bool FileLargerThan(std::u16string_view path, long long limit);

}  // namespace ap
