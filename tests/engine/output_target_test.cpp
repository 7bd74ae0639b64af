// The one output rule of every command that writes a file, the writer that asks it again just
// before the rename, and the registry of temporary files a terminating signal removes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/output_target.h"
#include "core/text.h"
#include "test_support.h"

namespace {

using namespace ap;
namespace fs = std::filesystem;
using aptest::ReadBytes;
using aptest::TempDir;
using aptest::WriteBytes;

// Names in the folder, sorted.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

constexpr char kNotRegular[] = "は通常のファイルではありません（フォルダ、リンク、パイプまたは装置）。何も書き出しません。";
constexpr char kSameAsInput[] = "と同じファイルです。何も書き出しません。";

TEST(OutputRule, EveryKindOfTargetAndInput) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> make;  // makes "out" (and "in", the run's input)
        const char* refusal;                       // nullptr: allowed; else the message's tail
    } cases[] = {
        {"a new name", [](const TempDir&) {}, nullptr},
        {"a regular file", [](const TempDir& d) { WriteBytes(d / "out", "old"); }, nullptr},
        {"an empty regular file", [](const TempDir& d) { WriteBytes(d / "out", ""); }, nullptr},
        {"a link to a regular file", [](const TempDir& d) { WriteBytes(d / "x", "x"), fs::create_symlink("x", d / "out"); }, kNotRegular},
        {"a dangling link", [](const TempDir& d) { fs::create_symlink("nowhere", d / "out"); }, kNotRegular},
        {"a link to the input", [](const TempDir& d) { fs::create_symlink("in", d / "out"); }, kNotRegular},
        {"a named pipe", [](const TempDir& d) { ASSERT_EQ(::mkfifo((d / "out").c_str(), 0600), 0); }, kNotRegular},
        {"a folder", [](const TempDir& d) { fs::create_directory(d / "out"); }, kNotRegular},
        {"a socket",
         [](const TempDir& d) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             const std::string p = (d / "out").string();
             ASSERT_LT(p.size(), sizeof a.sun_path);
             std::copy(p.begin(), p.end(), a.sun_path);
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
             ::close(s);
         },
         kNotRegular},
        {"a second name of the input", [](const TempDir& d) { fs::create_hard_link(d / "in", d / "out"); }, kSameAsInput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        WriteBytes(d / "in", "input");
        c.make(d);
        const OutputRule rule(d / "out", {d / "in"}, [&](const fs::path& p) { return NamedFrom(d.path(), p); });
        const std::string refusal = ToUtf8(rule.Refusal());
        if (c.refusal == nullptr) {
            EXPECT_EQ(refusal, "");
            continue;
        }
        const std::string tail = c.refusal == kSameAsInput ? "は入力ファイル「in」" + std::string(kSameAsInput) : kNotRegular;
        EXPECT_EQ(refusal, "出力ファイル「out」" + tail);
    }
    // The input named by a link is the file the link names.
    TempDir d;
    WriteBytes(d / "in", "input");
    fs::create_symlink("in", d / "link");
    EXPECT_NE(ToUtf8(OutputRule(d / "in", {d / "link"}).Refusal()).find(kSameAsInput), std::string::npos);
}

TEST(OutputRule, NamesFilesAsTheCommandLineDoes) {
    const fs::path here("/work/day");
    EXPECT_EQ(NamedFrom(here, "/work/day/out.txt"), fs::path("out.txt"));
    EXPECT_EQ(NamedFrom(here, "/work/day/sub/out.txt"), fs::path("sub/out.txt"));
    EXPECT_EQ(NamedFrom(here, "/work/daybreak/out.txt"), fs::path("/work/daybreak/out.txt"));
    EXPECT_EQ(NamedFrom(here, "/work/day"), fs::path("/work/day"));
    EXPECT_EQ(NamedFrom(here, "/other/out.txt"), fs::path("/other/out.txt"));
}

// What the target became while the file was written: the writer given the rule keeps it and
// leaves no temporary file; without a rule the old behaviour (replace a regular file) stays.
TEST(AtomicFileWriter, TheRuleIsAskedAgainJustBeforeTheRename) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> meanwhile;
        bool refused;
    } cases[] = {
        {"nothing happened", [](const TempDir&) {}, false},
        {"a regular file appeared", [](const TempDir& d) { WriteBytes(d / "out", "other"); }, false},
        {"a link appeared", [](const TempDir& d) { fs::create_symlink("in", d / "out"); }, true},
        {"a pipe appeared", [](const TempDir& d) { ASSERT_EQ(::mkfifo((d / "out").c_str(), 0600), 0); }, true},
        {"the input got the name", [](const TempDir& d) { fs::create_hard_link(d / "in", d / "out"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        WriteBytes(d / "in", "input");
        const OutputRule rule(d / "out", {d / "in"});
        ASSERT_EQ(rule.Refusal(), u"");
        std::optional<AtomicFileWriter> writer;
        writer.emplace(FromFsPath(d / "out"), &rule);
        writer->Write("new bytes");
        c.meanwhile(d);
        std::vector<std::string> before = NamesIn(d.path());  // the temporary file aside
        std::erase_if(before, [](const std::string& n) { return n.rfind(".~out.", 0) == 0; });
        if (c.refused) {
            EXPECT_THROW(writer->Commit(), OutputRefused);
            EXPECT_EQ(NamesIn(d.path()), before);
            EXPECT_EQ(ReadBytes(d / "in"), "input");
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(d / "out")) && ReadBytes(d / "out") == "new bytes");
        } else {
            EXPECT_NO_THROW(writer->Commit());
            EXPECT_EQ(NamesIn(d.path()), (std::vector<std::string>{"in", "out"}));
            EXPECT_EQ(ReadBytes(d / "out"), "new bytes");
        }
    }
}

// Every way a temporary file is made enters the registry, and leaves it when it takes its name or
// is removed: the signal handler's call removes exactly the files still being written.
TEST(TemporaryFiles, TheSignalHandlerRemovesTheFilesBeingWritten) {
    TempDir d;
    WriteBytes(d / "kept", "kept");
    {
        AtomicFileWriter open(FromFsPath(d / "report.txt"));
        open.Write("half");
        AtomicFileWriter done(FromFsPath(d / "done.txt"));
        done.Write("whole");
        done.Commit();
        TemporaryFile part;
        ASSERT_TRUE(part.Create((d / ".b240401.lzh.abcdef.part").string()));
        TemporaryFile renamed;
        ASSERT_TRUE(renamed.Create((d / ".renamed.part").string()));
        ASSERT_TRUE(renamed.Close());
        ASSERT_TRUE(renamed.RenameTo((d / "renamed.lzh").string()));
        ASSERT_EQ(NamesIn(d.path()).size(), 5u);  // two temporary files among them

        RemoveTemporaryFilesAfterSignal();
        EXPECT_EQ(NamesIn(d.path()), (std::vector<std::string>{"done.txt", "kept", "renamed.lzh"}));
        // The writers still end cleanly: a commit of a file the handler took fails, nothing appears.
        EXPECT_THROW(open.Commit(), AppError);
    }
    EXPECT_EQ(NamesIn(d.path()), (std::vector<std::string>{"done.txt", "kept", "renamed.lzh"}));
    // A name that is there already is never taken over (nor removed).
    TemporaryFile clash;
    EXPECT_FALSE(clash.Create((d / "kept").string()));
    EXPECT_EQ(errno, EEXIST);
    RemoveTemporaryFilesAfterSignal();
    EXPECT_EQ(ReadBytes(d / "kept"), "kept");
}

}  // namespace
