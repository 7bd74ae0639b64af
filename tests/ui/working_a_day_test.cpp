// Working through the real race day of tests/data/real in the main window: the keys that step races
// and venues from anywhere in the window, Enter on a registration number, the entry window
// reopened over a loaded day, the marks of racers the racer file has no record of and the warning
// when it holds none of the day's racers, and a window that fits a 1366x768 screen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <set>

#include "core/platform.h"
#include "core/text.h"
#include "forecast/forecast.h"
#include "forecast/race_card.h"
#include "raceday/entry_load.h"
#include "raceday/race_day_store.h"
#include "ui/click_label.h"
#include "ui/entry_window.h"
#include "ui/forecast_view.h"
#include "ui/main_window.h"
#include "ui/racer_detail_window.h"
#include "ui/twips.h"
#include "engine/forecast_test_helpers.h"
#include "test_support.h"
#include "ui_helpers.h"

namespace {

using aptest::WhenModal;
using fctest::RacerBytes;

const QString kNoRecord = QString::fromUtf16(ap::kNoRecordMark);

class WorkingADay : public ::testing::Test {
protected:
    aptest::TempDir app;
    ap::RaceDayStore store;
    ap::ScriptedPlatform platform;
    std::unique_ptr<ap::Form1> form;

    void SetUp() override {
        store.AppFolder = app.text();
        store.ArchiveSupport = 1;
        form = std::make_unique<ap::Form1>(store, platform);
    }

    static std::u16string RealFile(const char* name) { return ap::FromUtf8(AQ_REAL_DATA) + u"/" + ap::FromUtf8(name); }

    // Loads the real entry file through the entry window and chooses the venue of slot 1.
    void LoadRealDay() {
        ap::Form2 entry(store, platform, form.get());
        platform.files.push_back(RealFile("B240401.TXT"));
        entry.Command1->click();
        ASSERT_GT(store.Day.Venues(), 2);
        entry.Command3[ap::VenueNumberOfSlot(store.Day, 1)]->click();
        ASSERT_EQ(store.WK_RCnt, 1);
        ASSERT_EQ(store.WK_Race, 1);
        // The day's racers are not in this table: the load warned once.
        ASSERT_EQ(platform.messages.size(), store.RacerTable.empty() ? 1u : 0u);
        platform.messages.clear();
    }

    void ShowActive() {
        form->resize(1366, 768);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
};

// A racer table holding the racers of boats 1 and 3 of the first race of slot 1 and nobody else.
void RacersOfBoatsOneAndThree(ap::RaceDayStore& store) {
    auto number = [&](int boat) { return ap::ToUtf8(ap::Mid(store.Day.BoatLine(1, 1, boat), 3, 4)); };
    fctest::SetRacers(store, {RacerBytes(number(1)).Starts(80).AverageStart("014").Ability("6000").Course(1, 20, "013"),
                              RacerBytes(number(3)).Starts(60).AverageStart("017").Ability("5230").Course(3, 10, "016")});
}

TEST_F(WorkingADay, PageKeysStepRacesAndVenuesFromAnywhereInTheWindow) {
    LoadRealDay();
    ShowActive();
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        int slotBefore, raceBefore;
        int slotAfter, raceAfter;
    };
    const Case cases[] = {
        {"PageDown = 次レース", Qt::Key_PageDown, Qt::NoModifier, 1, 1, 1, 2},
        {"PageUp = 前レース", Qt::Key_PageUp, Qt::NoModifier, 1, 2, 1, 1},
        {"PageUp on the first race", Qt::Key_PageUp, Qt::NoModifier, 1, 1, 1, 1},
        {"PageDown on the last race", Qt::Key_PageDown, Qt::NoModifier, 1, 12, 1, 12},
        {"Ctrl+PageDown = next venue", Qt::Key_PageDown, Qt::ControlModifier, 1, 5, 2, 1},
        {"Ctrl+PageUp = previous venue", Qt::Key_PageUp, Qt::ControlModifier, 2, 3, 1, 1},
        {"Ctrl+PageUp on the first venue", Qt::Key_PageUp, Qt::ControlModifier, 1, 4, 1, 4},
    };
    QWidget* focusTargets[] = {form->Combo1, form->Combo2, form->SSTab1->tabBar(), form->Card[0].N_No};
    for (const Case& c : cases) {
        for (QWidget* target : focusTargets) {
            const std::string where = std::string(c.what) + " in " + target->objectName().toStdString();
            form->Combo1->setCurrentIndex(c.slotBefore - 1);
            form->Combo2->setCurrentIndex(c.raceBefore - 1);
            ASSERT_EQ(store.WK_RCnt, c.slotBefore) << where;
            ASSERT_EQ(store.WK_Race, c.raceBefore) << where;
            target->setFocus();
            QTest::keyClick(target, static_cast<Qt::Key>(c.key), c.modifiers);
            EXPECT_EQ(store.WK_RCnt, c.slotAfter) << where;
            EXPECT_EQ(store.WK_Race, c.raceAfter) << where;
            // The lists and the card follow the store.
            EXPECT_EQ(form->Combo1->currentIndex(), c.slotAfter - 1) << where;
            EXPECT_EQ(form->Combo2->currentIndex(), c.raceAfter - 1) << where;
            ap::RaceDayStore copy = store;
            EXPECT_EQ(form->Card[0].N_No->text(), QString::fromStdU16String(aptest::CardOfCurrentRace(copy).N_No[0])) << where;
            EXPECT_EQ(form->SSTab1->currentIndex(), 0) << where << ": the keys never switch the tab";
        }
    }
    // The last venue of the list has no next one.
    const int last = form->Combo1->count() - 1;
    form->Combo1->setCurrentIndex(last);
    QTest::keyClick(form->Combo1, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(store.WK_RCnt, last + 1);
    EXPECT_TRUE(platform.messages.empty());

    // The buttons and lists tell their keys.
    EXPECT_TRUE(form->Command3->toolTip().contains(QStringLiteral("PageDown")));
    EXPECT_TRUE(form->Command4->toolTip().contains(QStringLiteral("PageUp")));
    EXPECT_TRUE(form->Combo1->toolTip().contains(QStringLiteral("Ctrl+PageDown")));
    EXPECT_TRUE(form->Combo1->toolTip().contains(QStringLiteral("Ctrl+PageUp")));
}

TEST_F(WorkingADay, KeysBeforeAnyDayShowTheRaceDayMessage) {
    ShowActive();
    for (int key : {Qt::Key_PageDown, Qt::Key_PageUp}) {
        for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
            platform.messages.clear();
            QTest::keyClick(form->Combo1, static_cast<Qt::Key>(key), modifiers);
            EXPECT_EQ(platform.messages.size(), 1u) << key << " " << modifiers;
        }
    }
}

TEST_F(WorkingADay, EnterOnARegistrationNumberOpensTheRacerDetail) {
    LoadRealDay();
    ShowActive();
    ap::ClickLabel* number = form->Card[2].N_No;
    EXPECT_EQ(number->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    bool opened = false;
    WhenModal<ap::Form4>([&](ap::Form4* detail) {
        opened = true;
        EXPECT_EQ(detail->No->text().trimmed(), number->text().trimmed());
        detail->Command1->click();
    });
    number->setFocus();
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_TRUE(opened);
    EXPECT_EQ(store.SelectedRacerNo, static_cast<long>(ap::ReadInteger(number->text().toStdU16String())));
}

TEST_F(WorkingADay, ReopenedEntryWindowOffersTheVenuesOfTheLoadedDay) {
    // Before any day: every button disabled.
    {
        ap::Form2 fresh(store, platform, form.get());
        for (int n = 1; n <= 24; ++n) EXPECT_FALSE(fresh.Command3[n]->isEnabled()) << n;
        EXPECT_FALSE(fresh.Command4->isEnabled());
    }
    LoadRealDay();
    std::set<int> venues;
    for (const ap::VenueItem& item : ap::VenueItems(store.Day)) venues.insert(item.venue);
    bool checked = false;
    WhenModal<ap::Form2>([&](ap::Form2* entry) {
        checked = true;
        for (int n = 1; n <= 24; ++n) EXPECT_EQ(entry->Command3[n]->isEnabled(), venues.count(n) == 1) << n;
        EXPECT_TRUE(entry->Command4->isEnabled());
        // Choosing a venue there needs no reload and keeps the day.
        entry->Command3[ap::VenueNumberOfSlot(store.Day, 2)]->click();
    });
    form->OpenEntryWindow();
    EXPECT_TRUE(checked);
    EXPECT_EQ(store.WK_RCnt, 2);
    EXPECT_FALSE(form->Jyo->text().isEmpty());
    EXPECT_FALSE(form->Card[0].N_No->text().isEmpty());
}

TEST_F(WorkingADay, RacersWithoutARecordAreMarkedButScoredAsComputed) {
    LoadRealDay();
    ShowActive();
    RacersOfBoatsOneAndThree(store);
    form->Combo2->setCurrentIndex(1);
    form->Combo2->setCurrentIndex(0);  // race 1 drawn again with the new table
    ap::RaceDayStore copy = store;
    const ap::RaceCard card = aptest::CardOfCurrentRace(copy);
    const ap::Forecast f = ap::ForecastRace(copy.Racers(), card, ap::kForecastInteractive);
    ap::ForecastView& view = form->Forecasts();
    for (int i = 0; i < 6; ++i) {
        const bool found = i == 0 || i == 2;
        const std::string where = "boat " + std::to_string(i + 1);
        ASSERT_EQ(f.Racers[i].Found, found) << where;
        EXPECT_EQ(view.A_Start[i]->text() == kNoRecord, !found) << where;
        EXPECT_EQ(view.St[i]->text() == kNoRecord, !found) << where;
        EXPECT_EQ(form->Card[i].N_No->property("noRecord").toBool(), !found) << where;
        for (const QWidget* w : {static_cast<const QWidget*>(view.A_Start[i]), static_cast<const QWidget*>(view.A_STBar[i]),
                                 static_cast<const QWidget*>(view.St[i]), static_cast<const QWidget*>(form->Card[i].N_Name)})
            EXPECT_EQ(w->toolTip() == QString::fromUtf16(ap::kNoRecordTip), !found) << where << " " << w->objectName().toStdString();
        // The computed values stand: the bar keeps its length (in the drawing's scale), the total its value.
        const double scale = double(view.A_STBar[0]->width()) / ap::TwipsToPixels(f.Racers[0].A_STBar, view.A_STBar[0]);
        EXPECT_NEAR(view.A_STBar[i]->width(), f.Racers[i].A_STBar * scale * view.A_STBar[i]->logicalDpiX() / 1440.0, 2) << where;
        EXPECT_EQ(view.Total[i]->text(), QString::fromStdU16String(f.Scores.Total[i])) << where;
        EXPECT_EQ(view.A_STBar[i]->styleSheet().contains(QStringLiteral("#c4c4c4")), !found) << where;
        // The mark is read whole, not cut by its column.
        for (const QLabel* l : {view.A_Start[i], view.St[i]})
            EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text())) << where << " " << l->objectName().toStdString();
    }
    EXPECT_EQ(view.A_Start[0]->text(), QStringLiteral(" 0.14"));
    EXPECT_FALSE(view.St[0]->text().isEmpty());
    EXPECT_NE(view.St[0]->text(), kNoRecord);

    // A race whose racers all have records shows no mark left over.
    std::vector<RacerBytes> everyone;
    for (int b = 1; b <= 6; ++b) everyone.push_back(RacerBytes(ap::ToUtf8(ap::Mid(store.Day.BoatLine(1, 1, b), 3, 4))).Starts(50));
    fctest::SetRacers(store, everyone);
    form->Combo2->setCurrentIndex(1);
    form->Combo2->setCurrentIndex(0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NE(view.A_Start[i]->text(), kNoRecord) << i;
        EXPECT_FALSE(form->Card[i].N_No->property("noRecord").toBool()) << i;
        EXPECT_TRUE(view.A_Start[i]->toolTip().isEmpty()) << i;
    }
}

TEST_F(WorkingADay, RookiesWithoutStartsAreMarkedLikeRacersWithoutARecord) {
    LoadRealDay();
    ShowActive();
    auto number = [&](int boat) { return ap::ToUtf8(ap::Mid(store.Day.BoatLine(1, 1, boat), 3, 4)); };
    struct Case {
        const char* what;
        int boat;
        QString timing;      // the start timing shown, or the mark
        const char16_t* tip;  // the tooltip of the timing, the bar and the table's ST
        bool greyBar;
        bool cardMarked;      // the card's number and name marked as having no record
    };
    const QString mark = QString::fromUtf16(ap::kNoRecordMark);
    const Case cases[] = {
        {"a racer with starts", 1, QStringLiteral(" 0.14"), u"", false, false},
        {"a rookie without starts", 2, mark, ap::kNoStartsTip, true, false},
        {"a rookie whose starts field is blank", 3, mark, ap::kNoStartsTip, true, false},
        {"a racer without a record", 4, mark, ap::kNoRecordTip, true, true},
    };
    fctest::SetRacers(store, {RacerBytes(number(1)).Starts(80).AverageStart("014").Ability("6000"),
                              RacerBytes(number(2)).Starts(0).AverageStart("000").Ability("0000"),
                              RacerBytes(number(3)).AverageStart("000"),
                              RacerBytes(number(5)).Starts(40).AverageStart("016"),
                              RacerBytes(number(6)).Starts(40).AverageStart("018")});
    form->Combo2->setCurrentIndex(1);
    form->Combo2->setCurrentIndex(0);  // race 1 drawn again with the new table
    ap::RaceDayStore copy = store;
    const ap::RaceCard card = aptest::CardOfCurrentRace(copy);
    const ap::Forecast f = ap::ForecastRace(copy.Racers(), card, ap::kForecastInteractive);
    ap::ForecastView& view = form->Forecasts();
    for (const Case& c : cases) {
        const int i = c.boat - 1;
        EXPECT_EQ(view.A_Start[i]->text(), c.timing) << c.what;
        EXPECT_EQ(view.St[i]->text() == mark, c.timing == mark) << c.what;
        for (const QWidget* w : {static_cast<const QWidget*>(view.A_Start[i]), static_cast<const QWidget*>(view.A_STBar[i]),
                                 static_cast<const QWidget*>(view.St[i])})
            EXPECT_EQ(w->toolTip(), QString::fromUtf16(c.tip)) << c.what << " " << w->objectName().toStdString();
        EXPECT_EQ(view.A_STBar[i]->styleSheet().contains(QStringLiteral("#c4c4c4")), c.greyBar) << c.what;
        EXPECT_EQ(form->Card[i].N_No->property("noRecord").toBool(), c.cardMarked) << c.what;
        // The forecast's arithmetic is untouched: the table's total is the computed one.
        EXPECT_EQ(view.Total[i]->text(), QString::fromStdU16String(f.Scores.Total[i])) << c.what;
    }
}

TEST_F(WorkingADay, DayWithoutAnyRacerOfTheFileWarnsOnceWhenLoaded) {
    struct Case {
        const char* what;
        std::function<void(ap::RaceDayStore&)> racers;
        bool warned;
    };
    const Case cases[] = {
        {"no racer table", [](ap::RaceDayStore&) {}, true},
        {"a table of other racers", [](ap::RaceDayStore& s) { fctest::SetRacers(s, {RacerBytes("0001"), RacerBytes("0002")}); }, true},
        // Most of the day's racers missing (a file of another layout or period) is told too.
        {"one racer of the day", [](ap::RaceDayStore& s) {
             fctest::SetRacers(s, {RacerBytes("0001"), RacerBytes(ap::ToUtf8(ap::Mid(s.Day.BoatLine(3, 7, 4), 3, 4)))});
         }, true},
        {"every racer of the day", [](ap::RaceDayStore& s) {
             std::vector<RacerBytes> all;
             for (int slot = 1; slot <= s.Day.Venues(); ++slot)
                 for (int race = 1; race <= s.Day.VenueRaceCount(slot); ++race)
                     for (int boat = 1; boat <= 6; ++boat)
                         all.push_back(RacerBytes(ap::ToUtf8(ap::Mid(s.Day.BoatLine(slot, race, boat), 3, 4))));
             fctest::SetRacers(s, all);
         }, false},
    };
    for (const Case& c : cases) {
        ap::RaceDayStore fresh;
        fresh.AppFolder = app.text();
        ap::ScriptedPlatform quiet;
        // The racer table is read at start-up, before the day: a day read once gives the numbers.
        ASSERT_TRUE(ap::LoadEntryFile(fresh, quiet, nullptr, RealFile("B240401.TXT")).loaded);
        c.racers(fresh);
        const ap::RaceDay day = fresh.Day;
        fresh.Day = ap::RaceDay();

        ap::ScriptedPlatform seen;
        ap::Form1 main(fresh, seen);
        ap::Form2 entry(fresh, seen, &main);
        seen.files.push_back(RealFile("B240401.TXT"));
        entry.Command1->click();
        ASSERT_EQ(fresh.Day.Venues(), day.Venues()) << c.what;
        ASSERT_EQ(seen.messages.size(), c.warned ? 1u : 0u) << c.what;
        if (c.warned) {
            EXPECT_EQ(seen.messages[0].icon, ap::MsgIcon::Warning) << c.what;
            EXPECT_NE(seen.messages[0].text.find(u"ファン手帳ファイル"), std::u16string::npos) << c.what;
        }
        // Choosing venues and races says nothing more.
        entry.Command3[ap::VenueNumberOfSlot(fresh.Day, 1)]->click();
        main.Command3->click();
        EXPECT_EQ(seen.messages.size(), c.warned ? 1u : 0u) << c.what;
    }
}

TEST_F(WorkingADay, RacerDetailOfANumberWithoutRecordSaysSoInOneLine) {
    fctest::SetRacers(store, {RacerBytes("4444").AverageStart("015")});
    struct Case {
        long number;
        bool found;
    };
    for (const Case c : {Case{4444, true}, Case{9999, false}}) {
        store.SelectedRacerNo = c.number;
        ap::Form4 detail(store);
        detail.show();
        EXPECT_EQ(detail.NoRecord->isVisible(), !c.found) << c.number;
        EXPECT_EQ(detail.No->isVisible(), c.found) << c.number;
        EXPECT_EQ(detail.S_Count[0]->isVisible(), c.found) << c.number;
        if (!c.found) {
            EXPECT_TRUE(detail.NoRecord->text().contains(QString::number(c.number))) << c.number;
        }
        EXPECT_TRUE(detail.Command1->isVisible());
    }
}

TEST_F(WorkingADay, WindowFitsA1366x768ScreenWithEveryTabShown) {
    LoadRealDay();
    ShowActive();
    for (int tab = 0; tab < form->SSTab1->count(); ++tab) {
        form->SSTab1->setCurrentIndex(tab);
        QApplication::processEvents();
    }
    // The window frame (title bar) and a panel of the desktop take some of the screen's height.
    const QSize least = form->minimumSize().expandedTo(form->minimumSizeHint());
    EXPECT_LE(least.width(), 1366);
    EXPECT_LE(least.height(), 768 - 60);
}

}  // namespace
