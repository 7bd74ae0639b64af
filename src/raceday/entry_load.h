// The load of an entry file that the entry window (and the command line) starts: settings
// update, archive extraction, read, venue list.
//
// A load reads into a fresh race day that replaces the store's only when the whole file was read,
// so a bad file never leaves half a day behind.
#pragma once

#include <string_view>
#include <vector>

#include "core/platform.h"
#include "input/entry_file.h"
#include "raceday/race_day_store.h"

namespace ap {

struct EntryLoadResult {
    bool cancelled = false;        // no file was chosen; nothing changed
    bool loaded = false;           // the file was read and replaced the store's race day
    std::vector<VenueItem> venues{};  // after a load: the venue list and the venue buttons to enable
};

// Loads the chosen file: moves `DataFolder` and "DataPATH" to its folder (even when the load then
// fails), extracts it when it is an LZH archive and the extractor is present, reads it and, on
// success, replaces `store.Day` and leaves no venue current (`Jyo` empty, `WK_RCnt`/`WK_Race` 0).
// Every failure is shown to the user (error icon) and leaves the previous race day as it was;
// temporary "~*.tmp" files of an extraction are removed on every path.
// `rememberFolder` false (the command line) leaves the settings file alone.
EntryLoadResult LoadEntryFile(RaceDayStore& store, PlatformServices& platform, void* owner,
                              std::u16string_view chosenPath, bool rememberFolder = true);

// The entry window's "出走表ファイル選択": the chooser opened in `DataFolder`, then LoadEntryFile.
// Cancel changes nothing.
EntryLoadResult ChooseAndLoadEntryFile(RaceDayStore& store, PlatformServices& platform, void* owner);

}  // namespace ap
