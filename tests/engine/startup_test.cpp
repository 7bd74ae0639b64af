/*
 * Tests start-up loading: LoadSettingsAndRacers reads the settings from the start folder into a
 * RaceDayStore, then finds the racer file, extracts it when its content is an archive, and parses
 * it into 412-byte racer records, telling the user through a ScriptedPlatform that records each
 * message and icon. The fixture gives each test a start folder, a second folder, a fresh store and
 * the recorded messages, and resets the archive probe afterwards. Every failing path is checked
 * for its outcome, its messages in order, and that no ~*.tmp file remains. CheckRacerPeriod and
 * CheckRacerTableOfDay then test whether a loaded racer file fits the day.
 */
#include "raceday/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/platform.h"
#include "core/text.h"
#include "entry_fixture.h"
#include "input/archive.h"
#include "input/entry_file.h"
#include "input/racer_file.h"
#include "raceday/race_day_store.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using aptest::ReadBytes;
using aptest::TempDir;
using aptest::TestData;
using aptest::WriteBytes;

// The three messages start-up shows, compared in full, character for character.
constexpr char16_t kSettingsMessage[] =
    u"AquaProg.iniファイルのオープンに失敗しました。実行ディレクトリに該当ファイルがある事を確認してください。";
constexpr char16_t kNotFoundMessage[] =
    u"ファン手帳ファイルが見つかりません。AquaProg.iniファイルの内容を確認してください。";
constexpr char16_t kExtractionMessage[] = u"ファン手帳データの展開に失敗しました。";

// Racer records as the racer file holds them: each is 412 bytes, a four-digit number counting up
// from 4001, the name in Shift-JIS (8 bytes) and blanks; Racers(3) is 1236 bytes holding 4001 to
// 4003.
std::string Racers(int count) {
    std::string bytes;
    for (int k = 0; k < count; ++k) {
        std::string rec = std::to_string(4001 + k) + aptest::Sjis("山田太郎");
        rec.resize(412, ' ');
        bytes += rec;
    }
    return bytes;
}

// One shown message, its text and icon; comparable so a whole sequence of messages can be checked
// with one EXPECT_EQ.
struct Message {
    std::u16string text;
    ap::MsgIcon icon;
    bool operator==(const Message&) const = default;
};

// Lets gtest print a mismatched Message readably: the text as UTF-8 and the icon as its number.
std::ostream& operator<<(std::ostream& os, const Message& m) {
    return os << ap::ToUtf8(m.text) << " (icon " << static_cast<int>(m.icon) << ")";
}

class StartupTest : public ::testing::Test {
protected:
    // A test that replaces the archive probe must not leave the replacement to later tests, so it
    // is cleared after each one.
    void TearDown() override { ap::SetArchiveProbeForTesting({}); }

    // Every settings file written here begins with the PATH heading; callers pass only the key
    // lines.
    void WriteSettings(const std::string& lines) { WriteBytes(app / "AquaProg.ini", "[PATH]\r\n" + lines); }

    // The start folder is passed without a trailing slash; DefaultsPointAtTheStartFolder passes
    // one to show it is dropped.
    ap::StartupOutcome Start() { return ap::LoadSettingsAndRacers(store, platform, nullptr, app.text()); }

    std::vector<Message> Messages() const {
        std::vector<Message> shown;
        for (const auto& m : platform.messages) shown.push_back({m.text, m.icon});
        return shown;
    }

    // A temporary file is any name in the start folder that begins with "~" and ends in ".tmp".
    bool TempFilesLeft() const {
        for (const auto& e : fs::directory_iterator(app.path())) {
            std::string n = e.path().filename().string();
            if (n.front() == '~' && n.ends_with(".tmp")) return true;
        }
        return false;
    }

    // The generic failure text for an error number under the main-module marker; its layout is
    // pinned in TooManyRacersFailWithTheGenericMessage.
    static std::u16string Generic(int number) {
        return ap::FailureMessage(ap::kUnexpectedError, ap::kMarkerMain, ap::AppError(number));
    }

    // `app` is the start folder; `other` is a second folder that FanPATH can point at.
    TempDir app, other;
    ap::RaceDayStore store;
    ap::ScriptedPlatform platform;
};

TEST_F(StartupTest, WithoutARacerFileNameAsksForTheSettings) {
    // No settings file, no FanDATA key, or an empty FanDATA all end in SettingsMissing with the
    // settings message; the recorded messages are cleared each round since the platform lives for
    // the whole test.
    for (const char* settings : {"", "FanPATH=/x/\r\nF_Format=2\r\n", "FanDATA=\r\n"}) {
        SCOPED_TRACE(settings);
        fs::remove(app / "AquaProg.ini");
        if (*settings) WriteSettings(settings);
        platform.messages.clear();
        EXPECT_EQ(Start(), ap::StartupOutcome::SettingsMissing);
        EXPECT_EQ(Messages(), (std::vector<Message>{{kSettingsMessage, ap::MsgIcon::Error}}));
        // The start folder is stored even when start-up stops here.
        EXPECT_EQ(store.AppFolder, app.text());
    }
}

TEST_F(StartupTest, DefaultsPointAtTheStartFolder) {
    WriteSettings("FanDATA=fan2404.dat\r\n");
    WriteBytes(app / "fan2404.dat", Racers(3));
    // With no FanPATH the racer file is looked for in the start folder; the trailing slash given
    // here is not kept in AppFolder.
    ASSERT_EQ(ap::LoadSettingsAndRacers(store, platform, nullptr, app.text() + u"/"), ap::StartupOutcome::Ready);
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(store.AppFolder, app.text());
    EXPECT_EQ(store.DataFolder, app.text());
    // With no DataPATH or F_Format, the data folder is the start folder and the output format is
    // "1".
    EXPECT_EQ(store.OutputFormat, u"1");
    EXPECT_EQ(store.ArchiveSupport, 1);
    ASSERT_EQ(store.RacerCount, 3);
    // The third record holds 4003, so records are taken in file order.
    EXPECT_EQ(store.RacerTable[2].RegistrationNumber(), u"4003");
}

TEST_F(StartupTest, ValuesGivenAreKeptAsTheyStand) {
    // FanPATH points at `other`, so its two-record copy is loaded and the five-record copy in the
    // start folder is passed over; DataPATH keeps its trailing slash as typed.
    WriteSettings("FanDATA=fan2404.dat\r\nFanPATH=" + other.path().string() + "/\r\nDataPATH=/srv/races/\r\n"
                  "F_Format=3\r\n");
    WriteBytes(other / "fan2404.dat", Racers(2));
    WriteBytes(app / "fan2404.dat", Racers(5));
    ASSERT_EQ(Start(), ap::StartupOutcome::Ready);
    EXPECT_EQ(store.OutputFormat, u"3");
    EXPECT_EQ(store.DataFolder, u"/srv/races/");
    EXPECT_EQ(store.RacerCount, 2);
}

TEST_F(StartupTest, RacerArchivesAreExtractedAndCleanedUp) {
    const std::string plain = Racers(3);
    struct Case {
        const char* settingsName;
        const char* fileName;
        std::string content;
    } cases[] = {
        {"fan2404.lzh", "fan2404.lzh", ReadBytes(TestData("fan_3rec.lzh"))},
        // Official archives carry upper-case names: recognised by their content.
        {"FAN2404.LZH", "FAN2404.LZH", ReadBytes(TestData("fan_3rec.lzh"))},
        {"FAN2404.BIN", "FAN2404.BIN", ReadBytes(TestData("fan_3rec.lzh"))},
        // The name typed in the settings differs from the file's in letter case only.
        {"fan2404.lzh", "FAN2404.LZH", ReadBytes(TestData("fan_3rec.lzh"))},
        // A plain file with an upper-case archive ending is a plain file.
        {"FAN2404.LZH", "FAN2404.LZH", plain},
    };
    // Each case gets a new folder and a new store, so nothing carries over from the case before;
    // the last two checks show the source file is left as it was and the extracted copy is
    // removed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        TempDir folder;
        WriteSettings(std::string("FanDATA=") + c.settingsName + "\r\nFanPATH=" + folder.path().string() + "/\r\n");
        WriteBytes(folder / c.fileName, c.content);
        store = ap::RaceDayStore();
        ASSERT_EQ(Start(), ap::StartupOutcome::Ready);
        EXPECT_TRUE(platform.messages.empty());
        ASSERT_EQ(store.RacerCount, 3);
        EXPECT_EQ(store.RacerTable[0].RegistrationNumber(), u"4001");
        // Bytes 4 to 11 of a record are the eight Shift-JIS bytes of the name written by Racers.
        EXPECT_EQ(ap::DecodeCp932(store.RacerTable[0].Bytes().substr(4, 8)), u"山田太郎");
        EXPECT_EQ(store.ArchiveSupport, 1);
        EXPECT_FALSE(TempFilesLeft());
        EXPECT_EQ(ReadBytes(folder / c.fileName), c.content);
    }
}

TEST_F(StartupTest, WithoutAnExtractorAnArchiveIsReadAsItStands) {
    // The probe reports that no extractor is available, so the archive is read as plain records.
    ap::SetArchiveProbeForTesting([] { return false; });
    const std::string archive = ReadBytes(TestData("sample_lh0.lzh"));
    ASSERT_GE(archive.size(), 412u);
    WriteSettings("FanDATA=fan2404.lzh\r\n");
    WriteBytes(app / "fan2404.lzh", archive);
    ASSERT_EQ(Start(), ap::StartupOutcome::Ready);
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(store.ArchiveSupport, 0);
    // The archive's bytes are cut into 412-byte records; a remainder shorter than one record is
    // not counted.
    EXPECT_EQ(store.RacerCount, static_cast<int>(archive.size() / 412));
    EXPECT_EQ(store.RacerTable[0].Bytes(), archive.substr(0, 412));
}

TEST_F(StartupTest, FailedExtractionGoesOnWithAnEmptyTable) {
    WriteSettings("FanDATA=fan2404.lzh\r\n");
    WriteBytes(app / "fan2404.lzh", ReadBytes(TestData("not_lzh.lzh")));
    // A stale temporary file from another run holds two records; the count of 0 below shows it was
    // not read, and TempFilesLeft shows it is removed.
    WriteBytes(app / "~fandata.tmp", Racers(2));  // left by an earlier run: never read
    ASSERT_EQ(Start(), ap::StartupOutcome::Ready);
    // Extraction failure shows its message without an icon, then the not-found message as an
    // error, and start-up still ends Ready with an empty table.
    EXPECT_EQ(Messages(), (std::vector<Message>{{kExtractionMessage, ap::MsgIcon::None},
                                                {kNotFoundMessage, ap::MsgIcon::Error}}));
    EXPECT_EQ(store.RacerCount, 0);
    EXPECT_TRUE(store.RacerTable.empty());
    EXPECT_EQ(store.ArchiveSupport, 1);
    EXPECT_FALSE(TempFilesLeft());
}

TEST_F(StartupTest, MissingRacerFile) {
    fs::create_directory(app / "folder");
    const std::string appPath = app.path().string();
    struct Case {
        const char* name;
        std::string settings;
        std::vector<Message> messages;
        ap::StartupOutcome outcome;
    } cases[] = {
        {"plain file", "FanDATA=fan2404.dat\r\n", {{kNotFoundMessage, ap::MsgIcon::Error}}, ap::StartupOutcome::Ready},
        {"archive", "FanDATA=fan2404.lzh\r\n", {{kNotFoundMessage, ap::MsgIcon::Error}}, ap::StartupOutcome::Ready},
        {"folder missing",
         "FanDATA=fan2404.dat\r\nFanPATH=" + appPath + "/nowhere/\r\n",
         {{kNotFoundMessage, ap::MsgIcon::Error}, {Generic(ap::kPathNotFound), ap::MsgIcon::Error}},
         ap::StartupOutcome::Failed},
        {"archive in a missing folder",
         "FanDATA=fan2404.lzh\r\nFanPATH=" + appPath + "/nowhere/\r\n",
         {{kNotFoundMessage, ap::MsgIcon::Error}, {Generic(ap::kPathNotFound), ap::MsgIcon::Error}},
         ap::StartupOutcome::Failed},
        {"a folder named as the racer file", "FanDATA=folder\r\n", {{kSettingsMessage, ap::MsgIcon::Error}},
         ap::StartupOutcome::Failed},
    };
    // A missing file in the start folder is only reported and start-up goes on; in a folder that
    // does not exist it also shows the generic not-found error and fails; a folder with the racer
    // file's name gets the settings message and fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.settings);
        platform.messages.clear();
        store = ap::RaceDayStore();
        EXPECT_EQ(Start(), c.outcome);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(store.RacerCount, 0);
        EXPECT_FALSE(TempFilesLeft());
    }
}

TEST_F(StartupTest, TooManyRacersFailWithTheGenericMessage) {
    // The generic text is the unexpected-error line, the module and error number line, and the
    // error's description, joined by CR.
    EXPECT_EQ(Generic(ap::kIndexOutOfRange),
              std::u16string(ap::kUnexpectedError) + u"\rMainﾓｼﾞｭｰﾙ:ｴﾗｰ番号  9\r" +
                  ap::ErrorDescription(ap::kIndexOutOfRange));
    // 3001 records, one more than the table holds, in a plain file and in an archive; both fail
    // with the generic index-out-of-range message.
    WriteBytes(app / "fan.dat", Racers(3001));
    fs::copy_file(TestData("fan_3001rec.lzh"), app / "fan3001.lzh");
    for (const char* name : {"fan.dat", "fan3001.lzh"}) {
        SCOPED_TRACE(name);
        WriteSettings(std::string("FanDATA=") + name + "\r\n");
        platform.messages.clear();
        EXPECT_EQ(Start(), ap::StartupOutcome::Failed);
        EXPECT_EQ(Messages(), (std::vector<Message>{{Generic(ap::kIndexOutOfRange), ap::MsgIcon::Error}}));
        EXPECT_FALSE(TempFilesLeft());
        EXPECT_EQ(store.ArchiveSupport, 1);
    }
}

// A day wants the racer file of the period in force on its date, or the one before it until that
// one is published; any other period is named with the file the day wants.
TEST(RacerPeriodOfTheDay, AFileOfAnotherPeriodIsNamedWithTheOneTheDayWants) {
    // From these rows, fanYY04 is in force from May to October and fanYY10 from November to April:
    // for 2024/04/01 that is fan2310, fan2304 is still accepted until fan2310 is out, and fan2404
    // is too late. Folders, extensions and letter case do not matter, and a name or day without a
    // readable period is never reported.
    const struct {
        const char16_t* racerFile;
        const char16_t* entryFile;
        const char16_t* wanted;  // nullptr: it fits (or cannot be told)
    } cases[] = {
        {u"fan2004.txt", u"B240401.TXT", u"fan2310"},          // four years old
        {u"/data/fan/FAN2210.LZH", u"b240401.lzh", u"fan2310"},  // two periods back
        {u"fan2404.txt", u"b240401.lzh", u"fan2310"},          // a period later than the day's
        {u"fan2310.lzh", u"b240401.lzh", nullptr},              // in force
        {u"fan2304.lzh", u"b240401.lzh", nullptr},              // the one before, until fan2310 is out
        {u"fan2404.txt", u"B240501.TXT", nullptr},
        {u"fan2310.txt", u"k240501.lzh", nullptr},
        {u"fan2304.txt", u"B240501.TXT", u"fan2404"},
        {u"fan2010.txt", u"b201231.lzh", nullptr},              // November and December: fanYY10
        {u"fan2004.txt", u"b201101.lzh", nullptr},              // the one before fan2010
        {u"fan1910.txt", u"b201101.lzh", u"fan2010"},
        {u"racers.txt", u"B240401.TXT", nullptr},               // a name without its period
        {u"fan2004.txt", u"entry.txt", nullptr},                // a day without its date
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ap::ToUtf8(std::u16string(c.racerFile) + u" " + c.entryFile));
        const auto mismatch = ap::CheckRacerPeriod(c.racerFile, c.entryFile);
        ASSERT_EQ(mismatch.has_value(), c.wanted != nullptr);
        if (mismatch) EXPECT_EQ(ap::RacerFileStem(mismatch->Wanted), c.wanted);
    }
    const auto mismatch = ap::CheckRacerPeriod(u"/data/fan2004.txt", u"B240401.TXT");
    ASSERT_TRUE(mismatch);
    // The question names the racer file without its folder, the day's date from the entry file and
    // the wanted file stem, with CR between its sentences.
    EXPECT_EQ(ap::RacerPeriodQuestion(u"/data/fan2004.txt", *mismatch),
              u"使用中のファン手帳ファイル fan2004.txt は、2024/04/01 の出走表の期のものではありません"
              u"（選手のデータがこの日のものと違います）。\rこの日の期のファン手帳ファイルは fan2310 です。"
              u"ダウンロードしますか？");
}

}  // namespace

// The racer table against the day loaded: a warning once more than half of the day's racers are
// missing (a file of another period, line ends or encoding changed), not only when all are.
TEST(RacerTableOfDay, MostMissingIsToldNotOnlyAllMissing) {
    // Two races of six boats: racers 4001-4006 and 4101-4106.
    const ap::RaceDay day = ap::ReadEntryFile(aptest::EntryBytes(aptest::EntryLines({aptest::VenueBlock(u"02", 2)})));
    // Builds records holding only the registration number, padded with blanks to 412 bytes.
    const auto table = [](std::vector<int> numbers) {
        std::string bytes;
        for (int n : numbers) {
            std::string record = std::to_string(n);
            record.resize(412, ' ');
            bytes += record;
        }
        return ap::ParseRacerRecords(bytes);
    };
    // The day has 12 boats; up to half missing still fits. Example: 5 found leaves 7 missing, more
    // than 6, so MostMissing; 6 found plus an unknown 9999 leaves exactly 6, so Fits; none found
    // is NoneFound; with no day loaded there are no boats to check.
    struct Case {
        const char* what;
        std::vector<int> racers;
        bool venues;
        ap::RacerTableFit fit;
        int missing;
    } cases[] = {
        {"every racer", {4001, 4002, 4003, 4004, 4005, 4006, 4101, 4102, 4103, 4104, 4105, 4106}, true,
         ap::RacerTableFit::Fits, 0},
        {"one rookie missing", {4001, 4002, 4003, 4004, 4005, 4006, 4101, 4102, 4103, 4104, 4105}, true,
         ap::RacerTableFit::Fits, 1},
        {"half of them", {4001, 4002, 4003, 4004, 4005, 4006, 9999}, true, ap::RacerTableFit::Fits, 6},
        {"one fewer than half", {4001, 4002, 4003, 4004, 4005}, true, ap::RacerTableFit::MostMissing, 7},
        {"one found by chance", {1234, 4106, 5678}, true, ap::RacerTableFit::MostMissing, 11},
        {"none of them", {1234, 5678}, true, ap::RacerTableFit::NoneFound, 12},
        {"empty table", {}, true, ap::RacerTableFit::NoneFound, 12},
        {"no venue loaded", {1234}, false, ap::RacerTableFit::Fits, 0},
    };
    // Each case gets a new store; the day is set only when venues are loaded, and RacerCount is
    // kept equal to the table's size.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ap::RaceDayStore store;
        if (c.venues) store.Day = day;
        store.RacerTable = table(c.racers);
        store.RacerCount = static_cast<int>(store.RacerTable.size());
        const ap::RacerTableCheck check = ap::CheckRacerTableOfDay(store);
        EXPECT_EQ(check.Fit, c.fit);
        EXPECT_EQ(check.Missing, c.missing);
        EXPECT_EQ(check.Boats, c.venues ? 12 : 0);
    }
}
