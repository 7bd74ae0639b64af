/*
 * Checks that single-member LZH archives are either extracted whole under a caller-given name or
 * leave nothing behind, and that the in-memory readers return the same bytes the extractor writes.
 * The tests also cover trailing bytes after the end mark, stored names that carry a folder, links
 * at the target name, recognising archives by header or by name, the temporary copy name, and the
 * archive-support probe seam. The fixture then drives ExtractionSession. The session copies an
 * archive into the app folder and extracts it there, and must remove every "~*.tmp" file and
 * restore ArchiveSupport when it ends, including when an exception unwinds through it.
 */
#include "input/archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/text.h"
#include "raceday/race_day_store.h"
#include "gen/lzh.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using aptest::ReadBytes;
using aptest::RealData;
using aptest::TempDir;
using aptest::TestData;
using aptest::WriteBytes;

// The archive functions take UTF-16 paths, so each path goes through its UTF-8 string first.
std::u16string U(const fs::path& p) { return ap::FromUtf8(p.string()); }

// Only the folder itself is scanned, not subfolders. A name counts only if it starts with '~' and
// ends in ".tmp", so the fixture's "~notes.txt" and "keep.tmp" are left out while "~left_over.tmp"
// is caught.
std::vector<std::string> TempFilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string n = e.path().filename().string();
        if (n.size() >= 5 && n.front() == '~' && n.ends_with(".tmp")) names.push_back(n);
    }
    return names;
}

// One archive with the file its single member must equal.
struct ExtractCase {
    const char* name;
    fs::path archive;
    fs::path expected;  // empty: the extraction must fail
};

// Archives good and bad, read by the extractor and by the in-memory reader alike.
std::vector<ExtractCase> ArchiveCases() {
    // Every readable case expects the exact bytes of a known file, and every unreadable case
    // expects failure. "folder as archive" passes the test data folder itself.
    return {
        {"lh5", TestData("sample_lh5.lzh"), TestData("sample_sjis.txt")},
        {"lh0", TestData("sample_lh0.lzh"), TestData("sample_sjis.txt")},
        // Member 出走表.TXT named in code page 932 (its last byte 0x5C), made with jlha under a
        // Japanese locale: java -Duser.language=ja -Duser.country=JP -jar jlhafrontend.jar a x.lzh 出走表.TXT
        {"member named in code page 932", TestData("sjis_name.lzh"), TestData("sjis_name.txt")},
        {"official entry file", RealData("b240401.lzh"), RealData("B240401.TXT")},
        {"truncated", TestData("truncated.lzh"), {}},
        {"zip named .lzh", TestData("not_lzh.lzh"), {}},
        {"two members", TestData("two_members.lzh"), {}},
        {"member over the size cap", TestData("oversize.lzh"), {}},
        {"data checksum wrong", TestData("bad_crc.lzh"), {}},
        {"missing archive", TestData("no_such_archive.lzh"), {}},
        {"folder as archive", TestData(""), {}},
    };
}

TEST(ExtractArchive, WritesTheSingleMemberOrNothing) {
    for (const auto& c : ArchiveCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // A stale file under the target name must not survive, whatever the outcome.
        WriteBytes(dir / "out.tmp", "stale");
        // Both outcomes are checked against the stale file written just before. On failure even a
        // leftover link is caught, because the check uses symlink_status.
        bool ok = ap::ExtractArchive(nullptr, U(c.archive), dir.text(), u"out.tmp");
        if (c.expected.empty()) {
            EXPECT_FALSE(ok);
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "out.tmp")));
        } else {
            ASSERT_TRUE(ok);
            EXPECT_EQ(ReadBytes(dir / "out.tmp"), ReadBytes(c.expected));
        }
    }
}

// One archive reader for all: what the back-test, the race history and the download read in memory
// is what the extractor writes, a member named in code page 932 included.
TEST(ReadArchiveMember, ReadsWhatTheExtractorWrites) {
    for (const auto& c : ArchiveCases()) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> member = ap::ReadArchiveMember(U(c.archive));
        // Both readers run on every case, so a case that one reader accepts and the other refuses
        // fails here. On success the named form must carry the same bytes as the plain form.
        const std::optional<ap::ArchiveMember> named = ap::ReadArchiveMemberAndName(U(c.archive));
        if (c.expected.empty()) {
            EXPECT_FALSE(member.has_value());
            EXPECT_FALSE(named.has_value());
        } else {
            ASSERT_TRUE(member.has_value());
            ASSERT_TRUE(named.has_value());
            EXPECT_EQ(*member, ReadBytes(c.expected));
            EXPECT_EQ(named->Bytes, *member);
        }
    }
    // The stored name of the member named in code page 932, as UTF-8.
    const std::optional<ap::ArchiveMember> sjis = ap::ReadArchiveMemberAndName(U(TestData("sjis_name.lzh")));
    ASSERT_TRUE(sjis.has_value());
    EXPECT_EQ(sjis->StoredName, "出走表.TXT");
    // The name is judged in its UTF-8 form, so the 0x5C trail byte of the code page 932 name is
    // not taken as a separator.
    EXPECT_TRUE(ap::IsPlainMemberName(sjis->StoredName));
}

// Bytes after an archive's end mark are no part of it (a transfer that went on, a file glued to
// it): the archive is refused by the extractor and the in-memory reader alike.
TEST(ArchiveMember, NothingMayFollowTheEndMark) {
    const std::string text = "B240401 member\r\n";
    // Dropping the final byte is still accepted, but any byte after the end mark is refused,
    // whether it is a zero, 0x1A or a whole second archive.
    const std::string archive = gen::LzhStoredArchive("B240401.TXT", text, 0);  // ends in its end mark
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"with its end mark", archive, true},
        {"without its end mark", archive.substr(0, archive.size() - 1), true},
        {"a zero byte more", archive + std::string(1, '\0'), false},
        {"a kilobyte of zeros more", archive + std::string(1024, '\0'), false},
        {"an end-of-file byte more", archive + "\x1a", false},
        {"a second archive glued on", archive + archive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteBytes(dir / "a.lzh", c.bytes);
        const std::optional<std::string> member = ap::ReadArchiveMember(U(dir / "a.lzh"));
        EXPECT_EQ(member.has_value(), c.accepted);
        if (member) {
            EXPECT_EQ(*member, text);
        }
        EXPECT_EQ(ap::ExtractArchive(nullptr, U(dir / "a.lzh"), dir.text(), u"out.tmp"), c.accepted);
        // The extractor must agree with the in-memory reader: the output file exists exactly when
        // the bytes were accepted.
        EXPECT_EQ(fs::exists(dir / "out.tmp"), c.accepted);
    }
}

// Reading never refuses these members, since the bytes come back every time. Only
// IsPlainMemberName flags stored names with a parent step, a leading slash, either slash inside,
// or a drive prefix such as "C:".
TEST(ArchiveMember, StoredNamesWithAFolderAreTold) {
    struct Case {
        const char* stored;
        bool plain;
    } cases[] = {
        {"B240401.TXT", true}, {"fan2310.txt", true},  {"../B240401.TXT", false}, {"../../x", false},
        {"/tmp/x.txt", false}, {"a/b.txt", false},     {"..\\x.txt", false},      {"C:x.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TempDir dir;
        WriteBytes(dir / "a.lzh", gen::LzhStoredArchive(c.stored, "text\r\n", 0));
        const std::optional<ap::ArchiveMember> member = ap::ReadArchiveMemberAndName(U(dir / "a.lzh"));
        ASSERT_TRUE(member);
        EXPECT_EQ(member->Bytes, "text\r\n");
        EXPECT_EQ(ap::IsPlainMemberName(member->StoredName), c.plain) << member->StoredName;
    }
    EXPECT_FALSE(ap::IsPlainMemberName(""));
    EXPECT_FALSE(ap::IsPlainMemberName("."));
}

TEST(ExtractArchive, NeverUsesTheNameStoredInTheArchive) {
    const fs::path absoluteVictim = "/tmp/aq-evil-absolute.txt";
    // The absolute victim is checked only if it was absent before the test, so an unrelated
    // existing file cannot fail it.
    const bool absoluteExisted = fs::exists(absoluteVictim);
    TempDir dir;
    fs::create_directory(dir / "target");
    for (const char* fixture : {"evil_parent.lzh", "evil_absolute.lzh"}) {
        SCOPED_TRACE(fixture);
        ASSERT_TRUE(ap::ExtractArchive(nullptr, U(TestData(fixture)), U(dir / "target"), u"given.tmp"));
        EXPECT_EQ(ReadBytes(dir / "target" / "given.tmp"), "evil\r\n");
    }
    EXPECT_FALSE(fs::exists(dir / "aq-evil-member.txt"));
    if (!absoluteExisted) EXPECT_FALSE(fs::exists(absoluteVictim));
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(dir / "target")) written.push_back(e.path().filename().string());
    // The target folder must hold the given name and nothing else, whatever name each fixture
    // stores.
    EXPECT_EQ(written, std::vector<std::string>{"given.tmp"});
}

// A link already at the target name is replaced by a regular file holding the member, and the file
// it pointed to keeps its bytes.
TEST(ExtractArchive, ReplacesALinkInsteadOfWritingThroughIt) {
    TempDir dir;
    WriteBytes(dir / "victim.txt", "keep me");
    fs::create_symlink(dir / "victim.txt", dir / "out.tmp");
    ASSERT_TRUE(ap::ExtractArchive(nullptr, U(TestData("sample_lh5.lzh")), dir.text(), u"out.tmp"));
    EXPECT_FALSE(fs::is_symlink(dir / "out.tmp"));
    EXPECT_EQ(ReadBytes(dir / "out.tmp"), ReadBytes(TestData("sample_sjis.txt")));
    EXPECT_EQ(ReadBytes(dir / "victim.txt"), "keep me");
}

// Each of these names is refused: one that climbs out, one that enters a subfolder, ".." and the
// empty name. Neither the target folder nor its parent gets a file.
TEST(ExtractArchive, RefusesANameThatLeavesTheTargetFolder) {
    TempDir dir;
    fs::create_directory(dir / "target");
    for (const char16_t* name : {u"../out.tmp", u"sub/out.tmp", u"..", u""}) {
        EXPECT_FALSE(ap::ExtractArchive(nullptr, U(TestData("sample_lh5.lzh")), U(dir / "target"), name));
    }
    EXPECT_FALSE(fs::exists(dir / "out.tmp"));
    EXPECT_TRUE(fs::is_empty(dir / "target"));
}

// Every result ends in exactly one '/'. Trailing spaces are dropped before it is added, while a
// space inside the name stays: "/opt/aqua prog/ " gives "/opt/aqua prog/".
TEST(ArchiveText, TrailingSeparator) {
    struct {
        std::u16string in, out;
    } folders[] = {
        {u"/opt/aquaprog", u"/opt/aquaprog/"},
        {u"/opt/aquaprog/", u"/opt/aquaprog/"},
        {u"/opt/aquaprog   ", u"/opt/aquaprog/"},
        {u"/opt/aqua prog/ ", u"/opt/aqua prog/"},
    };
    for (const auto& f : folders) EXPECT_EQ(ap::WithTrailingBackslash(f.in), f.out) << ap::ToUtf8(f.in);
}

TEST(ArchiveRecognition, ByHeaderOrByName) {
    using namespace std::string_literals;
    EXPECT_TRUE(ap::HasLzhHeader(ReadBytes(RealData("b240401.lzh")).substr(0, 7)));
    EXPECT_TRUE(ap::HasLzhHeader("\x16\x00-lh0-"s));
    EXPECT_TRUE(ap::HasLzhHeader("\x16\x00-lhd-rest"s));
    EXPECT_FALSE(ap::HasLzhHeader("-lh5-xx"));
    EXPECT_FALSE(ap::HasLzhHeader("PK\x03\x04-lh5-"));
    // A header needs two bytes and then a complete "-lh?-" mark, seven bytes in all, so this
    // six-byte prefix is refused.
    EXPECT_FALSE(ap::HasLzhHeader("\x16\x00-lh5"s));

    TempDir dir;
    fs::copy_file(RealData("b240401.lzh"), dir / "B240401.LZH");
    fs::copy_file(RealData("b240401.lzh"), dir / "FAN2404.DAT");
    fs::copy_file(RealData("B240401.TXT"), dir / "B240401.TXT");
    fs::create_directory(dir / "folder");
    // An archive is recognised by an LZH header or by an ".lzh" extension in any case. The name
    // alone is enough even when the file is missing, while a folder never counts.
    EXPECT_TRUE(ap::IsLzhArchive(U(dir / "B240401.LZH")));
    EXPECT_TRUE(ap::IsLzhArchive(U(dir / "FAN2404.DAT")));   // content alone
    EXPECT_TRUE(ap::IsLzhArchive(U(dir / "missing.Lzh")));   // name alone
    EXPECT_FALSE(ap::IsLzhArchive(U(dir / "B240401.TXT")));
    EXPECT_FALSE(ap::IsLzhArchive(U(dir / "folder")));
    EXPECT_FALSE(ap::IsLzhArchive(U(dir / "missing.txt")));

    // The upper-case official name is extracted like the lower-case one.
    EXPECT_TRUE(ap::ExtractArchive(nullptr, U(dir / "B240401.LZH"), dir.text(), u"~syussou.tmp"));
    EXPECT_EQ(ReadBytes(dir / "~syussou.tmp"), ReadBytes(RealData("B240401.TXT")));
}

TEST(ArchiveRecognition, CopyName) {
    // The copy name is '~', the name up to its first dot, and ".tmp": "b240401.old.lzh" gives
    // "~b240401.tmp", and a name without a dot is kept whole.
    EXPECT_EQ(ap::ArchiveCopyName(u"fan0004.lzh"), u"~fan0004.tmp");
    EXPECT_EQ(ap::ArchiveCopyName(u"b240401.old.lzh"), u"~b240401.tmp");
    EXPECT_EQ(ap::ArchiveCopyName(u"FAN2404"), u"~FAN2404.tmp");
}

TEST(ArchiveProbe, SeamReachesNoExtractor) {
    EXPECT_TRUE(ap::ProbeArchiveSupport());
    // The seam replaces the real probe, and an empty function brings the real probe back for later
    // tests.
    ap::SetArchiveProbeForTesting([] { return false; });
    EXPECT_FALSE(ap::ProbeArchiveSupport());
    ap::SetArchiveProbeForTesting({});
    EXPECT_TRUE(ap::ProbeArchiveSupport());
}

class ExtractionSessionTest : public ::testing::Test {
protected:
    // ArchiveSupport starts at 1. The user folder holds one good and one broken archive. The app
    // folder holds a temporary file from an older run that must be removed, and two look-alikes
    // that must survive.
    void SetUp() override {
        store.AppFolder = app.text();
        store.ArchiveSupport = 1;
        fs::copy_file(TestData("sample_lh5.lzh"), user / "b240401.lzh");
        fs::copy_file(TestData("not_lzh.lzh"), user / "broken.lzh");
        WriteBytes(app / "~left_over.tmp", "older run");
        WriteBytes(app / "~notes.txt", "not a temporary file");
        WriteBytes(app / "keep.tmp", "not a temporary file");
    }
    // Called only after the session has gone out of scope, so this checks what the session's end
    // left behind.
    void ExpectCleanedUp() {
        EXPECT_TRUE(TempFilesIn(app.path()).empty());
        EXPECT_EQ(store.ArchiveSupport, 1);
        EXPECT_TRUE(fs::exists(app / "~notes.txt"));
        EXPECT_TRUE(fs::exists(app / "keep.tmp"));
        EXPECT_TRUE(fs::exists(user / "b240401.lzh"));
    }

    TempDir app, user;
    ap::RaceDayStore store;
    ap::ScriptedPlatform platform;
};

TEST_F(ExtractionSessionTest, ExtractsIntoTheAppFolderAndCleansUp) {
    {
        ap::ExtractionSession session(store, platform, nullptr);
        std::u16string path = session.Extract(U(user / "b240401.lzh"), u"~b240401.tmp", u"~syussou.tmp",
                                              u"出走表ファイルデータの展開に失敗しました。");
        // Extract returns the extraction name inside the app folder. The copy of the archive is
        // there too while the session lives, and ArchiveSupport reads 2 until the session ends.
        EXPECT_EQ(path, U(app / "~syussou.tmp"));
        EXPECT_EQ(ReadBytes(app / "~syussou.tmp"), ReadBytes(TestData("sample_sjis.txt")));
        EXPECT_EQ(ReadBytes(app / "~b240401.tmp"), ReadBytes(user / "b240401.lzh"));
        EXPECT_EQ(store.ArchiveSupport, 2);
        EXPECT_TRUE(platform.messages.empty());
    }
    ExpectCleanedUp();
}

TEST_F(ExtractionSessionTest, FailureShowsTheOperationsMessageOnly) {
    {
        ap::ExtractionSession session(store, platform, nullptr);
        std::u16string path = session.Extract(U(user / "broken.lzh"), u"~broken.tmp", u"~syussou.tmp",
                                              u"出走表ファイルデータの展開に失敗しました。");
        // A failed extraction still returns a path, but nothing exists at it.
        EXPECT_FALSE(fs::exists(ap::ToFsPath(path)));
        EXPECT_EQ(store.ArchiveSupport, 2);
    }
    // Exactly one message is shown, and it is the caller's text alone, with no icon and only an OK
    // button.
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, u"出走表ファイルデータの展開に失敗しました。");
    EXPECT_EQ(platform.messages[0].icon, ap::MsgIcon::None);
    EXPECT_EQ(platform.messages[0].buttons, ap::MsgButtons::Ok);
    ExpectCleanedUp();
}

TEST_F(ExtractionSessionTest, AnArchiveTooLargeToHoldAnAllowedMemberIsNotCopied) {
    // The 80 MiB size is reached by extending the file, not by writing it. Such an archive is
    // neither copied nor extracted, and the caller's failure message is still shown.
    fs::resize_file(fs::path(user / "b240401.lzh"), 80LL * 1024 * 1024);  // sparse: no disk used
    {
        ap::ExtractionSession session(store, platform, nullptr);
        session.Extract(U(user / "b240401.lzh"), u"~b240401.tmp", u"~syussou.tmp", u"展開失敗");
        EXPECT_FALSE(fs::exists(app / "~b240401.tmp"));
        EXPECT_FALSE(fs::exists(app / "~syussou.tmp"));
    }
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, u"展開失敗");
    ExpectCleanedUp();
}

TEST_F(ExtractionSessionTest, CleansUpWhenAnErrorUnwinds) {
    // The exception is thrown while the session is alive, so the cleanup must happen as the stack
    // unwinds.
    EXPECT_THROW(
        {
            ap::ExtractionSession session(store, platform, nullptr);
            session.Extract(U(user / "b240401.lzh"), u"~b240401.tmp", u"~syussou.tmp", u"x");
            throw ap::AppError(ap::kReadPastEnd);
        },
        ap::AppError);
    ExpectCleanedUp();

    try {
        ap::ExtractionSession session(store, platform, nullptr);
        // A missing archive raises kFileNotFound from Extract instead of showing the caller's
        // message, which is why no message is expected afterwards.
        session.Extract(U(user / "gone.lzh"), u"~gone.tmp", u"~syussou.tmp", u"x");
        FAIL() << "a missing archive must raise";
    } catch (const ap::AppError& e) {
        EXPECT_EQ(e.number(), ap::kFileNotFound);
    }
    ExpectCleanedUp();
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(ExtractionSessionTest, CopyNameEqualToTheExtractionNameIsMovedAside) {
    {
        ap::ExtractionSession session(store, platform, nullptr);
        session.Extract(U(user / "b240401.lzh"), u"~same.tmp", u"~same.tmp", u"x");
        // With the same name for the copy and the extraction, the file left under that name holds
        // the extracted member, not the archive.
        EXPECT_EQ(ReadBytes(app / "~same.tmp"), ReadBytes(TestData("sample_sjis.txt")));
    }
    EXPECT_TRUE(platform.messages.empty());
    ExpectCleanedUp();
}

}  // namespace
