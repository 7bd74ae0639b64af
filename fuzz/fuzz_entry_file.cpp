// The entry file on any bytes: the reader and the venue list never crash (AppError is the only way
// out), and the load the entry window starts from an archive either replaces the race day whole or
// leaves the one before it and tells why.
#include <cstdlib>

#include "core/errors.h"
#include "core/race_day_store.h"
#include "core/text.h"
#include "fuzz_support.h"
#include "input/archive.h"
#include "input/entry_file.h"

namespace {

void WalkDay(const ap::RaceDay& day) {
    for (int slot = 1; slot <= day.Venues(); ++slot) {
        try {
            ap::VenueNumberOfSlot(day, slot);
        } catch (const ap::AppError&) {
        }
        day.VenueDateLine(slot), day.VenueTitleLine(slot);
        for (int race = 1; race <= day.VenueRaceCount(slot); ++race) {
            day.RaceHeaderLine(slot, race);
            for (int boat = 1; boat <= 6; ++boat) day.BoatLine(slot, race, boat);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = apfuzz::AsBytes(data, size);
    try {
        ap::RaceDay day = ap::ReadEntryFile(bytes);
        ap::VenueItems(day);
        WalkDay(day);
    } catch (const ap::AppError&) {
    }

    // The whole load from a file, over a store holding a day that must survive a failure. Only for
    // archives: a plain text reads as above, and a race day is costly to build under the sanitizers.
    if (!ap::HasLzhHeader(bytes)) return 0;
    const auto& folder = apfuzz::ScratchFolder();
    const std::u16string folderText = ap::FromUtf8(folder.string());
    ap::RaceDayStore store;
    store.AppFolder = folderText;
    store.ArchiveSupport = 1;
    store.Day.EntryFileName = u"B000000.TXT";
    store.Day.VenueCount = 2;
    ap::ScriptedPlatform platform;
    apfuzz::WriteFile(folder / "B240401.TXT", bytes);
    const ap::EntryLoadResult r = ap::LoadEntryFile(store, platform, nullptr, folderText + u"/B240401.TXT");
    if (r.loaded != platform.messages.empty()) std::abort();  // a failure is always told, a success never
    if (!r.loaded && (store.Day.EntryFileName != u"B000000.TXT" || store.Day.VenueCount != 2)) std::abort();
    if (r.loaded) WalkDay(store.Day);
    if (platform.busyDepth != 0) std::abort();
    return 0;
}
