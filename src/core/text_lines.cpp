#include "core/text_lines.h"

#include <limits>

#include "core/errors.h"
#include "core/text.h"

namespace ap {

TextLines TextLines::FromBytes(std::string_view bytes) {
    if (bytes.size() >= std::numeric_limits<std::uint32_t>::max()) throw AppError(kPathFileAccess);
    if (!bytes.empty() && bytes.back() == '\x1A') bytes.remove_suffix(1);
    // The line ends are counted before anything is kept: the offsets take one allocation of their
    // exact size and the characters at most one per byte that is not a line end, never the
    // doubling of a growing list. CR and LF are never trail bytes of code page 932, so each line
    // decodes on its own.
    std::size_t ends = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) ++ends;
    auto data = std::make_shared<Data>();
    Data& lines = *data;
    lines.starts.reserve(ends + 2);
    std::size_t lineEndBytes = 0;
    for (char c : bytes) lineEndBytes += (c == '\r' || c == '\n');
    lines.text.reserve(bytes.size() - lineEndBytes);
    lines.starts.push_back(0);
    std::size_t from = 0;
    while (from < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", from);
        if (end == std::string_view::npos) {
            lines.Append(DecodeCp932(bytes.substr(from)));  // a last line without its end
            break;
        }
        if (end > from) lines.text += DecodeCp932(bytes.substr(from, end - from));
        lines.starts.push_back(static_cast<std::uint32_t>(lines.text.size()));
        from = end + ((bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1);
    }
    if (lines.starts.size() == 1) lines.starts.clear();
    TextLines result;
    result.data_ = std::move(data);
    return result;
}

TextLines::TextLines(const std::vector<std::u16string>& lines) { *this = lines; }

TextLines& TextLines::operator=(const std::vector<std::u16string>& lines) {
    auto data = std::make_shared<Data>();
    data->starts.assign(1, 0);
    for (const std::u16string& line : lines) data->Append(line);
    if (lines.empty()) data->starts.clear();
    data_ = std::move(data);
    return *this;
}

void TextLines::Data::Append(std::u16string_view line) {
    text += line;
    starts.push_back(static_cast<std::uint32_t>(text.size()));
}

TextLines::operator std::vector<std::u16string>() const {
    std::vector<std::u16string> lines;
    lines.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) lines.emplace_back(View(i));
    return lines;
}

}  // namespace ap
