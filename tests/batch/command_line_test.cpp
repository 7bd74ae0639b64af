// Every command reads its words with the one command-line reader (batch/command_line.h); each
// keeps the messages it had when it read them itself. One table over all commands pins the first
// line written for a wrong command line and its exit status; nothing else is written or made.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/files.h"
#include "batch/batch.h"
#include "test_support.h"

namespace {

using namespace ap;
namespace fs = std::filesystem;

TEST(CommandLine, WrongWordsAreToldInEachCommandsOwnWords) {
    struct Case {
        std::vector<std::string> args;
        const char* firstLine;  // after "aquaprog-batch: "
    } cases[] = {
        {{}, "コマンドを指定してください。"},
        {{"predict", "B.TXT"}, "コマンド「predict」はありません。"},
        {{"forecast", "B.TXT", "-o", "x", "--bogus=1"}, "コマンド forecast にオプション「--bogus」はありません。"},
        {{"forecast", "B.TXT", "-o"}, "オプション -o の値を指定してください。"},
        {{"forecast", "B.TXT", "-o="}, "コマンド forecast にオプション「-o=」はありません。"},
        {{"forecast", "B.TXT", "--venue="}, "オプション --venue の値が空です。"},
        {{"forecast", "B.TXT", "-o", "x", "-o", "y"}, "オプション -o が二度指定されています。"},
        {{"forecast", "-o", "x"}, "コマンド forecast の入力ファイルを指定してください。"},
        {{"forecast", "B.TXT", "C.TXT", "-o", "x"}, "入力ファイルは一つだけ指定してください: C.TXT"},
        {{"forecast", "-o", "x", "--", "-B.TXT", "C.TXT"}, "入力ファイルは一つだけ指定してください: C.TXT"},
        {{"card", "B.TXT", "--venue", "1"}, "コマンド card にはオプション --race が必要です。"},
        {{"train", "h.db"}, "コマンド train に入力ファイルは指定できません: h.db"},
        {{"train", "--refit=yes"}, "コマンド train にオプション「--refit」はありません。"},
        {{"backtest", "--from", "2024-06-03"}, "フォルダ DIR を一つ指定してください。"},
        {{"backtest", "a", "b", "--from", "2024-06-03", "--to", "2024-06-03"}, "フォルダ DIR を一つ指定してください。"},
        {{"backtest", "days", "--from", "2024-06-03"}, "オプション --to が必要です。"},
        {{"backtest", "days", "--venue", "3"}, "コマンド backtest にオプション「--venue」はありません。"},
        {{"backtest", "days", "--from", "2024-06-03", "--from", "2024-06-04"}, "オプション --from が二度指定されています。"},
        {{"download"}, "download にはオプション --date が必要です。"},
        {{"download", "--date", "2024-04-01", "--venue=3"}, "download に「--venue=3」は指定できません。"},
        {{"download", "--date", "2024-04-01", "today"}, "download に「today」は指定できません。"},
        {{"download", "--date"}, "オプション --date の値を指定してください。"},
        {{"download", "--date", ""}, "オプション --date の値が空です。"},
    };
    aptest::TempDir current;
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        std::ostringstream out, err;
        const int status = RunBatch(c.args, out, err, FromFsPath(current.path()));
        EXPECT_EQ(status, kBatchUsageError) << line;
        const std::string said = err.str();
        EXPECT_EQ(said.substr(0, said.find('\n')), std::string("aquaprog-batch: ") + c.firstLine) << line;
        EXPECT_EQ(out.str(), "") << line;
        EXPECT_TRUE(fs::is_empty(current.path())) << line;
    }
}

// "-h" or "--help" anywhere on the line asks for the help of the command, whatever else is there.
TEST(CommandLine, HelpAnywhereWins) {
    struct Case {
        std::vector<std::string> args;
        const char* opening;
    } cases[] = {
        {{"--help"}, "使い方: aquaprog-batch <コマンド>"},
        {{"forecast", "--bogus", "-h"}, "使い方: aquaprog-batch <コマンド>"},
        {{"backtest", "--from", "2024-06-03", "--help"}, "使い方: aquaprog-batch backtest"},
        {{"download", "-h", "--date"}, "使い方: aquaprog-batch download"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(RunBatch(c.args, out, err), kBatchSuccess) << c.args[0];
        EXPECT_EQ(out.str().rfind(c.opening, 0), 0u) << out.str();
        EXPECT_EQ(err.str(), "");
    }
}

}  // namespace
