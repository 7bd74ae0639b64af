// `aquaprog-batch download --from --to --history`: a span of days fetched and added to the race
// history day by day against a local server; a day missing on the server named while the run goes
// on; a second run fetching only what is missing; an interrupt keeping every whole day.
#include <gtest/gtest.h>

#include <sstream>

#include "batch/batch.h"
#include "core/text.h"
#include "download/download.h"
#include "history/race_history.h"
#include "history_days_server.h"
#include "in_process_batch.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using aptest::TempDir;

using aptest::CommandRun;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class DownloadSpan : public ::testing::Test {
protected:
    void SetUp() override {
        ap::SetDefaultHttpTimingForTesting(ap::HttpTiming{std::chrono::seconds(2), std::chrono::seconds(5), {}});
        fs::create_directories(current / "data");
    }
    void TearDown() override { ap::SetDefaultHttpTimingForTesting(std::nullopt); }

    CommandRun Download(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"download", "--from", "2023-06-01", "--to", "2023-06-03", "--kinds",
                                         "entry,results", "-d", "data", "--history", "h.db"};
        for (const std::string& b : days.BaseOptions()) args.push_back(b);
        args.insert(args.end(), extra.begin(), extra.end());
        return aptest::RunBatchIn(args, current);
    }
    std::vector<int> StoredDays() const { return ap::RaceHistory::OpenExisting((current / "h.db").string())->Days(); }

    TempDir current;
    aptest::ThreeHistoryDays days;
};

TEST_F(DownloadSpan, EveryDayOfTheSpanJoinsTheHistoryAndAMissingFileIsNamed) {
    days.SetAbsent("/K/202306/k230602.lzh", true);
    const CommandRun first = Download();
    EXPECT_EQ(first.status, 1) << first.err;
    EXPECT_TRUE(Has(first.err, "2023/06/01 b230601.lzh: ダウンロードしました")) << first.err;
    EXPECT_TRUE(Has(first.err, "2023/06/02 k230602.lzh: k230602.lzh をダウンロードできませんでした。\nサーバーにありません"))
        << first.err;
    EXPECT_TRUE(Has(first.err, "2023/06/03 k230603.lzh: ダウンロードしました")) << first.err;  // the run went on
    EXPECT_TRUE(Has(first.err, "レース履歴に追加した日: 2")) << first.err;
    EXPECT_EQ(StoredDays(), (std::vector<int>{20230601, 20230603}));

    days.SetAbsent("/K/202306/k230602.lzh", false);
    const int before = days.AllRequests();
    const CommandRun second = Download();
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(days.AllRequests(), before + 1);  // only the file that was missing
    EXPECT_TRUE(Has(second.err, "レース履歴に追加した日: 1")) << second.err;
    EXPECT_EQ(StoredDays(), (std::vector<int>{20230601, 20230602, 20230603}));

    const CommandRun third = Download();
    EXPECT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(days.AllRequests(), before + 1);
    EXPECT_FALSE(Has(third.err, "レース履歴")) << third.err;
}

// Ctrl+C while a day's results arrive: that day is left out whole, the days before it stay, no
// part file remains, and the run says so and ends with status 1.
TEST_F(DownloadSpan, AnInterruptKeepsEveryWholeDay) {
    days.SetInterrupting("/K/202306/k230602.lzh", true);
    const CommandRun r = Download();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Has(r.err, "中断しました。追加した日はレース履歴のデータベース「")) << r.err;
    EXPECT_EQ(StoredDays(), (std::vector<int>{20230601}));
    EXPECT_FALSE(fs::exists(current / "data" / "k230602.lzh"));
    EXPECT_EQ(days.server.Requests("/B/202306/b230603.lzh"), 0);
    EXPECT_FALSE(aptest::HasTempFiles(current / "data"));

    days.SetInterrupting("/K/202306/k230602.lzh", false);
    const CommandRun rest = Download();
    EXPECT_EQ(rest.status, 0) << rest.err;
    EXPECT_EQ(StoredDays(), (std::vector<int>{20230601, 20230602, 20230603}));
}

TEST_F(DownloadSpan, TheHistoryIsNeverALinkAndFromAndDateAreOneOption) {
    fs::create_symlink(current / "elsewhere.db", current / "h.db");
    const CommandRun link = Download();
    EXPECT_EQ(link.status, 1) << link.err;
    EXPECT_EQ(days.AllRequests(), 0);
    EXPECT_FALSE(fs::exists(current / "elsewhere.db"));

    const CommandRun both = Download({"--date", "2023-06-01"});
    EXPECT_EQ(both.status, 2) << both.err;
    EXPECT_TRUE(Has(both.err, "--date と --from の一方だけ")) << both.err;
}

}  // namespace
