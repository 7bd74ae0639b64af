/*
 * Builds a race card from a RaceDayStore and checks it against one race's header line and six boat
 * lines. StoreWithRace writes race 1 of slot 1 directly into the day and makes it the current race
 * through WK_RCnt and WK_Race, and each test then edits lines or the racer table before asking
 * aptest::CardOfCurrentRace for the card. The tests cover captions copied from raw columns, how
 * the header's bet-type text becomes Toriatukai, joining racers by registration number, the
 * official sample file, and a current race out of bounds.
 */
#include "forecast/race_card.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "raceday/race_day_store.h"
#include "entry_fixture.h"
#include "input/entry_file.h"
#include "input/racer_record.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;

namespace {

// A racer record: registration number, kanji name (16 bytes), kana (15 bytes), prefecture (4 bytes).
RacerRecord Record(const std::string& number, const std::string& name, const std::string& prefecture) {
    // Each field is encoded with the Sjis helper and padded with blanks to its width. resize also
    // cuts a longer text down to the width.
    auto field = [](const std::string& utf8, size_t width) {
        std::string b = Sjis(utf8);
        b.resize(width, ' ');
        return b;
    };
    std::string bytes = number + field(name, 16) + field("ﾏｴﾀﾞ", 15) + field(prefecture, 4);
    // Whatever follows the prefecture is filled with '0' up to 412 bytes.
    bytes.resize(412, '0');
    return RacerRecord(bytes);
}

// Race 1 of slot 1 set directly in the store, the current race.
RaceDayStore StoreWithRace(const std::u16string& header) {
    RaceDayStore store;
    store.Day.VenueCount = 2;
    store.Day.RaceHeaderLine(1, 1) = header;
    // The boats get registration numbers 4001 to 4006, which is why boat 6 is read as 4006 further
    // down.
    for (int b = 1; b <= 6; ++b) store.Day.BoatLine(1, 1, b) = BoatText(b, IntegerText(4000 + b));
    // WK_RCnt picks slot 1 and WK_Race picks race 1, and together they make this race the current
    // one.
    store.WK_RCnt = 1;
    store.WK_Race = 1;
    return store;
}

}  // namespace

TEST(RaceCard, EveryCaptionIsItsRawColumn) {
    RaceDayStore store = StoreWithRace(HeaderLine(1, u"連単連複", u"予選特賞"));
    // Only boat 3 gets a full line. The other boats keep StoreWithRace's short lines.
    store.Day.BoatLine(1, 1, 3) = u"3 4321吉田　光48佐賀50A2 5.19 36.07 5.00 30.43 29 30.16 76 28.57 F 4 L 2 1  5 9";
    RaceCard card = aptest::CardOfCurrentRace(store);
    EXPECT_EQ(card.Race, u"　１");
    EXPECT_EQ(card.Race_Name, u"予選特賞");
    EXPECT_EQ(card.FixedEntryMark, u"");
    EXPECT_EQ(card.Tel_Time, u"１５：２０");
    EXPECT_EQ(card.BetTypes, u"連単連複");
    EXPECT_EQ(card.Toriatukai, u"連勝式同時発売");
    EXPECT_FALSE(card.TekityuVisible);

    const int i = 2;  // boat 3
    EXPECT_EQ(card.N_No[i], u"4321");
    EXPECT_EQ(card.N_Name[i], u" 吉田　光");
    EXPECT_EQ(card.N_Nen[i], u"48");
    EXPECT_EQ(card.N_DATA1[i], u"佐賀");
    EXPECT_EQ(card.N_Weight[i], u"50");
    EXPECT_EQ(card.N_CLASS[i], u"A2");
    EXPECT_EQ(card.Z_Win[i], u" 5.19");
    EXPECT_EQ(card.Z_Fuku[i], u" 36.07");
    EXPECT_EQ(card.T_Win[i], u" 5.00");
    EXPECT_EQ(card.T_Fuku[i], u" 30.43");
    EXPECT_EQ(card.M_No[i], u" 29");
    EXPECT_EQ(card.M_Fuku[i], u" 30.16");
    EXPECT_EQ(card.B_No[i], u" 76");
    EXPECT_EQ(card.B_Fuku[i], u" 28.57");
    const char16_t* results[] = {u"F ", u"4 ", u"L ", u"2 ", u"1 ", u" 5"};
    // The six recent results are two-character columns, and Res is indexed by result first and
    // boat second.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(card.Res[k][i], results[k]) << "Res_" << k + 1;
    EXPECT_EQ(card.Hayami[i], u" 9");
    EXPECT_EQ(card.N_No[5], u"4006");
    // Boat 6's short line has no column for this, and the caption comes back as two blanks.
    EXPECT_EQ(card.Hayami[5], u"  ");
}

TEST(RaceCard, BetTypesClosingTimeAndFixedEntry) {
    struct Case {
        std::u16string header;
        std::u16string telTime, toriatukai;
    } cases[] = {
        {HeaderLine(2, u"連複"), u"１５：２０", u"連勝複式"},
        {HeaderLine(2, u"連単"), u"１５：２０", u"連勝単式"},
        {HeaderLine(2, u"連単連複"), u"１５：２０", u"連勝式同時発売"},
        {HeaderLine(2, u"  連単連複  "), u"１５：２０", u"連勝式同時発売"},
        {HeaderLine(2, u""), u"１５：２０", u""},            // official files name no bet types
        {HeaderLine(2, u"連単複"), u"１５：２０", u"連単複"},  // unknown texts are shown as written
        {u"　２Ｒ  一般　　　　　　　　Ｈ１８００ｍ", u"", u""},  // no "：" at all
        {u"：３０連複", u"：３０", u"連勝複式"},                  // the colon in the first column
        {u"", u"", u""},
    };
    // The closing time is the text starting at the "：" and ending before the bet types, empty when
    // there is no colon. Toriatukai names the known bet-type texts and copies any unknown one as
    // written.
    for (const Case& c : cases) {
        RaceDayStore store = StoreWithRace(c.header);
        RaceCard card = aptest::CardOfCurrentRace(store);
        EXPECT_EQ(card.Tel_Time, c.telTime) << ToUtf8(c.header);
        EXPECT_EQ(card.Toriatukai, c.toriatukai) << ToUtf8(c.header);
    }

    RaceDayStore store = StoreWithRace(HeaderLine(3, u"連単", u"一般", u"進入固定"));
    EXPECT_EQ(aptest::CardOfCurrentRace(store).FixedEntryMark, u"進入固定");
    // A header with no fixed-entry text clears the mark.
    store.Day.RaceHeaderLine(1, 1) = HeaderLine(3);
    EXPECT_EQ(aptest::CardOfCurrentRace(store).FixedEntryMark, u"");
}

TEST(RaceCard, RacerJoinTakesTheLastMatchAndKeepsTheEntryFileOtherwise) {
    RaceDayStore store = StoreWithRace(HeaderLine(1));
    // Two records share number 4001. The later one, third in the table, is the one joined.
    store.RacerTable = {Record("4001", "先田一郎", "東京"), Record("4002", "二宮二郎", "大阪"),
                        Record("4001", "後藤一郎", "福岡")};
    // RacerCount states how many of the table's records count.
    store.RacerCount = 3;
    RaceCard card = aptest::CardOfCurrentRace(store);
    EXPECT_EQ(card.N_Name[0], u" 後藤一郎        ");  // the record's whole 16 bytes, trailing blanks kept
    EXPECT_EQ(card.N_DATA1[0], u"福岡");
    // RacerSlot is the matched record's one-based place in the table, and 0 means no match.
    EXPECT_EQ(card.RacerSlot[0], 3);
    EXPECT_EQ(card.N_Name[1], u" 二宮二郎        ");
    EXPECT_EQ(card.N_DATA1[1], u"大阪");
    // Boat 3's racer is not in the table: the entry file's name and region stay.
    EXPECT_EQ(card.N_Name[2], u" 前田健太");
    EXPECT_EQ(card.N_DATA1[2], u"福岡");
    EXPECT_EQ(card.RacerSlot[2], 0);
}

TEST(RaceCard, OfficialFileFirstRace) {
    // RealDayStore loads the official sample day, and race 1 of its first slot is made current.
    RaceDayStore store = RealDayStore();
    store.WK_RCnt = 1;
    store.WK_Race = 1;
    RaceCard card = aptest::CardOfCurrentRace(store);
    EXPECT_EQ(card.Race, u"　１");
    EXPECT_EQ(card.Race_Name, u"一般");
    EXPECT_EQ(card.Tel_Time, u"１５：２０");
    EXPECT_EQ(card.Toriatukai, u"");  // this file's headers carry no bet types
    EXPECT_EQ(card.N_No[0], u"4346");
    EXPECT_EQ(card.N_Name[0], u" 前田健太");
    EXPECT_EQ(card.N_CLASS[5], u"B2");
    EXPECT_EQ(card.Z_Win[0], u" 4.23");
    EXPECT_EQ(card.M_Fuku[0], u" 33.33");
}

TEST(RaceCard, ACurrentRaceOutsideTheBoundsIsAnIndexError) {
    RaceDayStore store;
    // Slot 100 lies outside the day, and the card must throw AppError with kIndexOutOfRange. If
    // nothing is thrown, FAIL ends the test.
    store.WK_RCnt = 100;
    store.WK_Race = 1;
    try {
        aptest::CardOfCurrentRace(store);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), kIndexOutOfRange);
    }
}
