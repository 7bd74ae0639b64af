#include "core/text_lines.h"

#include <cstring>
#include <limits>

#include "core/errors.h"
#include "core/text.h"

namespace ap {

TextLines TextLines::FromBytes(std::string_view bytes) {
    if (bytes.size() >= std::numeric_limits<std::uint32_t>::max()) throw AppError(kPathFileAccess);
    if (!bytes.empty() && bytes.back() == '\x1A') bytes.remove_suffix(1);
    // The line ends are counted before anything is kept: the offsets take one allocation of their
    // exact size, never the doubling of a growing list.
    std::size_t ends = 0;  // every LF, and every CR not followed by one
    const char* const end = bytes.data() + bytes.size();
    for (const char* p = bytes.data(); (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p) ++ends;
    for (const char* p = bytes.data(); (p = static_cast<const char*>(std::memchr(p, '\r', end - p))); ++p)
        ends += p + 1 == end || p[1] != '\n';
    auto data = std::make_shared<Data>();
    Data& lines = *data;
    lines.starts.reserve(ends + 2);
    lines.starts.push_back(0);
    DecodeCp932Lines(bytes, lines.text, lines.starts);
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
