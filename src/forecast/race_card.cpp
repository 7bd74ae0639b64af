/*
 * Builds a RaceCard for one race from the race-day header line and the six boat lines. Each boat's
 * name and region are replaced by the racer table's record when one matches. The closing time and
 * bet types are cut from around the full-width colon of the header, and the bet types are then
 * spelled out. DayHasRacerInTable scans every boat line of the day and stops at the first match.
 */
#include "forecast/race_card.h"

#include "core/text.h"
#include "input/boat_line.h"
#include "input/race_day.h"
#include "input/racer_file.h"

namespace ap {
namespace {

// The closing time and the bet types sit around the first full-width colon. A header without one
// (or with it in the first columns) shows what exists and no bet types.
void ReadClosingTime(const std::u16string& header, RaceCard& card) {
    size_t colon = header.find(u'：');
    if (colon == std::u16string::npos) return;
    // p is the colon's 1-based position, and the time spans positions p - 2 to p + 2 inclusive, so
    // a colon at position 4 gives characters 2 to 6.
    int p = static_cast<int>(colon) + 1;
    // A colon in the first two positions clamps the start to 1, which shortens the time text.
    int first = p - 2 < 1 ? 1 : p - 2;
    card.Tel_Time = Mid(header, first, p + 2 - first + 1);
    card.BetTypes = Trim(Mid(header, p + 3, 10));
}

}  // namespace

std::u16string TranslateBetTypes(std::u16string_view betTypes) {
    if (betTypes == u"連複") return u"連勝複式";
    if (betTypes == u"連単") return u"連勝単式";
    if (betTypes == u"連単連複") return u"連勝式同時発売";
    // Any other text, the empty one included, passes through unchanged.
    return std::u16string(betTypes);
}

RaceCard ReadRaceCard(const RaceDay& day, std::span<const RacerRecord> racers, RaceRef at) {
    RaceCard card;
    card.slot = at.slot;
    card.race = at.race;
    card.TekityuVisible = false;

    const std::u16string& header = day.RaceHeaderLine(card.slot, card.race);
    card.Race = Mid(header, 1, 2);
    card.Race_Name = Trim(Mid(header, 4, 13));
    card.FixedEntryMark = Trim(Mid(header, 13, 4));
    ReadClosingTime(header, card);
    card.Toriatukai = TranslateBetTypes(card.BetTypes);

    for (int b = 1; b <= kBoatsPerRace; ++b) {
        const BoatLineFields line = ReadBoatLine(day.BoatLine(card.slot, card.race, b));
        const int i = b - 1;
        card.N_No[i] = line.Number;
        // The boat line's own name and region remain when the table has no record for the number.
        card.N_Name[i] = u" " + std::u16string(line.Name);
        card.N_Nen[i] = line.Age;
        card.N_DATA1[i] = line.Region;
        card.N_Weight[i] = line.Weight;
        card.N_CLASS[i] = line.Class;
        card.Z_Win[i] = line.NationalWin;
        card.Z_Fuku[i] = line.NationalTopTwo;
        card.T_Win[i] = line.LocalWin;
        card.T_Fuku[i] = line.LocalTopTwo;
        card.M_No[i] = line.MotorNo;
        card.M_Fuku[i] = line.MotorTopTwo;
        card.B_No[i] = line.BoatNo;
        card.B_Fuku[i] = line.BoatTopTwo;
        for (int k = 1; k <= 6; ++k) card.Res[k - 1][i] = line.Results[k - 1];
        card.Hayami[i] = line.Hayami;

        // With duplicate registration numbers the last record wins, as the card always showed.
        int slot = FindRacerLast(racers, card.N_No[i]);
        // RacerSlot keeps the 1-based table position, or 0 when the number is absent.
        card.RacerSlot[i] = slot;
        if (slot > 0) {
            const RacerRecord& record = racers[static_cast<size_t>(slot - 1)];
            card.N_Name[i] = u" " + record.NameKanji();
            card.N_DATA1[i] = record.HomePrefecture();
        }
    }
    return card;
}

bool DayHasRacerInTable(const RaceDay& day, std::span<const RacerRecord> racers) {
    for (int slot = 1; slot <= day.Venues(); ++slot) {
        for (int race = 1; race <= day.VenueRaceCount(slot); ++race) {
            for (int b = 1; b <= kBoatsPerRace; ++b) {
                // Only existence matters here, so the first match is enough.
                if (FindRacerFirst(racers, BoatLineNumber(day.BoatLine(slot, race, b))) > 0) return true;
            }
        }
    }
    return false;
}

}  // namespace ap
