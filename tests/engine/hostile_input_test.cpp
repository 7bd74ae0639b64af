// Careless and hostile input at the floor every reader and writer stands on: names that are not
// UTF-8, target names at the length limit, files of nothing but line breaks, settings files of
// megabytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/text_lines.h"
#include "raceday/race_day_store.h"
#include "raceday/startup.h"
#include "test_support.h"

namespace {

using namespace ap;
namespace fs = std::filesystem;
using aptest::ReadBytes;
using aptest::TempDir;
using aptest::WriteBytes;

TEST(PathText, GivesBackEveryNameByteForByte) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string utf8Text;  // for a UTF-8 name: the text it reads as
    } cases[] = {
        {"ASCII", "B240401.TXT", u"B240401.TXT"},
        {"UTF-8 Japanese", "出走表.TXT", u"出走表.TXT"},
        {"four-byte character", "\xf0\x9f\x9a\xa4.txt", u"\U0001F6A4.txt"},
        {"Shift-JIS bytes", "\x8f\x6f\x91\x96\x95\x5c.TXT", u""},
        {"Latin-1 byte", "AP\xff.TXT", u""},
        {"overlong slash", "a\xc0\xaf" "b", u""},
        {"encoded surrogate", "\xed\xa0\x80", u""},
        {"cut sequence at the end", "fan\xe5\x87", u""},
        {"the replacement character itself", "AP\xef\xbf\xbd.TXT", u"AP\uFFFD.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string text = PathText(c.bytes);
        EXPECT_EQ(PathBytes(text), c.bytes);
        EXPECT_EQ(ToFsPath(text).native(), c.bytes);
        EXPECT_EQ(FromFsPath(fs::path(c.bytes)), text);
        if (!c.utf8Text.empty()) {
            EXPECT_EQ(text, c.utf8Text);
        }
    }
    // Two names that differ only where one is not UTF-8 stay two names.
    EXPECT_NE(PathText("AP\xff.TXT"), PathText("AP\xef\xbf\xbd.TXT"));
}

TEST(WriteFileAtomically, WritesNamesOfAnyBytesAndLengthUpToTheLimit) {
    TempDir dir;
    WriteBytes(dir / "AP\xef\xbf\xbd.TXT", "unrelated");
    for (const std::string& name : {std::string("AP\xff.TXT"), std::string("\x8f\x6f.TXT"), std::string(240, 'a'),
                                    std::string(251, 'b') + ".TXT"}) {
        SCOPED_TRACE(name.size());
        const std::u16string path = FromFsPath(dir.path() / name);
        WriteFileAtomically(path, "new");
        EXPECT_EQ(ReadWholeFile(path), "new");
        WriteFileAtomically(path, "newer");  // over the file it wrote
        EXPECT_EQ(ReadBytes(dir / name), "newer");
    }
    EXPECT_EQ(ReadBytes(dir / "AP\xef\xbf\xbd.TXT"), "unrelated");
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        ++files;
        EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << "temporary file left";
    }
    EXPECT_EQ(files, 5u);
}

// A file written piece by piece: small pieces and one larger than any buffer arrive whole and in
// order at the commit; a writer dropped before its commit leaves the target as it was and no
// temporary file; a second commit is refused.
TEST(AtomicFileWriter, TheTargetIsTheOldFileUntilTheCommit) {
    TempDir dir;
    const std::u16string path = FromFsPath(dir.path() / "AR.txt");
    WriteBytes(dir / "AR.txt", "old");
    std::string expected;
    const auto writePieces = [&](AtomicFileWriter& writer) {
        expected.clear();
        for (int i = 0; i < 5000; ++i) {
            const std::string piece = std::to_string(i) + "\r\n";
            writer.Write(piece);
            expected += piece;
        }
        const std::string large(200000, 'x');
        writer.Write(large);
        writer.Write("end");
        expected += large + "end";
    };
    {
        AtomicFileWriter dropped(path);
        writePieces(dropped);
    }
    EXPECT_EQ(ReadBytes(dir / "AR.txt"), "old");
    {
        AtomicFileWriter writer(path);
        writePieces(writer);
        EXPECT_EQ(ReadBytes(dir / "AR.txt"), "old");
        writer.Commit();
        EXPECT_EQ(aptest::ErrorOf([&] { writer.Commit(); }), kPathFileAccess);
    }
    EXPECT_EQ(ReadBytes(dir / "AR.txt"), expected);
    for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().filename(), "AR.txt");
    EXPECT_EQ(aptest::ErrorOf([&] { AtomicFileWriter(FromFsPath(dir.path() / "no" / "AR.txt")); }), kPathNotFound);
}

TEST(TextLines, BreaksWhereTheBytesBreak) {
    const char* cases[] = {
        "",
        "A",
        "A\r\nB\nC\rD",
        "\r\n\r\n",
        "\n\n\n",
        "\r\r\n\n",
        "A\r\n\x1a",
        "A\x1a\r\n",
        "\x82\xa0\r\n\x82\r\n\x82",  // a lead byte cut by a line end
        "last line without end\r\nx",
    };
    for (const char* bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        std::vector<std::u16string> expected;
        for (std::string_view line : SplitLines(bytes)) expected.push_back(DecodeCp932(line));
        const TextLines lines = TextLines::FromBytes(bytes);
        EXPECT_EQ(static_cast<std::vector<std::u16string>>(lines), expected);
        ASSERT_EQ(lines.size(), expected.size());
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines.View(i), expected[i]);
    }
    // Lines given one by one read back the same.
    const std::vector<std::u16string> given = {u"01KBGN", u"", u"ボートレース桐　生"};
    EXPECT_EQ(static_cast<std::vector<std::u16string>>(TextLines(given)), given);
    EXPECT_TRUE(TextLines(std::vector<std::u16string>{}).empty());
}

TEST(SettingsFile, OverOneMegabyteIsNeitherReadNorRewritten) {
    TempDir dir;
    const std::string ini = "[PATH]\r\nFanDATA=fan2404.txt\r\n" + std::string(kMaxSettingsFileBytes, '\n');
    WriteBytes(dir / "AquaProg.ini", ini);
    EXPECT_TRUE(SettingsFileTooLarge(dir.text()));
    EXPECT_EQ(ReadIniValue(kSettingsSection, u"FanDATA", dir.text()), u"");
    try {
        WriteIniValue(u"DataPATH", u"/data/", dir.text());
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.description(), kSettingsFileTooLarge);
    }
    EXPECT_EQ(ReadBytes(dir / "AquaProg.ini"), ini);

    // One byte under the limit is a settings file.
    WriteBytes(dir / "AquaProg.ini", ini.substr(0, kMaxSettingsFileBytes));
    EXPECT_FALSE(SettingsFileTooLarge(dir.text()));
    EXPECT_EQ(ReadIniValue(kSettingsSection, u"FanDATA", dir.text()), u"fan2404.txt");
}

}  // namespace
