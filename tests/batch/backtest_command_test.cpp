// `aquaprog-batch backtest`: the summary, the progress, the CSV and JSON tables of a run over
// generated days, relative paths from the current folder, and the exit status of every fault.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "core/files.h"
#include "core/text.h"
#include "backtest/backtest.h"
#include "raceday/race_day_store.h"
#include "model/model_backtest.h"
#include "odds/value_backtest.h"
#include "model/model_forecast.h"
#include "batch/backtest_command.h"
#include "batch/batch.h"
#include "test_support.h"

namespace {

using namespace ap;
namespace fs = std::filesystem;
using aptest::ReadBytes;
using aptest::TempDir;

// status stays -1 until RunBatch fills it in; out and err hold exactly what the command wrote to
// standard output and standard error.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Puts the subcommand in front so each test lists only its own arguments, then runs the batch
// in-process with string streams for both outputs and `current` as the folder that relative paths
// like "days" and "out.csv" are resolved from.
Outcome Backtest(std::vector<std::string> args, const fs::path& current) {
    args.insert(args.begin(), "backtest");
    std::ostringstream out, err;
    Outcome r;
    r.status = RunBatch(args, out, err, FromFsPath(current));
    r.out = out.str();
    r.err = err.str();
    return r;
}

}  // namespace

// Two finished days made by the generator in the subfolders a and b, so the command has to find
// days below the folder it is given; the expected figures come from calling RunBacktest directly
// with the same options as absolute paths.
TEST(BatchBacktest, WritesTheSummaryProgressAndTables) {
    TempDir dir;
    ASSERT_EQ(aptest::RunGenerator(dir / "days/a", 3, "--date 240603 --finished"), 0);
    ASSERT_EQ(aptest::RunGenerator(dir / "days/b", 4, "--date 240604 --finished"), 0);
    const Outcome csv = Backtest({"days", "--from", "2024-06-03", "--to", "2024-06-04", "--fan", "days/a/fan2404.txt", "-o",
                              "out.csv"},
                             dir.path());
    ASSERT_EQ(csv.status, kBatchSuccess) << csv.err;
    // Progress goes to standard error, one line per day as "n / total", so standard output holds
    // only the summary.
    EXPECT_EQ(csv.err, "1 / 2 日目 2024-06-03\n2 / 2 日目 2024-06-04\n");
    // The same run built by hand; the command's summary and CSV must match it byte for byte.
    BacktestOptions o;
    o.Folder = FromFsPath(dir / "days");
    o.From = {2024, 6, 3};
    o.To = {2024, 6, 4};
    o.RacerFile = FromFsPath(dir / "days/a/fan2404.txt");
    const BacktestResult expected = RunBacktest(o);
    EXPECT_EQ(csv.out, ToUtf8(BacktestSummaryText(expected)) + "\n");
    EXPECT_EQ(ReadBytes(dir / "out.csv"), BacktestCsv(expected));

    // The "--opt=value" form, with no --fan, so each day row has an empty racer_file.
    const Outcome json = Backtest({"days", "--from=2024-06-03", "--to=2024-06-04", "--json", "out.json"}, dir.path());
    ASSERT_EQ(json.status, kBatchSuccess) << json.err;
    const nlohmann::json j = nlohmann::json::parse(ReadBytes(dir / "out.json"));
    EXPECT_EQ(j["from"], "2024-06-03");
    EXPECT_EQ(j["days_checked"], 2);
    ASSERT_EQ(j["days"].size(), 2u);
    EXPECT_EQ(j["days"][0]["racer_file"], "");  // no racer file this time
    // The venue breakdown has to account for every race in the total, and the last day's
    // cumulative stake has to equal the total stake.
    long long races = 0;
    for (const auto& row : j["breakdowns"]["venue"]["rows"]) races += row["races"].get<long long>();
    EXPECT_EQ(races, j["total"]["races"].get<long long>());
    EXPECT_EQ(j["days"][1]["cumulative_stake"], j["total"]["stake"]);
    for (const char* id : {"month", "venue", "race", "verdict", "bet_type"}) EXPECT_TRUE(j["breakdowns"].contains(id)) << id;
}

// With a history database the learned model's ways of buying follow the forecast's figures, in the
// summary, the CSV and the JSON, from the shipped model unless another is named.
TEST(BatchBacktest, TheModelsWaysOfBuyingBesideTheForecast) {
    // The database is filled in an inner scope so it is closed before the command opens the same
    // file.
    TempDir dir;
    {
        RaceHistory h((dir / "h.db").string());
        UpdateHistory(h, FromFsPath(aptest::TestData("history")));
    }
    const std::string days = aptest::TestData("history").string();
    // No --model here, so the command must use the shipped model, which is the model the reference
    // below loads.
    const Outcome csv = Backtest({days, "--from", "2023-06-01", "--to", "2023-06-02", "--history", "h.db", "-o", "out.csv"},
                                 dir.path());
    ASSERT_EQ(csv.status, kBatchSuccess) << csv.err;
    // The reference: the shipped model over the same database, with ModelBacktest fed every day
    // through OnDay while RunBacktest walks the dates.
    const std::unique_ptr<RaceHistory> history = RaceHistory::OpenExisting((dir / "h.db").string());
    const std::unique_ptr<WinModel> model = WinModel::Load(ShippedModelPath());
    ModelBacktest run(*model, *history);
    BacktestOptions o;
    o.Folder = FromUtf8(days);
    o.From = {2023, 6, 1};
    o.To = {2023, 6, 2};
    o.OnDay = [&](const CalendarDate& day, const RaceDay& raceDay, std::string_view results) { run.AddDay(day, raceDay, results); };
    const BacktestResult r = RunBacktest(o);
    // Then the value ways over the odds recorded in the history (none here: said so).
    const std::u16string values = RecordedValueWaysText(*model, *history, (dir / "h.db").string(), 20230601, 20230602);
    EXPECT_NE(values.find(u"オッズを記録したレース 0（0日）"), std::u16string::npos);
    // Standard output has the summary, then the model's ways of buying, then the recorded-value
    // text, each ending in a newline; the CSV has the backtest table, then a blank line, then the
    // strategies table.
    EXPECT_EQ(csv.out, ToUtf8(BacktestSummaryText(r)) + "\n" + ToUtf8(ModelStrategiesText(run.Strategies())) + "\n" +
                           ToUtf8(values) + "\n");
    EXPECT_EQ(ReadBytes(dir / "out.csv"), BacktestCsv(r) + "\n" + ModelStrategiesCsv(run.Strategies()));

    // Naming the shipped model explicitly must give the same strategies as the default.
    const Outcome json = Backtest({days, "--from=2023-06-01", "--to=2023-06-02", "--history", "h.db", "--model",
                                   ShippedModelPath(), "--json", "out.json"},
                                  dir.path());
    ASSERT_EQ(json.status, kBatchSuccess) << json.err;
    const nlohmann::json j = nlohmann::json::parse(ReadBytes(dir / "out.json"));
    ASSERT_EQ(j["model_strategies"].size(), run.Strategies().size());
    EXPECT_EQ(j["model_strategies"][0]["id"], "top_exacta");
    EXPECT_EQ(j["model_strategies"][0]["races"], run.Strategies()[0].Values.Races);
    // More than 200 races, so the equalities above do not hold only because they compare empty
    // figures.
    EXPECT_GT(run.Strategies()[0].Values.Races, 200);
}

TEST(BatchBacktest, FaultsEndWithTheirStatus) {
    TempDir dir;
    fs::create_directories(dir / "days");
    // Each case gives the arguments, the expected exit status and a fragment that must appear in
    // standard error. The dates show the checks: 2024-06-31 is not a real date, so it fails the
    // format check, while 0001-01-01 and 9999-12-31 fall outside the range that starts at
    // 2000-01-01.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* said;
    } cases[] = {
        {{"days", "--from", "2024-06-03"}, kBatchUsageError, "--to が必要です"},
        {{"days", "--from", "2024-06-31", "--to", "2024-07-01"}, kBatchUsageError, "YYYY-MM-DD"},
        {{"days", "--from", "0001-01-01", "--to", "2024-07-01"}, kBatchUsageError, "2000-01-01 から"},
        {{"days", "--from", "2024-06-03", "--to", "9999-12-31"}, kBatchUsageError, "2000-01-01 から"},
        {{"days", "--from", "2024-06-04", "--to", "2024-06-03"}, kBatchUsageError, "--from より前"},
        {{"days", "--from", "2024-06-03", "--to", "2024-06-03", "--fan", "a", "--fan-dir", "b"}, kBatchUsageError, "どちらか"},
        {{"days", "--from", "2024-06-03", "--to", "2024-06-03", "-o", "a.csv", "--json", "b"}, kBatchUsageError, "どちらか"},
        {{"days", "--from", "2024-06-03", "--to", "2024-06-03", "--venue", "3"}, kBatchUsageError, "--venue"},
        {{"--from", "2024-06-03", "--to", "2024-06-03"}, kBatchUsageError, "フォルダ DIR"},
        {{"none", "--from", "2024-06-03", "--to", "2024-06-03"}, kBatchInputFault, "パスが見つかりません"},
        {{"days", "--from", "2024-06-03", "--to", "2024-06-03", "--fan-dir", "none"}, kBatchInputFault, "パスが見つかりません"},
        {{"days", "--from", "2024-06-03", "--to", "2024-06-03", "--fan", "none.txt"}, kBatchInputFault, "ファン手帳ファイルが見つかりません"},
        {{"days", "--from", "2024-06-03", "--to", "2024-06-03", "-o", "no/such/out.csv"}, kBatchInputFault, "書き出せませんでした"},
        {{"days", "--from", "2024-06-03", "--to", "2024-06-03", "--model", "m.ubj"}, kBatchUsageError, "--history と一緒に"},
        {{"days", "--from", "2024-06-03", "--to", "2024-06-03", "--history", "none.db"}, kBatchInputFault,
         "レース履歴のデータベース「"},
        {{"days", "--from", "2024-06-03", "--to", "2024-06-03", "--history", "text.db"}, kBatchInputFault, "を読めません"},
        {{"days", "--from", "2024-06-03", "--to", "2024-06-03", "--history", "h.db", "--model", "text.db"}, kBatchInputFault,
         "学習モデルのファイル「"},
    };
    // text.db is neither a database nor a model, so it serves both the --history case and the
    // --model case; h.db is an empty database, so the last case gets past the history check and
    // fails on the model.
    aptest::WriteBytes(dir / "text.db", "not a database, not a model");
    { RaceHistory h((dir / "h.db").string()); }
    for (const Case& c : cases) {
        const Outcome r = Backtest(c.args, dir.path());
        EXPECT_EQ(r.status, c.status) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    // A refused -o must not create the folders on its path.
    EXPECT_FALSE(fs::exists(dir / "no"));
    // Trying to open text.db as a database or a model leaves its bytes untouched.
    EXPECT_EQ(ReadBytes(dir / "text.db"), "not a database, not a model");
    // --help succeeds and lists the options on standard output.
    const Outcome help = Backtest({"--help"}, dir.path());
    EXPECT_EQ(help.status, kBatchSuccess);
    EXPECT_NE(help.out.find("--fan-dir"), std::string::npos);
}
