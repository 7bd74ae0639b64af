// The lines of a decoded code-page-932 file held in one buffer: the characters of every line one
// after another, and where each line starts. A line costs four bytes besides its characters, so a
// file of nothing but line breaks takes memory in proportion to its size, never a string per line.
//
// Lines end at CR LF, LF or CR; a last line without an end is a line; an empty text has no lines;
// a 0x1A end-of-file byte at the very end is dropped (as `SplitLines` reads bytes).
//
// The lines never change once read, so copies share them: a copy costs nothing, however large
// the file.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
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

    std::size_t size() const { return !data_ || data_->starts.empty() ? 0 : data_->starts.size() - 1; }
    bool empty() const { return size() == 0; }
    // Line `i` (0-based) as a view into the buffer, valid while the object or a copy of it lives.
    std::u16string_view View(std::size_t i) const {
        const std::vector<std::uint32_t>& starts = data_->starts;
        return std::u16string_view(data_->text.data() + starts[i], starts[i + 1] - starts[i]);
    }
    std::u16string operator[](std::size_t i) const { return std::u16string(View(i)); }
    std::u16string back() const { return (*this)[size() - 1]; }

    operator std::vector<std::u16string>() const;  // NOLINT: the same lines as a list
    // True when both hold the very same lines (one was copied from the other).
    bool SameLinesAs(const TextLines& other) const { return data_ == other.data_; }
    bool operator==(const TextLines& other) const {
        return size() == other.size() && (size() == 0 || (data_->text == other.data_->text && data_->starts == other.data_->starts));
    }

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
        const_iterator operator+(std::ptrdiff_t n) const { return {lines_, i_ + static_cast<std::size_t>(n)}; }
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
    struct Data {
        std::u16string text;
        std::vector<std::uint32_t> starts;  // line i is text[starts[i], starts[i+1]); one more than lines
        void Append(std::u16string_view line);
    };
    std::shared_ptr<const Data> data_;
};

}  // namespace ap
