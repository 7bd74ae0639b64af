#include "input/entry_file.h"

#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "core/venues.h"

namespace ap {
namespace {

// Lines of the file in order, found as they are read (nothing is held per line, so memory stays
// with the file's bytes however many lines it has); reading past the last one is error 62. Only
// the lines the reader keeps or looks at are decoded. Lines end as `SplitLines` ends them.
class LineReader {
public:
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {
        if (!bytes_.empty() && bytes_.back() == '\x1A') bytes_.remove_suffix(1);
    }

    bool AtEnd() const { return next_ >= bytes_.size(); }
    std::u16string Next() { return DecodeCp932(NextRaw()); }
    // The next line without reading it; "" at the end of the text.
    std::u16string Peek() const {
        size_t from = next_;
        return AtEnd() ? std::u16string() : DecodeCp932(LineAt(from));
    }
    void Skip(int count) {
        for (int i = 0; i < count; ++i) NextRaw();
    }

private:
    // The line starting at `from`; `from` moves to the start of the line after it.
    std::string_view LineAt(size_t& from) const {
        const size_t end = bytes_.find_first_of("\r\n", from);
        const size_t stop = end == std::string_view::npos ? bytes_.size() : end;
        const std::string_view line = bytes_.substr(from, stop - from);
        from = stop;
        if (from < bytes_.size()) from += (bytes_[from] == '\r' && from + 1 < bytes_.size() && bytes_[from + 1] == '\n') ? 2 : 1;
        return line;
    }
    std::string_view NextRaw() {
        if (AtEnd()) throw AppError(kReadPastEnd);
        return LineAt(next_);
    }

    std::string_view bytes_;
    size_t next_ = 0;
};

// The boats and the closing line of each race until the line that ends the block.
void ReadRaces(LineReader& in, RaceDay& day, int slot, std::u16string current) {
    int race = 1;
    while (Right(current, 4) != u"BEND") {
        day.RaceHeaderLine(slot, race) = in.Next();
        in.Skip(4);
        for (int boat = 1; boat <= 6; ++boat) day.BoatLine(slot, race, boat) = in.Next();
        current = in.Next();
        ++race;
    }
    day.VenueRaceCount(slot) = race - 1;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

RaceDay ReadEntryFile(std::string_view bytes) { return ReadEntryFileText(bytes).Day; }

EntryFileText ReadEntryFileText(std::string_view bytes) {
    EntryFileText text;
    RaceDay& day = text.Day;
    LineReader in(bytes);
    in.Skip(1);
    bool closed = false;
    while (!in.AtEnd()) {
        const int slot = ++day.VenueCount;
        day.VenueHeadLine(slot) = in.Next();
        if (day.VenueHeadLine(slot) == kEntryFileEndLine) {
            closed = true;
            break;
        }

        day.VenueDateLine(slot) = in.Next();
        if (day.VenueDateLine(slot).empty()) {  // a venue whose data is not published yet
            in.Skip(5);
            // Today's files close such a block with its "nnBEND" line; a head line never ends so.
            if (Right(in.Peek(), 4) == u"BEND") in.Skip(1);
            continue;
        }
        in.Skip(3);
        day.VenueTitleLine(slot) = in.Next();
        in.Skip(1);
        day.VenueDateLine(slot) = in.Next();
        in.Skip(3);
        ReadRaces(in, day, slot, in.Next());
    }
    // A text that ends after a whole block, without its "FINALB" line, still lists that block: the
    // closing line is counted as if it were there.
    if (!closed && day.VenueCount > 0) ++day.VenueCount;
    for (int slot = 1; slot <= day.Venues(); ++slot) day.SlotOfVenue(VenueNumberOfSlot(day, slot)) = slot;
    text.Closed = closed;
    return text;
}

std::u16string EntryFileCutMessage(const RaceDay& day) {
    std::u16string text = u"出走表ファイルに終わりの行（FINALB）がありません。ファイルが途中で切れているおそれがあります。";
    if (day.Venues() == 0) return text;
    const int venue = VenueNumberOfSlot(day, day.Venues());
    return text + u"読み込めた最後の競艇場は" + VenueName(venue) + u"（" + TwoDigits(venue) + u"）です。";
}

bool IsEntryFileText(std::string_view bytes) {
    const std::vector<std::string_view> lines = SplitLines(bytes);
    if (lines.empty() || DecodeCp932(lines.front()) != kEntryFileStartLine) return false;
    try {
        VenueItems(ReadEntryFile(bytes));
        return true;
    } catch (const AppError&) {
        return false;
    }
}

int VenueNumberOfSlot(const RaceDay& day, int slot) {
    std::u16string head = Left(Trim(day.VenueHeadLine(slot)), 2);
    if (head.size() != 2 || !IsDigit(head[0]) || !IsDigit(head[1])) throw AppError(kIndexOutOfRange);
    int venue = (head[0] - u'0') * 10 + (head[1] - u'0');
    if (venue < 1 || venue > kVenueNumbers) throw AppError(kIndexOutOfRange);
    return venue;
}

std::u16string VenueItemText(int venue) { return u"　" + TwoDigits(venue) + u"　" + VenueName(venue); }

std::vector<VenueItem> VenueItems(const RaceDay& day) {
    std::vector<VenueItem> items;
    for (int slot = 1; slot <= day.Venues(); ++slot) {
        int venue = VenueNumberOfSlot(day, slot);
        items.push_back({slot, venue, VenueItemText(venue)});
    }
    return items;
}

std::vector<FileFilter> EntryChooserFilters(int archiveSupport) {
    std::vector<FileFilter> filters;
    if (archiveSupport == 1) filters.push_back({u"出走lzhﾌｧｲﾙ(B*.lzh)", u"B*.lzh"});
    filters.push_back({u"出走ﾌｧｲﾙ(B*.TXT)", u"B*.txt"});
    filters.push_back({u"全てのﾌｧｲﾙ(*.*)", u"*.*"});
    return filters;
}

}  // namespace ap
