// Today's official files through the readers that use them: every race card of a real day, the bet
// type of the output runs when the header names none, and the birthplace in the racer detail.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/platform.h"
#include "core/text.h"
#include "input/racer_file.h"
#include "forecast/race_card.h"
#include "forecast/racer_detail.h"
#include "output/forecast_file.h"
#include "raceday/entry_load.h"
#include "raceday/race_day_store.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;
namespace fs = std::filesystem;

namespace {

bool IsFourDigits(const std::u16string& t) {
    if (t.size() != 4) return false;
    for (char16_t c : t)
        if (c < u'0' || c > u'9') return false;
    return true;
}

std::vector<std::u16string> LinesOf(const std::string& bytes) {
    const std::u16string text = DecodeCp932(bytes);
    std::vector<std::u16string> lines;
    for (size_t at = 0, end; (end = text.find(u"\r\n", at)) != std::u16string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

}  // namespace

// The real day, plain and as the official archive: every venue's every race shows a card with its
// closing time, six registration numbers and no bet types.
TEST(TodayEntryFile, EveryRaceCardOfARealDayAppears) {
    for (const char* name : {"B240401.TXT", "b240401.lzh"}) {
        SCOPED_TRACE(name);
        TempDir app, user;
        fs::copy_file(RealData(name), user / name);
        RaceDayStore store;
        store.AppFolder = app.text();
        store.ArchiveSupport = 1;
        ScriptedPlatform platform;
        const EntryLoadResult loaded = LoadEntryFile(store, platform, nullptr, FromUtf8((user / name).string()));
        ASSERT_TRUE(loaded.loaded);
        EXPECT_TRUE(platform.messages.empty());
        ASSERT_EQ(loaded.venues.size(), 11u);

        int cards = 0;
        for (const VenueItem& venue : loaded.venues) {
            ASSERT_EQ(store.Day.VenueRaceCount(venue.slot), 12) << venue.venue;
            store.WK_RCnt = venue.slot;
            for (int race = 1; race <= 12; ++race) {
                SCOPED_TRACE(std::to_string(venue.venue) + " race " + std::to_string(race));
                store.WK_Race = race;
                const RaceCard card = aptest::CardOfCurrentRace(store);
                EXPECT_EQ(card.Race.size(), 2u);
                EXPECT_EQ(card.Tel_Time.size(), 5u);
                EXPECT_EQ(Mid(card.Tel_Time, 3, 1), u"：");
                EXPECT_EQ(card.BetTypes, u"");
                EXPECT_EQ(card.Toriatukai, u"");
                for (const std::u16string& number : card.N_No) EXPECT_TRUE(IsFourDigits(number)) << ToUtf8(number);
                ++cards;
            }
            EXPECT_TRUE(store.Day.BoatLine(venue.slot, 13, 1).empty());
        }
        EXPECT_EQ(cards, 132);
    }
}

// A real header line names no bet type: the own format falls back on the race number. The same
// line with a bet type after the closing time keeps the type it names.
TEST(TodayEntryFile, OutputBetTypeFallsBackOnTheRaceNumber) {
    RaceDayStore store;
    store.Day = ReadEntryFile(ReadBytes(TestData("today/entry_nodata_blocks.TXT")));
    store.Day.EntryFileName = u"B240401.TXT";
    const int slot = store.Day.SlotOfVenue(24);
    ASSERT_EQ(slot, 2);
    EXPECT_EQ(store.Day.RaceHeaderLine(slot, 1),
              u"　１Ｒ  一般　　　　          Ｈ１８００ｍ  電話投票締切予定１５：２０ ");

    auto betTypes = [&] {
        store.WK_RCnt = slot;
        ByteSink sink;
        EXPECT_EQ(WriteOwnVenueBlock(aptest::SourceOf(store), sink, 24), 12);
        const std::vector<std::u16string> lines = LinesOf(sink.bytes);
        std::vector<std::u16string> types;
        for (int race = 1; race <= 12; ++race) {
            const std::u16string& line = lines.at(static_cast<size_t>(2 + race));
            EXPECT_EQ(Left(line, 3), RaceNumberText(race) + u"R");
            types.push_back(Mid(line, 6, 2));
        }
        return types;
    };
    std::vector<std::u16string> byRace(12, u"連単");
    byRace[0] = byRace[1] = byRace[2] = u"連複";
    EXPECT_EQ(betTypes(), byRace);

    for (int race = 1; race <= 12; ++race) store.Day.RaceHeaderLine(slot, race) += u"連単";
    EXPECT_EQ(betTypes(), std::vector<std::u16string>(12, u"連単"));
}

// The detail of racer 2538 of a real file: home prefecture 東京, birthplace 千葉; the same record in
// the 412-byte layout has no birthplace and the same other values.
TEST(TodayRacerFile, DetailShowsTheBirthplaceOfTodaysRecords) {
    const std::string today = ReadBytes(TestData("today/racer_fan2210_3rec.txt"));
    std::string old;
    for (size_t at = 0; at < today.size(); at += kTodayRacerRecordBytes) old += today.substr(at, 410) + "\r\n";

    RacerDetail details[2];
    for (int k = 0; k < 2; ++k) {
        RaceDayStore store;
        store.RacerTable = ParseRacerRecords(k == 0 ? today : old);
        store.RacerCount = static_cast<int>(store.RacerTable.size());
        store.SelectedRacerNo = 2538;
        details[k] = LoadRacerDetail(store.Racers(), store.SelectedRacerNo);
        ASSERT_TRUE(details[k].found);
    }
    const RacerDetail& d = details[0];
    EXPECT_EQ(d.No, u"2538");
    EXPECT_EQ(d.KN_Name, u"高　橋　　二　朗");
    EXPECT_EQ(d.Syusin, u"東京");
    EXPECT_EQ(d.Birthplace, u"千　葉");
    EXPECT_EQ(d.YY, u"S24");
    EXPECT_EQ(d.Win, u"4.24");
    EXPECT_EQ(d.Power, u"47.00");
    EXPECT_EQ(d.S_Count[0], u"17");
    EXPECT_EQ(d.CF_Win[0], u"29.4");
    EXPECT_EQ(d.Ave_ST_J[5], u"5.10");

    RacerDetail oldWithBirthplace = details[1];
    EXPECT_EQ(oldWithBirthplace.Birthplace, u"");
    oldWithBirthplace.Birthplace = d.Birthplace;
    EXPECT_EQ(oldWithBirthplace.KN_Name, d.KN_Name);
    EXPECT_EQ(oldWithBirthplace.Power, d.Power);
    EXPECT_EQ(oldWithBirthplace.CF_Win, d.CF_Win);
    EXPECT_EQ(oldWithBirthplace.S2_Count, d.S2_Count);
    EXPECT_EQ(oldWithBirthplace.Ed_Count_Kikan, d.Ed_Count_Kikan);
}
