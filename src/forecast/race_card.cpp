#include "forecast/race_card.h"

#include "raceday/race_day_store.h"
#include "core/text.h"
#include "input/racer_file.h"

namespace ap {
namespace {

// Column pairs (first character, width) of the boat line for the plain captions.
struct Column {
    std::array<std::u16string, kBoatsPerRace> RaceCard::*label;
    int first;
    int width;
};

constexpr Column kBoatColumns[] = {
    {&RaceCard::N_No, 3, 4},     {&RaceCard::N_Nen, 11, 2},   {&RaceCard::N_DATA1, 13, 2},
    {&RaceCard::N_Weight, 15, 2}, {&RaceCard::N_CLASS, 17, 2}, {&RaceCard::Z_Win, 19, 5},
    {&RaceCard::Z_Fuku, 24, 6},  {&RaceCard::T_Win, 30, 5},   {&RaceCard::T_Fuku, 35, 6},
    {&RaceCard::M_No, 41, 3},    {&RaceCard::M_Fuku, 44, 6},  {&RaceCard::B_No, 50, 3},
    {&RaceCard::B_Fuku, 53, 6},  {&RaceCard::Hayami, 72, 2},
};

// The closing time and the bet types sit around the first full-width colon. A header without one
// (or with it in the first columns) shows what exists and no bet types.
void ReadClosingTime(const std::u16string& header, RaceCard& card) {
    size_t colon = header.find(u'：');
    if (colon == std::u16string::npos) return;
    int p = static_cast<int>(colon) + 1;
    int first = p - 2 < 1 ? 1 : p - 2;
    card.Tel_Time = Mid(header, first, p + 2 - first + 1);
    card.BetTypes = Trim(Mid(header, p + 3, 10));
}

}  // namespace

std::u16string TranslateBetTypes(std::u16string_view betTypes) {
    if (betTypes == u"連複") return u"連勝複式";
    if (betTypes == u"連単") return u"連勝単式";
    if (betTypes == u"連単連複") return u"連勝式同時発売";
    return std::u16string(betTypes);
}

RaceCard ShowRaceCard(RaceDayStore& store) {
    const RaceDay& day = store.Day;
    RaceCard card;
    card.slot = store.WK_RCnt;
    card.race = store.WK_Race;
    card.TekityuVisible = false;

    const std::u16string& header = day.RaceHeaderLine(card.slot, card.race);
    card.Race = Mid(header, 1, 2);
    card.Race_Name = Trim(Mid(header, 4, 13));
    card.FixedEntryMark = Trim(Mid(header, 13, 4));
    store.FixedEntryMark = card.FixedEntryMark;
    ReadClosingTime(header, card);
    card.Toriatukai = TranslateBetTypes(card.BetTypes);

    for (int b = 1; b <= kBoatsPerRace; ++b) {
        const std::u16string& line = day.BoatLine(card.slot, card.race, b);
        const int i = b - 1;
        for (const Column& c : kBoatColumns) (card.*c.label)[i] = Mid(line, c.first, c.width);
        card.N_Name[i] = u" " + Mid(line, 7, 4);
        for (int k = 1; k <= 6; ++k) card.Res[k - 1][i] = Mid(line, 60 + 2 * (k - 1), 2);

        // With duplicate registration numbers the last record wins, as the card always showed.
        int slot = FindRacerLast(store, card.N_No[i]);
        card.RacerSlot[i] = slot;
        if (slot > 0) {
            const RacerRecord& record = store.RacerTable[slot - 1];
            card.N_Name[i] = u" " + record.NameKanji();
            card.N_DATA1[i] = record.HomePrefecture();
        }
    }
    return card;
}

bool DayHasRacerInTable(const RaceDayStore& store) {
    const RaceDay& day = store.Day;
    const Column& number = kBoatColumns[0];
    for (int slot = 1; slot <= day.Venues(); ++slot) {
        for (int race = 1; race <= day.VenueRaceCount(slot); ++race) {
            for (int b = 1; b <= kBoatsPerRace; ++b) {
                if (FindRacerFirst(store, Mid(day.BoatLine(slot, race, b), number.first, number.width)) > 0) return true;
            }
        }
    }
    return false;
}

}  // namespace ap
