// The window "学習データの準備" against a local server: the default years, the files already there
// and those to fetch, a run that adds each day to the history the model panel reads and names the
// day that failed, 中断 keeping every whole day and a second run going on from there, and the ツール
// menu entry leaving the model panel working.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QComboBox>
#include <QDir>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "core/platform.h"
#include "core/settings.h"
#include "core/text.h"
#include "download/download.h"
#include "history/race_history.h"
#include "history_days_server.h"
#include "raceday/entry_load.h"
#include "raceday/race_day_store.h"
#include "raceday/startup.h"
#include "test_support.h"
#include "ui/main_window.h"
#include "ui/model_panel.h"
#include "ui/training_data_window.h"
#include "ui_helpers.h"

namespace {

namespace fs = std::filesystem;
using aptest::TempDir;

class TrainingDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ap::SetDefaultHttpTimingForTesting(ap::HttpTiming{std::chrono::seconds(2), std::chrono::seconds(30), {}});
        fs::create_directories(app / "data");
        store.AppFolder = app.text();
        store.ArchiveSupport = 1;
        store.DataFolder = ap::FromUtf8((app / "data").string()) + u"/";
        ap::WriteIniValue(u"DataPATH", store.DataFolder, store.AppFolder);
        ap::WriteDownloadAddresses(days.Addresses(), store.AppFolder);
    }
    void TearDown() override { ap::SetDefaultHttpTimingForTesting(std::nullopt); }

    // The three served days are the whole span: the year 2023 seen on its fourth day.
    static void ChooseThreeDays(ap::TrainingDataWindow& w) {
        w.SetToday({2023, 1, 4});
        w.FromYear->setValue(2023);
        w.ToYear->setValue(2023);
    }
    std::vector<int> StoredDays() const {
        std::error_code ec;
        if (!fs::exists(app / "history.db", ec)) return {};
        return ap::RaceHistory::OpenExisting((app / "history.db").string())->Days();
    }

    TempDir app;
    ap::RaceDayStore store;
    ap::ScriptedPlatform platform;
    aptest::ThreeHistoryDays days{1};  // 2023-01-01 to 03
};

TEST_F(TrainingDataTest, CountsTheFilesFetchesTheRestAndNamesTheDayThatFailed) {
    // One archive is there already (the same bytes the server has).
    fs::copy_file(aptest::TestData("history/b230601.lzh"), app / "data" / "b230101.lzh");
    days.SetAbsent("/K/202301/k230102.lzh", true);

    ap::TrainingDataWindow w(store, platform);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("学習データの準備"));
    w.SetToday({2023, 6, 4});
    EXPECT_EQ(w.FromYear->value(), 2019);  // the last four full years
    EXPECT_EQ(w.ToYear->value(), 2022);
    EXPECT_EQ(w.FilesLabel->text(), QStringLiteral("1461 日分：保存済み 0 ファイル、ダウンロードする 2,922 ファイル（約49分）"));
    EXPECT_EQ(w.HistoryLabel->text(), QString::fromStdString((app / "history.db").string()));

    ChooseThreeDays(w);
    EXPECT_EQ(w.FilesLabel->text(), QStringLiteral("3 日分：保存済み 1 ファイル、ダウンロードする 5 ファイル（約5秒）"));
    w.FromYear->setValue(2023);
    w.ToYear->setValue(2022);
    EXPECT_FALSE(w.StartButton->isEnabled());  // years the wrong way round
    w.ToYear->setValue(2023);
    ASSERT_TRUE(w.StartButton->isEnabled());

    w.StartButton->click();
    EXPECT_TRUE(w.Running());
    EXPECT_FALSE(w.CloseButton->isEnabled());
    ASSERT_TRUE(aptest::WaitFor([&] { return !w.Running(); }));

    const ap::SpanOutcome& run = w.LastRun();
    EXPECT_EQ(run.Fetched, 4);
    EXPECT_EQ(run.AlreadyThere, 1);
    EXPECT_EQ(run.Failed, 1);
    EXPECT_EQ(StoredDays(), (std::vector<int>{20230101, 20230103}));
    EXPECT_TRUE(w.HistoryChanged());
    EXPECT_TRUE(w.FailureList->toPlainText().startsWith(QStringLiteral("2023/01/02: k230102.lzh をダウンロードできませんでした。")))
        << w.FailureList->toPlainText().toStdString();
    EXPECT_EQ(w.DayProgress->value(), 3);
    EXPECT_EQ(w.DayProgress->maximum(), 3);
    EXPECT_TRUE(w.ProgressLabel->text().startsWith(QStringLiteral("3 日中 3 日完了"))) << w.ProgressLabel->text().toStdString();
    EXPECT_TRUE(w.ProgressLabel->text().contains(ap::ToUtf8(ap::FormatNumber(static_cast<double>(run.Bytes), u"#,###,##0")).c_str()))
        << w.ProgressLabel->text().toStdString();
    EXPECT_TRUE(w.StatusLabel->text().contains(QStringLiteral("レース履歴に 2 日を追加しました"))) << w.StatusLabel->text().toStdString();
    EXPECT_TRUE(w.StatusLabel->text().contains(QStringLiteral("取得できなかったファイル 1 個")));
    // The counts now say what is left.
    EXPECT_EQ(w.FilesLabel->text(), QStringLiteral("3 日分：保存済み 5 ファイル、ダウンロードする 1 ファイル（約1秒）"));
    EXPECT_TRUE(w.CloseButton->isEnabled());
}

TEST_F(TrainingDataTest, CancelKeepsEveryWholeDayAndTheNextRunGoesOnFromThere) {
    days.SetSlow("/K/202301/k230102.lzh", true);
    ap::TrainingDataWindow w(store, platform);
    ChooseThreeDays(w);
    w.StartButton->click();
    // The second day's results are arriving, the first day is in the database.
    ASSERT_TRUE(aptest::WaitFor([&] { return days.server.Requests("/K/202301/k230102.lzh") == 1 && StoredDays().size() == 1; }));
    w.CancelButton->click();
    EXPECT_FALSE(w.CancelButton->isEnabled());
    ASSERT_TRUE(aptest::WaitFor([&] { return !w.Running(); }));

    EXPECT_TRUE(w.LastRun().Cancelled);
    EXPECT_EQ(StoredDays(), (std::vector<int>{20230101}));
    EXPECT_FALSE(fs::exists(app / "data" / "k230102.lzh"));
    EXPECT_FALSE(aptest::HasTempFiles(app / "data"));
    EXPECT_TRUE(w.FailureList->toPlainText().isEmpty());  // a cancel is no failure
    EXPECT_TRUE(w.StatusLabel->text().startsWith(QStringLiteral("中断しました。"))) << w.StatusLabel->text().toStdString();
    EXPECT_TRUE(w.StartButton->isEnabled());

    days.SetSlow("/K/202301/k230102.lzh", false);
    w.StartButton->click();
    ASSERT_TRUE(aptest::WaitFor([&] { return !w.Running(); }));
    EXPECT_FALSE(w.LastRun().Cancelled);
    EXPECT_EQ(StoredDays(), (std::vector<int>{20230101, 20230102, 20230103}));
    EXPECT_EQ(days.server.Requests("/B/202301/b230101.lzh"), 1);  // not fetched again
}

// From the ツール menu with a race shown: the panel that said the history was missing shows the
// model's forecast once the window has built it.
TEST_F(TrainingDataTest, TheMenuEntryLeavesTheModelPanelWorking) {
    // Loading a day moves the race-file folder to the day's folder: the temporary one.
    fs::copy_file(aptest::TestData("history/b230603.lzh"), app / "data" / "b230603.lzh");
    ASSERT_TRUE(ap::LoadEntryFile(store, platform, nullptr, ap::FromUtf8((app / "data" / "b230603.lzh").string())).loaded);
    ASSERT_EQ(store.DataFolder, ap::FromUtf8((app / "data").string()) + u"/");
    store.WK_RCnt = 1;
    store.WK_Race = 1;
    ap::Form1 form(store, platform);
    form.ShowCurrentRace();
    EXPECT_FALSE(form.ModelView->ModelMessage->isHidden());  // the one line of why there is no forecast
    EXPECT_FALSE(form.ModelView->ModelMessage->text().isEmpty());

    EXPECT_EQ(form.mnuToolTrainingData->text(), QStringLiteral("学習データの準備…"));
    aptest::WhenModal<ap::TrainingDataWindow>([&](ap::TrainingDataWindow* w) {
        ChooseThreeDays(*w);
        w->StartButton->click();
        ASSERT_TRUE(aptest::WaitFor([&] { return !w->Running(); }));
        w->CloseButton->click();
    });
    form.mnuToolTrainingData->trigger();

    EXPECT_EQ(StoredDays().size(), 3u);
    EXPECT_TRUE(form.ModelView->ModelMessage->isHidden()) << form.ModelView->ModelMessage->text().toStdString();
    EXPECT_TRUE(form.ModelView->ModelPercent[0]->text().endsWith(QStringLiteral("％")))
        << form.ModelView->ModelPercent[0]->text().toStdString();
}

TEST(TrainingDataOffer, SaysTheYearsTheFilesAndTheTimeAtOneFileASecond) {
    const std::u16string text = ap::TrainingDataOffer({2022, 2025}, {1461, 0, 2922});
    for (const char16_t* part : {u"2022年～2025年 の出走表と競走結果", u"2,922 個", u"１秒に１ファイル", u"約49分", u"学習データの準備…"})
        EXPECT_NE(text.find(part), std::u16string::npos) << ap::ToUtf8(part);
    EXPECT_NE(ap::TrainingDataOffer({2025, 2025}, {10, 18, 2}).find(u"2025年 の"), std::u16string::npos);
}

// Pictures for a look at the layout (only when AQ_SHOTS_DIR names a folder): the window after a
// run with a failed day, and the demo's day with the model panel filled from its generated history.
TEST(Screenshots, TrainingDataWindowAfterARun) {
    const QString folder = qEnvironmentVariable("AQ_SHOTS_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set AQ_SHOTS_DIR to write the pictures";
    QDir().mkpath(folder);
    ap::SetDefaultHttpTimingForTesting(ap::HttpTiming{std::chrono::seconds(2), std::chrono::seconds(30), {}});
    TempDir app;
    fs::create_directories(app / "data");
    aptest::ThreeHistoryDays days{1};
    days.SetAbsent("/K/202301/k230102.lzh", true);
    ap::RaceDayStore store;
    store.AppFolder = app.text();
    store.DataFolder = ap::FromUtf8((app / "data").string()) + u"/";
    ap::WriteDownloadAddresses(days.Addresses(), store.AppFolder);
    ap::ScriptedPlatform platform;
    ap::TrainingDataWindow w(store, platform);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/training_data_before.png")));
    w.SetToday({2023, 1, 4});
    w.FromYear->setValue(2023);
    w.ToYear->setValue(2023);
    w.StartButton->click();
    ASSERT_TRUE(aptest::WaitFor([&] { return !w.Running(); }));
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/training_data_after.png")));
    ap::SetDefaultHttpTimingForTesting(std::nullopt);
}

TEST(Screenshots, DemoDayWithTheModelPanelFilled) {
    const QString folder = qEnvironmentVariable("AQ_SHOTS_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set AQ_SHOTS_DIR to write the pictures";
    QDir().mkpath(folder);
    TempDir app;
    const fs::path data = app / "data";
    ASSERT_EQ(aptest::RunGenerator(data, 1, "--history-days 91"), 0);
    {
        ap::RaceHistory history((app / "history.db").string());
        ASSERT_EQ(ap::UpdateHistory(history, ap::FromUtf8((data / "history").string())).DaysAdded, 91);
    }
    const std::u16string dataFolder = ap::FromUtf8(data.string()) + u"/";
    ap::WriteIniValue(u"FanPATH", dataFolder, app.text());
    ap::WriteIniValue(u"FanDATA", u"fan2404.txt", app.text());
    ap::WriteIniValue(u"DataPATH", dataFolder, app.text());
    ap::RaceDayStore store;
    ap::ScriptedPlatform platform;
    ASSERT_EQ(ap::LoadSettingsAndRacers(store, platform, nullptr, app.text()), ap::StartupOutcome::Ready);
    ap::Form1 form(store, platform);
    form.resize(1366, 768);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const ap::EntryLoadResult loaded = ap::LoadEntryFile(store, platform, nullptr, dataFolder + u"B240401.TXT");
    ASSERT_TRUE(loaded.loaded);
    form.ShowLoadedRaceDay(loaded.venues);
    form.Combo1->setCurrentIndex(0);
    form.Combo2->setCurrentIndex(0);
    EXPECT_TRUE(form.ModelView->ModelMessage->isHidden()) << form.ModelView->ModelMessage->text().toStdString();
    for (int tab = 0; tab < form.SSTab1->count(); ++tab) {
        form.SSTab1->setCurrentIndex(tab);
        QApplication::processEvents();
        EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/demo_tab%1.png").arg(tab)));
    }
}

}  // namespace
