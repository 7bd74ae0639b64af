// The history and model commands of the command-line companion: the database built from a folder
// and brought up to date, a model trained on a day and judged on the next beside the baseline,
// and the card's "model" section (the forecast, or the line saying why there is none), while the
// card without these options stays as it was; a model scored on a span by evaluate.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <sstream>

#include "core/files.h"
#include "core/text.h"
#include "input/archive.h"
#include "model/model_forecast.h"
#include "model/ubjson.h"
#include "batch/batch.h"
#include "test_support.h"

namespace {

using namespace ap;
namespace fs = std::filesystem;
using aptest::TempDir;

// The exit status stays -1 unless RunBatch returns, so a run that never finished cannot pass for
// one of the batch status codes.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs the command in-process with standard output and standard error captured separately. The
// current folder is passed as text through FromFsPath, so relative names in the arguments resolve
// against it and not against the process's working directory.
Outcome Batch(const std::vector<std::string>& args, const fs::path& current) {
    std::ostringstream out, err;
    Outcome r;
    r.status = RunBatch(args, out, err, FromFsPath(current));
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Every test starts from a days folder holding the entry (b) and result (k) archives of 2023-06-01
// to 2023-06-03, so a history built from it has exactly three days.
class ModelCommands : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        fs::create_directories(dir / "days");
        for (const char* name : {"b230601.lzh", "k230601.lzh", "b230602.lzh", "k230602.lzh", "b230603.lzh", "k230603.lzh"})
            fs::copy_file(aptest::TestData(std::string("history/") + name), dir / "days" / name);
    }
};

// Walks the whole chain: history builds the database, train writes the model file, and card reads
// both. Each step depends on the file the step before wrote.
TEST_F(ModelCommands, HistoryTrainAndTheCardsModelSection) {
    // The first build adds all three days of the folder to a new database.
    Outcome r = Batch({"history", "days", "-o", "h.db"}, dir.path());
    ASSERT_EQ(r.status, kBatchSuccess) << r.err;
    EXPECT_NE(r.out.find("追加した日: 3"), std::string::npos) << r.out;
    // A second build over the same folder must add nothing and count the three days as already
    // present, so running history again only brings the database up to date.
    r = Batch({"history", "days", "-o", "h.db"}, dir.path());
    EXPECT_EQ(r.status, kBatchSuccess);
    EXPECT_NE(r.out.find("追加した日: 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("既にあった日: 3"), std::string::npos) << r.out;

    // Trains on 06-01 and 06-02 and validates on 06-03. With --place-with-win, both place models
    // are learned; the next test shows that without it the win-probability variant is absent from
    // the report.
    r = Batch({"train", "--history", "h.db", "--from", "2023-06-01", "--to", "2023-06-02", "--valid-from", "2023-06-03",
               "--valid-to", "2023-06-03", "-o", "m.ubj", "--place-with-win"},
              dir.path());
    ASSERT_EQ(r.status, kBatchSuccess) << r.err;
    ASSERT_TRUE(fs::exists(dir / "m.ubj"));
    // Each figure the training report prints must be present, including the baseline, the Harville
    // and place-power rules for the later places, and the line saying which rule was kept.
    for (const char* figure : {"winner log-loss", "top-1 winner accuracy", "top exacta hit", "top trifecta hit",
                               "top trio hit", "baseline", "reliability", "places after the first", "Harville",
                               "place powers", "place model, race features only", "place model, win probabilities", "kept: the"})
        EXPECT_NE(r.out.find(figure), std::string::npos) << figure << "\n" << r.out;

    // Race 1 at venue 7 of the 06-03 entry file, the day the model was validated on.
    const std::vector<std::string> card = {"card", "days/b230603.lzh", "--venue", "7", "--race", "1"};
    const Outcome plain = Batch(card, dir.path());
    ASSERT_EQ(plain.status, kBatchSuccess) << plain.err;
    // Without --history and --model, the card has no "model" key at all, not one marked
    // unavailable.
    EXPECT_FALSE(nlohmann::json::parse(plain.out).contains("model"));

    std::vector<std::string> withModel = card;
    withModel.insert(withModel.end(), {"--history", "h.db", "--model", "m.ubj"});
    r = Batch(withModel, dir.path());
    ASSERT_EQ(r.status, kBatchSuccess) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    const nlohmann::json& model = j.at("model");
    // The test stops here if the forecast is marked unavailable, since the fields checked after
    // this only exist when it is available.
    ASSERT_TRUE(model.at("available").get<bool>());
    const std::vector<double> win = model.at("win").get<std::vector<double>>();
    ASSERT_EQ(win.size(), 6u);
    // The six win probabilities form one distribution, so their sum must be 1 within rounding.
    EXPECT_NEAR(std::accumulate(win.begin(), win.end(), 0.0), 1.0, 1e-9);
    ASSERT_EQ(model.at("exactas").size(), 3u);
    ASSERT_EQ(model.at("trifectas").size(), 5u);
    EXPECT_GE(model["exactas"][0]["probability"].get<double>(), model["exactas"][2]["probability"].get<double>());
    EXPECT_EQ(model["trifectas"][0]["combination"].get<std::string>().size(), 5u);  // "1-2-3"
    // Everything else of the card is what it was.
    nlohmann::json rest = j;
    // The parsed card is copied and its "model" key erased, so the comparison covers every other
    // field of the card.
    rest.erase("model");
    EXPECT_EQ(rest, nlohmann::json::parse(plain.out));
}

// A refit writes the rule of the places after the first that the validation days chose (here the
// place model: the fixed seed makes it so on these days), and evaluate of the refitted file scores
// with that rule and names it.
TEST_F(ModelCommands, TheRefitKeepsThePlaceRuleChosenOnTheValidationDays) {
    // Builds the three-day database before training.
    ASSERT_EQ(Batch({"history", "days", "-o", "h.db"}, dir.path()).status, kBatchSuccess);
    Outcome r = Batch({"train", "--history", "h.db", "--from", "2023-06-01", "--to", "2023-06-02", "--valid-from", "2023-06-03",
                       "--valid-to", "2023-06-03", "-o", "m.ubj", "--refit"},
                      dir.path());
    ASSERT_EQ(r.status, kBatchSuccess) << r.err;
    // With --refit, the report names the refit of the place model.
    EXPECT_NE(r.out.find("refit of the place model"), std::string::npos) << r.out;
    // Without --place-with-win only the place model of the race features is learned.
    EXPECT_EQ(r.out.find("place model, win probabilities"), std::string::npos) << r.out;
    // Loads the written file directly to see which place rule it carries.
    const std::unique_ptr<WinModel> model = WinModel::Load((dir / "m.ubj").string());
    // A refitted file must carry a place model, whichever rule was kept.
    ASSERT_TRUE(model->Places()) << r.out;
    // The expectation is taken from the report's own "kept" line, so the check holds for whichever
    // place model the validation day chose. It only requires the file to agree with the report.
    const bool usesWin = r.out.find("kept: the place model with the win probabilities") != std::string::npos;
    EXPECT_EQ(model->Places()->UsesWinProbabilities(), usesWin) << r.out;

    // Evaluate on 06-03 alone must say it scored the later places with the place model stored in
    // the file.
    r = Batch({"evaluate", "--history", "h.db", "--from", "2023-06-03", "--to", "2023-06-03", "--model", "m.ubj"}, dir.path());
    ASSERT_EQ(r.status, kBatchSuccess) << r.err;
    EXPECT_NE(r.out.find("places after the first: the model file's place model"), std::string::npos) << r.out;
}

// Folder and database names are bytes: a name that is not UTF-8 (Shift-JIS, Latin-1) is read and
// written as given, from a current folder of such a name too.
TEST_F(ModelCommands, HistoryTakesNamesAsTheBytesGiven) {
    // Each case gives a current folder, a days folder and a database name as raw bytes, and builds
    // the history there.
    struct Case {
        const char* what;
        std::string current;  // under dir; empty: dir itself
        std::string folder;
        std::string database;
    } cases[] = {
        {"UTF-8", "", "日", "履歴.db"},
        {"Shift-JIS folder", "", "\x93\xfa", "h1.db"},
        {"Latin-1 folder and database", "", "d\xe9", "h\xe9.db"},
        {"current folder not UTF-8", "c\xff", "d\xff", "h.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty current name means the fixture's own folder; otherwise a subfolder with a name
        // that may itself not be UTF-8.
        const fs::path current = c.current.empty() ? dir.path() : dir / c.current;
        fs::create_directories(current / c.folder);
        // Copies all six archives into the odd-named folder, so each case should add three days.
        for (const auto& e : fs::directory_iterator(dir / "days")) fs::copy_file(e.path(), current / c.folder / e.path().filename());
        // The folder and database are given relative, so they only resolve if the current folder's
        // bytes are passed through unchanged.
        const Outcome r = Batch({"history", c.folder, "-o", c.database}, current);
        EXPECT_EQ(r.status, kBatchSuccess) << r.err;
        // Nothing may be written to standard error: a name that is not UTF-8 must not even cause a
        // warning.
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("追加した日: 3"), std::string::npos) << r.out;
        // The database must land under the current folder given to the run, with its name as
        // given.
        EXPECT_TRUE(fs::is_regular_file(current / c.database));
    }
}

TEST_F(ModelCommands, MissingFilesAndBadDates) {
    // Both the database and the model are missing. Only the model's name is required in the
    // message, and no card may be written.
    std::vector<std::string> card = {"card", "days/b230603.lzh", "--venue", "7", "--race", "1", "--history", "none.db",
                                     "--model", "none.ubj"};
    // Files the command names that cannot be used fail it (the cases below).
    Outcome r = Batch(card, dir.path());
    EXPECT_EQ(r.status, kBatchInputFault);
    EXPECT_NE(r.err.find("none.ubj"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    // A folder that does not exist fails as an input fault and must not leave an empty database
    // behind.
    r = Batch({"history", "nowhere", "-o", "h.db"}, dir.path());
    EXPECT_EQ(r.status, kBatchInputFault);
    EXPECT_NE(r.err.find("nowhere"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "h.db"));

    // A train run whose history database is missing fails as an input fault naming that file.
    r = Batch({"train", "--history", "none.db", "--from", "2023-06-01", "--to", "2023-06-02", "--valid-from",
               "2023-06-03", "--valid-to", "2023-06-03", "-o", "m.ubj"},
              dir.path());
    EXPECT_EQ(r.status, kBatchInputFault);
    EXPECT_NE(r.err.find("none.db"), std::string::npos);

    // Each of these is a usage error: a day that does not exist (02-30), a start after the end,
    // --to and the validation span left out, a stray positional argument to train, and history
    // with no folder. This test never creates h.db, so these usage errors must be caught before
    // any file is opened.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"train", "--history", "h.db", "--from", "2023-02-30", "--to", "2023-06-02", "--valid-from", "2023-06-03",
              "--valid-to", "2023-06-03", "-o", "m.ubj"},
             {"train", "--history", "h.db", "--from", "2023-06-05", "--to", "2023-06-02", "--valid-from", "2023-06-03",
              "--valid-to", "2023-06-03", "-o", "m.ubj"},
             {"train", "--history", "h.db", "--from", "2023-06-01", "-o", "m.ubj"},
             {"train", "h.db", "--history", "h.db", "--from", "2023-06-01", "--to", "2023-06-02", "--valid-from",
              "2023-06-03", "--valid-to", "2023-06-03", "-o", "m.ubj"},
             {"history", "-o", "h.db"},
         }) {
        r = Batch(args, dir.path());
        // args[2] is printed beside the status to tell the cases apart in a failure message.
        EXPECT_EQ(r.status, kBatchUsageError) << args[2] << " " << r.err;
        // No usage error may leave a model file.
        EXPECT_FALSE(fs::exists(dir / "m.ubj"));
    }
}

// A model file or history database named on the command line that cannot be used fails the card
// and the back-test: exit 1, the file and the reason on standard error, no card.
TEST_F(ModelCommands, UnusableModelOrHistoryFailsTheCommandWithItsReason) {
    ASSERT_EQ(Batch({"history", "days", "-o", "h.db"}, dir.path()).status, kBatchSuccess);
    // Starts from the shipped model file and unwraps its payload into a UBJSON document that can
    // be edited.
    UbjValue doc = ParseUbj(*ModelFilePayload(aptest::ReadBytes(ShippedModelPath())));
    // Sets the left child of node 1 in the first tree to node 1 itself, so following that child
    // never leaves the node. The loader must refuse the file with a message about child nodes.
    doc.Find("learner")->Find("gradient_booster")->Find("model")->Find("trees")->items[0].Find("left_children")->integers[1] = 1;
    // Wraps the edited document back into the model file format so it reaches the tree check and
    // is not refused as a damaged file.
    aptest::WriteBytes(dir / "loop.ubj", ModelFileBytes(WriteUbj(doc)));
    // A plain-text file serves both as an unusable model and as an unusable database.
    aptest::WriteBytes(dir / "text.db", "not a database, not a model, only words");
    const std::vector<std::string> card = {"card", "days/b230603.lzh", "--venue", "7", "--race", "1"};
    // The back-test loads the model too, so the looping model must fail it the same way.
    const std::vector<std::string> backtest = {"backtest", "days", "--from", "2023-06-03", "--to", "2023-06-03"};
    const struct {
        std::vector<std::string> command, options;
        std::vector<const char*> said;
    } cases[] = {
        {card, {"--history", "h.db", "--model", "loop.ubj"}, {"loop.ubj", "子ノード"}},
        {card, {"--history", "h.db", "--model", "text.db"}, {"text.db", "学習モデルのファイル"}},
        {card, {"--history", "h.db", "--model", "none.ubj"}, {"none.ubj", "見つかりません"}},
        {card, {"--history", "text.db"}, {"text.db", "壊れている"}},
        {card, {"--history", "none.db"}, {"none.db", "見つかりません"}},
        {backtest, {"--history", "h.db", "--model", "loop.ubj"}, {"loop.ubj", "子ノード"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.command;
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome r = Batch(args, dir.path());
        // Every case exits with the input-fault status and writes nothing to standard output.
        EXPECT_EQ(r.status, kBatchInputFault) << args[0] << " " << c.options.back() << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.options.back();
        // The message must name the file and give the reason: the child-node fault, not a model
        // file, not found, or damaged.
        for (const char* word : c.said) EXPECT_NE(r.err.find(word), std::string::npos) << word << "\n" << r.err;
        // The reason reaches the user as a message, with no stack trace printed.
        EXPECT_EQ(r.err.find("Stack trace"), std::string::npos) << r.err;
    }
    // Trying to use text.db as a model and as a database must leave its bytes as they were.
    EXPECT_EQ(aptest::ReadBytes(dir / "text.db"), "not a database, not a model, only words");
}

}  // namespace

// The history command says what it could not read and which of two files it used, and counts the
// days read again because their files changed.
TEST_F(ModelCommands, HistoryNamesTheFilesOfTheDaysItReadOrRefused) {
    // An HTML not-found page saved as the result file of 06-04, a day with no archives, must be
    // counted as unreadable and named.
    aptest::WriteBytes(dir / "days" / "K230604.TXT", "<html><body>Not Found</body></html>\r\n");
    // Writes the unpacked member of the 06-01 result archive beside the archive. The day now has
    // two result files, and the report must say which one was used and which was not.
    aptest::WriteBytes(dir / "days" / "K230601.TXT",
                       *ReadArchiveMember(FromFsPath(aptest::TestData("history/k230601.lzh"))));
    Outcome r = Batch({"history", "days", "-o", "h.db"}, dir.path());
    ASSERT_EQ(r.status, kBatchSuccess) << r.err;
    // Each fragment is one part of the report: three days added, one day unread, the refused file
    // of 06-04, and the chosen and unused files of 06-01.
    for (const char* words : {"追加した日: 3", "読めなかった日: 1", "2023/06/04: ファイル「", "K230604.TXT」は競走成績ファイルではありません。",
                              "2023/06/01: 競走成績ファイル「", "k230601.lzh」を使い、「", "K230601.TXT」は使いませんでした。"})
        EXPECT_NE(r.out.find(words), std::string::npos) << words << "\n" << r.out;

    // Moves the modification time of the unused 06-01 text file five seconds later. The next run
    // must notice the change and read that day again.
    fs::last_write_time(dir / "days" / "K230601.TXT", fs::last_write_time(dir / "days" / "K230601.TXT") + std::chrono::seconds(5));
    r = Batch({"history", "days", "-o", "h.db"}, dir.path());
    ASSERT_EQ(r.status, kBatchSuccess) << r.err;
    // Of the three stored days, two are unchanged and one is counted as re-read because its file
    // changed.
    EXPECT_NE(r.out.find("既にあった日: 2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ファイルが変わって読み直した日: 1"), std::string::npos) << r.out;
}

// The evaluate command on the history of the three days: the figures of a model on the races of a
// span as text and as JSON, and a clear message with the exit status of the other commands for every
// file or date it cannot use, leaving the files it was given as they were.
class EvaluateCommand : public ModelCommands {
protected:
    // Each evaluate test starts with the database of the three days already built.
    void SetUp() override {
        ModelCommands::SetUp();
        const Outcome r = Batch({"history", "days", "-o", "h.db"}, dir.path());
        ASSERT_EQ(r.status, kBatchSuccess) << r.err;
    }
};

// No --model is given. The report must still name the model file's place model as the rule for the
// later places.
TEST_F(EvaluateCommand, FiguresAsTextAndAsJson) {
    const Outcome r = Batch({"evaluate", "--history", "h.db", "--from", "2023-06-02", "--to", "2023-06-03", "--json", "e.json"},
                            dir.path());
    ASSERT_EQ(r.status, kBatchSuccess) << r.err;
    // A successful evaluate writes nothing to standard error.
    EXPECT_EQ(r.err, "");
    for (const char* line : {"winner log-loss", "top-1 accuracy", "second place log-loss", "third place log-loss",
                             "exacta log-loss", "trifecta log-loss", "reliability", "0.9-1.0", "by month", "2023-06 ",
                             "places after the first: the model file's place model"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

    const nlohmann::json j = nlohmann::json::parse(aptest::ReadBytes(dir / "e.json"));
    EXPECT_EQ(j.at("from"), "2023-06-02");
    EXPECT_EQ(j.at("to"), "2023-06-03");
    const nlohmann::json& total = j.at("total");
    // The race count in the JSON must match the count printed in the text report's heading line.
    const long long races = total.at("races").get<long long>();
    EXPECT_GT(races, 100);
    EXPECT_NE(r.out.find("races 2023-06-02 to 2023-06-03: " + std::to_string(races) + "\n"), std::string::npos) << r.out;
    // The baseline is the year before: 06-01 alone here.
    EXPECT_GT(j.at("baseline").at("races").get<long long>(), 50);
    // The baseline covers only 06-01, so it has fewer races than the two evaluated days.
    EXPECT_LT(j.at("baseline").at("races").get<long long>(), races);
    double shares = 0;
    // The baseline's win shares, taken over the six boats, form one distribution summing to 1.
    for (double s : j.at("baseline").at("win_shares")) shares += s;
    EXPECT_NEAR(shares, 1.0, 1e-9);
    for (const char* key : {"winner_log_loss", "baseline_winner_log_loss", "second_log_loss", "third_log_loss",
                            "exacta_log_loss", "trifecta_log_loss"})
        EXPECT_GT(total.at(key).get<double>(), 0) << key;
    // Predicting only the second place must score a lower log-loss than predicting the whole
    // exacta, which also needs the winner right.
    EXPECT_LT(total.at("second_log_loss").get<double>(), total.at("exacta_log_loss").get<double>());
    // Both days fall in 2023-06, so there is one month row, and it holds every race.
    ASSERT_EQ(j.at("months").size(), 1u);
    EXPECT_EQ(j["months"][0].at("month"), "2023-06");
    EXPECT_EQ(j["months"][0].at("races"), races);
    long long boats = 0;
    for (const nlohmann::json& bin : j.at("reliability")) boats += bin.at("boats").get<long long>();
    // Each boat of each race falls in exactly one reliability bin, so the bins hold six boats per
    // race.
    EXPECT_EQ(boats, 6 * races);
}

TEST_F(EvaluateCommand, UnusableFilesAndDatesAreRefusedWithTheirReason) {
    aptest::WriteBytes(dir / "text.db", "not a database, not a model, only words");
    const std::string history = aptest::ReadBytes(dir / "h.db");
    const struct {
        const char* what;
        std::vector<std::string> options;  // the span of 06-02 and 06-03 unless they give one
        int status;
        std::vector<const char*> said;
    } cases[] = {
        {"missing database", {"--history", "none.db"}, kBatchInputFault, {"none.db", "見つかりません"}},
        {"damaged database", {"--history", "text.db"}, kBatchInputFault, {"text.db", "壊れている"}},
        {"missing model", {"--history", "h.db", "--model", "none.ubj"}, kBatchInputFault, {"none.ubj", "学習モデルのファイル"}},
        {"damaged model", {"--history", "h.db", "--model", "text.db"}, kBatchInputFault, {"text.db", "学習モデルのファイル"}},
        {"JSON over its own database", {"--history", "h.db", "--json", "h.db"}, kBatchInputFault, {"h.db"}},
        {"a span without races", {"--history", "h.db", "--from", "2023-07-01", "--to", "2023-07-31"}, kBatchInputFault,
         {"2023/07/01 ～ 2023/07/31", "ありません"}},
        {"a day that does not exist", {"--history", "h.db", "--from", "2023-02-30", "--to", "2023-06-03"}, kBatchUsageError,
         {"yyyy-mm-dd"}},
        {"an end before the start", {"--history", "h.db", "--from", "2023-06-03", "--to", "2023-06-01"}, kBatchUsageError,
         {"yyyy-mm-dd"}},
        {"no end", {"--history", "h.db", "--from", "2023-06-03"}, kBatchUsageError, {"--to"}},
        {"no database", {"--from", "2023-06-02", "--to", "2023-06-03", "--json", "e.json"}, kBatchUsageError, {"--history"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"evaluate"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // Adds the default span only when a case gives no --from. The "no end" case gives --from
        // without --to, so it stays incomplete and must name --to.
        if (std::find(args.begin(), args.end(), "--from") == args.end())
            args.insert(args.end(), {"--from", "2023-06-02", "--to", "2023-06-03"});
        const Outcome r = Batch(args, dir.path());
        EXPECT_EQ(r.status, c.status) << r.err;
        // No refused case writes anything to standard output.
        EXPECT_EQ(r.out, "");
        for (const char* word : c.said) EXPECT_NE(r.err.find(word), std::string::npos) << word << "\n" << r.err;
    }
    EXPECT_EQ(aptest::ReadBytes(dir / "h.db"), history);
    EXPECT_EQ(aptest::ReadBytes(dir / "text.db"), "not a database, not a model, only words");

    // Another program holding the database past the wait.
    sqlite3* other = nullptr;
    // A second connection to the same database, standing in for another program.
    ASSERT_EQ(sqlite3_open((dir / "h.db").string().c_str(), &other), SQLITE_OK);
    // Exclusive locking mode and an exclusive transaction with a pending insert hold the lock on
    // the file until the connection closes, longer than evaluate waits for it.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO days VALUES (20240402, 0);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const Outcome r = Batch({"evaluate", "--history", "h.db", "--from", "2023-06-02", "--to", "2023-06-03"}, dir.path());
    // The connection is closed only after the run, so the run sees the lock the whole time.
    sqlite3_close(other);
    EXPECT_EQ(r.status, kBatchInputFault);
    EXPECT_NE(r.err.find("h.db"), std::string::npos) << r.err;
    // The failure must name the database and say it is in use, not that it is damaged.
    EXPECT_NE(r.err.find("使用中"), std::string::npos) << r.err;
}
