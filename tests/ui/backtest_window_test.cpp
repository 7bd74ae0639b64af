// The back-test window: opened from the ツール menu, a run on generated days off the window
// thread with its tables and charts, the choices remembered in the settings file, the exports, the
// refusals of incomplete input, 中断, and the learned model's rows when the race history is there. Pictures of the window on request (AQ_SHOTS_DIR; the days
// shown come from AQ_SHOTS_BACKTEST_DIR, AQ_SHOTS_BACKTEST_SPAN and AQ_SHOTS_BACKTEST_HISTORY when set).
#include <gtest/gtest.h>

#include <QAbstractSeries>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "core/app_settings.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/text.h"
#include "history/race_history.h"
#include "raceday/race_day_store.h"
#include "model/model_forecast.h"
#include "test_support.h"
#include "ui/backtest_window.h"
#include "ui/main_window.h"

using namespace ap;
using namespace aptest;
namespace fs = std::filesystem;

namespace {

// Waits for the worker thread to end, letting the window's events run.
bool WaitForRun(const BacktestWindow& w) {
    // Polls up to 6000 times at 10 ms, about a minute in all; qWait processes events between
    // polls, so whatever the window does when the run ends can happen while this loop waits.
    for (int i = 0; i < 6000 && w.Running(); ++i) QTest::qWait(10);
    return !w.Running();
}

// Sets the run's inputs straight on the window's widgets, as a user would; fanKind is the
// racer-file combo index and fan its path, empty by default.
void Fill(BacktestWindow& w, const fs::path& folder, QDate from, QDate to, int fanKind = 0, const fs::path& fan = {}) {
    w.FolderText->setText(QString::fromStdString(folder.string()));
    w.FromDate->setDate(from);
    w.ToDate->setDate(to);
    w.FanKind->setCurrentIndex(fanKind);
    w.FanText->setText(QString::fromStdString(fan.string()));
}

}  // namespace

TEST(BacktestWindow, OpensFromTheToolMenu) {
    TempDir app;
    RaceDayStore store;
    store.AppFolder = app.text();
    ScriptedPlatform platform;
    Form1 form(store, platform);
    ASSERT_NE(form.mnuToolBacktest, nullptr);
    EXPECT_EQ(form.mnuToolBacktest->text(), QStringLiteral("予想成績（バックテスト）…"));
    EXPECT_TRUE(form.mnuTool->actions().contains(form.mnuToolBacktest));
    // The menu action creates the window itself, so the test finds it among the visible top-level
    // widgets.
    form.mnuToolBacktest->trigger();
    BacktestWindow* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<BacktestWindow*>(w); b && b->isVisible()) shown = b;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("予想成績（バックテスト）"));
    shown->close();
}

TEST(BacktestWindow, RunsOffTheWindowThreadRemembersAndExports) {
    TempDir app, data, out;
    // Two generated finished days, 3 and 4 June, in subfolders a and b, and the run is given their
    // parent; the span runs to 5 June, which has no files, so two days are checked and one is
    // skipped.
    ASSERT_EQ(RunGenerator(data / "a", 3, "--date 240603 --finished"), 0);
    ASSERT_EQ(RunGenerator(data / "b", 4, "--date 240604 --finished --venues 10"), 0);
    RaceDayStore store;
    store.AppFolder = app.text();
    ScriptedPlatform platform;
    {
        BacktestWindow w(store, platform);
        // Racer-file kind 1, with the file path taken from the first generated day.
        Fill(w, data.path(), QDate(2024, 6, 3), QDate(2024, 6, 5), 1, data / "a/fan2404.txt");
        w.show();
        QTest::mouseClick(w.RunButton, Qt::LeftButton);
        // Checked straight after the click, before any waiting: the run is already under way while
        // the window thread is still free to answer.
        EXPECT_FALSE(w.RunButton->isEnabled());
        ASSERT_TRUE(WaitForRun(w));
        EXPECT_TRUE(platform.messages.empty());
        ASSERT_TRUE(w.Result().has_value());
        const BacktestResult& r = *w.Result();
        EXPECT_EQ(r.DaysChecked, 2);
        EXPECT_EQ(r.DaysSkipped, 1);
        EXPECT_TRUE(w.RunButton->isEnabled());
        EXPECT_FALSE(w.StopButton->isEnabled());
        EXPECT_EQ(w.Status->text(), QStringLiteral("完了"));

        // Tables and charts show the result.
        ASSERT_EQ(w.DayTable->rowCount(), 3);
        EXPECT_EQ(w.DayTable->item(0, 2)->text(), QStringLiteral("fan2404.txt"));
        // The third row is 5 June, shown as excluded, with the missing entry file as its reason.
        EXPECT_EQ(w.DayTable->item(2, 1)->text(), QStringLiteral("除外"));
        EXPECT_EQ(w.DayTable->item(2, 3)->text(), QStringLiteral("出走表ファイルがありません"));
        // The venue table holds the rows of the result's second breakdown.
        EXPECT_EQ(w.VenueTable->rowCount(), static_cast<int>(r.Breakdowns[1].Rows.size()));
        EXPECT_GE(w.VerdictTable->rowCount(), 2);
        EXPECT_EQ(w.RaceTable->rowCount(), 12);
        EXPECT_EQ(w.MonthTable->rowCount(), 1);
        EXPECT_EQ(w.BetTypeTable->rowCount(), 2);
        const QList<QAbstractSeries*> lines = w.CumulativeChart->chart()->series();
        // The cumulative chart has three series; stake is the first and pool the third, and the
        // middle one is not checked here.
        ASSERT_EQ(lines.size(), 3);
        auto* stake = qobject_cast<QLineSeries*>(lines[0]);
        auto* pool = qobject_cast<QLineSeries*>(lines[2]);
        // One point for each day of the span, three for 3 to 5 June. The last point carries the
        // whole stake divided by 10000, and the pool line sits at 0.75 of it.
        ASSERT_EQ(stake->count(), 3);
        // In units of ten thousand yen.
        EXPECT_DOUBLE_EQ(stake->at(2).y(), static_cast<double>(r.Total.Stake) / 10000);
        EXPECT_DOUBLE_EQ(pool->at(2).y(), 0.75 * static_cast<double>(r.Total.Stake) / 10000);
        auto* bars = qobject_cast<QHorizontalBarSeries*>(w.VenueChart->chart()->series().value(0));
        ASSERT_NE(bars, nullptr);
        EXPECT_EQ(bars->barSets().value(0)->count(), w.VenueTable->rowCount());

        // Exports: the tables as CSV, the chart in view as PNG.
        platform.files.push_back(FromFsPath(out / "t.csv"));
        QTest::mouseClick(w.CsvButton, Qt::LeftButton);
        EXPECT_EQ(ReadBytes(out / "t.csv"), std::string(kCsvByteOrderMark) + BacktestCsv(r));
        // Index 0 is the summary tab, which has no chart, so picture export is off there.
        w.Tabs->setCurrentIndex(0);
        EXPECT_FALSE(w.PngButton->isEnabled());  // no chart on the summary tab
        w.Tabs->setCurrentWidget(w.CumulativeChart);
        ASSERT_TRUE(w.PngButton->isEnabled());
        platform.files.push_back(FromFsPath(out / "c.png"));
        QTest::mouseClick(w.PngButton, Qt::LeftButton);
        // Only the first four bytes are compared: the PNG signature shows that a picture was
        // written.
        EXPECT_EQ(ReadBytes(out / "c.png").substr(0, 4), "\x89PNG");
        // A picture saved alone says which days it covers, in its title and its proposed name.
        for (QChartView* chart : {w.CumulativeChart, w.VenueChart})
            EXPECT_TRUE(chart->chart()->title().endsWith(QStringLiteral("　2024-06-03〜2024-06-05")))
                << chart->chart()->title().toStdString();
        // The proposed file name carries the chart's name and both ends of the span.
        EXPECT_EQ(platform.choosers.back().proposedName, u"backtest_cumulative_2024-06-03_2024-06-05.png");
        EXPECT_TRUE(platform.messages.empty());
    }
    // The choices are in the settings file and come back in a new window.
    EXPECT_EQ(ReadAppSettings(store.AppFolder).BacktestFrom, u"2024-06-03");
    BacktestWindow again(store, platform);
    EXPECT_EQ(again.FolderText->text(), QString::fromStdString(data.path().string()));
    EXPECT_EQ(again.FromDate->date(), QDate(2024, 6, 3));
    EXPECT_EQ(again.ToDate->date(), QDate(2024, 6, 5));
    EXPECT_EQ(again.FanKind->currentIndex(), 1);
    EXPECT_EQ(again.FanText->text(), QString::fromStdString((data / "a/fan2404.txt").string()));
    EXPECT_FALSE(again.CsvButton->isEnabled());  // nothing to export yet
}

TEST(BacktestWindow, IncompleteInputIsRefusedWithAMessage) {
    TempDir app;
    RaceDayStore store;
    store.AppFolder = app.text();
    struct Case {
        const char* what;
        std::function<void(BacktestWindow&)> set;
        std::u16string message;
    } cases[] = {
        {"no folder", [](BacktestWindow& w) { w.FolderText->clear(); },
         u"出走表ファイルと競走結果ファイルのあるフォルダを指定してください。"},
        {"span backwards", [](BacktestWindow& w) { w.ToDate->setDate(QDate(2024, 5, 1)); }, u"期間の終わりが始まりより前です。"},
        {"racer file not named", [](BacktestWindow& w) { w.FanKind->setCurrentIndex(2); },
         u"ファン手帳ファイルまたはフォルダを指定してください。"},
        {"racer file missing",
         [](BacktestWindow& w) {
             // Kind 1 names a file inside the folder, which is the empty app folder, so the file
             // does not exist.
             w.FanKind->setCurrentIndex(1);
             w.FanText->setText(w.FolderText->text() + QStringLiteral("/fan2404.txt"));
         },
         u"ファン手帳ファイルが見つかりません。"},
        {"missing folder", [](BacktestWindow& w) { w.FolderText->setText(w.FolderText->text() + QStringLiteral("/none")); },
         u"バックテストを実行できませんでした。\rフォルダが見つかりません。"},
    };
    // Each case gets a new platform and a new window, so exactly one message is expected for each.
    for (const Case& c : cases) {
        ScriptedPlatform platform;
        BacktestWindow w(store, platform);
        // A valid base to start from: the existing empty app folder and a forward span; each case
        // then breaks one thing.
        Fill(w, app.path(), QDate(2024, 6, 3), QDate(2024, 6, 5));
        c.set(w);
        QTest::mouseClick(w.RunButton, Qt::LeftButton);
        // The missing-folder case is reported with the run's own failure text, its reason joined
        // on by a carriage return.
        ASSERT_TRUE(WaitForRun(w)) << c.what;
        ASSERT_EQ(platform.messages.size(), 1u) << c.what;
        EXPECT_EQ(platform.messages[0].text, c.message) << c.what;
        EXPECT_EQ(platform.messages[0].icon, MsgIcon::Error) << c.what;
        EXPECT_FALSE(w.Result().has_value()) << c.what;
        EXPECT_TRUE(w.RunButton->isEnabled()) << c.what;
    }
}

TEST(BacktestWindow, StopEndsTheRunAfterTheDayGoingOn) {
    TempDir app, data;
    ASSERT_EQ(RunGenerator(data / "g", 3, "--date 240603 --finished --venues 24"), 0);
    // Ninety days of the same files: far more work than a click takes.
    QDate day(2024, 1, 1);
    // Hard links give ninety dated copies of one generated day, 1 January through 30 March of leap
    // year 2024, without copying any bytes.
    for (int i = 0; i < 90; ++i, day = day.addDays(1)) {
        const std::string date = day.toString(QStringLiteral("yyMMdd")).toStdString();
        fs::create_hard_link(data / "g/B240603.TXT", data / ("B" + date + ".TXT"));
        fs::create_hard_link(data / "g/K240603.TXT", data / ("K" + date + ".TXT"));
    }
    // The generated subfolder is removed, leaving only the linked day files for the run to find.
    fs::remove_all(data / "g");
    RaceDayStore store;
    store.AppFolder = app.text();
    ScriptedPlatform platform;
    BacktestWindow w(store, platform);
    Fill(w, data.path(), QDate(2024, 1, 1), QDate(2024, 3, 30));
    QTest::mouseClick(w.RunButton, Qt::LeftButton);
    // Stop is clicked right after Run, with no wait in between.
    QTest::mouseClick(w.StopButton, Qt::LeftButton);
    ASSERT_TRUE(WaitForRun(w));
    ASSERT_TRUE(w.Result().has_value());
    EXPECT_TRUE(w.Result()->Stopped);
    // The stopped run still yields a result, marked Stopped, and holding fewer days than the
    // ninety asked for.
    EXPECT_LT(w.Result()->Days.size(), 90u);
    EXPECT_EQ(w.Status->text(), QStringLiteral("中断しました"));
    EXPECT_NE(w.Summary->text().indexOf(QStringLiteral("（中断）")), -1);
}

// With the race history database of the settings (and the shipped model) the model's ways of buying
// are counted on the same days; without it the tab says what it needs.
TEST(BacktestWindow, TheModelsWaysOfBuyingWhenTheHistoryIsThere) {
    TempDir app, out;
    RaceDayStore store;
    store.AppFolder = app.text();
    ScriptedPlatform platform;
    BacktestWindow w(store, platform);
    // Two days of the history fixture, with no database in the app folder yet.
    Fill(w, TestData("history"), QDate(2023, 6, 1), QDate(2023, 6, 2));
    w.show();
    QTest::mouseClick(w.RunButton, Qt::LeftButton);
    ASSERT_TRUE(WaitForRun(w));
    // Without the history the model table stays empty and the note shows the fixed text.
    EXPECT_EQ(w.ModelTable->rowCount(), 0);
    EXPECT_EQ(w.ModelNote->text(), QString::fromStdU16String(kNoModelStrategies));

    // The database is built at history.db in the app folder; the second run below then finds it
    // with no change made to the window.
    const std::string db = (app / "history.db").string();
    {
        // The inner scope ends h's lifetime before the window's second run.
        RaceHistory h(db);
        UpdateHistory(h, FromFsPath(TestData("history")));
    }
    QTest::mouseClick(w.RunButton, Qt::LeftButton);
    ASSERT_TRUE(WaitForRun(w));
    EXPECT_TRUE(platform.messages.empty());
    const std::vector<ModelStrategyFigures>& model = w.ModelResult();
    // At least four strategies are needed, since model[3] is compared below.
    ASSERT_GE(model.size(), 4u);
    ASSERT_EQ(w.ModelTable->rowCount(), static_cast<int>(model.size()));
    EXPECT_EQ(w.ModelTable->item(0, 0)->text(), QStringLiteral("２連単 上位1点"));
    EXPECT_EQ(w.ModelTable->item(0, 2)->text(), QString::number(model[0].Values.Races));
    EXPECT_GT(model[0].Values.Races, 200);
    EXPECT_NE(w.Summary->text().indexOf(QStringLiteral("学習モデル（1点100円）")), -1);

    // The same figures as the run of the command line's engine on those days.
    const auto history = RaceHistory::OpenExisting(db);
    const auto shipped = WinModel::Load(ShippedModelPath());
    ModelBacktest direct(*shipped, *history);
    BacktestOptions o;
    o.Folder = FromFsPath(TestData("history"));
    o.From = {2023, 6, 1};
    o.To = {2023, 6, 2};
    o.OnDay = [&](const CalendarDate& day, const RaceDay& raceDay, std::string_view results) { direct.AddDay(day, raceDay, results); };
    RunBacktest(o);
    EXPECT_EQ(model[3].Values.Return, direct.Strategies()[3].Values.Return);

    platform.files.push_back(FromFsPath(out / "t.csv"));
    QTest::mouseClick(w.CsvButton, Qt::LeftButton);
    // The engine's table behind the byte-order mark that spreadsheet programs need to read UTF-8.
    EXPECT_EQ(ReadBytes(out / "t.csv"), std::string(kCsvByteOrderMark) + BacktestCsvWithModel(*w.Result(), model));
}

TEST(BacktestWindow, Pictures) {
    // Skipped unless AQ_SHOTS_DIR is set, so ordinary runs write no pictures.
    const QString shots = qEnvironmentVariable("AQ_SHOTS_DIR");
    if (shots.isEmpty()) GTEST_SKIP() << "set AQ_SHOTS_DIR to write the pictures";
    QDir().mkpath(shots);
    TempDir app;
    RaceDayStore store;
    store.AppFolder = app.text();
    ScriptedPlatform platform;
    BacktestWindow w(store, platform);
    QString folder = qEnvironmentVariable("AQ_SHOTS_BACKTEST_DIR");
    QStringList span = qEnvironmentVariable("AQ_SHOTS_BACKTEST_SPAN").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString fan = qEnvironmentVariable("AQ_SHOTS_BACKTEST_FAN");
    // The history path goes into the app settings' HistoryDB value before the run, so the run can
    // find that database.
    if (const QString history = qEnvironmentVariable("AQ_SHOTS_BACKTEST_HISTORY"); !history.isEmpty())
        WriteIniValue(u"HistoryDB", history.toStdU16String(), store.AppFolder);
    // With no folder in the environment, the history fixture is shown over a fixed span; any span
    // given without a folder is replaced.
    if (folder.isEmpty()) {
        folder = QString::fromStdString(TestData("history").string());
        span = {QStringLiteral("2020-02-22"), QStringLiteral("2022-08-13")};
    }
    // A fan path selects racer-file kind 2, otherwise kind 0; a missing or malformed date in the
    // span gives an invalid QDate.
    Fill(w, folder.toStdString(), QDate::fromString(span.value(0), Qt::ISODate), QDate::fromString(span.value(1), Qt::ISODate),
          fan.isEmpty() ? 0 : 2, fan.toStdString());
    w.resize(1280, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.RunButton, Qt::LeftButton);
    ASSERT_TRUE(WaitForRun(w));
    // Each tab is made current and events are processed before the grab, so the saved picture
    // shows that tab drawn.
    for (int tab = 0; tab < w.Tabs->count(); ++tab) {
        w.Tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(shots + QStringLiteral("/backtest_tab%1.png").arg(tab)));
    }
}
