// The racer detail: which record the selected number finds, and the text of every value.
#include <gtest/gtest.h>

#include "forecast/racer_detail.h"
#include "raceday/race_day_store.h"
#include "forecast_test_helpers.h"
#include "test_support.h"

namespace {

using fctest::RacerBytes;

// A full record of racer 4321 with every field the window shows.
RacerBytes FullRecord() {
    RacerBytes r("4321");
    r.Put(5, aptest::Sjis("峰　竜太        "))
        .Put(21, aptest::Sjis("ﾐﾈ ﾘｭｳﾀ        "))
        .Put(36, aptest::Sjis("佐賀"))
        .Put(40, "A1")
        .Put(42, "S450312")   // era prefix, YYMMDD
        .Put(49, "1")
        .Put(50, "38172")
        .Put(55, "52")
        .Put(57, "AB")
        .Put(59, "0050")      // win rate .50
        .Put(63, "0000")      // top-two rate .0
        .Put(67, "007012153")  // firsts, seconds, starts
        .Put(76, "0302")      // finals, meeting wins
        .Put(80, "017")       // average start 0.17
        .Put(161, "A1A2B1")
        .Put(167, "7125")     // previous ability 71.25
        .Put(171, "6850")
        .Put(180, "20231101")
        .Put(188, "20240430")
        .Put(196, "085");
    // Course 1 full, course 2 blank (reads as zeros), course 6 full.
    r.Put(83, "0420731050225");
    r.Put(83 + 13 * 5, "  3 051 18600");
    r.Put(199, "012008");
    r.Put(199 + 34 * 5, "  1  0");
    return r;
}

TEST(RacerDetail, ShowsEveryValueOfTheFirstRecordOfTheNumber) {
    ap::RaceDayStore store;
    RacerBytes other = FullRecord();
    other.Put(5, "SECOND");
    fctest::SetRacers(store, {RacerBytes("1111"), FullRecord(), other});
    store.SelectedRacerNo = 4321;

    const ap::RacerDetail d = ap::LoadRacerDetail(store.Racers(), store.SelectedRacerNo);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(d.No, u"4321");
    EXPECT_EQ(d.KN_Name, u"峰　竜太        ");  // the lower slot, not "SECOND"
    EXPECT_EQ(d.K_Name, u"ﾐﾈ ﾘｭｳﾀ        ");
    EXPECT_EQ(d.Syusin, u"佐賀");
    EXPECT_EQ(d.Class, u"A1");
    EXPECT_EQ(d.YY, u"S45");
    EXPECT_EQ(d.MM, u"3");
    EXPECT_EQ(d.DD, u"12");
    EXPECT_EQ(d.Sex, u"男");
    EXPECT_EQ(d.Age, u"38");
    EXPECT_EQ(d.S_Height, u"172");
    EXPECT_EQ(d.S_Weight, u"52");
    EXPECT_EQ(d.Blood, u"AB");
    EXPECT_EQ(d.Win, u".50");
    EXPECT_EQ(d.F_Win, u".0");
    EXPECT_EQ(d.Win1cnt, u"7");
    EXPECT_EQ(d.Win2cnt, u"12");
    EXPECT_EQ(d.Totalcnt, u"153");
    EXPECT_EQ(d.WinRac, u"3");
    EXPECT_EQ(d.Wincnt, u"2");
    EXPECT_EQ(d.AveStart, u"0.17");
    EXPECT_EQ(d.LastClass1, u"A1");
    EXPECT_EQ(d.LastClass2, u"A2");
    EXPECT_EQ(d.LastClass3, u"B1");
    EXPECT_EQ(d.LastPower, u"71.25");
    EXPECT_EQ(d.Power, u"68.50");
    EXPECT_EQ(d.St_Count_Kikan, u"2023/11/01");
    EXPECT_EQ(d.Ed_Count_Kikan, u"2024/04/30");
    EXPECT_EQ(d.Yousei_Ki, u"85");

    EXPECT_EQ(d.S_Count[0], u"42");
    EXPECT_EQ(d.CF_Win[0], u"73.1");
    EXPECT_EQ(d.Ave_ST[0], u"0.50");
    EXPECT_EQ(d.Ave_ST_J[0], u"2.25");
    EXPECT_EQ(d.S1_Count[0], u"12");
    EXPECT_EQ(d.S2_Count[0], u"8");
    // A course group of blanks shows zeros in its own patterns.
    EXPECT_EQ(d.S_Count[1], u"0");
    EXPECT_EQ(d.CF_Win[1], u".0");
    EXPECT_EQ(d.Ave_ST[1], u"0.00");
    EXPECT_EQ(d.Ave_ST_J[1], u".00");
    EXPECT_EQ(d.S1_Count[1], u"0");
    EXPECT_EQ(d.S2_Count[1], u"0");
    EXPECT_EQ(d.S_Count[5], u"3");
    EXPECT_EQ(d.CF_Win[5], u"5.1");
    EXPECT_EQ(d.Ave_ST[5], u"0.18");
    EXPECT_EQ(d.Ave_ST_J[5], u"6.00");
    EXPECT_EQ(d.S1_Count[5], u"1");
    EXPECT_EQ(d.S2_Count[5], u"0");
}

TEST(RacerDetail, SexIsMaleOnlyForOne) {
    for (const auto& [stored, shown] : {std::pair{"1", u"男"}, std::pair{"2", u"女"}, std::pair{" ", u"女"}}) {
        EXPECT_EQ(ap::RacerDetailOf(RacerBytes("4001").Put(49, stored).Record(), u"4001").Sex, shown) << stored;
    }
}

TEST(RacerDetail, ANumberNoRecordHoldsGivesTheNumberAndEmptyValues) {
    ap::RaceDayStore store;
    fctest::SetRacers(store, {RacerBytes("0123").Put(40, "A1")});
    store.SelectedRacerNo = 123;  // the label's "0123" read as a number loses its zero
    const ap::RacerDetail d = ap::LoadRacerDetail(store.Racers(), store.SelectedRacerNo);
    EXPECT_FALSE(d.found);
    EXPECT_EQ(d.No, u"123");
    EXPECT_EQ(d.Class, u"");
    EXPECT_EQ(d.Win, u"");
    EXPECT_EQ(d.S_Count[0], u"");

    store.RacerTable.clear();
    store.RacerCount = 0;
    store.SelectedRacerNo = 4321;
    EXPECT_FALSE(ap::LoadRacerDetail(store.Racers(), store.SelectedRacerNo).found);
}

}  // namespace
