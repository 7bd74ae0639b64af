// The race day as read from one entry file: the head, date and title lines of each venue block,
// and the header and boat lines of each race. A value the entry-file reader returns; the program's
// state holds the current one.
//
// Indexed accessors keep the fixed bounds and raise AppError 9 past them, which is how an entry
// file with too many venues or races fails.
#pragma once

#include <array>
#include <memory>
#include <string>

namespace ap {

inline constexpr int kMaxVenueSlots = 30;     // venue blocks of one entry file
inline constexpr int kMaxHeadSlots = 99;      // head lines (the closing "FINALB" included)
inline constexpr int kMaxRaces = 99;
inline constexpr int kMaxBoats = 9;

class RaceDay {
public:
    RaceDay() = default;
    RaceDay(const RaceDay& other);
    RaceDay& operator=(const RaceDay& other);
    RaceDay(RaceDay&&) noexcept = default;
    RaceDay& operator=(RaceDay&&) noexcept = default;

    std::u16string EntryFileName;
    // Head lines read, the closing "FINALB" included: slots 1..VenueCount-1 are venues.
    int VenueCount = 0;

    // Accessors by slot (and race, boat), 0-based bounds as declared; AppError 9 outside them.
    std::u16string& VenueHeadLine(int slot);               // 0..99
    std::u16string& VenueDateLine(int slot);               // 0..30
    std::u16string& VenueTitleLine(int slot);              // 0..30
    int& VenueRaceCount(int slot);                         // 0..30
    int& SlotOfVenue(int venue);                           // 0..30, 0 = not in the file
    std::u16string& RaceHeaderLine(int slot, int race);    // 0..99 x 0..99
    std::u16string& BoatLine(int slot, int race, int boat);  // 0..99 x 0..99 x 0..9

    const std::u16string& VenueHeadLine(int slot) const;
    const std::u16string& VenueDateLine(int slot) const;
    const std::u16string& VenueTitleLine(int slot) const;
    int VenueRaceCount(int slot) const;
    int SlotOfVenue(int venue) const;
    const std::u16string& RaceHeaderLine(int slot, int race) const;
    const std::u16string& BoatLine(int slot, int race, int boat) const;

    // A race exists when its first boat line names a racer (columns 3-6 not empty).
    bool RaceExists(int slot, int race) const;

    // Venues listed (VenueCount - 1, never below 0).
    int Venues() const { return VenueCount > 0 ? VenueCount - 1 : 0; }

private:
    std::array<std::u16string, 100> headLines_;
    std::array<std::u16string, 31> dateLines_, titleLines_;
    std::array<int, 31> raceCounts_{};
    std::array<int, 31> slotOfVenue_{};
    // The races of a slot exist once a line of the slot is written (a venue of the file): a day of
    // few venues builds few strings. A slot's races never move, so references stay valid.
    struct RaceLines {
        std::u16string header;
        std::array<std::u16string, 10> boats;
    };
    using SlotRaces = std::array<RaceLines, 100>;
    SlotRaces& Races(int slot);
    const RaceLines* FindRace(int slot, int race) const;
    std::array<std::unique_ptr<SlotRaces>, 100> races_;
};

}  // namespace ap
