// The race result window: what it draws for a race with a flying start, and its empty state when
// the day has no results file.
#include <gtest/gtest.h>

#include <array>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>

#include "raceday/race_day_store.h"
#include "engine/results_fixture.h"
#include "test_support.h"
#include "ui/result_window.h"
#include "ui/twips.h"
#include "ui_helpers.h"

using namespace ap;
using namespace aptest;

namespace {

// The day B240401.TXT with venue 24 (大村) current, race 1.
struct WindowDay {
    TempDir data, app;
    RaceDayStore store;
    ScriptedPlatform platform;

    WindowDay() {
        store.AppFolder = app.text();
        store.DataFolder = data.text() + u"/";
        store.ArchiveSupport = 1;
        store.Day.EntryFileName = u"B240401.TXT";
        store.Day.VenueHeadLine(1) = u"24KBGN";
        store.WK_RCnt = 1;
        store.WK_Race = 1;
        store.Jyo = u"大村";
    }
};

void SaveShot(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("AQ_SHOTS")) w->grab().save(QString::fromUtf8(dir) + "/" + name);
}

}  // namespace

TEST(ResultWindow, DrawsTheRaceWithAFlyingStart) {
    WindowDay day;
    RaceFixture race;
    race.finish = {FinishText(u"01", u'1', u'1', u" 0.12", u"1.49.8"), FinishText(u"02", u'3', u'3', u" 0.17", u"1.51.2"),
                   FinishText(u"03", u'4', u'4', u" 0.09", u"1.52.0"), FinishText(u"04", u'5', u'5', u" 0.20", u" .  . "),
                   FinishText(u"05", u'6', u'6', u" 0.25", u" .  . "), FinishText(u"F ", u'2', u'2', u"F0.02", u" .  . ")};
    race.payouts = {WinText(u'1', 150), PlaceText(u'1', 130, u'3', 300), PairText(u"連単", u"1-3", 1260, 4),
                    PairText(u"連複", u"1-3", 760, 3)};
    ResultsFixture fx;
    fx.Venue(24).Race(race).End(24);
    WriteBytes(day.data / "K240401.TXT", fx.Bytes());

    Form7 w(day.store, day.platform);
    w.show();
    EXPECT_EQ(w.windowTitle(), Q(u"競走結果"));
    EXPECT_EQ(w.Jyo->text(), Q(u" 大村"));
    EXPECT_EQ(w.Race->text(), Q(u"　1Ｒ"));
    EXPECT_EQ(w.Command1->text(), Q(u"閉じる"));
    EXPECT_EQ(w.GOAL[5]->text(), Q(u"F "));
    EXPECT_EQ(w.N_No[0]->text(), Q(u"1.49.8"));
    EXPECT_EQ(w.R_Tan1->text(), Q(u"150円"));
    EXPECT_EQ(w.R_Rtan1->text(), Q(u"1,260円"));
    EXPECT_EQ(w.R_Rfninki1->text(), Q(u"3番人気"));
    EXPECT_EQ(w.Kimarite->text(), Q(u"逃げ"));
    EXPECT_TRUE(w.Win5->isVisible() && w.Ya2->isVisible());
    EXPECT_FALSE(w.Win7->isVisible());
    // The flying boat stands ahead of the on-time place, its timing in red.
    EXPECT_TRUE(w.Fune2[1]->isVisible());
    EXPECT_EQ(w.Fune2[1]->x(), TwipsToPixels(2160 + 2160 * 0.02, &w));
    EXPECT_EQ(w.Fune2[1]->y(), TwipsToPixels(120 + 360 * 2, &w));
    EXPECT_EQ(w.Comment[1]->text(), Q(u" F0.02"));
    EXPECT_TRUE(w.Comment[1]->styleSheet().contains("255, 0, 0"));
    EXPECT_TRUE(w.Henkan[1]->isVisible());
    EXPECT_FALSE(w.Henkan[0]->isVisible());
    EXPECT_EQ(w.R_Msg->y(), TwipsToPixels(120 + 360 * 1, &w));
    SaveShot(&w, "result_window_flying.png");
    w.Command1->click();
    EXPECT_FALSE(w.isVisible());
}

TEST(ResultWindow, NoResultsFileOpensWithNothingShown) {
    WindowDay day;
    bool checked = false;
    WhenModal<Form7>([&](Form7* w) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_FALSE(w->GOAL[i]->isVisible()) << i;
            EXPECT_FALSE(w->Fune2[i]->isVisible()) << i;
            EXPECT_FALSE(w->Comment[i]->isVisible()) << i;
        }
        EXPECT_FALSE(w->R_Msg->isVisible());
        EXPECT_EQ(w->Jyo->text(), Q(u" 大村"));
        checked = true;
        w->Command1->click();
    });
    const RaceResult r = ShowRaceResultWindow(day.store, day.platform, nullptr);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(r.ResultsMissing);
    EXPECT_TRUE(day.platform.messages.empty());
}

// Today's official file: a race of 2024-04-01 read from the day's archive, with the ３連単 and
// ３連複 rows under the exacta; a classic file leaves those rows hidden.
TEST(ResultWindow, DrawsARaceOfTodaysFileWithTheTrifectaRows) {
    WindowDay day;
    std::filesystem::copy_file(RealData("k240401.lzh"), day.data / "k240401.lzh");
    day.store.WK_Race = 11;
    Form7 w(day.store, day.platform);
    w.show();
    ASSERT_FALSE(w.Result().Failure);
    EXPECT_EQ(day.store.ArchiveSupport, 1);
    EXPECT_EQ(w.N_Name[5]->text(), Q(u" 田　中　　太一郎"));  // the eight characters of today's name
    EXPECT_EQ(w.Kimarite->text(), Q(u"まくり"));
    EXPECT_EQ(w.R_Rtan1->text(), Q(u"3,600円"));
    EXPECT_EQ(w.R_Rfuku1->text(), Q(u"1,130円"));
    EXPECT_TRUE(w.TrifectaHeading->isVisible() && w.TrioHeading->isVisible());
    EXPECT_EQ(w.R_3Rtan[0].Payout->text(), Q(u"15,590円"));
    EXPECT_EQ(w.R_3Rfuku[0].Payout->text(), Q(u"5,610円"));
    EXPECT_TRUE(w.R_3Rtan[0].Boats[2]->isVisible() && w.R_3Rtan[0].Bars[1]->isVisible());
    EXPECT_FALSE(w.R_3Rtan[1].Boats[0]->isVisible());
    EXPECT_FALSE(w.Win7->isVisible() || w.Win3->isVisible());  // 拡連複 is no dead heat
    if (const char* dir = std::getenv("AQ_SHOTS")) w.grab().save(QString::fromUtf8(dir) + "/result_window_today.png");

    RaceFixture race;
    ResultsFixture fx;
    fx.Venue(24).Race(race).End(24);
    std::filesystem::remove(day.data / "k240401.lzh");
    WriteBytes(day.data / "K240401.TXT", fx.Bytes());
    day.store.WK_Race = 1;
    Form7 classic(day.store, day.platform);
    classic.show();
    EXPECT_FALSE(classic.TrifectaHeading->isVisible() || classic.R_3Rtan[0].Boats[0]->isVisible());
}

// Every payout row puts its popularity in one column; a void bet type's "不成立" stands where its
// boats would, not among the payouts.
TEST(ResultWindow, PopularityInOneColumnAndVoidInTheCombinationColumn) {
    RaceResult r;
    r.R_Rfuku1 = u"1,130円";
    r.R_Rfninki1 = u"3番人気";
    r.R_Rtan1 = kVoidPayout;
    r.R_Rtninki1 = u"";
    r.Win1 = {1, true};
    r.Win2 = {2, true};
    r.TripleRows = true;
    r.R_3Rtan[0] = {{BoatImage{1, true}, BoatImage{2, true}, BoatImage{3, true}}, true, u"15,590円", u"41番人気"};
    r.R_3Rfuku[0] = {{}, false, std::u16string(kVoidPayout), u""};
    Form7 w(r);
    w.show();

    for (const auto& column : {std::array<const QLabel*, 4>{w.R_Rfninki1, w.R_Rtninki1, w.R_3Rtan[0].Popularity, w.R_3Rfuku[0].Popularity},
                               std::array<const QLabel*, 4>{w.R_Rfninki2, w.R_Rtninki2, w.R_3Rtan[1].Popularity, w.R_3Rfuku[1].Popularity}}) {
        for (const QLabel* l : column) EXPECT_EQ(l->x(), column[0]->x()) << l->objectName().toStdString();
    }
    // Payouts end at one edge.
    EXPECT_EQ(w.R_Rfuku1->geometry().right(), w.R_3Rtan[0].Payout->geometry().right());

    // Void: in the combination column, left of where the payouts stand.
    EXPECT_EQ(w.R_Rtan1->text(), Q(kVoidPayout));
    EXPECT_EQ(w.R_Rtan1->x(), w.Win5->x());
    EXPECT_EQ(w.R_3Rfuku[0].Payout->x(), w.R_3Rfuku[0].Boats[0]->x());
    EXPECT_LT(w.R_3Rfuku[0].Payout->x(), w.R_3Rtan[0].Payout->x());
    EXPECT_TRUE(w.R_Rtan1->alignment() & Qt::AlignLeft);

    // Drawn again with payouts, the labels return to their column.
    r.R_Rtan1 = u"3,600円";
    Form7 paid(r);
    paid.show();
    EXPECT_EQ(paid.R_Rtan1->geometry().right(), paid.R_Rfuku1->geometry().right());
}
