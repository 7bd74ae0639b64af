// The lines of a decoded code-page-932 file held in one buffer: the characters of every line one
// after another, and where each line starts. A line costs four bytes besides its characters, so a
// file of nothing but line breaks takes memory in proportion to its size, never a string per line.
//
// Lines end at CR LF, LF or CR; a last line without an end is a line; an empty text has no lines;
// a 0x1A end-of-file byte at the very end is dropped (as `SplitLines` reads bytes).
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace ap {

class TextLines {
public:
    TextLines() = default;
    // Decodes `bytes` (code page 932) and finds its lines. Raises AppError 75 for a text of 4 GiB
    // or more, which no line offset could reach.
    static TextLines FromBytes(std::string_view bytes);
    // Lines given one by one (files built in memory).
    TextLines(const std::vector<std::u16string>& lines);  // NOLINT: a list of lines is its lines
    TextLines& operator=(const std::vector<std::u16string>& lines);

    std::size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    bool empty() const { return size() == 0; }
    // Line `i` (0-based) as a view into the buffer, valid while the object lives unchanged.
    std::u16string_view View(std::size_t i) const {
        return std::u16string_view(text_).substr(starts_[i], starts_[i + 1] - starts_[i]);
    }
    std::u16string operator[](std::size_t i) const { return std::u16string(View(i)); }
    std::u16string back() const { return (*this)[size() - 1]; }

    operator std::vector<std::u16string>() const;  // NOLINT: the same lines as a list
    bool operator==(const TextLines& other) const { return text_ == other.text_ && starts_ == other.starts_; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::u16string;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::u16string;
        const_iterator(const TextLines* lines, std::size_t i) : lines_(lines), i_(i) {}
        std::u16string operator*() const { return (*lines_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

    private:
        const TextLines* lines_;
        std::size_t i_;
    };
    using iterator = const_iterator;
    using value_type = std::u16string;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    void Append(std::u16string_view line);

    std::u16string text_;
    std::vector<std::uint32_t> starts_;  // line i is text_[starts_[i], starts_[i+1]); one more than lines
};

}  // namespace ap
