// The splash window and the start-up sequence of the application object (first start included).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <filesystem>

#include "core/platform.h"
#include "core/settings.h"
#include "core/text.h"
#include "test_support.h"
#include "ui/application.h"
#include "ui/download_window.h"
#include "ui/settings_window.h"
#include "ui/splash_window.h"
#include "ui/training_data_window.h"
#include "ui_helpers.h"

namespace {

using aptest::Q;
using aptest::TempDir;
using aptest::WhenModal;

TEST(ApplicationSetUp, DefaultFontAndSubstitutions) {
    const QFont font = QApplication::font();
    EXPECT_EQ(font.family(), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(font.pointSize(), 9);
    // QFontInfo gives the font actually resolved, so this fails if the family is only requested
    // but not installed.
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("IPAPGothic"));  // really installed and used
    // The fonts the window and print designs name resolve to the IPA fonts.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("ＭＳ 明朝"))).family(), QStringLiteral("IPAMincho"));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("ＭＳ Ｐゴシック"))).family(), QStringLiteral("IPAPGothic"));
}

TEST(SplashWindow, ShowsMakerProductPlatformAndVersion) {
    ap::frmSplash splash(u"3.23");
    // Looks up a label by its object name among the splash window's children.
    const auto text = [&](const char* name) { return splash.findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(text("lblCompanyProduct"), QStringLiteral("Kelp-Works"));
    EXPECT_EQ(text("lblProductName_0"), QStringLiteral("競艇予想ソフト"));
    EXPECT_EQ(text("lblProductName_1"), QStringLiteral("Aqua Prognosis"));
    EXPECT_EQ(text("lblPlatform"), QStringLiteral("for Linux"));
    EXPECT_EQ(text("Ver"), QStringLiteral("Version 3.23"));

    const QFont product = splash.lblProductName[1]->font();
    EXPECT_TRUE(product.bold());
    EXPECT_TRUE(product.italic());
    // The second product-name label must use a larger point size than the first.
    EXPECT_GT(product.pointSizeF(), splash.lblProductName[0]->font().pointSizeF());
    EXPECT_FALSE(splash.imgLogo->pixmap().isNull());
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    // Masking with WindowType_Mask compares only the window type, apart from flags such as
    // FramelessWindowHint.
    EXPECT_EQ(splash.windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);  // not in the task bar
}

TEST(SplashWindow, ClickOnTheFrameOrAKeyClosesIt) {
    {
        ap::frmSplash splash(u"3.23");
        QSignalSpy closed(&splash, &ap::frmSplash::closed);
        splash.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
        // A left click at (5, 5) inside the frame both hides the window and emits closed exactly
        // once.
        QTest::mouseClick(splash.Frame1, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(splash.isVisible());
        EXPECT_EQ(closed.count(), 1);
    }
    {
        ap::frmSplash splash(u"3.23");
        splash.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
        // A key press on the window closes it as well.
        QTest::keyClick(&splash, Qt::Key_Space);
        EXPECT_FALSE(splash.isVisible());
    }
}

class FirstStart : public ::testing::Test {
protected:
    // The test folder has no settings file, so Start takes the first-start path. A splash delay of
    // 0 keeps Start from waiting.
    void SetUp() override {
        // The racer file the user picks in the settings window.
        std::filesystem::create_directory(dir / "fan");
        std::filesystem::copy_file(aptest::RealData("fan2210_excerpt_11rec.cp932.txt"), dir / "fan" / "fan2210.txt");
        application.SetSplashDelay(0);
    }

    TempDir dir;
    ap::ScriptedPlatform platform;
    // Declared after dir and platform, so by the language's member order it is constructed after
    // the two it uses.
    ap::Application application{platform, dir.text()};
};

TEST_F(FirstStart, SettingsWindowOpensAndStartUpGoesOnAfterOk) {
    // Yes to the settings question, No to the race-history offer that follows.
    platform.answers = {ap::MsgAnswer::Yes, ap::MsgAnswer::No};  // the settings, not the race history now
    const QString racerFile = QString::fromStdString((dir / "fan" / "fan2210.txt").string());
    WhenModal<ap::Form9>([&](ap::Form9* form) {
        EXPECT_TRUE(form->Fan_DF->text().isEmpty());
        form->Fan_DF->setText(racerFile);
        form->Option2->setChecked(true);
        form->Command1->click();
    });

    ASSERT_TRUE(application.Start());

    ASSERT_GE(platform.messages.size(), 2u);
    // With no settings file, the first message is an error about it, shown before the settings
    // question.
    EXPECT_EQ(platform.messages[0].icon, ap::MsgIcon::Error);  // the settings-file message comes first
    EXPECT_EQ(platform.messages[1].text, ap::kSettingsQuestion);
    // The new settings take effect now: no word of a restart; the one message after them offers
    // the race history.
    ASSERT_EQ(platform.messages.size(), 3u);
    EXPECT_EQ(platform.messages[2].icon, ap::MsgIcon::Question);
    EXPECT_NE(platform.messages[2].text.find(u"レース履歴を作りますか？"), std::u16string::npos);

    const std::u16string fanFolder = dir.text() + u"/fan/";
    EXPECT_EQ(ap::ReadIniValue(u"PATH", u"FanPATH", dir.text()), fanFolder);
    EXPECT_EQ(ap::ReadIniValue(u"PATH", u"FanDATA", dir.text()), u"fan2210.txt");
    // The settings file has no race-file folder of its own, so the racer file's folder becomes the
    // data folder.
    EXPECT_EQ(application.Store().DataFolder, fanFolder);
    EXPECT_EQ(application.Store().OutputFormat, u"2");
    EXPECT_GT(application.Store().RacerCount, 0);
    EXPECT_FALSE(application.Splash()->isVisible());
    // Start stops before the main window. MainWindow stays null.
    EXPECT_EQ(application.MainWindow(), nullptr);  // the caller opens it next
}

TEST_F(FirstStart, WithoutARacerFileStartUpGoesOnWithoutRacerData) {
    platform.answers = {ap::MsgAnswer::Yes, ap::MsgAnswer::No};
    std::filesystem::create_directory(dir / "races");
    const std::u16string races = dir.text() + u"/races/";
    WhenModal<ap::Form9>([&](ap::Form9* form) {
        form->Data_DF->setText(QString::fromStdU16String(races));
        form->Command1->click();  // the racer file left empty
    });

    ASSERT_TRUE(application.Start());

    // An error, the settings question, the notice that start-up continues without a racer file,
    // then the history offer.
    ASSERT_EQ(platform.messages.size(), 4u);
    EXPECT_EQ(platform.messages[1].text, ap::kSettingsQuestion);
    EXPECT_EQ(platform.messages[2].text, ap::kStartWithoutRacerFile);
    EXPECT_EQ(platform.messages[2].icon, ap::MsgIcon::Information);
    EXPECT_EQ(platform.messages[3].icon, ap::MsgIcon::Question);  // the race history, after the racer file
    EXPECT_EQ(application.Store().RacerCount, 0);
    EXPECT_EQ(application.Store().DataFolder, races);
    EXPECT_EQ(ap::ReadIniValue(u"PATH", u"DataPATH", dir.text()), races);
    EXPECT_EQ(ap::ReadIniValue(u"PATH", u"FanDATA", dir.text()), u"");
    EXPECT_FALSE(application.Splash()->isVisible());
}

TEST_F(FirstStart, TheSettingsWindowOffersTheDownloadIntoTheRaceFileFolder) {
    std::filesystem::create_directory(dir / "races");
    const std::u16string races = dir.text() + u"/races";
    bool offered = false;
    WhenModal<ap::Form9>([&](ap::Form9* form) {
        // The download button exists and is visible only when the window is opened by the first
        // start.
        ASSERT_NE(form->Command5, nullptr);
        EXPECT_TRUE(form->Command5->isVisible());
        form->Data_DF->setText(QString::fromStdU16String(races));
        WhenModal<ap::DownloadWindow>([&](ap::DownloadWindow* download) {
            offered = true;
            // The download window names the folder typed into the race-file field, even before OK.
            EXPECT_TRUE(download->DataFolderLabel->text().contains(QString::fromStdU16String(races))) << download->DataFolderLabel->text().toStdString();
            download->CloseButton->click();
        });
        form->Command5->click();
        // Cancelling the settings window afterwards makes Start return false.
        form->Command2->click();
    });
    EXPECT_FALSE(application.Start());
    EXPECT_TRUE(offered);

    // Opened from the menu, the settings window has no such button: the menu has the download.
    ap::RaceDayStore store;
    store.AppFolder = dir.text();
    ap::Form9 settings(store, platform);
    EXPECT_EQ(settings.Command5, nullptr);
}

// After the racer file, a first start offers the race history of the last four full years with
// the time its download takes at one file a second; Yes opens the window that fetches it, and a
// data folder that holds a history already is not asked about.
TEST_F(FirstStart, OffersTheRaceHistoryWithTheTimeItTakes) {
    struct Case {
        const char* name;
        bool historyThere;
        ap::MsgAnswer answer;
        bool windowOpens;
    } cases[] = {
        {"yes opens the window", false, ap::MsgAnswer::Yes, true},
        {"no goes on", false, ap::MsgAnswer::No, false},
        {"a history there is not asked about", true, ap::MsgAnswer::Yes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir here;
        std::filesystem::create_directory(here / "fan");
        std::filesystem::copy_file(aptest::RealData("fan2210_excerpt_11rec.cp932.txt"), here / "fan" / "fan2210.txt");
        // An empty file is enough: its presence alone means the offer is not made.
        if (c.historyThere) aptest::WriteBytes(here / "history.db", "");
        // One day's archives already in the race-file folder are not counted as to fetch.
        const ap::YearSpan years = ap::DefaultTrainingYears(ap::Today());
        // Two archives dated the first day of the last year of the span are counted as saved and
        // not as files to fetch.
        const std::string yymmdd = std::to_string(years.ToYear % 100) + "0101";
        aptest::WriteBytes(here / "fan" / ("b" + yymmdd + ".lzh"), "x");
        aptest::WriteBytes(here / "fan" / ("k" + yymmdd + ".lzh"), "x");
        ap::ScriptedPlatform answers;
        // Yes to the settings question. The second answer replies to the history offer.
        answers.answers = {ap::MsgAnswer::Yes, c.answer};
        ap::Application start(answers, here.text());
        start.SetSplashDelay(0);
        bool opened = false;
        WhenModal<ap::Form9>([&](ap::Form9* form) {
            form->Fan_DF->setText(QString::fromStdString((here / "fan" / "fan2210.txt").string()));
            if (c.windowOpens)
                WhenModal<ap::TrainingDataWindow>([&](ap::TrainingDataWindow* w) {
                    opened = true;
                    EXPECT_EQ(w->FromYear->value(), years.FromYear);
                    EXPECT_EQ(w->ToYear->value(), years.ToYear);
                    // Two files a day over 1461 days is 2922. Less the 2 already saved, that
                    // leaves 2,920 to download.
                    EXPECT_TRUE(w->FilesLabel->text().contains(QStringLiteral("保存済み 2 ファイル、ダウンロードする 2,920 ファイル")))
                        << w->FilesLabel->text().toStdString();
                    w->CloseButton->click();
                });
            form->Command1->click();
        });
        ASSERT_TRUE(start.Start());
        EXPECT_EQ(opened, c.windowOpens);
        if (c.historyThere) {
            // Only the error and the settings question: no offer.
            EXPECT_EQ(answers.messages.size(), 2u);
            continue;
        }
        ASSERT_EQ(answers.messages.size(), 3u);
        const std::u16string& offer = answers.messages[2].text;
        // At one file a second, 2920 seconds is about 48.7 minutes, shown rounded as 約49分.
        EXPECT_EQ(offer, ap::TrainingDataOffer(years, {1461, 2, 2920}));
        EXPECT_NE(offer.find(u"2,920 個"), std::u16string::npos) << ap::ToUtf8(offer);
        EXPECT_NE(offer.find(u"約49分"), std::u16string::npos) << ap::ToUtf8(offer);
    }
}

TEST_F(FirstStart, CancelInTheSettingsWindowEndsTheProgram) {
    WhenModal<ap::Form9>([](ap::Form9* form) { form->Command2->click(); });

    EXPECT_FALSE(application.Start());
    EXPECT_EQ(application.ExitCode(), 0);
    // Only the settings-file error is shown. Cancel creates no settings file.
    EXPECT_EQ(platform.messages.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "AquaProg.ini"));
    EXPECT_FALSE(application.Splash()->isVisible());
    EXPECT_EQ(application.MainWindow(), nullptr);
}

TEST_F(FirstStart, ExistingSettingsNeedNoSettingsWindow) {
    // FanPATH and FanDATA are written beforehand, so the settings are complete and Start shows no
    // message.
    ap::WriteIniValue(u"FanPATH", dir.text() + u"/fan/", dir.text());
    ap::WriteIniValue(u"FanDATA", u"fan2210.txt", dir.text());

    ASSERT_TRUE(application.Start());
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(application.Store().AppFolder, dir.text());
    // Without DataPATH, the data folder falls back to the application folder.
    EXPECT_EQ(application.Store().DataFolder, dir.text());  // no "DataPATH": the start folder
}

}  // namespace
