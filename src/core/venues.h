// The 24 venues: numbers 1..24 and their names, as every file and window uses them.
#pragma once

#include <string>

namespace ap {

inline constexpr int kVenueNumbers = 24;

// Name of venue n (1..24), "" for any other number.
std::u16string VenueName(int n);

}  // namespace ap
