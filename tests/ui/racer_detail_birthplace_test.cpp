// The racer detail window with today's racer records: the birthplace row appears only for a record
// that holds one, so a 412-byte record shows the window as before.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "input/racer_file.h"
#include "raceday/race_day_store.h"
#include "test_support.h"
#include "ui/racer_detail_window.h"

namespace {

ap::RaceDayStore StoreOf(const std::string& bytes) {
    ap::RaceDayStore store;
    store.RacerTable = ap::ParseRacerRecords(bytes);
    store.RacerCount = static_cast<int>(store.RacerTable.size());
    store.SelectedRacerNo = 2538;
    return store;
}

TEST(RacerDetailWindow, BirthplaceOnlyForTodaysRecords) {
    const std::string today = aptest::ReadBytes(aptest::TestData("today/racer_fan2210_3rec.txt"));
    std::string old;
    for (size_t at = 0; at < today.size(); at += ap::kTodayRacerRecordBytes) old += today.substr(at, 410) + "\r\n";

    const ap::RaceDayStore todayStore = StoreOf(today);
    ap::Form4 todayForm(todayStore);
    todayForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&todayForm));
    EXPECT_TRUE(todayForm.Birthplace->isVisible());
    EXPECT_TRUE(todayForm.BirthplaceCaption->isVisible());
    EXPECT_EQ(todayForm.BirthplaceCaption->text(), QStringLiteral("出生地"));
    EXPECT_EQ(todayForm.Birthplace->text(), QStringLiteral("千　葉"));
    EXPECT_EQ(todayForm.Syusin->text(), QStringLiteral("東京"));

    const ap::RaceDayStore oldStore = StoreOf(old);
    ap::Form4 oldForm(oldStore);
    oldForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&oldForm));
    EXPECT_FALSE(oldForm.Birthplace->isVisible());
    EXPECT_FALSE(oldForm.BirthplaceCaption->isVisible());
    EXPECT_EQ(oldForm.Syusin->text(), QStringLiteral("東京"));
    EXPECT_EQ(oldForm.Power->text(), todayForm.Power->text());
    // The hidden row takes no room: the rows around it keep their usual pitch.
    EXPECT_EQ(oldForm.Class->y() - oldForm.Syusin->y(), oldForm.Blood->y() - oldForm.Class->y());
    EXPECT_GT(todayForm.Class->y(), todayForm.Birthplace->y());
    EXPECT_GT(todayForm.Birthplace->y(), todayForm.Syusin->y());
}

}  // namespace
