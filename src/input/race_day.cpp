/*
 * Keeps a race day's lines in fixed arrays behind bounds-checked accessors. Race and boat lines
 * sit in per-slot blocks that the non-const accessors allocate on first use. The const accessors
 * read without allocating and hand back a shared empty string for a slot never written.
 */
#include "input/race_day.h"

#include "input/boat_line.h"

#include "core/errors.h"
#include "core/text.h"

namespace ap {
namespace {

// Both bounds are inclusive: an upper of 30 accepts slot 30, which is why the arrays hold upper+1
// entries (31, 100, 10).
void Check(int index, int upper) {
    if (index < 0 || index > upper) throw AppError(kIndexOutOfRange);
}

}  // namespace

RaceDay::RaceDay(const RaceDay& other)
    : EntryFileName(other.EntryFileName), VenueCount(other.VenueCount), headLines_(other.headLines_),
      dateLines_(other.dateLines_), titleLines_(other.titleLines_), raceCounts_(other.raceCounts_),
      slotOfVenue_(other.slotOfVenue_) {
    // Each allocated slot block is copied deeply; an unallocated one stays null in the copy, so
    // copying a day of few venues copies few strings.
    for (size_t s = 0; s < races_.size(); ++s)
        if (other.races_[s]) races_[s] = std::make_unique<SlotRaces>(*other.races_[s]);
}

RaceDay& RaceDay::operator=(const RaceDay& other) {
    // The copy is built first and then moved in, so a copy that throws leaves this day as it was.
    if (this != &other) *this = RaceDay(other);
    return *this;
}

RaceDay::SlotRaces& RaceDay::Races(int slot) {
    std::unique_ptr<SlotRaces>& races = races_[static_cast<size_t>(slot)];
    if (!races) races = std::make_unique<SlotRaces>();
    return *races;
}

const RaceDay::RaceLines* RaceDay::FindRace(int slot, int race) const {
    const std::unique_ptr<SlotRaces>& races = races_[static_cast<size_t>(slot)];
    return races ? &(*races)[static_cast<size_t>(race)] : nullptr;
}

std::u16string& RaceDay::VenueHeadLine(int s) { Check(s, 99); return headLines_[s]; }
std::u16string& RaceDay::VenueDateLine(int s) { Check(s, 30); return dateLines_[s]; }
std::u16string& RaceDay::VenueTitleLine(int s) { Check(s, 30); return titleLines_[s]; }
int& RaceDay::VenueRaceCount(int s) { Check(s, 30); return raceCounts_[s]; }
int& RaceDay::SlotOfVenue(int v) { Check(v, 30); return slotOfVenue_[v]; }
std::u16string& RaceDay::RaceHeaderLine(int s, int r) {
    Check(s, 99);
    Check(r, 99);
    return Races(s)[static_cast<size_t>(r)].header;
}
std::u16string& RaceDay::BoatLine(int s, int r, int b) {
    Check(s, 99);
    Check(r, 99);
    Check(b, 9);
    return Races(s)[static_cast<size_t>(r)].boats[static_cast<size_t>(b)];
}

// The const forms reuse the non-const ones through const_cast; these five touch only the fixed
// arrays, never Races, so nothing is allocated.
const std::u16string& RaceDay::VenueHeadLine(int s) const { return const_cast<RaceDay*>(this)->VenueHeadLine(s); }
const std::u16string& RaceDay::VenueDateLine(int s) const { return const_cast<RaceDay*>(this)->VenueDateLine(s); }
const std::u16string& RaceDay::VenueTitleLine(int s) const { return const_cast<RaceDay*>(this)->VenueTitleLine(s); }
int RaceDay::VenueRaceCount(int s) const { return const_cast<RaceDay*>(this)->VenueRaceCount(s); }
int RaceDay::SlotOfVenue(int v) const { return const_cast<RaceDay*>(this)->SlotOfVenue(v); }
const std::u16string& RaceDay::RaceHeaderLine(int s, int r) const {
    static const std::u16string kNone;
    Check(s, 99);
    Check(r, 99);
    // Goes through FindRace rather than Races, so reading a slot never written allocates nothing
    // and returns kNone.
    const RaceLines* race = FindRace(s, r);
    return race ? race->header : kNone;
}
// Calls the const BoatLine, so a race of a slot never written reads as an empty line and does not
// exist.
bool RaceDay::RaceExists(int slot, int race) const { return !BoatLineNumber(BoatLine(slot, race, 1)).empty(); }

const std::u16string& RaceDay::BoatLine(int s, int r, int b) const {
    static const std::u16string kNone;
    Check(s, 99);
    Check(r, 99);
    Check(b, 9);
    const RaceLines* race = FindRace(s, r);
    return race ? race->boats[static_cast<size_t>(b)] : kNone;
}

}  // namespace ap
