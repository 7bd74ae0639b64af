// Moving between venues and races of the loaded race day: the engine side of the main window's
// venue and race lists, "次レース", "前レース", the 早見 jump and the entry window's venue buttons.
//
// Each step takes the store, moves the current venue slot and race (`WK_RCnt`, `WK_Race`, `Jyo`)
// and returns what changed; the window then sets its lists without re-running their handlers and
// shows the race card and the forecast of the new current race once. A step that changes nothing
// returns so (no wrap-around, no race that does not exist).
#pragma once

#include <string>
#include <vector>

#include "core/platform.h"
#include "forecast/race_card.h"
#include "raceday/race_day_store.h"

namespace ap {

inline constexpr char16_t kNoRaceDayMessage[] =
    u"出走表ファイルが読み込まれていません。「ファイル」メニューから出走表ファイルを読込んでください。";
inline constexpr char16_t kVenueSuffix[] = u"競艇場";
inline constexpr char16_t kDataNotPublished[] = u"この場のデータ更新は、21:00に予定されています。";

// The current race of the store (`WK_RCnt`, `WK_Race`), as the engine's functions take it.
inline RaceRef CurrentRace(const RaceDayStore& store) { return {store.WK_RCnt, store.WK_Race}; }

// True when a venue is current; otherwise shows the race-day guard's warning.
bool RaceDayGuard(const RaceDayStore& store, PlatformServices& platform, void* owner);

// "　" + r + "Ｒ" ("　1Ｒ", "　12Ｒ"): item r-1 of the race list `Combo2`.
std::u16string RaceItemText(int race);

struct VenueChange {
    bool changed = false;  // false: the message was shown (or the choice named nothing); nothing moved
    int slot = 0;          // the new `WK_RCnt`; its venue-list item is slot - 1
    std::u16string Jyo{};
    std::u16string Title{};   // the meeting title, trimmed
    std::u16string Hizuke{};  // the first 44 characters of the date line
    std::vector<std::u16string> raceItems{};  // the race list; race 1 is current
};

// True when the venue of `slot` has its programme in the race day (its races can be shown); a
// venue listed without one answers a choice with the not-published message.
bool VenueHasProgramme(const RaceDay& day, int slot);

// A venue button of the entry window: venue number n (its slot is the later block of a venue
// listed twice). A venue whose data is not published yet gets the venue name + "競艇場" message.
VenueChange ChooseVenue(RaceDayStore& store, PlatformServices& platform, void* owner, int venue);
// A selection in the venue list `Combo1`: item `index` is slot index + 1. The not-published
// message starts with the item's text, as the list shows it.
VenueChange ChangeVenue(RaceDayStore& store, PlatformServices& platform, void* owner, int index);

// A selection in the race list `Combo2`: race index + 1 of the current venue. True when it moved.
bool ChangeRace(RaceDayStore& store, int index);
// The next race when it exists (its first boat line names a racer); true when it moved.
bool NextRace(RaceDayStore& store);
// The previous race; nothing on race 1. True when it moved.
bool PreviousRace(RaceDayStore& store);
// Double-click on a 早見 caption: the race it names, when that is a race of the current venue
// (0, blank or beyond the venue's races is ignored). Guarded like the other race-day commands.
bool JumpToHayami(RaceDayStore& store, PlatformServices& platform, void* owner, std::u16string_view hayami);

}  // namespace ap
