/*
 * Tests the ini settings layer: ReadIniValue looks one key up in the ini file of a given folder,
 * WriteIniValue changes one key in section PATH, and ReadAppSettings / WriteAppSettings map the
 * typed settings onto keys across several sections. The read rules are a parameterized table, each
 * case written into its own temporary folder so no case sees another's file. The write tests
 * compare the whole file byte for byte before and after, covering creation, in-place replacement,
 * appends, refused values and failed writes, and the last two must leave the old bytes standing.
 * The AppSettings tests check every member's key and that only changed values reach the file.
 */
#include "core/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <fstream>
#include <string>

#include "core/app_settings.h"
#include "core/errors.h"
#include "core/text.h"
#include "test_support.h"

namespace {

using aptest::ReadBytes;
using aptest::Sjis;
using aptest::TempDir;
using aptest::WriteBytes;
using namespace std::string_literals;

// Converts UTF-8 source literals to the UTF-16 strings the settings functions take and return, so
// Japanese expectations can be written as ordinary literals.
std::u16string U(const std::string& utf8) { return ap::FromUtf8(utf8); }

// One read case: the raw bytes written as the ini file, the section and key looked up, and the
// value expected back; `what` is both the failure message and the source of the test's name.
struct ReadCase {
    const char* what;
    // Raw bytes, so Japanese text goes through Sjis first, and a case holding a NUL is built with
    // the s suffix, since a plain literal would end the std::string at it.
    std::string file;  // bytes of AquaProg.ini
    const char* section;
    const char* key;
    std::u16string expected;
};

// gtest prints a parameter through this overload; printing only the description keeps failure
// output short instead of dumping the file's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class ReadIniValueTest : public ::testing::TestWithParam<ReadCase> {};

// The folder is passed, not the file path: ReadIniValue finds the file inside the folder it is
// given, which is why the bytes are written under that name.
TEST_P(ReadIniValueTest, ReadsAsThePrivateProfileReadDoes) {
    const ReadCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "AquaProg.ini", c.file);
    EXPECT_EQ(ap::ReadIniValue(U(c.section), U(c.key), dir.text()), c.expected) << c.what;
}

// 1030 bytes, seven more than the 1023 bytes a read returns, so the cut shows in the result.
const std::string kLong(1030, 'a');

// Worked cut: 1022 "a" plus a two-byte "あ" would end at byte 1024, past 1023, so the whole
// character is dropped; 1021 "a" plus "あ" ends exactly at byte 1023 and is kept, while the "b"
// after it is cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadIniValueTest,
    ::testing::Values(
        ReadCase{"plain", "[PATH]\r\nFanDATA=fan2404.txt\r\n", "PATH", "FanDATA", u"fan2404.txt"},
        ReadCase{"missing section", "[OTHER]\r\nFanDATA=x\r\n", "PATH", "FanDATA", u""},
        ReadCase{"missing key", "[PATH]\r\nFanPATH=/d/\r\n", "PATH", "FanDATA", u""},
        ReadCase{"empty file", "", "PATH", "FanDATA", u""},
        ReadCase{"names ignore letter case", "[path]\r\nFANdata=x\r\n", "PATH", "FanDATA", u"x"},
        ReadCase{"full-width names ignore letter case", Sjis("[ＰＡＴＨ]\r\nＫＥＹ=x\r\n"), "ｐａｔｈ", "ｋｅｙ", u"x"},
        ReadCase{"blanks around = and the value", "[PATH]\r\n  F_Format \t=  \t2 \t\r\n", "PATH", "F_Format", u"2"},
        ReadCase{"blanks inside the value stay", "[PATH]\r\nDataPATH= /a b/ \r\n", "PATH", "DataPATH", u"/a b/"},
        ReadCase{"matching quotes removed", "[PATH]\r\nDataPATH=\"/a b/\"\r\n", "PATH", "DataPATH", u"/a b/"},
        ReadCase{"lone quote kept", "[PATH]\r\nDataPATH=\"/a\r\n", "PATH", "DataPATH", u"\"/a"},
        ReadCase{"empty value", "[PATH]\r\nFanDATA=\r\n", "PATH", "FanDATA", u""},
        ReadCase{"Shift-JIS value", Sjis("[PATH]\r\nFanPATH=/home/競艇/データ/\r\n"), "PATH", "FanPATH",
                 U("/home/競艇/データ/")},
        ReadCase{"LF line ends", "[PATH]\nA=1\nFanDATA=f\n", "PATH", "FanDATA", u"f"},
        ReadCase{"CR line ends", "[PATH]\rA=1\rFanDATA=f\r", "PATH", "FanDATA", u"f"},
        ReadCase{"no line end at the end", "[PATH]\r\nFanDATA=f", "PATH", "FanDATA", u"f"},
        ReadCase{"key of another section", "[OTHER]\r\nFanDATA=no\r\n[PATH]\r\nX=1\r\n", "PATH", "FanDATA", u""},
        ReadCase{"lines before any section", "FanDATA=no\r\n[PATH]\r\n", "PATH", "FanDATA", u""},
        ReadCase{"first of two equal keys", "[PATH]\r\nFanDATA=one\r\nFanDATA=two\r\n", "PATH", "FanDATA", u"one"},
        ReadCase{"key in a repeated section", "[PATH]\r\nA=1\r\n[X]\r\n[PATH]\r\nFanDATA=f\r\n", "PATH", "FanDATA",
                 u"f"},
        ReadCase{"value cut at NUL", "[PATH]\r\nFanDATA=ab\0cd\r\n"s, "PATH", "FanDATA", u"ab"},
        ReadCase{"comments and garbage lines",
                 "; comment\r\n[PATH]\r\n;FanDATA=no\r\ngarbage\r\n\x01\xff\x80\xfe\r\n=\r\nFanDATA=f\r\n"s,
                 "PATH", "FanDATA", u"f"},
        ReadCase{"heading without ] changes no section", "[OTHER]\r\n[PATH\r\nFanDATA=no\r\n", "PATH", "FanDATA", u""},
        ReadCase{"heading without ] ends no section", "[PATH]\r\n[OTHER\r\nFanDATA=f\r\n", "PATH", "FanDATA", u"f"},
        // "‐" is 0x81 0x5D: its trail byte is "]", which must not close a heading.
        ReadCase{"trail byte ] is no heading end", Sjis("[PATH]\r\n[設定‐\r\nFanDATA=f\r\n"), "PATH", "FanDATA",
                 u"f"},
        ReadCase{"text after ] ignored", "[PATH] ; the paths\r\nFanDATA=f\r\n", "PATH", "FanDATA", u"f"},
        ReadCase{"value cut to 1023 bytes", "[PATH]\r\nFanDATA=" + kLong + "\r\n", "PATH", "FanDATA",
                 std::u16string(1023, u'a')},
        ReadCase{"double-byte character across the cut left out",
                 "[PATH]\r\nFanDATA=" + std::string(1022, 'a') + Sjis("あ") + "\r\n", "PATH", "FanDATA",
                 std::u16string(1022, u'a')},
        ReadCase{"double-byte character ending at the cut kept",
                 "[PATH]\r\nFanDATA=" + std::string(1021, 'a') + Sjis("あ") + "b\r\n", "PATH", "FanDATA",
                 std::u16string(1021, u'a') + u"あ"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) {
        // gtest accepts only letters, digits and underscores in a parameter name, so every other
        // character of `what` becomes '_', e.g. "missing key" gives "missing_key"; two
        // descriptions that differ only in such characters would give the same name, which gtest
        // rejects.
        std::string name;
        // The cast to unsigned char keeps isalnum defined for bytes above 0x7F.
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// Three ways the file can be absent (never written, a folder that does not exist, a folder in its
// place); each reads as an empty value rather than raising.
TEST(ReadIniValue, MissingFileOrFolderReadsEmpty) {
    TempDir dir;
    EXPECT_EQ(ap::ReadIniValue(u"PATH", u"FanDATA", dir.text()), u"");
    EXPECT_EQ(ap::ReadIniValue(u"PATH", u"FanDATA", dir.text() + u"/nowhere"), u"");
    std::filesystem::create_directory(dir / "AquaProg.ini");  // a folder in place of the file
    EXPECT_EQ(ap::ReadIniValue(u"PATH", u"FanDATA", dir.text()), u"");
}

// A missing file is created with the PATH heading, CR LF line ends and the value encoded as
// Shift-JIS, and reading it back gives the text that was written.
TEST(WriteIniValue, CreatesTheFileWhenMissing) {
    TempDir dir;
    ap::WriteIniValue(u"DataPATH", U("/home/競艇/"), dir.text());
    EXPECT_EQ(ReadBytes(dir / "AquaProg.ini"), "[PATH]\r\nDataPATH=" + Sjis("/home/競艇/") + "\r\n");
    EXPECT_EQ(ap::ReadIniValue(u"PATH", u"DataPATH", dir.text()), U("/home/競艇/"));
}

// Everything but the value of the one key stays byte for byte: comments, other sections, line ends
// of every style, the key's own spelling and the blanks before "=".
TEST(WriteIniValue, ReplacesTheFirstOccurrenceInPlace) {
    TempDir dir;
    // The key is spelled "fandata" in section "path" with blanks around "=" and after the value;
    // the one in OTHER comes first in the file but belongs to another section, and the second
    // FanDATA in path is a later occurrence, so both stay as they are.
    const std::string before = Sjis(
        "; 設定ファイル\r\n[OTHER]\nFanDATA=other\n\n[path]\rfandata = old.txt  \r\nFanPATH=/f/\r\nFanDATA=second\r\n"
        "\r\n[LAST]\r\nx=1");
    // Only "old.txt" and its trailing blanks change; the blank after "=", the mixed LF, CR and CR
    // LF line ends and the last line without a line end all stay.
    const std::string after = Sjis(
        "; 設定ファイル\r\n[OTHER]\nFanDATA=other\n\n[path]\rfandata = 新しい.lzh\r\nFanPATH=/f/\r\nFanDATA=second\r\n"
        "\r\n[LAST]\r\nx=1");
    WriteBytes(dir / "AquaProg.ini", before);
    ap::WriteIniValue(u"FanDATA", U("新しい.lzh"), dir.text());
    EXPECT_EQ(ReadBytes(dir / "AquaProg.ini"), after);
}

// The new key goes after the section's last key line and before the blank line that closes the
// section; F_Format in OTHER is not the PATH key and is left at 9.
TEST(WriteIniValue, AppendsAMissingKeyAtTheEndOfTheSection) {
    TempDir dir;
    WriteBytes(dir / "AquaProg.ini", "[PATH]\r\nFanDATA=f\r\n\r\n[OTHER]\r\nF_Format=9\r\n");
    ap::WriteIniValue(u"F_Format", u"2", dir.text());
    EXPECT_EQ(ReadBytes(dir / "AquaProg.ini"), "[PATH]\r\nFanDATA=f\r\nF_Format=2\r\n\r\n[OTHER]\r\nF_Format=9\r\n");

    // The section's last line is the file's last line, without a line end.
    WriteBytes(dir / "AquaProg.ini", "[X]\nA=1\n[PATH]");
    // A CR LF is first added after the heading that ends the file, and the new line itself gets CR
    // LF although the rest of the file uses LF.
    ap::WriteIniValue(u"F_Format", u"1", dir.text());
    EXPECT_EQ(ReadBytes(dir / "AquaProg.ini"), "[X]\nA=1\n[PATH]\r\nF_Format=1\r\n");
}

TEST(WriteIniValue, AppendsTheSectionWhenMissing) {
    TempDir dir;
    // A file without the section gets the heading and key appended at its end, after a CR LF that
    // closes its last line.
    WriteBytes(dir / "AquaProg.ini", "; only a comment");
    ap::WriteIniValue(u"FanDATA", u"fan.txt", dir.text());
    EXPECT_EQ(ReadBytes(dir / "AquaProg.ini"), "; only a comment\r\n[PATH]\r\nFanDATA=fan.txt\r\n");
}

// Each refused value raises SettingsValueRefused with its fixed message and leaves the file's
// bytes untouched. The first shows why line breaks are refused: written as it stands it would add
// a PATH heading and a FanPATH key of its own. Hangul and a character outside the Basic
// Multilingual Plane have no Shift-JIS form.
TEST(WriteIniValue, RefusesLineBreaksAndCharactersWithoutShiftJis) {
    TempDir dir;
    const std::string before = "[PATH]\r\nFanDATA=old\r\n";
    WriteBytes(dir / "AquaProg.ini", before);
    struct Refused {
        std::u16string value;
        std::u16string message;
    };
    for (const Refused& r : {Refused{u"a\r\n[PATH]\r\nFanPATH=/etc/", u"設定値に改行を含めることはできません。"},
                             Refused{u"a\nb", u"設定値に改行を含めることはできません。"},
                             Refused{u"a\rb", u"設定値に改行を含めることはできません。"},
                             Refused{u"경정", u"設定値にShift-JISで表せない文字が含まれています。"},
                             Refused{u"\U0001F6A4", u"設定値にShift-JISで表せない文字が含まれています。"}}) {
        try {
            ap::WriteIniValue(u"FanDATA", r.value, dir.text());
            // ADD_FAILURE rather than FAIL, so the loop goes on and the file is still compared for
            // this value.
            ADD_FAILURE() << "accepted " << ap::ToUtf8(r.value);
        } catch (const ap::SettingsValueRefused& e) {
            EXPECT_EQ(e.message(), r.message);
            // what() must carry the same message, as UTF-8.
            EXPECT_EQ(ap::FromUtf8(e.what()), r.message);
        }
        EXPECT_EQ(ReadBytes(dir / "AquaProg.ini"), before);
    }
    // A refused value does not create the file either.
    TempDir empty;
    // The value is refused before any file is made, so an empty folder stays empty.
    EXPECT_THROW(ap::WriteIniValue(u"FanDATA", u"a\nb", empty.text()), ap::SettingsValueRefused);
    EXPECT_FALSE(std::filesystem::exists(empty / "AquaProg.ini"));
}

TEST(WriteIniValue, FailedWriteRaisesWithTheSystemsDescription) {
    // No file can be created in /proc, whoever runs the test.
    try {
        // The error must carry the file-access number and a non-empty description taken from the
        // system.
        ap::WriteIniValue(u"FanDATA", u"f", u"/proc");
        ADD_FAILURE() << "the write did not fail";
    } catch (const ap::AppError& e) {
        EXPECT_EQ(e.number(), ap::kPathFileAccess);
        EXPECT_FALSE(e.description().empty());
    }
    TempDir dir;
    // A folder that does not exist fails with AppError as well; only the type is checked here.
    EXPECT_THROW(ap::WriteIniValue(u"FanDATA", u"f", dir.text() + u"/missing"), ap::AppError);
}

TEST(WriteIniValue, ReadOnlyFolderKeepsTheOldFile) {
    TempDir dir;
    const std::string before = "[PATH]\r\nFanDATA=old\r\n";
    WriteBytes(dir / "AquaProg.ini", before);
    ::chmod(dir.path().c_str(), 0555);
    // A user allowed to ignore permission bits can still create files, so the test undoes the mode
    // and skips instead of reporting a false failure.
    bool writable = std::ofstream(dir / "probe").is_open();  // a privileged user ignores the mode
    if (writable) {
        ::chmod(dir.path().c_str(), 0755);
        GTEST_SKIP() << "the folder stays writable for this user";
    }
    // The mode is put back right after the write so the file can be read below and TempDir can
    // remove the folder.
    EXPECT_THROW(ap::WriteIniValue(u"FanDATA", u"new", dir.text()), ap::AppError);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(ReadBytes(dir / "AquaProg.ini"), before);
}

}  // namespace

// The typed settings: every key is read into its member and written back under the same key, and
// only what differs from the file is written, so an untouched value never enters the file.
TEST(AppSettings, EveryMemberReadsAndWritesItsOwnKey) {
    TempDir dir;
    // Five sections, and DataPATH appears both in PATH and in BACKTEST, so each of the two members
    // must be read from its own section.
    WriteBytes(dir / "AquaProg.ini",
               Sjis("[PATH]\r\nFanDATA=fan2404.txt\r\nFanPATH=/srv/ファン/\r\nDataPATH=/srv/race/\r\nF_Format=2\r\n"
                    "ModelFile=/m/win.ubj\r\nHistoryDB=/h/history.db\r\n[WEB]\r\nHomePage=https://example.jp/\r\n"
                    "[DOWNLOAD]\r\nEntryURL=http://e/\r\nResultsURL=http://r/\r\nRacerURL=http://f/\r\n"
                    "[BACKTEST]\r\nDataPATH=/bt/\r\nFrom=2024-06-01\r\nTo=2024-06-30\r\nFanKind=2\r\nFan=/fan/\r\n"
                    "[ODDS]\r\nMargin=1.25\r\n"));
    const ap::AppSettings s = ap::ReadAppSettings(dir.text());
    // Pointers to members let one loop check every member and let the loop below reuse the same
    // pairs; the index in the failure message names the row, and a member without a row here is
    // not covered.
    const std::pair<std::u16string ap::AppSettings::*, std::u16string> expected[] = {
        {&ap::AppSettings::FanData, u"fan2404.txt"},  {&ap::AppSettings::FanPath, U("/srv/ファン/")},
        {&ap::AppSettings::DataPath, u"/srv/race/"},  {&ap::AppSettings::OutputFormat, u"2"},
        {&ap::AppSettings::ModelFile, u"/m/win.ubj"}, {&ap::AppSettings::HistoryDb, u"/h/history.db"},
        {&ap::AppSettings::HomePage, u"https://example.jp/"}, {&ap::AppSettings::EntryUrl, u"http://e/"},
        {&ap::AppSettings::ResultsUrl, u"http://r/"}, {&ap::AppSettings::RacerUrl, u"http://f/"},
        {&ap::AppSettings::BacktestFolder, u"/bt/"},  {&ap::AppSettings::BacktestFrom, u"2024-06-01"},
        {&ap::AppSettings::BacktestTo, u"2024-06-30"}, {&ap::AppSettings::BacktestFanKind, u"2"},
        {&ap::AppSettings::BacktestFan, u"/fan/"},    {&ap::AppSettings::OddsMargin, u"1.25"},
    };
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(s.*expected[i].first, expected[i].second) << i;

    // Each member written alone into an empty folder lands under its own key and reads back alone.
    for (size_t i = 0; i < std::size(expected); ++i) {
        TempDir other;
        ap::AppSettings one;
        // Only this member is set; the rest keep their defaults.
        one.*expected[i].first = expected[i].second;
        ap::WriteAppSettings(one, other.text());
        // Read back, the file must give exactly this struct: a value landing under another key, or
        // other members written alongside, would show as a mismatch.
        EXPECT_EQ(ap::ReadAppSettings(other.text()), one) << i;
    }
}

TEST(AppSettings, OnlyChangedValuesAreWrittenInOneReplacement) {
    TempDir dir;
    const std::string before = "; mine\r\n[PATH]\r\nFanDATA = fan2404.txt\r\nDataPATH=/srv/race/\r\n";
    WriteBytes(dir / "AquaProg.ini", before);
    ap::AppSettings s = ap::ReadAppSettings(dir.text());
    // Members that are empty and absent from the file count as unchanged, so no empty key is
    // added.
    ap::WriteAppSettings(s, dir.text());  // nothing changed: not even an empty key is added
    EXPECT_EQ(ReadBytes(dir / "AquaProg.ini"), before);

    s.FanData = u"fan2410.lzh";
    s.HomePage = u"https://example.jp/";
    // FanDATA is replaced in place keeping its " = " spacing, and HomePage, absent before, arrives
    // with a new WEB section at the end of the file.
    ap::WriteAppSettings(s, dir.text());
    EXPECT_EQ(ReadBytes(dir / "AquaProg.ini"),
              "; mine\r\n[PATH]\r\nFanDATA = fan2410.lzh\r\nDataPATH=/srv/race/\r\n[WEB]\r\nHomePage=https://example.jp/\r\n");

    // A refused value stops the whole write: the value before it in the same write is not written either.
    const std::string now = ReadBytes(dir / "AquaProg.ini");
    s.DataPath = u"/elsewhere/";
    // This value holds a line break that would add a PATH heading with its own FanDATA line.
    s.BacktestFan = u"/fan/\r\n[PATH]\r\nFanDATA=evil.txt";
    EXPECT_THROW(ap::WriteAppSettings(s, dir.text()), ap::SettingsValueRefused);
    // The file is as it was before the call, so the changed DataPath, which precedes the refused
    // value in the same write, did not reach the file.
    EXPECT_EQ(ReadBytes(dir / "AquaProg.ini"), now);
}
