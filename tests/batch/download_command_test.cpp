// `aquaprog-batch download` against a local server: the files of a date range into their folders,
// one line per file, the exit status, the settings file's folders and addresses, and the command
// line's faults.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

#include <sstream>

#include "core/files.h"
#include "core/settings.h"
#include "core/text.h"
#include "download/download.h"
#include "batch/batch.h"
#include "download_server.h"
#include "in_process_batch.h"
#include "input/archive.h"
#include "history/race_history.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using aptest::LocalHttpServer;
using aptest::ReadBytes;
using aptest::RealData;
using aptest::TempDir;
using aptest::TestData;

using aptest::CommandRun;

// Puts "download" ahead of the given words and runs the command in this process in `current`;
// `args` is taken by value, so the caller's vector stays as it was.
CommandRun Download(std::vector<std::string> args, const TempDir& current) {
    args.insert(args.begin(), "download");
    return aptest::RunBatchIn(args, current);
}

// Splits on '\n' with getline, so a final newline adds no empty last line and empty text gives no
// lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each test gets a fresh local server and an empty current folder, so request counts and folder
// listings start from nothing.
class DownloadCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // Short HTTP timings (two and five seconds) for every download in this process; TearDown
        // gives back the default with nullopt so later tests are not affected.
        ap::SetDefaultHttpTimingForTesting(ap::HttpTiming{std::chrono::seconds(2), std::chrono::seconds(5), {}});
        server.Serve("/B/202404/b240401.lzh", ReadBytes(RealData("b240401.lzh")));
        // The second day's entry archive answers 404, which is what makes the range run end with
        // status 1.
        server.Status("/B/202404/b240402.lzh", 404);
        server.Serve("/K/202404/k240401.lzh", ReadBytes(RealData("k240401.lzh")));
        // The second day's results are served with the first day's bytes; the tests only check
        // that the file arrives.
        server.Serve("/K/202404/k240402.lzh", ReadBytes(RealData("k240401.lzh")));
        server.Serve("/F/fan2310.lzh", ReadBytes(TestData("download/fan_period.lzh")));
    }
    void TearDown() override { ap::SetDefaultHttpTimingForTesting(std::nullopt); }
    // Points all three base options at the local server, in the same order WriteDownloadAddresses
    // is later given them.
    std::vector<std::string> Bases() const {
        return {"--entry-base", server.Url("/B/"), "--results-base", server.Url("/K/"), "--racer-base", server.Url("/F/")};
    }

    LocalHttpServer server;
    TempDir current;
};

TEST_F(DownloadCommand, FetchesARangeKeepsWhatArrivedAndReportsEachFile) {
    // Index 3 holds the value of --to; the second run below sets it to the first day so the range
    // is a single day.
    std::vector<std::string> args = {"--date", "2024-04-01", "--to", "2024-04-02", "-d", "data", "--fan-dir", "fan"};
    for (const std::string& b : Bases()) args.push_back(b);
    fs::create_directories(current / "data");
    fs::create_directories(current / "fan");

    const CommandRun first = Download(args, current);
    EXPECT_EQ(first.status, 1) << first.err;  // the entry archive of the second day is missing
    const std::vector<std::string> lines = Lines(first.err);
    ASSERT_EQ(lines.size(), 7u) << first.err;  // six files, the 404 message on two lines
    // Lines come per day in the order entry, results, racer; the racer file is shared by both
    // days, so the second day finds it already there.
    EXPECT_TRUE(Has(lines[0], "2024/04/01 b240401.lzh: ダウンロードしました（25,590 バイト）")) << lines[0];
    EXPECT_TRUE(Has(lines[1], "k240401.lzh: ダウンロードしました")) << lines[1];
    EXPECT_TRUE(Has(lines[2], "fan2310.lzh: ダウンロードしました")) << lines[2];
    EXPECT_TRUE(Has(lines[3], "2024/04/02 b240402.lzh: b240402.lzh をダウンロードできませんでした。")) << lines[3];
    EXPECT_EQ(lines[4], "サーバーにありません。その日の公式データは公開されていません。");
    EXPECT_TRUE(Has(lines[5], "k240402.lzh: ダウンロードしました")) << lines[5];
    EXPECT_TRUE(Has(lines[6], "fan2310.lzh: すでにあります")) << lines[6];
    EXPECT_EQ(ReadBytes(current / "data" / "b240401.lzh"), ReadBytes(RealData("b240401.lzh")));
    EXPECT_TRUE(fs::exists(current / "data" / "k240402.lzh"));
    EXPECT_FALSE(fs::exists(current / "data" / "b240402.lzh"));
    EXPECT_TRUE(fs::exists(current / "fan" / "fan2310.lzh"));

    // Again for the first day: everything is there, nothing is requested.
    args[3] = "2024-04-01";
    // Both of the first day's files exist now, so nothing is fetched and the status is 0.
    const CommandRun again = Download(args, current);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Lines(again.err).size(), 3u);
    EXPECT_TRUE(Has(again.err, "b240401.lzh: すでにあります"));
    // One request across both runs: the first run fetched the file and the second sent no request
    // for it.
    EXPECT_EQ(server.Requests("/B/202404/b240401.lzh"), 1);
}

// The folder of -d is the bytes given: a name that is not UTF-8 is where the files go and where the
// race history then reads them.
TEST_F(DownloadCommand, FolderNamesAreTheBytesGiven) {
    // The first name is UTF-8 and the others are byte strings passed as they stand; each must be
    // used unchanged as the folder.
    for (const std::string folder : {"データ", "\x83\x66\x81\x5b\x83\x5e", "d\xe9", "d\xff"}) {
        SCOPED_TRACE(folder);
        // A separate folder per case keeps the listing below down to the one data folder and h.db.
        TempDir here;
        fs::create_directories(here / folder);
        std::vector<std::string> args = {"--date", "2024-04-01", "--kinds", "entry,results", "-d", folder, "--history", "h.db"};
        for (const std::string& b : Bases()) args.push_back(b);
        const CommandRun r = Download(args, here);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadBytes(here / folder / "b240401.lzh"), ReadBytes(RealData("b240401.lzh")));
        EXPECT_TRUE(fs::exists(here / folder / "k240401.lzh"));
        EXPECT_TRUE(Has(r.err, "レース履歴に追加した日: 1")) << r.err;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(here.path())) names.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order, so both lists are sorted before comparing.
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = {folder, "h.db"};  // no folder of another name
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
}

// A forced fetch whose body the readers would refuse fails the command and keeps the good file.
TEST_F(DownloadCommand, ARefusedBodyFailsTheCommandAndKeepsTheGoodFile) {
    const std::string good = ReadBytes(RealData("b240401.lzh"));
    struct Case {
        const char* name;
        std::function<void(LocalHttpServer&, const std::string&)> serve;
        const char* said;
    } cases[] = {
        {"zeros past the cap without a length",
         [&](LocalHttpServer& s, const std::string& p) { s.ServeWithoutLength(p, good, ap::kMaxArchiveBytes); },
         "大きすぎます"},
        {"zeros after the archive's end",
         [&](LocalHttpServer& s, const std::string& p) { s.ServeWithoutLength(p, good, 4096); }, "lzhファイルではありません"},
        {"a member named with a parent folder",
         [&](LocalHttpServer& s, const std::string& p) { s.Serve(p, ReadBytes(TestData("evil_parent.lzh"))); },
         "フォルダを含みます"},
    };
    // Each case uses its own server `bad`, not the fixture's; the case names describe the body it
    // sends.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer bad;
        c.serve(bad, "/B/202404/b240401.lzh");
        TempDir here;
        // The good file is already in place, and --force makes the command fetch it again; the
        // refused body must not replace it.
        aptest::WriteBytes(here / "b240401.lzh", good);
        const CommandRun r = Download({"--date", "2024-04-01", "--kinds", "entry", "-d", ".", "--force", "--entry-base",
                                       bad.Url("/B/")},
                                      here);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Has(r.err, c.said)) << r.err;
        EXPECT_EQ(ReadBytes(here / "b240401.lzh"), good);
        for (const auto& e : fs::directory_iterator(here.path()))  // no part file left
            EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
    }
}

// With --history the results just fetched join the race history; a run that fetched no results
// leaves the database alone.
TEST_F(DownloadCommand, NewResultsJoinTheRaceHistory) {
    // Index 7 is the value of --history; the third run below swaps it for a folder.
    std::vector<std::string> args = {"--date", "2024-04-01", "--kinds", "entry,results", "-d", "data", "--history", "h.db"};
    for (const std::string& b : Bases()) args.push_back(b);
    fs::create_directories(current / "data");
    const CommandRun r = Download(args, current);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.err, "レース履歴に追加した日: 1")) << r.err;
    // Days gives each stored day as a YYYYMMDD number.
    EXPECT_EQ(ap::RaceHistory::OpenExisting((current / "h.db").string())->Days(), (std::vector<int>{20240401}));

    const CommandRun again = Download(args, current);  // both files there: nothing fetched, nothing added
    EXPECT_EQ(again.status, 0) << again.err;
    // With nothing fetched, the history is not mentioned at all.
    EXPECT_FALSE(Has(again.err, "レース履歴")) << again.err;

    fs::create_directories(current / "h2.db");  // not a database file
    // Points --history at the folder made just above.
    args[7] = "h2.db";
    // --force fetches the results again so the history has to be opened, and opening the folder
    // fails with status 1.
    args.push_back("--force");
    const CommandRun fault = Download(args, current);
    EXPECT_EQ(fault.status, 1);
    EXPECT_TRUE(Has(fault.err, "レース履歴のデータベース「")) << fault.err;
}

TEST_F(DownloadCommand, FoldersAndAddressesComeFromTheSettingsFile) {
    fs::create_directories(current / "races");
    // DataPATH is written with a trailing slash into the settings kept in the current folder; it
    // supplies the -d folder that this run leaves out.
    ap::WriteIniValue(u"DataPATH", ap::FromUtf8((current / "races").string()) + u"/", current.text());
    ap::WriteDownloadAddresses({ap::FromUtf8(server.Url("/B/")), ap::FromUtf8(server.Url("/K/")),
                                ap::FromUtf8(server.Url("/F/"))},
                               current.text());
    // No -d and no base options: the folder and addresses come only from the settings, and results
    // are not among the kinds.
    const CommandRun r = Download({"--date", "2024-04-01", "--kinds", "entry,racer"}, current);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(current / "races" / "b240401.lzh"));
    EXPECT_FALSE(fs::exists(current / "races" / "k240401.lzh"));
    EXPECT_TRUE(fs::exists(current / "fan2310.lzh"));  // no FanPATH: the current folder
    // Results were not asked for, so their address is never requested.
    EXPECT_EQ(server.Requests("/K/202404/k240401.lzh"), 0);
}

TEST(DownloadCommandLine, WrongCommandLinesEndWithStatusTwo) {
    TempDir current;
    // Every case is a usage fault that must end with status 2 before anything is fetched or
    // created in the folder.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--date", "2024-02-30"},
        // Days the official files do not name: before 2000, their two-digit years' 2100, far ahead.
        {"--date", "1999-12-31"},
        {"--date", "2100-01-01"},
        {"--date", "2024-04-01", "--to", "9999-12-31"},
        {"--date", "2024-04-02", "--to", "2024-04-01"},
        {"--date", "2024-04-01", "--kinds", "entry,odds"},
        {"--date", "2024-04-01", "--venue", "3"},
        {"--date", "2024-04-01", "--entry-base", "file:///etc/"},
        {"--date", "2024-04-01", "--date", "2024-04-02"},
        {"--date"},
    };
    for (const auto& args : cases) {
        const CommandRun r = Download(args, current);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(Has(r.err, "aquaprog-batch download --help")) << r.err;
        // The one folder is shared by all cases, so a file made by any case shows up here.
        EXPECT_TRUE(fs::is_empty(current.path()));
    }
    // --help is no fault: status 0, with the usage written to standard output.
    const CommandRun help = Download({"--help"}, current);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Has(help.out, "--date YYYY-MM-DD"));
}

}  // namespace
