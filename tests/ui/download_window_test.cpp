// The download window against a local server: opened from the ファイル menu, it fetches the day's
// files off the window thread, reports a missing one, asks to use the racer file and to load the
// entry file (which the entry window then shows), and 中断 leaves nothing behind. The settings
// window shows and writes the three addresses.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

#include "core/platform.h"
#include "core/settings.h"
#include "core/text.h"
#include "raceday/race_day_store.h"
#include "download/download.h"
#include "download_server.h"
#include "history/race_history.h"
#include "test_support.h"
#include "ui/download_addresses_frame.h"
#include "ui/download_window.h"
#include "ui/entry_window.h"
#include "ui/help_window.h"
#include "ui/main_window.h"
#include "ui/settings_window.h"
#include "ui_helpers.h"

namespace {

namespace fs = std::filesystem;
using aptest::LocalHttpServer;
using aptest::ReadBytes;
using aptest::RealData;
using aptest::TempDir;
using aptest::TestData;

std::string Utf8(const std::u16string& s) { return ap::ToUtf8(s); }

class DownloadWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ap::SetDefaultHttpTimingForTesting(ap::HttpTiming{std::chrono::seconds(2), std::chrono::seconds(30), {}});
        fs::create_directories(app / "data");
        fs::create_directories(app / "fan");
        store.AppFolder = app.text();
        store.DataFolder = ap::FromUtf8((app / "data").string()) + u"/";
        ap::WriteIniValue(u"DataPATH", store.DataFolder, store.AppFolder);
        ap::WriteIniValue(u"FanPATH", ap::FromUtf8((app / "fan").string()) + u"/", store.AppFolder);
        ap::WriteIniValue(u"FanDATA", u"fan2304.txt", store.AppFolder);
    }
    void TearDown() override { ap::SetDefaultHttpTimingForTesting(std::nullopt); }
    void PointAt(const std::string& entry, const std::string& results, const std::string& racer) {
        ap::WriteDownloadAddresses({ap::FromUtf8(entry), ap::FromUtf8(results), ap::FromUtf8(racer)}, store.AppFolder);
    }
    // Starts the window's run and waits until it and its questions are over.
    static void RunAndWait(ap::DownloadWindow* w) {
        QSignalSpy done(w, &ap::DownloadWindow::finished);
        w->StartButton->click();
        EXPECT_TRUE(w->Running());
        EXPECT_TRUE(done.wait(20000));
    }

    TempDir app;
    ap::RaceDayStore store;
    ap::ScriptedPlatform platform;
};

TEST_F(DownloadWindowTest, FetchesFromTheFileMenuThenUsesTheRacerFileAndLoadsTheEntryFile) {
    LocalHttpServer server;
    server.Serve("/B/202404/b240401.lzh", ReadBytes(RealData("b240401.lzh")));
    server.Status("/K/202404/k240401.lzh", 404);
    server.Serve("/F/fan2310.lzh", ReadBytes(TestData("download/fan_period.lzh")));
    PointAt(server.Url("/B/"), server.Url("/K/"), server.Url("/F/"));

    ap::Form1 form(store, platform);
    EXPECT_EQ(form.mnuFileDownload->text(), QStringLiteral("公式データのダウンロード…"));
    bool entryWindowShown = false;
    aptest::WhenModal<ap::DownloadWindow>([&](ap::DownloadWindow* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("公式データのダウンロード"));
        EXPECT_EQ(w->DateEdit->date(), QDate::currentDate());
        w->DateEdit->setDate(QDate(2024, 4, 1));
        EXPECT_EQ(w->FileName[0]->text(), QStringLiteral("b240401.lzh"));
        EXPECT_EQ(w->FileName[2]->text(), QStringLiteral("fan2310.lzh"));
        EXPECT_TRUE(w->Kind[0]->isChecked());
        EXPECT_TRUE(w->Kind[1]->isChecked());
        EXPECT_TRUE(w->Kind[2]->isChecked());  // no racer file of that period in the racer folder
        EXPECT_EQ(w->FanFolderLabel->text(), QString::fromStdString((app / "fan").string() + "/"));

        aptest::WhenModal<ap::Form2>([&](ap::Form2* entry) {
            entryWindowShown = true;
            EXPECT_TRUE(entry->Command3[24]->isEnabled());  // the day's venues, as after a choice
            EXPECT_TRUE(entry->Command4->isEnabled());
            entry->reject();
        });
        RunAndWait(w);
        EXPECT_EQ(w->Bytes[0]->text(), QStringLiteral("25,590 バイト　完了"));
        EXPECT_EQ(w->Bytes[1]->text(), QStringLiteral("サーバーになし"));  // a past day's 404
        EXPECT_EQ(w->Progress[0]->value(), w->Progress[0]->maximum());
    });
    form.mnuFileDownload->trigger();
    EXPECT_TRUE(entryWindowShown);

    // The fixture's racer file of 11 records lacks most of the real day's racers: the load says so.
    ASSERT_EQ(platform.messages.size(), 4u);
    EXPECT_EQ(platform.messages[3].icon, ap::MsgIcon::Warning);
    EXPECT_EQ(platform.messages[0].icon, ap::MsgIcon::Error);
    EXPECT_NE(Utf8(platform.messages[0].text).find("k240401.lzh"), std::string::npos);
    EXPECT_NE(Utf8(platform.messages[0].text).find("サーバーにありません"), std::string::npos);
    EXPECT_NE(Utf8(platform.messages[0].details).find("HTTP 404"), std::string::npos);
    EXPECT_EQ(platform.messages[1].text, u"ファン手帳ファイル fan2310.lzh" + std::u16string(ap::kUseRacerQuestion));
    EXPECT_EQ(platform.messages[2].text, u"出走表ファイル b240401.lzh" + std::u16string(ap::kLoadEntryQuestion));

    EXPECT_EQ(ReadBytes(app / "data" / "b240401.lzh"), ReadBytes(RealData("b240401.lzh")));
    EXPECT_FALSE(fs::exists(app / "data" / "k240401.lzh"));
    EXPECT_EQ(ap::ReadIniValue(u"PATH", u"FanDATA", store.AppFolder), u"fan2310.lzh");
    EXPECT_EQ(store.RacerCount, 11);  // reloaded from the new racer file
    EXPECT_EQ(store.Day.EntryFileName, u"b240401.txt");
    EXPECT_GT(store.Day.Venues(), 0);
    EXPECT_EQ(form.Combo1->count(), store.Day.Venues());

    // Now the period's racer file is there: not checked by default.
    ap::DownloadWindow again(store, platform);
    again.DateEdit->setDate(QDate(2024, 4, 1));
    EXPECT_FALSE(again.Kind[2]->isChecked());
}

TEST_F(DownloadWindowTest, AnsweringNoKeepsTheSettingsAndTheRaceDay) {
    LocalHttpServer server;
    server.Serve("/B/202404/b240401.lzh", ReadBytes(RealData("b240401.lzh")));
    server.Serve("/F/fan2310.lzh", ReadBytes(TestData("download/fan_period.lzh")));
    PointAt(server.Url("/B/"), server.Url("/K/"), server.Url("/F/"));
    platform.answers = {ap::MsgAnswer::No, ap::MsgAnswer::No};

    ap::DownloadWindow w(store, platform);
    w.DateEdit->setDate(QDate(2024, 4, 1));
    w.Kind[1]->setChecked(false);
    w.show();
    RunAndWait(&w);
    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_EQ(ap::ReadIniValue(u"PATH", u"FanDATA", store.AppFolder), u"fan2304.txt");
    EXPECT_TRUE(w.EntryToLoad().empty());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(fs::exists(app / "fan" / "fan2310.lzh"));
    EXPECT_EQ(server.Requests("/K/202404/k240401.lzh"), 0);
}

// The race history database of the settings takes the results just fetched, in the worker; the
// window names the database and says what was added.
TEST_F(DownloadWindowTest, NewResultsJoinTheRaceHistoryOfTheSettings) {
    LocalHttpServer server;
    server.Serve("/K/202404/k240401.lzh", ReadBytes(RealData("k240401.lzh")));
    PointAt(server.Url("/B/"), server.Url("/K/"), server.Url("/F/"));
    fs::copy_file(RealData("b240401.lzh"), app / "data" / "b240401.lzh");
    const std::string db = (app / "history.db").string();
    { ap::RaceHistory create(db); }
    ap::WriteIniValue(u"HistoryDB", ap::FromUtf8(db), store.AppFolder);

    ap::DownloadWindow w(store, platform);
    EXPECT_EQ(w.HistoryLabel->text().toStdString(), db);
    w.DateEdit->setDate(QDate(2024, 4, 1));
    w.Kind[0]->setChecked(false);
    w.Kind[2]->setChecked(false);
    w.show();
    RunAndWait(&w);
    EXPECT_TRUE(aptest::WaitFor([&] { return !w.HistoryStatus->text().isEmpty(); }));
    EXPECT_EQ(w.HistoryStatus->text(), QStringLiteral("レース履歴に 1 日を追加しました。"));
    EXPECT_EQ(ap::RaceHistory::OpenExisting(db)->Days(), (std::vector<int>{20240401}));
}

// The server down: one message for the three files, in Japanese, the addresses and the network
// library's words only in its details part.
TEST_F(DownloadWindowTest, AServerDownIsSaidOnceForAllItsFiles) {
    std::string down;
    {
        aptest::SilentListener gone;  // a loopback port given out and closed again
        down = gone.Url("/");
    }
    PointAt(down + "B/", down + "K/", down + "F/");
    ap::DownloadWindow w(store, platform);
    w.DateEdit->setDate(QDate(2024, 4, 1));
    w.show();
    RunAndWait(&w);
    ASSERT_EQ(platform.messages.size(), 1u);
    const ap::ScriptedPlatform::Shown& m = platform.messages[0];
    EXPECT_EQ(m.icon, ap::MsgIcon::Error);
    EXPECT_EQ(m.text, u"b240401.lzh、k240401.lzh、fan2310.lzh をダウンロードできませんでした。\r" +
                          ap::FetchCauseText(ap::FetchCause::ConnectionRefused));
    for (const char* part : {"b240401.lzh: http://127.0.0.1", "k240401.lzh: http://127.0.0.1", "fan2310.lzh: http://127.0.0.1"})
        EXPECT_NE(Utf8(m.details).find(part), std::string::npos) << Utf8(m.details);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(w.Bytes[r]->text(), QStringLiteral("失敗"));
}

// A day loaded with a racer file of another period: one question naming the file the day wants
// (and no second warning about racers missing from the old file); Yes opens the download window
// on that racer file alone, and using it reloads the racer table.
TEST_F(DownloadWindowTest, ARacerFileOfAnotherPeriodIsSaidOnceOnLoadingTheDayWithTheOfferToFetchIt) {
    LocalHttpServer server;
    server.Serve("/F/fan2310.lzh", ReadBytes(TestData("download/fan_period.lzh")));
    PointAt(server.Url("/B/"), server.Url("/K/"), server.Url("/F/"));
    ap::WriteIniValue(u"FanDATA", u"fan2004.txt", store.AppFolder);
    fs::copy_file(RealData("b240401.lzh"), app / "data" / "b240401.lzh");
    store.ArchiveSupport = 1;

    ap::Form1 form(store, platform);
    bool downloadShown = false;
    aptest::WhenModal<ap::DownloadWindow>([&](ap::DownloadWindow* w) {
        downloadShown = true;
        EXPECT_EQ(w->DateEdit->date(), QDate(2024, 4, 1));
        EXPECT_EQ(w->FileName[2]->text(), QStringLiteral("fan2310.lzh"));
        EXPECT_FALSE(w->Kind[0]->isChecked());
        EXPECT_FALSE(w->Kind[1]->isChecked());
        EXPECT_TRUE(w->Kind[2]->isChecked());
        RunAndWait(w);
        w->close();
    });
    ap::Form2 entry(store, platform, &form);
    platform.files.push_back(ap::FromUtf8((app / "data" / "b240401.lzh").string()));
    entry.Command1->click();
    EXPECT_TRUE(downloadShown);

    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_EQ(platform.messages[0].icon, ap::MsgIcon::Question);
    EXPECT_EQ(platform.messages[0].text,
              u"使用中のファン手帳ファイル fan2004.txt は、2024/04/01 の出走表の期のものではありません"
              u"（選手のデータがこの日のものと違います）。\rこの日の期のファン手帳ファイルは fan2310 です。"
              u"ダウンロードしますか？");
    EXPECT_EQ(platform.messages[1].text, u"ファン手帳ファイル fan2310.lzh" + std::u16string(ap::kUseRacerQuestion));
    EXPECT_EQ(ap::ReadIniValue(u"PATH", u"FanDATA", store.AppFolder), u"fan2310.lzh");
    EXPECT_EQ(store.RacerCount, 11);
    EXPECT_EQ(server.Requests("/B/202404/b240401.lzh"), 0);

    // Answered No: the question only, the day loaded as it is.
    platform.messages.clear();
    platform.answers = {ap::MsgAnswer::No};
    ap::WriteIniValue(u"FanDATA", u"fan2004.txt", store.AppFolder);
    platform.files.push_back(ap::FromUtf8((app / "data" / "b240401.lzh").string()));
    entry.Command1->click();
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].icon, ap::MsgIcon::Question);
    EXPECT_GT(store.Day.Venues(), 0);
}

TEST_F(DownloadWindowTest, CancelLeavesNothingBehind) {
    aptest::SilentListener silent;
    PointAt(silent.Url("/B/"), silent.Url("/K/"), silent.Url("/F/"));
    ap::DownloadWindow w(store, platform);
    w.DateEdit->setDate(QDate(2024, 4, 1));
    w.show();
    QSignalSpy done(&w, &ap::DownloadWindow::finished);
    w.StartButton->click();
    EXPECT_FALSE(w.StartButton->isEnabled());
    EXPECT_FALSE(w.CloseButton->isEnabled());
    QTest::qWait(100);
    w.CancelButton->click();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_EQ(w.Bytes[0]->text(), QStringLiteral("中断"));
    EXPECT_EQ(w.Bytes[1]->text(), QStringLiteral("中断"));
    EXPECT_TRUE(platform.messages.empty());  // a cancel is no failure
    EXPECT_TRUE(fs::is_empty(app / "data"));
    EXPECT_TRUE(w.StartButton->isEnabled());
}

TEST_F(DownloadWindowTest, ClosingWhileFetchingCancelsFirstThenCloses) {
    aptest::SilentListener silent;
    PointAt(silent.Url("/B/"), silent.Url("/K/"), silent.Url("/F/"));
    ap::DownloadWindow w(store, platform);
    w.DateEdit->setDate(QDate(2024, 4, 1));
    w.show();
    QSignalSpy done(&w, &ap::DownloadWindow::finished);
    w.StartButton->click();
    QTest::qWait(50);
    w.close();
    EXPECT_TRUE(w.isVisible());  // not before the worker has stopped
    ASSERT_TRUE(done.wait(20000));
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(fs::is_empty(app / "data"));
}

TEST_F(DownloadWindowTest, TheSettingsWindowShowsAndWritesTheAddresses) {
    ap::Form9 settings(store, platform);
    ASSERT_NE(settings.DownloadFrame, nullptr);
    EXPECT_EQ(settings.DownloadFrame->EntryURL->text(), QStringLiteral("https://www1.mbrace.or.jp/od2/B/"));
    EXPECT_EQ(settings.DownloadFrame->RacerURL->text(),
              QStringLiteral("https://www.boatrace.jp/static_extra/pc_static/download/data/kibetsu/"));

    settings.DownloadFrame->ResultsURL->setText(QStringLiteral("file:///etc/"));
    settings.Command1->click();
    ASSERT_EQ(platform.messages.size(), 2u);  // the question, then the refusal
    EXPECT_EQ(platform.messages[1].icon, ap::MsgIcon::Warning);
    EXPECT_EQ(ap::ReadIniValue(u"DOWNLOAD", u"ResultsURL", store.AppFolder), u"");

    settings.DownloadFrame->ResultsURL->setText(QStringLiteral("http://127.0.0.1:8080/K/"));
    settings.Command1->click();
    EXPECT_EQ(ap::ReadIniValue(u"DOWNLOAD", u"ResultsURL", store.AppFolder), u"http://127.0.0.1:8080/K/");
    // Untouched defaults are not written.
    EXPECT_EQ(ap::ReadIniValue(u"DOWNLOAD", u"EntryURL", store.AppFolder), u"");
}

// Pictures of the window, the settings window and the manual page for a visual check; runs only
// when AQ_SHOTS_DIR names a folder to write them into.
TEST_F(DownloadWindowTest, Screenshots) {
    const QString folder = qEnvironmentVariable("AQ_SHOTS_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set AQ_SHOTS_DIR to write the pictures";
    QDir().mkpath(folder);
    LocalHttpServer server;
    server.Serve("/B/202404/b240401.lzh", ReadBytes(RealData("b240401.lzh")));
    server.Status("/K/202404/k240401.lzh", 404);
    server.Serve("/F/fan2310.lzh", ReadBytes(TestData("download/fan_period.lzh")));
    PointAt(server.Url("/B/"), server.Url("/K/"), server.Url("/F/"));
    platform.answers = {ap::MsgAnswer::No, ap::MsgAnswer::No};

    ap::DownloadWindow w(store, platform);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/download_open.png")));
    w.DateEdit->setDate(QDate(2024, 4, 1));
    RunAndWait(&w);
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/download_done.png")));

    ap::Form9 settings(store, platform);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    EXPECT_TRUE(settings.grab().save(folder + QStringLiteral("/settings_addresses.png")));

    ap::HelpWindow help;
    help.resize(800, 700);
    help.show();
    help.Browser->setSource(QUrl(QStringLiteral("qrc:/help/download.html")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    EXPECT_TRUE(help.grab().save(folder + QStringLiteral("/help_download.png")));
}

}  // namespace
