#include "core/text_lines.h"

#include <limits>

#include "core/errors.h"
#include "core/text.h"

namespace ap {

TextLines TextLines::FromBytes(std::string_view bytes) {
    if (bytes.size() >= std::numeric_limits<std::uint32_t>::max()) throw AppError(kPathFileAccess);
    if (!bytes.empty() && bytes.back() == '\x1A') bytes.remove_suffix(1);
    TextLines lines;
    // CR and LF are never trail bytes of code page 932, so the decoded text breaks where the bytes do;
    // the characters are moved down over the line ends in place.
    lines.text_ = DecodeCp932(bytes);
    std::u16string& t = lines.text_;
    std::size_t write = 0, read = 0;
    lines.starts_.push_back(0);
    while (read < t.size()) {
        const char16_t c = t[read];
        if (c == u'\r' || c == u'\n') {
            lines.starts_.push_back(static_cast<std::uint32_t>(write));
            read += (c == u'\r' && read + 1 < t.size() && t[read + 1] == u'\n') ? 2 : 1;
            continue;
        }
        t[write++] = c;
        ++read;
    }
    // A last line without its end is a line too.
    if (write > lines.starts_.back()) lines.starts_.push_back(static_cast<std::uint32_t>(write));
    t.resize(write);
    t.shrink_to_fit();
    lines.starts_.shrink_to_fit();
    if (lines.starts_.size() == 1) lines.starts_.clear();
    return lines;
}

TextLines::TextLines(const std::vector<std::u16string>& lines) { *this = lines; }

TextLines& TextLines::operator=(const std::vector<std::u16string>& lines) {
    text_.clear();
    starts_.assign(1, 0);
    for (const std::u16string& line : lines) Append(line);
    if (lines.empty()) starts_.clear();
    return *this;
}

void TextLines::Append(std::u16string_view line) {
    text_ += line;
    starts_.push_back(static_cast<std::uint32_t>(text_.size()));
}

TextLines::operator std::vector<std::u16string>() const {
    std::vector<std::u16string> lines;
    lines.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) lines.emplace_back(View(i));
    return lines;
}

}  // namespace ap
