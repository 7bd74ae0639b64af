// The race card of one race: the header captions of the race and one row per boat with the
// racer's entry-file data, joined with the racer's statistics record (name in kanji and home
// prefecture). The forecast reads the card right after it is built.
//
// `ReadRaceCard` is a function of the race day, the racer table and the race it names: it changes
// nothing and returns every caption the main window shows. Captions are the raw columns of the
// lines, blanks included, except where a member says trimmed. It raises AppError 9 only when the
// slot or race lies outside the race day's bounds.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace ap {

class RaceDay;
struct RacerRecord;

inline constexpr int kBoatsPerRace = 6;

// A race of the race day: its venue slot and race number.
struct RaceRef {
    int slot = 0;
    int race = 0;
};

struct RaceCard {
    // The race the card was built for.
    int slot = 0;
    int race = 0;

    // Race header.
    std::u16string Race{};            // characters 1-2 of the header, as written
    std::u16string Race_Name{};       // characters 4-16, trimmed
    std::u16string FixedEntryMark{};  // characters 13-16, trimmed ("進入固定" for a fixed-entry race)
    std::u16string Tel_Time{};        // the five characters around the first "：" ("" without one)
    std::u16string BetTypes{};        // bet types sold as written after the closing time, trimmed
    std::u16string Toriatukai{};      // the bet types as the card shows them (TranslateBetTypes)
    bool TekityuVisible = false;      // the hit picture of the result panel; a new card hides it

    // One element per boat: element b-1 is boat b.
    std::array<std::u16string, kBoatsPerRace> N_No{};      // registration number, 4 characters
    std::array<std::u16string, kBoatsPerRace> N_Name{};    // " " + name (record's 16-character name when found)
    std::array<std::u16string, kBoatsPerRace> N_Nen{};     // age
    std::array<std::u16string, kBoatsPerRace> N_DATA1{};   // home region (record's prefecture when found)
    std::array<std::u16string, kBoatsPerRace> N_Weight{};
    std::array<std::u16string, kBoatsPerRace> N_CLASS{};
    std::array<std::u16string, kBoatsPerRace> Z_Win{};     // national win rate
    std::array<std::u16string, kBoatsPerRace> Z_Fuku{};    // national top-two rate
    std::array<std::u16string, kBoatsPerRace> T_Win{};     // win rate at this venue
    std::array<std::u16string, kBoatsPerRace> T_Fuku{};    // top-two rate at this venue
    std::array<std::u16string, kBoatsPerRace> M_No{};      // motor number
    std::array<std::u16string, kBoatsPerRace> M_Fuku{};    // motor top-two rate
    std::array<std::u16string, kBoatsPerRace> B_No{};      // boat number
    std::array<std::u16string, kBoatsPerRace> B_Fuku{};    // boat top-two rate
    // Results of the meeting so far: Res[k-1][b-1] is the caption of `Res_k` for boat b (k = 1..6).
    std::array<std::array<std::u16string, kBoatsPerRace>, 6> Res{};
    std::array<std::u16string, kBoatsPerRace> Hayami{};    // the racer's other race of the day (早見)

    // Slot (1-based) of the racer record joined to each boat, the last match; 0 when not found.
    std::array<int, kBoatsPerRace> RacerSlot{};
};

// "連複" -> "連勝複式", "連単" -> "連勝単式", "連単連複" -> "連勝式同時発売" (exact comparisons);
// any other text is shown as it is.
std::u16string TranslateBetTypes(std::u16string_view betTypes);

// Builds the card of race `at` of `day`, joined with `racers`.
RaceCard ReadRaceCard(const RaceDay& day, std::span<const RacerRecord> racers, RaceRef at);

// True when the racer table holds a record of at least one racer of the race day. A day of none
// (a racer file of another period, or none at all) is forecast without any statistics.
bool DayHasRacerInTable(const RaceDay& day, std::span<const RacerRecord> racers);

}  // namespace ap
