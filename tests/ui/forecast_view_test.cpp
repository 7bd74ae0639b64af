// The forecast view on the main window's tabs: captions, bar and picture positions in twips, the
// pictures of the picks and the verdict, an output-mode redraw and the cleared panels. Each case
// draws a forecast computed by the engine for a small race.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <map>

#include "core/platform.h"
#include "input/entry_file.h"
#include "input/racer_file.h"
#include "forecast/forecast.h"
#include "raceday/navigation.h"
#include "raceday/race_day_store.h"
#include "ui/forecast_view.h"
#include "ui/main_window.h"
#include "ui/twips.h"
#include "engine/forecast_test_helpers.h"
#include "test_support.h"
#include "ui_helpers.h"

namespace {

using aptest::Q;
using fctest::RacerBytes;

QString Text(const std::u16string& s) { return QString::fromStdU16String(s); }

// Shown by the view; the tab holding it may be in the background.
bool Shown(const QWidget* w) { return !w->isHidden(); }

// A widget placed at `left`, `top` twips of its drawing area, each rounded on its own.
void ExpectAt(const QWidget* w, double left, double top) {
    EXPECT_EQ(w->x(), ap::TwipsToPixels(left, w)) << w->objectName().toStdString();
    EXPECT_EQ(w->y(), ap::TwipsToPixels(top, w)) << w->objectName().toStdString();
}

class ForecastViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Boat 1's racer keeps to course 1, boat 2's splits 70/30 between courses 2 and 1, boat 3's
        // starts from course 6 and is slow (0.31 s leaves no start bar); boats 4..6 are not in the table.
        fctest::SetRacers(store, {RacerBytes("1001").Starts(80).AverageStart("014").Ability("6000").Course(1, 20, "013"),
                                  RacerBytes("1002").Starts(60).AverageStart("017").Ability("5230").Course(2, 7, "016").Course(1, 3, "018"),
                                  RacerBytes("1003").Starts(40).AverageStart("031").Ability("4000").Course(6, 12, "025")});
        card = fctest::MakeCard();
        card.M_Fuku[0] = u" 35.21";
        card.B_Fuku[0] = u" 41.36";
    }

    ap::Forecast Run(int mode = ap::kForecastInteractive) {
        ap::Forecast f = ap::ForecastRace(store.Racers(), card, mode);
        view.Show(f, card);
        return f;
    }

    ap::RaceDayStore store;
    ap::ScriptedPlatform platform;
    ap::Form1 form{store, platform};
    ap::ForecastView view{form};
    ap::RaceCard card;
};

TEST_F(ForecastViewTest, BasicDataBarsFollowTheForecast) {
    const ap::Forecast f = Run();

    for (int i = 0; i < 6; ++i) {
        // A racer without a record reads "データなし"; his computed bar keeps its length.
        EXPECT_EQ(view.A_Start[i]->text(), f.Racers[i].HasStartRecord() ? Text(f.Racers[i].A_Start) : QString::fromUtf16(ap::kNoRecordMark));
        EXPECT_EQ(view.A_STBar[i]->width(), ap::TwipsToPixels(f.Racers[i].A_STBar, view.A_STBar[i]));
        EXPECT_EQ(view.Moter[i]->text(), Text(f.Bars[i].MoterCaption));
        EXPECT_EQ(view.Borat[i]->text(), Text(f.Bars[i].BoratCaption));
        // The boat bar continues the motor bar on the same row.
        EXPECT_EQ(view.Borat[i]->x(), ap::TwipsToPixels(480 + f.Bars[i].MoterWidth, view.Borat[i]));
        EXPECT_EQ(view.Borat[i]->y(), view.Moter[i]->y());
        EXPECT_TRUE(Shown(view.Moter[i]));
    }
    EXPECT_EQ(view.A_Start[0]->text(), QStringLiteral(" 0.14"));
    EXPECT_EQ(Text(f.Racers[3].A_Start), QStringLiteral(" 0.00"));
    EXPECT_EQ(view.A_Start[3]->text(), QStringLiteral("データなし"));
    EXPECT_EQ(view.A_STBar[3]->width(), ap::TwipsToPixels(1815, view.A_STBar[3]));
    EXPECT_FALSE(Shown(view.A_STBar[2])) << "0.31 s leaves no bar";
    EXPECT_TRUE(Shown(view.A_STBar[0]));
    // All start bars begin at one left edge; a faster start reaches further.
    EXPECT_EQ(view.A_STBar[0]->x(), view.A_STBar[1]->x());
    EXPECT_GT(view.A_STBar[0]->width(), view.A_STBar[1]->width());
    EXPECT_EQ(view.Moter[0]->text(), QStringLiteral("35.21%"));
    EXPECT_EQ(view.Moter[0]->width(), ap::TwipsToPixels(852.1, view.Moter[0]));
    EXPECT_EQ(view.Borat[0]->text(), QStringLiteral("41.36%"));
}

TEST_F(ForecastViewTest, ShareBarsInCourseColoursWithoutEmptySegments) {
    const ap::Forecast f = Run();

    // Boat 2: 70 % from course 2 (black) then 30 % from course 1 (white, outlined).
    QLabel* first = view.Coce[1][0];
    QLabel* second = view.Coce[1][1];
    EXPECT_EQ(first->objectName(), QStringLiteral("Coce2_0"));
    EXPECT_EQ(first->text(), QStringLiteral("70"));
    EXPECT_EQ(second->text(), QStringLiteral("30"));
    EXPECT_EQ(first->x(), ap::TwipsToPixels(720, first));
    EXPECT_EQ(first->width(), ap::TwipsToPixels(1680, first));
    EXPECT_EQ(second->x(), ap::TwipsToPixels(720 + 1680, second));
    // Filled in the course colour, left of the centred number; white is outlined.
    auto fill = [](QLabel* l) { return l->grab().toImage().pixelColor(3, l->height() / 2); };
    EXPECT_EQ(fill(first), QColor(0, 0, 0));
    EXPECT_EQ(fill(second), QColor(255, 255, 255));
    EXPECT_NE(second->grab().toImage().pixelColor(0, second->height() / 2), QColor(255, 255, 255));
    for (int r = 2; r < 6; ++r) EXPECT_FALSE(Shown(view.Coce[1][r])) << r;
    // A racer without course data has no segment at all.
    for (int r = 0; r < 6; ++r) EXPECT_FALSE(Shown(view.Coce[4][r])) << r;
    EXPECT_EQ(fill(view.Coce[2][0]), QColor(0, 255, 0));

    auto* unit = form.findChild<QLabel*>(QStringLiteral("EntryDataUnit"));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->text(), QStringLiteral("単位：％"));
}

TEST_F(ForecastViewTest, FormationStartAndDevelopmentAtTheirTwipPositions) {
    const ap::Forecast f = Run();
    ASSERT_FALSE(f.FixedEntry);
    ASSERT_NE(f.Entry.SplitCourse, 0) << "the race should split into an inner and an outer group";

    for (int i = 0; i < 6; ++i) {
        ExpectAt(view.Fune1[i], f.Formation.Fune1Left[i], f.Formation.FuneTop[i]);
        ExpectAt(view.Fune2[i], f.Development.Fune2Left[i], f.Formation.FuneTop[i]);
        ExpectAt(view.Fune3[i], f.Development.Fune3Left[i], f.Formation.FuneTop[i]);
        EXPECT_FALSE(view.Fune1[i]->pixmap().isNull());
        EXPECT_TRUE(Shown(view.Fune1[i]) && Shown(view.Fune2[i]) && Shown(view.Fune3[i]));
        EXPECT_EQ(view.Comment[i]->text(), Text(f.Development.Comment[i]));
    }
    // Course rows run top to bottom in the predicted order.
    for (int p = 1; p < 6; ++p) {
        const int inner = f.Entry.PredictedEntry[p - 1] - 1;
        const int outer = f.Entry.PredictedEntry[p] - 1;
        EXPECT_LT(view.Fune1[inner]->y(), view.Fune1[outer]->y());
    }
    EXPECT_EQ(view.Comment[0]->text(), QStringLiteral("逃げ"));
    EXPECT_TRUE(Shown(view.SlowCaption));
    EXPECT_FALSE(Shown(view.FixedEntryCaption));
}

TEST_F(ForecastViewTest, FixedEntryDrawsEveryBoatInItsOwnRow) {
    card.FixedEntryMark = u"進入固定";
    const ap::Forecast f = Run();

    for (int b = 1; b <= 6; ++b) ExpectAt(view.Fune1[b - 1], 360, 360 * b + 120);
    EXPECT_TRUE(Shown(view.FixedEntryCaption));
    EXPECT_FALSE(Shown(view.SlowCaption));
    // The tactics still follow the predicted entry.
    for (int p = 0; p < 6; ++p) EXPECT_EQ(view.Comment[p]->text(), Text(f.Development.Comment[p]));
}

TEST_F(ForecastViewTest, TableRowsUnderTheirCaptions) {
    const ap::Forecast f = Run();

    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(view.Ninki[i]->text(), Text(f.Scores.Ninki[i]));
        EXPECT_EQ(view.Y_Name[i]->text(), Text(card.N_Name[i]));
        EXPECT_EQ(view.Pow[i]->text(), Text(f.Scores.Pow[i]));
        EXPECT_EQ(view.Mt[i]->text(), Text(f.Scores.Mt[i]));
        EXPECT_EQ(view.St[i]->text(), f.Racers[i].HasStartRecord() ? Text(f.Scores.St[i]) : QString::fromUtf16(ap::kNoRecordMark));
        EXPECT_EQ(view.Total[i]->text(), Text(f.Scores.Total[i]));
    }
    QStringList marks;
    for (QLabel* mark : view.Ninki) marks << mark->text();
    QStringList expected{QStringLiteral("◎"), QStringLiteral("○"), QStringLiteral("▲"),
                         QStringLiteral("△"), QStringLiteral("×"), QStringLiteral("  ")};
    marks.sort();
    expected.sort();
    EXPECT_EQ(marks, expected);
    EXPECT_EQ(view.Pow[3]->text(), QStringLiteral(" 0"));
    EXPECT_EQ(Text(f.Scores.St[3]), QStringLiteral(" 100"));
    EXPECT_EQ(view.St[3]->text(), QStringLiteral("データなし"));

    // Each value sits in the column of its caption.
    const char* captions[7] = {"枠番", "予想", "選手名", "能力", "ﾓｰﾀｰ", "ST", "総合値"};
    QLabel* row[7] = {view.Waku[0], view.Ninki[0], view.Y_Name[0], view.Pow[0], view.Mt[0], view.St[0], view.Total[0]};
    for (int c = 0; c < 7; ++c) {
        auto* head = qobject_cast<QLabel*>(form.ForecastGrid->itemAtPosition(0, c)->widget());
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->text(), QString::fromUtf8(captions[c]));
        EXPECT_EQ(form.ForecastGrid->itemAtPosition(1, c)->widget(), row[c]) << captions[c];
    }
}

// Ranks by national win rate alone (every other input equal, no racer in the table): each 0.1 of
// win rate is one point of total.
struct VerdictCase {
    const char* verdict;
    double winRates[6];
    bool exactaShown[3];
    int msgB;  // element of Msg_B shown, 0 for none
    bool tokuhou;
};

class ForecastViewVerdict : public ForecastViewTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(ForecastViewVerdict, PicksAndVerdictPictures) {
    const VerdictCase& c = GetParam();
    fctest::SetRacers(store, {});
    for (int b = 0; b < 6; ++b) card.Z_Win[b] = QString::number(c.winRates[b], 'f', 2).toStdU16String();
    const ap::Forecast f = Run();
    ASSERT_EQ(Text(f.Picks.ForecastVerdict), QString::fromUtf8(c.verdict));

    // The quinella block always shows the first three ranks.
    for (int n = 0; n < 3; ++n) {
        EXPECT_TRUE(Shown(view.Win[n])) << "Win" << n + 1;
        EXPECT_FALSE(view.Win[n]->pixmap().isNull()) << "Win" << n + 1;
    }
    EXPECT_EQ(view.Win[0]->toolTip(), QStringLiteral("%1号艇").arg(f.Scores.RankBoat[0]));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Shown(view.Win[3 + 2 * k]), c.exactaShown[k]) << "exacta pick " << k + 1;
        EXPECT_EQ(Shown(view.Win[4 + 2 * k]), c.exactaShown[k]) << "exacta pick " << k + 1;
        EXPECT_EQ(Shown(view.Osae[k]), c.exactaShown[k]) << "exacta pick " << k + 1;
        if (c.exactaShown[k]) {
            EXPECT_EQ(view.Win[3 + 2 * k]->toolTip(), QStringLiteral("%1号艇").arg(f.Picks.Win[3 + 2 * k]));
        }
    }
    for (int e : {2, 3, 5}) EXPECT_EQ(Shown(view.Msg_B[e]), e == c.msgB) << "Msg_B " << e;
    EXPECT_EQ(Shown(view.Tokuhou), c.tokuhou);
    EXPECT_EQ(Shown(view.Jisin), c.tokuhou);
    for (int e : {2, 3, 5}) EXPECT_FALSE(view.Msg_B[e]->pixmap().isNull());
    EXPECT_FALSE(view.Tokuhou->pixmap().isNull());
    EXPECT_FALSE(view.Jisin->pixmap().isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, ForecastViewVerdict,
    ::testing::Values(VerdictCase{"", {5.0, 4.0, 3.0, 2.0, 1.0, 0.5}, {true, true, false}, 0, false},
                      VerdictCase{"軸堅い", {9.0, 3.0, 2.5, 2.0, 1.5, 1.0}, {true, true, true}, 2, false},
                      VerdictCase{"三つ巴", {6.0, 5.5, 5.0, 1.0, 0.5, 0.2}, {true, true, false}, 3, false},
                      VerdictCase{"特　報", {8.0, 7.5, 2.0, 1.5, 1.0, 0.5}, {false, false, false}, 0, true},
                      VerdictCase{"一騎打", {8.0, 7.2, 3.5, 3.0, 2.0, 1.0}, {true, true, true}, 5, false}));

TEST_F(ForecastViewTest, OutputModeRedrawsOnlyWhatItComputes) {
    const ap::Forecast first = Run();
    const QRect motor = view.Moter[0]->geometry();
    const QRect boat1 = view.Fune1[0]->geometry();
    const QString comment = view.Comment[1]->text();

    card.M_Fuku[0] = u" 60.00";
    card.Z_Win[5] = u" 9.00";
    const ap::Forecast second = Run(ap::kForecastOutput);

    EXPECT_EQ(view.Moter[0]->geometry(), motor);
    EXPECT_EQ(view.Moter[0]->text(), QStringLiteral("35.21%"));
    EXPECT_EQ(view.Fune1[0]->geometry(), boat1);
    EXPECT_EQ(view.Comment[1]->text(), comment);
    EXPECT_EQ(view.Ninki[5]->text(), Text(second.Scores.Ninki[5]));
    EXPECT_EQ(view.Total[5]->text(), Text(second.Scores.Total[5]));
    EXPECT_NE(view.Total[5]->text(), Text(first.Scores.Total[5]));
}

TEST_F(ForecastViewTest, ClearEmptiesEveryPanel) {
    Run();
    view.Clear();

    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(view.A_Start[i]->text().isEmpty());
        EXPECT_FALSE(Shown(view.A_STBar[i]));
        EXPECT_FALSE(Shown(view.Moter[i]));
        EXPECT_FALSE(Shown(view.Borat[i]));
        for (QLabel* segment : view.Coce[i]) EXPECT_FALSE(Shown(segment));
        EXPECT_FALSE(Shown(view.Fune1[i]));
        EXPECT_FALSE(Shown(view.Fune2[i]));
        EXPECT_FALSE(Shown(view.Fune3[i]));
        EXPECT_TRUE(view.Comment[i]->text().isEmpty());
        EXPECT_TRUE(view.Ninki[i]->text().isEmpty());
        EXPECT_TRUE(view.Total[i]->text().isEmpty());
    }
    for (QLabel* win : view.Win) EXPECT_FALSE(Shown(win));
    for (QLabel* arrow : view.Osae) EXPECT_FALSE(Shown(arrow));
    EXPECT_FALSE(Shown(view.Tokuhou));
}

// On a large window the drawings fill their panels: every bar and picture grows by one factor, so
// the design's proportions hold, and pictures are rendered at their new size.
TEST_F(ForecastViewTest, DrawingsGrowWithTheirPanelsInProportion) {
    const ap::Forecast f = Run();
    const int designStart0 = view.A_STBar[0]->width(), designStart1 = view.A_STBar[1]->width();
    const int designBoat = view.Fune1[0]->width();
    const QRect designVerdict = view.Tokuhou->geometry();

    form.resize(1920, 1040);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (int tab = 2; tab >= 0; --tab) {
        form.SSTab1->setCurrentIndex(tab);
        QApplication::processEvents();
    }

    // 基本データ: the drawing takes most of its panel in one direction at least.
    const QWidget* body = form.StartTimingPanel;
    const double scale = double(view.A_STBar[0]->width()) / designStart0;
    EXPECT_GT(scale, 1.3);
    EXPECT_NEAR(double(view.A_STBar[1]->width()) / designStart1, scale, 0.05);
    EXPECT_TRUE(view.StartTimingArea->width() >= body->width() * 0.9 || view.StartTimingArea->height() >= body->height() * 0.9);
    // The boat bar still starts where the motor bar ends.
    EXPECT_NEAR(view.Borat[0]->x(), view.Moter[0]->geometry().right() + 1, 1);
    EXPECT_EQ(view.A_Start[0]->text(), Text(f.Racers[0].A_Start));

    // 進入予想: boats grow, their pictures drawn at their size.
    form.SSTab1->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_GT(view.Fune1[0]->width(), designBoat * 1.3);
    EXPECT_EQ(view.Fune1[0]->pixmap().deviceIndependentSize().toSize(), view.Fune1[0]->size());

    // 舟券予想: the verdict stands in the top right corner of the picks panel, above the picks.
    form.SSTab1->setCurrentIndex(2);
    QApplication::processEvents();
    const QRect verdict = view.Tokuhou->geometry();
    EXPECT_NE(verdict, designVerdict);
    EXPECT_GE(verdict.right(), view.PicksArea->width() - ap::TwipsToPixels(300, view.PicksArea));
    EXPECT_LE(verdict.top(), view.Win[0]->y());
    EXPECT_LE(view.Jisin->geometry().right(), view.PicksArea->width());
}

// A share too narrow for its number shows none rather than a cut one; every segment of the row
// tells all of the row's shares.
TEST_F(ForecastViewTest, NarrowShareSegmentsDropTheirNumberAndTellTheRow) {
    fctest::SetRacers(store, {RacerBytes("1001").Course(1, 49, "013").Course(2, 1, "016")});
    Run();
    QLabel* wide = view.Coce[0][0];
    QLabel* narrow = view.Coce[0][1];
    ASSERT_TRUE(Shown(wide) && Shown(narrow));
    EXPECT_EQ(wide->text(), QStringLiteral("98"));
    EXPECT_TRUE(narrow->text().isEmpty());
    for (QLabel* segment : {wide, narrow}) {
        EXPECT_TRUE(segment->toolTip().contains(QStringLiteral("1コース 98％"))) << segment->toolTip().toStdString();
        EXPECT_TRUE(segment->toolTip().contains(QStringLiteral("2コース 2％"))) << segment->toolTip().toStdString();
    }
    for (const auto& row : view.Coce) {
        for (const QLabel* segment : row) {
            if (Shown(segment) && !segment->text().isEmpty())
                EXPECT_LE(segment->fontMetrics().horizontalAdvance(segment->text()), segment->width()) << segment->objectName().toStdString();
        }
    }
}

// A rate of 0.00 draws no bar: its text alone, whole, and the next bar after it.
TEST_F(ForecastViewTest, ZeroRatesDrawTextWithoutBar) {
    card.M_Fuku[1] = u"  0.00";
    card.B_Fuku[1] = u"  0.00";
    card.B_Fuku[2] = u"  0.00";
    const ap::Forecast f = Run();
    for (QLabel* zero : {view.Moter[1], view.Borat[1], view.Borat[2]}) {
        EXPECT_EQ(zero->text(), QStringLiteral("0.00%")) << zero->objectName().toStdString();
        EXPECT_TRUE(zero->styleSheet().contains(QStringLiteral("transparent"))) << zero->objectName().toStdString();
        EXPECT_GE(zero->width(), zero->fontMetrics().horizontalAdvance(zero->text())) << zero->objectName().toStdString();
    }
    EXPECT_GT(view.Borat[1]->x(), view.Moter[1]->geometry().right());
    // A bar with a rate keeps its computed width and colour.
    EXPECT_EQ(view.Moter[2]->width(), ap::TwipsToPixels(f.Bars[2].MoterWidth, view.Moter[2]));
    EXPECT_FALSE(view.Moter[2]->styleSheet().contains(QStringLiteral("transparent")));
}

}  // namespace

// Pictures of the three tabs for a race of each verdict of a generated day, for a visual check;
// runs only when AQ_SHOTS_DIR names a folder to write them into.
namespace {

struct FoundRace {
    unsigned seed = 0;
    int slot = 0;
    int race = 0;
};

void LoadGeneratedDay(ap::RaceDayStore& store, const aptest::TempDir& dir) {
    ap::LoadRacerFile(store, (dir.path() / "fan2404.txt").u16string());
    store.Day = ap::ReadEntryFile(aptest::ReadBytes(dir / "B240401.TXT"));
    store.DataFolder = dir.text() + u"/";
}

}  // namespace

TEST(ForecastViewShots, TabsOfARaceOfEachVerdict) {
    const QString folder = qEnvironmentVariable("AQ_SHOTS_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set AQ_SHOTS_DIR to write the pictures";
    QDir().mkpath(folder);

    const std::pair<std::u16string, const char*> verdicts[] = {
        {u"軸堅い", "jiku"}, {u"三つ巴", "tomoe"}, {u"一騎打", "ikki"}, {u"特　報", "tokuhou"}, {u"", "none"}};
    std::map<std::u16string, FoundRace> found;
    for (unsigned seed = 1; seed <= 30 && found.size() < std::size(verdicts); ++seed) {
        aptest::TempDir dir;
        ASSERT_EQ(aptest::RunGenerator(dir.path(), seed), 0);
        ap::RaceDayStore scan;
        LoadGeneratedDay(scan, dir);
        for (int slot = 1; slot <= scan.Day.Venues(); ++slot) {
            for (int race = 1; race <= scan.Day.VenueRaceCount(slot); ++race) {
                scan.WK_RCnt = slot;
                scan.WK_Race = race;
                const ap::RaceCard card = aptest::CardOfCurrentRace(scan);
                const ap::Forecast f = ap::ForecastRace(scan.Racers(), card, ap::kForecastInteractive);
                found.try_emplace(f.Picks.ForecastVerdict, FoundRace{seed, slot, race});
            }
        }
    }

    for (const auto& [verdict, tag] : verdicts) {
        auto it = found.find(verdict);
        if (it == found.end()) {
            ADD_FAILURE() << "no race with the verdict " << tag;
            continue;
        }
        aptest::TempDir dir;
        ASSERT_EQ(aptest::RunGenerator(dir.path(), it->second.seed), 0);
        ap::RaceDayStore store;
        LoadGeneratedDay(store, dir);
        ap::ScriptedPlatform platform;
        ap::Form1 form(store, platform);
        ap::ForecastView view(form);
        form.resize(1280, 800);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.ShowVenue(ap::ChangeVenue(store, platform, nullptr, it->second.slot - 1));
        store.WK_Race = it->second.race;
        form.ShowCurrentRace();
        const ap::RaceCard card = aptest::CardOfCurrentRace(store);
        view.Show(ap::ForecastRace(store.Racers(), card, ap::kForecastInteractive), card);
        for (int tab = 0; tab < 3; ++tab) {
            form.SSTab1->setCurrentIndex(tab);
            QApplication::processEvents();
            EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/forecast_%1_tab%2.png").arg(QLatin1String(tag)).arg(tab)));
        }
        // The drawing areas enlarged, to judge the pictures themselves.
        for (QWidget* area : {view.FormationArea, view.DevelopmentArea, view.PicksArea, view.EntryDataArea}) {
            form.SSTab1->setCurrentWidget(form.SSTab1->widget(area == view.PicksArea ? 2 : area == view.EntryDataArea ? 0 : 1));
            QApplication::processEvents();
            const QImage image = area->grab().toImage();
            EXPECT_TRUE(image.scaled(image.size() * 3).save(
                folder + QStringLiteral("/forecast_%1_%2_x3.png").arg(QLatin1String(tag), area->objectName())));
        }
    }
}
