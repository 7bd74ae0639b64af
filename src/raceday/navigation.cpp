/*
 * Moves the store's current venue slot and race. Slots are 1-based positions in the race day's
 * venue list, and `IsListedSlot` bounds them. Every venue choice goes through `SelectSlot`, which
 * refuses a venue without a programme and otherwise sets `Jyo`, `WK_RCnt` and race 1. The race
 * steps need a current venue and a race the venue has; a refused step returns false and changes
 * nothing.
 */
#include "raceday/navigation.h"

#include "core/text.h"
#include "core/venues.h"
#include "input/entry_file.h"

namespace ap {
namespace {

bool IsListedSlot(const RaceDay& day, int slot) { return slot >= 1 && slot <= day.Venues(); }

VenueChange SelectSlot(RaceDayStore& store, PlatformServices& platform, void* owner, int slot,
                       std::u16string_view messageHead) {
    VenueChange change;
    const RaceDay& day = store.Day;
    // If the venue is refused, the store keeps its current venue. The warning is the head text,
    // the venue suffix, a CR, and then the not-published text.
    if (!VenueHasProgramme(day, slot)) {
        platform.ShowMessage(owner, std::u16string(messageHead) + kVenueSuffix + u"\r" + kDataNotPublished,
                             MsgIcon::Warning);
        return change;
    }
    change.changed = true;
    change.slot = slot;
    change.Jyo = VenueName(VenueNumberOfSlot(day, slot));
    change.Title = Trim(day.VenueTitleLine(slot));
    change.Hizuke = Left(day.VenueDateLine(slot), 44);
    for (int race = 1; race <= day.VenueRaceCount(slot); ++race) change.raceItems.push_back(RaceItemText(race));

    store.Jyo = change.Jyo;
    // Each venue change starts again at race 1.
    store.WK_RCnt = slot;
    store.WK_Race = 1;
    return change;
}

bool HasCurrentVenue(const RaceDayStore& store) { return IsListedSlot(store.Day, store.WK_RCnt); }

}  // namespace

bool VenueHasProgramme(const RaceDay& day, int slot) {
    // A slot whose date line is empty is listed in the day but has no programme.
    return IsListedSlot(day, slot) && !day.VenueDateLine(slot).empty();
}

bool RaceDayGuard(const RaceDayStore& store, PlatformServices& platform, void* owner) {
    // The guard tests `Jyo`, which stays empty until a venue has been selected.
    if (!store.Jyo.empty()) return true;
    platform.ShowMessage(owner, kNoRaceDayMessage, MsgIcon::Warning);
    return false;
}

std::u16string RaceItemText(int race) { return u"　" + IntegerText(race) + u"Ｒ"; }

VenueChange ChooseVenue(RaceDayStore& store, PlatformServices& platform, void* owner, int venue) {
    // A venue number out of range, or one the day does not list, returns an unchanged
    // `VenueChange` without any message.
    if (venue < 1 || venue > kVenueNumbers) return {};
    const int slot = store.Day.SlotOfVenue(venue);
    if (!IsListedSlot(store.Day, slot)) return {};
    BusyPointer busy(platform);
    return SelectSlot(store, platform, owner, slot, VenueName(venue));
}

VenueChange ChangeVenue(RaceDayStore& store, PlatformServices& platform, void* owner, int index) {
    // List index 0 is slot 1.
    const int slot = index + 1;
    if (!IsListedSlot(store.Day, slot)) return {};
    BusyPointer busy(platform);
    return SelectSlot(store, platform, owner, slot, VenueItemText(VenueNumberOfSlot(store.Day, slot)));
}

bool ChangeRace(RaceDayStore& store, int index) {
    if (!HasCurrentVenue(store)) return false;
    const int race = index + 1;
    // For example, at a venue with 12 races, index 11 selects race 12, while index 12 asks for
    // race 13 and is refused.
    if (race < 1 || race > store.Day.VenueRaceCount(store.WK_RCnt)) return false;
    store.WK_Race = race;
    return true;
}

bool NextRace(RaceDayStore& store) {
    if (!HasCurrentVenue(store)) return false;
    const int next = store.WK_Race + 1;
    // `kMaxRaces` bounds the step before `RaceExists` checks the race's data.
    if (next < 1 || next > kMaxRaces) return false;
    if (!store.Day.RaceExists(store.WK_RCnt, next)) return false;
    store.WK_Race = next;
    return true;
}

bool PreviousRace(RaceDayStore& store) {
    // There is no wrap-around: race 1 stays race 1.
    if (!HasCurrentVenue(store) || store.WK_Race <= 1) return false;
    store.WK_Race -= 1;
    return true;
}

bool JumpToHayami(RaceDayStore& store, PlatformServices& platform, void* owner, std::u16string_view hayami) {
    if (!RaceDayGuard(store, platform, owner)) return false;
    BusyPointer busy(platform);
    const long long race = ReadInteger(hayami);
    // The range is checked on the `long long` before the narrowing cast. For example, "0" reads as
    // 0 and is rejected.
    if (!HasCurrentVenue(store) || race < 1 || race > store.Day.VenueRaceCount(store.WK_RCnt)) return false;
    store.WK_Race = static_cast<int>(race);
    return true;
}

}  // namespace ap
