// Plain race files may be no larger than the largest member an archive may hold: every reader of
// them refuses a larger one with a message naming the file and the limit, without reading it into
// memory; the race history counts such a day as unreadable and goes on. The large files are sparse,
// so they cost neither disk nor time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "backtest/backtest.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "history/race_history.h"
#include "input/archive.h"
#include "input/plain_race_file.h"
#include "input/racer_file.h"
#include "results/results_file.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using aptest::TempDir;
using aptest::WriteBytes;

// A file of `size` bytes that holds no data blocks.
void MakeSparse(const fs::path& path, long long size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// The description of the AppError `read` raised, or "" when it raised none.
std::u16string RefusalOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const ap::AppError& e) {
        return e.description();
    }
    return u"";
}

TEST(PlainRaceFile, EveryReaderRefusesOneLargerThanAnArchiveMember) {
    TempDir dir;
    const fs::path big = dir / "B240401.TXT";
    MakeSparse(big, ap::kMaxExtractedBytes + 1);
    const std::u16string path = ap::FromFsPath(big);
    const std::u16string expected = ap::PlainFileTooLargeText(path);
    EXPECT_EQ(ap::ToUtf8(expected), "ファイル「" + big.string() + "」は大きすぎます（上限 67,108,864 バイト）。");
    struct Reader {
        const char* name;
        std::function<void()> read;
    };
    for (const Reader& r : std::vector<Reader>{
             {"entry, results or racer file", [&] { ap::ReadPlainRaceFile(path); }},
             {"racer statistics", [&] { ap::ReadRacerFile(path); }},
             {"results", [&] { ap::LoadResultsFile(path); }},
             {"back-test day", [&] { ap::ReadRaceFileBytes(path); }},
         })
        EXPECT_EQ(ap::ToUtf8(RefusalOf(r.read)), ap::ToUtf8(expected)) << r.name;
}

// The limit itself is allowed: a file of exactly kMaxExtractedBytes is read.
TEST(PlainRaceFile, OneOfExactlyTheLimitIsRead) {
    TempDir dir;
    MakeSparse(dir / "K240401.TXT", ap::kMaxExtractedBytes);
    EXPECT_EQ(static_cast<long long>(ap::ReadPlainRaceFile(ap::FromFsPath(dir / "K240401.TXT")).size()),
              ap::kMaxExtractedBytes);
}

// A day whose plain results file is too large is counted unreadable, and a 3 GB entry file is
// refused unread; the run goes on.
TEST(PlainRaceFile, TheRaceHistoryCountsAnOversizedDayUnreadable) {
    TempDir dir, db;
    MakeSparse(dir / "K240401.TXT", ap::kMaxExtractedBytes + 1);
    MakeSparse(dir / "B240402.TXT", 3LL * 1024 * 1024 * 1024);
    WriteBytes(dir / "K240402.TXT", "");
    ap::RaceHistory history((db / "h.db").string());
    ap::HistoryUpdate u;
    EXPECT_NO_THROW(u = ap::UpdateHistory(history, dir.text()));
    EXPECT_GE(u.DaysUnreadable, 1);
}

}  // namespace
