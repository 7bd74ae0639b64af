/*
 * Gives bounds-checked access to a race day's fixed tables: an index outside its inclusive upper
 * limit raises AppError kIndexOutOfRange, and each const accessor forwards to its non-const twin
 * so each limit is written once.
 */
#include "core/race_day_store.h"

#include "core/errors.h"

namespace ap {
namespace {

// The upper limit is inclusive: Check(99, 99) passes, while Check(100, 99) and Check(-1, 99)
// raise.
void Check(int index, int upper) {
    if (index < 0 || index > upper) throw AppError(kIndexOutOfRange);
}

}  // namespace

// The tables are flat: 100 slots times 100 races gives 10,000 headers, and times 10 boats gives
// 100,000 boat lines.
RaceDay::RaceDay() : raceHeaders_(100 * 100), boatLines_(100 * 100 * 10) {}

std::u16string& RaceDay::VenueHeadLine(int s) { Check(s, 99); return headLines_[s]; }
std::u16string& RaceDay::VenueDateLine(int s) { Check(s, 30); return dateLines_[s]; }
std::u16string& RaceDay::VenueTitleLine(int s) { Check(s, 30); return titleLines_[s]; }
int& RaceDay::VenueRaceCount(int s) { Check(s, 30); return raceCounts_[s]; }
int& RaceDay::SlotOfVenue(int v) { Check(v, 30); return slotOfVenue_[v]; }
std::u16string& RaceDay::RaceHeaderLine(int s, int r) {
    Check(s, 99);
    Check(r, 99);
    return raceHeaders_[s * 100 + r];
}
std::u16string& RaceDay::BoatLine(int s, int r, int b) {
    Check(s, 99);
    Check(r, 99);
    Check(b, 9);
    // The index is row-major: slot 2, race 5, boat 3 gives (2*100+5)*10+3 = 2053.
    return boatLines_[(s * 100 + r) * 10 + b];
}

// The const_cast only reaches the checked lookup, which writes nothing.
const std::u16string& RaceDay::VenueHeadLine(int s) const { return const_cast<RaceDay*>(this)->VenueHeadLine(s); }
const std::u16string& RaceDay::VenueDateLine(int s) const { return const_cast<RaceDay*>(this)->VenueDateLine(s); }
const std::u16string& RaceDay::VenueTitleLine(int s) const { return const_cast<RaceDay*>(this)->VenueTitleLine(s); }
int RaceDay::VenueRaceCount(int s) const { return const_cast<RaceDay*>(this)->VenueRaceCount(s); }
int RaceDay::SlotOfVenue(int v) const { return const_cast<RaceDay*>(this)->SlotOfVenue(v); }
const std::u16string& RaceDay::RaceHeaderLine(int s, int r) const {
    return const_cast<RaceDay*>(this)->RaceHeaderLine(s, r);
}
const std::u16string& RaceDay::BoatLine(int s, int r, int b) const {
    return const_cast<RaceDay*>(this)->BoatLine(s, r, b);
}

}  // namespace ap
