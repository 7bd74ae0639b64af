// The race entry file (出走表) of a day: reading its text into a `RaceDay`, and the venue list it
// gives. (Loading a chosen file into the program's state is raceday/entry_load.h.)
//
// Reading raises AppError 62 when the text ends
// inside a block (an empty text included), and 9 for more than 30 venue blocks, more than 99
// races in a block, or a listed venue whose number is not two digits from 01 to 24. Reading stops
// at the "FINALB" line; a text that ends without it after a whole block lists every block it holds
// (a text cut inside a block is still error 62).
//
// A venue block without data is its head line, an empty line and five more lines; today's files
// add an eighth, ending in "BEND" ("", the venue name, "この場のデータ更新は、いましばらくお待ちください。",
// "", "" and "nnBEND" after the empty line). The line after the five is taken into the block when
// it ends in "BEND", else it is the next block's head line, so both forms read alike.
//
// Today's race header lines name no bet types after the closing time; nothing here depends on
// them (the race card then shows none and the output runs fall back on the race number).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "input/race_day.h"

namespace ap {

inline constexpr char16_t kEntryFileStartLine[] = u"STARTB";
inline constexpr char16_t kEntryFileEndLine[] = u"FINALB";
inline constexpr char16_t kEntryExtractName[] = u"~syussou.tmp";
inline constexpr char16_t kEntryExtractFailed[] = u"出走表ファイルデータの展開に失敗しました。";
inline constexpr char16_t kNotAnEntryFile[] = u"指定されたファイルは出走表ファイルではありません。";

// Reads the bytes of an entry file (code page 932) into a fresh race day, with `SlotOfVenue` set
// for every listed slot (a venue in two blocks points to the later one). `EntryFileName` is left
// empty for the caller.
RaceDay ReadEntryFile(std::string_view bytes);

// The race day as ReadEntryFile reads it, and whether the text was closed by its "FINALB" line.
// A text cut exactly after a venue block reads like a whole file of fewer venues: `Closed` false
// is the only sign that later venues may be missing.
struct EntryFileText {
    RaceDay Day;
    bool Closed = false;
};
EntryFileText ReadEntryFileText(std::string_view bytes);

// The warning for a text without its "FINALB" line: it may have been cut, and the last venue read
// is named.
std::u16string EntryFileCutMessage(const RaceDay& day);

// True when `bytes` are an entry file as published: the first line is "STARTB" and the whole text
// reads into a race day whose listed venues all have valid numbers. Used to accept a fetched file.
bool IsEntryFileText(std::string_view bytes);

// Venue number of listed slot k: the first two characters of the trimmed head line. Raises
// AppError 9 when they are not two digits naming a venue 1..24.
int VenueNumberOfSlot(const RaceDay& day, int slot);

// One item of the main window's venue list `Combo1`: item k-1 belongs to slot k.
struct VenueItem {
    int slot = 0;
    int venue = 0;
    std::u16string text{};  // "　" + two-digit number + "　" + venue name
};

std::u16string VenueItemText(int venue);
// The items for slots 1..Venues() of a race day that was read successfully.
std::vector<VenueItem> VenueItems(const RaceDay& day);

// The chooser's filters; the archive pattern only when the extractor is present (1).
std::vector<FileFilter> EntryChooserFilters(int archiveSupport);

}  // namespace ap
