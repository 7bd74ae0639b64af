// The member list of the current venue: rows once per racer from their first race, names from the
// racer table, the meeting score, the text sort of the headers and the resize placement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "forecast/member_list.h"
#include "raceday/race_day_store.h"
#include "forecast_test_helpers.h"
#include "test_support.h"

namespace {

using ap::MemberRow;

std::u16string Pad(std::u16string text, size_t width) {
    text.resize(width, u' ');
    return text;
}

// A boat line with the columns the list reads: number 3-6, motor 41-43 and 44-49, boat 50-52 and
// 53-58, this meeting's results 60-71.
std::u16string Boat(const std::u16string& number, const std::u16string& motor = u" 69",
                    const std::u16string& results = u" 1 2", const std::u16string& boat = u" 21") {
    return u"1 " + number + u"前田健太38福岡57B1 4.23 24.14 4.55 23.08" + motor + u" 33.33" + boat + u" 41.36" + u" " +
           Pad(results, 12) + u"  ";
}

class MemberList : public ::testing::Test {
protected:
    void SetUp() override {
        store.WK_RCnt = 2;
        store.Jyo = u"大村";
    }
    // Race `race` of the current slot with the given boat lines (boat 1 first).
    void Race(int race, const std::vector<std::u16string>& boats) {
        for (size_t b = 0; b < boats.size(); ++b)
            store.Day.BoatLine(store.WK_RCnt, race, static_cast<int>(b) + 1) = boats[b];
    }
    static std::vector<std::u16string> Column(const std::vector<MemberRow>& rows, int column) {
        std::vector<std::u16string> texts;
        for (const MemberRow& r : rows) texts.push_back(r.texts[static_cast<size_t>(column)]);
        return texts;
    }

    ap::RaceDayStore store;
};

TEST_F(MemberList, ListsEachRacerOnceWithTheValuesOfTheFirstRaceInOrderOfAppearance) {
    // Race 1 has no data and is skipped; race 2 has five boats (its last line names nobody).
    Race(2, {Boat(u"4300"), Boat(u"4100"), Boat(u"4200", u" 12", u"1 3", u" 34"), Boat(u"4400"), Boat(u"4500"), u""});
    Race(7, {Boat(u"4200", u" 99", u"1 3 5 2 4 6", u" 88"), Boat(u"4600"), Boat(u"4300"), Boat(u"4100"),
             Boat(u"4700"), Boat(u"4500")});
    // Another venue's racers stay out, and so do races past the twelfth.
    store.Day.BoatLine(1, 3, 1) = Boat(u"9999");
    Race(13, {Boat(u"4800")});

    const std::vector<MemberRow> rows = ap::BuildMemberList(store.Day, store.Racers(), store.WK_RCnt);
    EXPECT_EQ(Column(rows, ap::kMemberNo),
              (std::vector<std::u16string>{u"4300", u"4100", u"4200", u"4400", u"4500", u"4600", u"4700"}));
    const MemberRow& twice = rows[2];
    EXPECT_EQ(twice.texts[ap::kMemberMotorNo], u" 12");
    EXPECT_EQ(twice.texts[ap::kMemberMotorRate], u" 33.33");
    EXPECT_EQ(twice.texts[ap::kMemberBoatNo], u" 34");
    EXPECT_EQ(twice.texts[ap::kMemberBoatRate], u" 41.36");
    EXPECT_EQ(twice.texts[ap::kMemberResults], u"1 3         ");
    EXPECT_EQ(twice.texts[ap::kMemberScore], u" 8.00");
}

TEST_F(MemberList, NameComesFromTheLastRecordOfTheNumberAndIsEmptyWithoutOne) {
    fctest::SetRacers(store, {fctest::RacerBytes("4100").Put(5, aptest::Sjis("小野　陽")),
                              fctest::RacerBytes("4200").Put(5, "OLD"),
                              fctest::RacerBytes("4200").Put(5, "NEW")});
    Race(1, {Boat(u"4200"), Boat(u"4555"), Boat(u"4100"), Boat(u"4666"), Boat(u"4200"), Boat(u"4100")});

    const std::vector<MemberRow> rows = ap::BuildMemberList(store.Day, store.Racers(), store.WK_RCnt);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].texts[ap::kMemberName], u" NEW             ");
    EXPECT_EQ(rows[1].texts[ap::kMemberName], u"");  // after a named row all the same
    EXPECT_EQ(rows[2].texts[ap::kMemberName], u" 小野　陽        ");
    EXPECT_EQ(rows[3].texts[ap::kMemberName], u"");
}

TEST(MeetingScore, PointsPerRaceRun) {
    struct Case {
        const char16_t* results;
        const char16_t* score;
    };
    for (const Case& c : {
             Case{u"1 3 F       ", u" 2.00"},        // (10 + 6 - 10) / 3
             Case{u"            ", u"0"},            // no race run yet
             Case{u"", u"0"},                        // a short line
             Case{u"F L 6       ", u" 0.00"},        // a negative total scores nothing
             Case{u"1 1 1 1     ", u"10.00"},        // no blank in front from 10 on
             Case{u"1 2 3 4 5 6 ", u" 5.17"},        // 31 / 6
             Case{u"K 1         ", u" 5.00"},        // another mark is a race without points
             Case{u"L 1         ", u" 0.00"},        // a total of exactly 0
             Case{u"　 2         ", u" 8.00"},       // an ideographic blank is a blank
             Case{u"1 1 1 1 1 1 2", u"10.00"},       // only twelve characters count
         }) {
        EXPECT_EQ(ap::MeetingScore(c.results), c.score) << ap::ToUtf8(c.results);
    }
}

TEST_F(MemberList, HeaderClicksFlipTheOrderWhicheverColumnAndSortByCodeUnits) {
    Race(1, {Boat(u"4004", u" 10", u"1 1 1 1"), Boat(u"4001", u" 20", u"            "),
             Boat(u"4003", u" 30", u"2 3 2 2"), Boat(u"4002", u" 40", u"F L 1"), Boat(u"4006", u" 50", u"6 6"),
             Boat(u"4005", u" 60", u"5")});
    std::vector<MemberRow> rows = ap::BuildMemberList(store.Day, store.Racers(), store.WK_RCnt);
    ap::MemberListSort sort;
    ap::SortMemberRows(rows, sort.column(), sort.ascending());
    EXPECT_EQ(Column(rows, ap::kMemberNo),
              (std::vector<std::u16string>{u"4001", u"4002", u"4003", u"4004", u"4005", u"4006"}));

    sort.HeaderClick(ap::kMemberScore);  // first click after loading: descending
    EXPECT_FALSE(sort.ascending());
    ap::SortMemberRows(rows, sort.column(), sort.ascending());
    EXPECT_EQ(Column(rows, ap::kMemberScore),
              (std::vector<std::u16string>{u"10.00", u"0", u" 7.50", u" 2.00", u" 1.00", u" 0.00"}));

    sort.HeaderClick(ap::kMemberScore);
    ap::SortMemberRows(rows, sort.column(), sort.ascending());
    EXPECT_EQ(Column(rows, ap::kMemberScore),
              (std::vector<std::u16string>{u" 0.00", u" 1.00", u" 2.00", u" 7.50", u"0", u"10.00"}));

    // Another column does not reset the order: it flips again, to descending.
    sort.HeaderClick(ap::kMemberMotorNo);
    EXPECT_EQ(sort.column(), ap::kMemberMotorNo);
    ap::SortMemberRows(rows, sort.column(), sort.ascending());
    EXPECT_EQ(Column(rows, ap::kMemberMotorNo),
              (std::vector<std::u16string>{u" 60", u" 50", u" 40", u" 30", u" 20", u" 10"}));
}

TEST(MemberListLayout, FollowsTheWindowAndNeverGoesNegative) {
    const ap::MemberListLayout big = ap::LayOutMemberList(9000, 6000);
    EXPECT_DOUBLE_EQ(big.listWidth, 8600);
    EXPECT_DOUBLE_EQ(big.listHeight, 4200);
    EXPECT_DOUBLE_EQ(big.buttonLeft, 7400);
    EXPECT_DOUBLE_EQ(big.buttonTop, 5000);
    const ap::MemberListLayout tiny = ap::LayOutMemberList(300, 900);
    EXPECT_DOUBLE_EQ(tiny.listWidth, 0);
    EXPECT_DOUBLE_EQ(tiny.listHeight, 0);
    EXPECT_DOUBLE_EQ(tiny.buttonLeft, 0);
    EXPECT_DOUBLE_EQ(tiny.buttonTop, 0);
}

}  // namespace
