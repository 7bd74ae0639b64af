// The settings window: what it shows on opening, the chooser, and what "OK" writes.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <filesystem>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/errors.h"
#include "core/platform.h"
#include "core/settings.h"
#include "raceday/race_day_store.h"
#include "test_support.h"
#include "ui/help_window.h"
#include "ui/settings_window.h"

namespace {

using aptest::TempDir;

// Each test gets a temporary application folder holding a Shift_JIS settings file with a PATH
// section. The output format in the store is 1.
class SettingsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        store.AppFolder = dir.text();
        store.OutputFormat = u"1";
        aptest::WriteBytes(dir / "AquaProg.ini",
                           aptest::Sjis("[PATH]\r\nFanPATH=/srv/ファン/\r\nFanDATA=fan2404.txt\r\n"
                                        "DataPATH=/srv/race/\r\nF_Format=1\r\n"));
    }
    // Reads one key of the PATH section from the settings file in the test folder. This is what
    // the window actually wrote, not the store's copy.
    std::u16string Ini(const char16_t* key) { return ap::ReadIniValue(u"PATH", key, dir.text()); }

    TempDir dir;
    ap::RaceDayStore store;
    ap::ScriptedPlatform platform;
};

TEST_F(SettingsWindow, OpensWithTheRacerFileOfTheSettingsFileAndTheFormatInForce) {
    struct Case {
        const char16_t* format;
        bool option1, option2;
    };
    // Only "1" and "2" check an option. "3" and an empty format leave both unchecked.
    for (const Case& c : {Case{u"1", true, false}, Case{u"2", false, true}, Case{u"3", false, false},
                          Case{u"", false, false}}) {
        store.OutputFormat = c.format;
        ap::Form9 form(store, platform);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Aquaprognosis環境設定"));
        // The racer field shows FanPATH followed by FanDATA, read from the settings file, whatever
        // the format.
        EXPECT_EQ(form.Fan_DF->text(), QStringLiteral("/srv/ファン/fan2404.txt"));
        EXPECT_EQ(form.Option1->isChecked(), c.option1);
        EXPECT_EQ(form.Option2->isChecked(), c.option2);
    }
    ap::Form9 form(store, platform);
    EXPECT_EQ(form.FanFrame->title(), QStringLiteral("ファン手帳データファイル"));
    EXPECT_EQ(form.FormatFrame->title(), QStringLiteral("予想出力ファイル形式"));
    EXPECT_EQ(form.Option1->text(), QStringLiteral("Aquaprognosisオリジナルファイルフォーマット"));
    EXPECT_EQ(form.Option2->text(), QStringLiteral("競艇予想ソフト共通ファイルフォーマット"));
    EXPECT_EQ(form.Command1->text(), QStringLiteral("OK"));
    EXPECT_EQ(form.Command2->text(), QStringLiteral("ｷｬﾝｾﾙ"));
    EXPECT_EQ(form.Command3->text(), QStringLiteral("参照"));
}

TEST_F(SettingsWindow, OkWritesTheFoldersNameAndFormat) {
    ap::Form9 form(store, platform);
    form.Fan_DF->setText(QStringLiteral("/home/user/データ/FAN2410.LZH"));
    form.Option2->setChecked(true);
    // No answer is scripted, yet the test expects the confirmation to go through and both messages
    // to follow.
    form.Command1->click();

    // First the confirmation question, then the notice that the change takes effect after a
    // restart.
    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_EQ(platform.messages[0].text, u"環境設定を変更しますか？");
    EXPECT_EQ(platform.messages[0].icon, ap::MsgIcon::Question);
    EXPECT_EQ(platform.messages[0].buttons, ap::MsgButtons::YesNo);
    EXPECT_EQ(platform.messages[1].text,
              u"Aquaprognosisの環境を変更しました。\r新しいデータはAquaprognosisの再起動後に有効となります。");
    EXPECT_EQ(platform.messages[1].icon, ap::MsgIcon::Information);
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // The race-file folder field was left unchanged, so DataPATH keeps its old value.
    EXPECT_EQ(Ini(u"DataPATH"), u"/srv/race/");  // the race files stay where they are
    // The typed path is split at its last slash: the folder keeps the trailing slash, and the file
    // name goes to FanDATA.
    EXPECT_EQ(Ini(u"FanPATH"), u"/home/user/データ/");
    EXPECT_EQ(Ini(u"FanDATA"), u"FAN2410.LZH");
    EXPECT_EQ(Ini(u"F_Format"), u"2");
    EXPECT_EQ(store.DataFolder, u"/srv/race/");
    EXPECT_EQ(store.OutputFormat, u"2");
}

// A name without any slash gives an empty FanPATH. With no option checked, F_Format becomes empty
// in both the file and the store.
TEST_F(SettingsWindow, NoOptionSelectedWritesAnEmptyFormatAndABareNameEmptyFolders) {
    store.OutputFormat = u"3";
    ap::Form9 form(store, platform);
    form.Fan_DF->setText(QStringLiteral("fan2404.txt"));
    form.Command1->click();
    EXPECT_EQ(Ini(u"F_Format"), u"");
    EXPECT_EQ(store.OutputFormat, u"");
    EXPECT_EQ(Ini(u"FanDATA"), u"fan2404.txt");
    EXPECT_EQ(Ini(u"FanPATH"), u"");
    EXPECT_EQ(Ini(u"DataPATH"), u"/srv/race/");
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(SettingsWindow, OkWritesOnlyTheFoldersTheUserChanged) {
    // A folder that exists, so the race-file folder check passes when it is typed in.
    std::filesystem::create_directory(dir / "races");
    const std::u16string races = dir.text() + u"/races";
    struct Case {
        const char* what;
        const char* ini;           // the settings file before
        std::u16string racerFile;  // typed into the racer field ("" leaves it)
        std::u16string dataFolder; // typed into the race-file folder field ("" leaves it)
        std::u16string fanPath, fanData, dataPath;  // written
    };
    // kFull has a DataPATH entry; kNoData lacks one. This decides what the race-file field shows
    // and what OK writes.
    const char* kFull = "[PATH]\r\nFanPATH=/srv/fan/\r\nFanDATA=fan2404.txt\r\nDataPATH=/srv/race/\r\nF_Format=1\r\n";
    const char* kNoData = "[PATH]\r\nFanPATH=/srv/fan/\r\nFanDATA=fan2404.txt\r\nF_Format=1\r\n";
    // The last case shows that without a DataPATH, a new racer file's folder (/home/u/) is also
    // written as DataPATH. The third case shows that a folder typed without a trailing slash is
    // stored with one.
    const Case cases[] = {
        {"nothing changed", kFull, u"", u"", u"/srv/fan/", u"fan2404.txt", u"/srv/race/"},
        {"a new racer file", kFull, u"/home/u/fan2410.txt", u"", u"/home/u/", u"fan2410.txt", u"/srv/race/"},
        {"a new race-file folder", kFull, u"", races, u"/srv/fan/", u"fan2404.txt", races + u"/"},
        {"both", kFull, u"/home/u/fan2410.txt", races + u"/", u"/home/u/", u"fan2410.txt", races + u"/"},
        {"a new racer file, no race-file folder yet", kNoData, u"/home/u/fan2410.txt", u"", u"/home/u/", u"fan2410.txt",
         u"/home/u/"},
    };
    for (const Case& c : cases) {
        // Each case rewrites the settings file, because the previous case's OK changed it.
        aptest::WriteBytes(dir / "AquaProg.ini", c.ini);
        // Reset because OK writes the new folder into the store. Otherwise the next case would
        // start from the last case's result.
        store.DataFolder = u"/srv/race/";
        platform.messages.clear();
        ap::Form9 form(store, platform);
        // The field is filled from DataPATH in the file, not from the store. With kNoData it stays
        // empty, even though the store holds /srv/race/.
        EXPECT_EQ(form.Data_DF->text().toStdU16String(), std::u16string(c.ini == kFull ? u"/srv/race/" : u"")) << c.what;
        if (!c.racerFile.empty()) form.Fan_DF->setText(QString::fromStdU16String(c.racerFile));
        if (!c.dataFolder.empty()) form.Data_DF->setText(QString::fromStdU16String(c.dataFolder));
        form.Command1->click();
        EXPECT_EQ(form.result(), QDialog::Accepted) << c.what;
        EXPECT_EQ(Ini(u"FanPATH"), c.fanPath) << c.what;
        EXPECT_EQ(Ini(u"FanDATA"), c.fanData) << c.what;
        EXPECT_EQ(Ini(u"DataPATH"), c.dataPath) << c.what;
        EXPECT_EQ(store.DataFolder, c.dataPath) << c.what;
    }
}

// Captured before the window opens so the test can check the file is left byte for byte unchanged.
TEST_F(SettingsWindow, ARaceFileFolderThatDoesNotExistIsRefusedAndTheWindowStays) {
    const std::string before = aptest::ReadBytes(dir / "AquaProg.ini");
    ap::Form9 form(store, platform);
    form.show();
    form.Data_DF->setText(QStringLiteral("/no/such/folder"));
    form.Command1->click();
    ASSERT_EQ(platform.messages.size(), 2u);
    // Message 0 is the confirmation. Message 1 is a warning: the missing-folder text, a carriage
    // return, then the typed path.
    EXPECT_EQ(platform.messages[1].text, std::u16string(ap::kDataFolderMissing) + u"\r/no/such/folder");
    EXPECT_EQ(platform.messages[1].icon, ap::MsgIcon::Warning);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(aptest::ReadBytes(dir / "AquaProg.ini"), before);
    // Closes the window left open by the refusal.
    form.reject();
}

TEST_F(SettingsWindow, NoOrAnEmptyPathChangesNothingAndTheWindowStays) {
    const std::string before = aptest::ReadBytes(dir / "AquaProg.ini");
    ap::Form9 form(store, platform);
    form.show();
    form.Fan_DF->setText(QStringLiteral("/elsewhere/fan.txt"));
    // No to the confirmation: nothing is written and the window stays open with the edit.
    platform.answers = {ap::MsgAnswer::No};
    form.Command1->click();
    EXPECT_EQ(platform.messages.size(), 1u);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Fan_DF->text(), QStringLiteral("/elsewhere/fan.txt"));  // the edit is kept

    // The answer list is now used up. The second click still shows the question and then the "not
    // changed" notice, for three messages in total.
    form.Fan_DF->clear();
    form.Command1->click();
    ASSERT_EQ(platform.messages.size(), 3u);
    EXPECT_EQ(platform.messages[2].text, u"環境設定は変更されませんでした。");
    EXPECT_EQ(platform.messages[2].icon, ap::MsgIcon::Information);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(aptest::ReadBytes(dir / "AquaProg.ini"), before);
    // The output format in the store is untouched, because nothing was written.
    EXPECT_EQ(store.OutputFormat, u"1");
    // Command2 is the cancel button. It hides the window with a rejected result.
    form.Command2->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(SettingsWindow, RefusedValueAndWriteFailureAreReportedAndTheWindowStays) {
    {
        ap::Form9 form(store, platform);
        form.show();
        // A character with no code page 932 form cannot be stored in the Shift_JIS file. The test
        // expects an error and the old FanDATA to stay.
        form.Fan_DF->setText(QStringLiteral("/srv/fan/\U0001F600.txt"));  // no code page 932 form
        form.Command1->click();
        ASSERT_EQ(platform.messages.size(), 2u);
        EXPECT_EQ(platform.messages[1].icon, ap::MsgIcon::Error);
        EXPECT_FALSE(platform.messages[1].text.empty());
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Ini(u"FanDATA"), u"fan2404.txt");
        form.reject();
    }
    platform.messages.clear();
    {
        // The application folder does not exist, so writing the settings file fails.
        store.AppFolder = dir.text() + u"/missing-folder";
        ap::Form9 form(store, platform);
        form.show();
        form.Fan_DF->setText(QStringLiteral("/srv/fan/fan.txt"));
        form.Command1->click();
        ASSERT_EQ(platform.messages.size(), 2u);
        // rfind(x, 0) == 0 checks that the message starts with the unexpected-error text, a
        // carriage return and this button's marker.
        EXPECT_EQ(platform.messages[1].text.rfind(std::u16string(ap::kUnexpectedError) + u"\r" +
                                                       ap::kMarkerForm9Command1, 0),
                  0u);
        EXPECT_EQ(platform.messages[1].icon, ap::MsgIcon::Error);
        EXPECT_TRUE(form.isVisible());
        form.reject();
    }
}

TEST_F(SettingsWindow, HomePageAddressIsShownAndOnlyAWebAddressIsWritten) {
    {
        ap::Form9 form(store, platform);
        EXPECT_EQ(form.WebFrame->title(), QStringLiteral("A/Pのホームページ"));
        EXPECT_EQ(form.HomePage->text().toStdU16String(), ap::kHomePageDefault);
        // OK with the default address left unchanged writes no WEB section at all.
        form.Command1->click();  // the default address unchanged: no section of its own
        EXPECT_EQ(ap::ReadIniValue(u"WEB", u"HomePage", dir.text()), u"");
    }
    struct Case {
        const char* typed;
        bool accepted;
    };
    // A file address, a script address and an address without a scheme are refused. An https
    // address with spaces around it is accepted once trimmed.
    for (const Case& c : {Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                          Case{"example.com/ap", false}, Case{" https://example.com/ap/ ", true}}) {
        platform.messages.clear();
        const std::string before = aptest::ReadBytes(dir / "AquaProg.ini");
        ap::Form9 form(store, platform);
        form.show();
        form.HomePage->setText(QString::fromUtf8(c.typed));
        // A changed racer file is typed in each case, alongside the address.
        form.Fan_DF->setText(QStringLiteral("/srv/other/fan2410.txt"));
        form.Command1->click();
        if (c.accepted) {
            EXPECT_EQ(form.result(), QDialog::Accepted) << c.typed;
            // The spaces are gone in both the stored value and what HomePageAddress reads back.
            EXPECT_EQ(ap::ReadIniValue(u"WEB", u"HomePage", dir.text()), u"https://example.com/ap/");
            EXPECT_EQ(ap::HomePageAddress(dir.text()), u"https://example.com/ap/");
        } else {
            ASSERT_EQ(platform.messages.size(), 2u) << c.typed;
            EXPECT_EQ(platform.messages[1].icon, ap::MsgIcon::Warning) << c.typed;
            EXPECT_EQ(platform.messages[1].text.rfind(ap::kHomePageRefused, 0), 0u) << c.typed;
            EXPECT_TRUE(form.isVisible()) << c.typed;
            EXPECT_EQ(aptest::ReadBytes(dir / "AquaProg.ini"), before) << "nothing written for " << c.typed;
            form.reject();
        }
    }
}

TEST_F(SettingsWindow, BrowseOffersArchivesOnlyWithTheExtractor) {
    struct Case {
        int archiveSupport;
        std::vector<std::u16string> patterns;
    };
    // With archive support on, the *.lzh filter comes first. Without it, only text files and "all
    // files" are offered.
    for (const Case& c : {Case{1, {u"*.lzh", u"*.txt", u"*.*"}}, Case{0, {u"*.txt", u"*.*"}}}) {
        store.ArchiveSupport = c.archiveSupport;
        platform.choosers.clear();
        ap::Form9 form(store, platform);
        // One scripted pick. The second click finds none left, which counts as a cancelled
        // chooser.
        platform.files = {u"/data/fan/fan2404.lzh"};
        form.Command3->click();
        ASSERT_EQ(platform.choosers.size(), 1u);
        const auto& call = platform.choosers[0];
        EXPECT_FALSE(call.save);
        EXPECT_EQ(call.initialFolder, u"");  // the current directory
        std::vector<std::u16string> patterns;
        for (const auto& f : call.filters) patterns.push_back(f.pattern);
        EXPECT_EQ(patterns, c.patterns);
        EXPECT_EQ(call.filters.back().description, u"全てのﾌｧｲﾙ(*.*)");
        EXPECT_EQ(form.Fan_DF->text(), QStringLiteral("/data/fan/fan2404.lzh"));

        form.Command3->click();  // cancelled: unchanged
        EXPECT_EQ(form.Fan_DF->text(), QStringLiteral("/data/fan/fan2404.lzh"));
    }
    // The choosers are cleared at the start of each case, so this counts the two clicks of the
    // last case only.
    EXPECT_EQ(platform.choosers.size(), 2u);
}

}  // namespace
