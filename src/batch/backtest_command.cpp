/*
 * Carries out the batch program's backtest command. It reads the options, resolves paths against
 * the current folder, makes sure the racer, history and model inputs open, and refuses an output
 * path that is one of the run's inputs. It then runs the back-test, with the model's buying
 * strategies when a history is given. The summary goes to out and the progress and errors to err,
 * and the tables are written as CSV or JSON. BacktestJson lays out the same tables as CSV, with
 * optional model strategy figures. The exit code is kBatchUsageError for a bad command line,
 * kBatchInputFault for an input, run or write failure, and kBatchSuccess otherwise.
 */
#include "batch/backtest_command.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/errors.h"
#include "core/files.h"
#include "core/output_target.h"
#include "core/text.h"
#include "backtest/backtest.h"
#include "model/model_backtest.h"
#include "odds/value_backtest.h"
#include "model/model_forecast.h"
#include "batch/batch.h"
#include "batch/command_line.h"

namespace ap {
namespace {

namespace fs = std::filesystem;

// Printed to out when help is asked for, and to err after the message of a usage error.
constexpr char kUsage[] =
    "使い方: aquaprog-batch backtest DIR --from YYYY-MM-DD --to YYYY-MM-DD [--fan FILE | --fan-dir DIR]\n"
    "                              [--history FILE.db [--model FILE]] [-o FILE.csv | --json FILE]\n"
    "  DIR（サブフォルダを含む）の出走表ファイルと競走結果ファイルで、期間の各日の全競艇場予想を\n"
    "  照合し、成績を集計します。標準出力に概要、標準エラー出力に進み具合を書き出します。\n"
    "  --fan FILE      全日に使うファン手帳ファイル（または lzh ファイル）\n"
    "  --fan-dir DIR   ファン手帳ファイルのフォルダ。各日にその期のファイル（fanYYMM）を使います\n"
    "  --history FILE.db  レース履歴のデータベース。学習モデルの買い方（２連単 上位1点・上位3点、\n"
    "                  ３連複 上位1点、３連単 上位5点と、それぞれ確率がしきい値を超えるレースだけ）も集計します\n"
    "  --model FILE    学習モデルのファイル（省略時は同梱のモデル）\n"
    "  -o FILE.csv     集計表を CSV（UTF-8）で出力します\n"
    "  --json FILE     集計表を JSON で出力します\n";

using batch::UsageError;
using Arguments = batch::CommandLine;

// The options the command accepts, with --from and --to required, and the messages for a missing
// option or a wrong number of folders.
const batch::CommandRules kRules = {
    "backtest",
    {"--from", "--to", "--fan", "--fan-dir", "-o", "--json", "--history", "--model"},
    {"--from", "--to"},
    {},
    true,
    {.neededOption = "オプション {name} が必要です。",
     .missingInput = "フォルダ DIR を一つ指定してください。",
     .extraInput = "フォルダ DIR を一つ指定してください。"},
};

// The command line, with the choices that exclude each other.
Arguments Parse(const std::vector<std::string>& args) {
    const Arguments a = batch::ReadCommandLine(args, kRules);
    // Help is answered before the exclusion checks, so it works with any other options.
    if (a.help) return a;
    if (a.Has("--fan") && a.Has("--fan-dir")) throw UsageError{"--fan と --fan-dir はどちらか一つを指定してください。"};
    if (a.Has("--model") && !a.Has("--history")) throw UsageError{"--model は --history と一緒に指定してください。"};
    if (a.Has("-o") && a.Has("--json")) throw UsageError{"-o と --json はどちらか一つを指定してください。"};
    return a;
}

// The percentages are unrounded doubles here, unlike the one-decimal CSV cells.
nlohmann::json FiguresJson(const Figures& f) {
    return {{"races", f.Races},
            {"hits", f.Hits},
            {"hit_percent", f.HitPercent()},
            {"stake", f.Stake},
            {"return", f.Return},
            {"return_percent", f.ReturnPercent()},
            {"average_payout", f.AveragePayout()},
            {"longest_without_hit", f.LongestWithoutHit}};
}

}  // namespace

// dump(1) indents by one space, and a final line end follows. The model_strategies array appears
// only when model figures were given.
std::string BacktestJson(const BacktestResult& r, const std::vector<ModelStrategyFigures>& model) {
    nlohmann::json days = nlohmann::json::array();
    for (const DayRow& d : r.Days) {
        days.push_back({{"date", IsoDateText(d.Day)},
                        {"skipped", d.Skipped},
                        {"reason", ToUtf8(d.Reason)},
                        {"racer_file", ToUtf8(d.RacerFile)},
                        {"figures", FiguresJson(d.Values)},
                        {"cumulative_stake", d.CumulativeStake},
                        {"cumulative_return", d.CumulativeReturn}});
    }
    nlohmann::json breakdowns = nlohmann::json::object();
    for (const Breakdown& b : r.Breakdowns) {
        nlohmann::json rows = nlohmann::json::array();
        for (const BreakdownRow& row : b.Rows) {
            nlohmann::json f = FiguresJson(row.Values);
            f["key"] = ToUtf8(row.Key);
            rows.push_back(std::move(f));
        }
        // Breakdowns are keyed by their Id, and each row object carries its key beside the
        // figures. The key title is not included.
        breakdowns[b.Id] = {{"title", ToUtf8(b.Title)}, {"rows", std::move(rows)}};
    }
    const nlohmann::json j = {{"from", IsoDateText(r.From)},
                              {"to", IsoDateText(r.To)},
                              {"stopped", r.Stopped},
                              {"days_checked", r.DaysChecked},
                              {"days_skipped", r.DaysSkipped},
                              {"total", FiguresJson(r.Total)},
                              {"days", std::move(days)},
                              {"breakdowns", std::move(breakdowns)}};
    if (model.empty()) return j.dump(1) + "\n";
    nlohmann::json strategies = nlohmann::json::array();
    for (const ModelStrategyFigures& s : model) {
        nlohmann::json f = FiguresJson(s.Values);
        f["id"] = ModelStrategyId(s);
        f["title"] = ToUtf8(ModelStrategyTitle(s));
        // The threshold appears only for strategies restricted to races above it.
        if (s.Restricted) f["threshold"] = s.Threshold;
        f["refunded_tickets"] = s.Refunded;
        strategies.push_back(std::move(f));
    }
    // j is const, so the model strategies are added to a copy.
    nlohmann::json withModel = j;
    withModel["model_strategies"] = std::move(strategies);
    return withModel.dump(1) + "\n";
}

int RunBacktestCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                       std::u16string_view currentFolder) {
    // An empty currentFolder means the process's own working folder.
    const fs::path current = currentFolder.empty() ? fs::current_path() : ToFsPath(currentFolder);
    auto absolute = [&](const std::string& arg) {
        const fs::path p(arg);
        return FromFsPath(p.is_absolute() ? p : current / p);
    };
    BacktestOptions o;
    std::optional<std::u16string> csvPath, jsonPath;
    // The shipped model is the default, replaced only by --model.
    std::string historyPath, modelPath = ShippedModelPath();
    try {
        const Arguments a = Parse(args);
        if (a.help) {
            out << kUsage;
            return kBatchSuccess;
        }
        o.Folder = absolute(a.input);
        o.From = DateOption(a, "--from");
        o.To = DateOption(a, "--to");
        // Equal dates are allowed and give a one-day span.
        if (o.To < o.From) throw UsageError{"--to の日付が --from より前です。"};
        if (a.options.count("--fan")) o.RacerFile = absolute(a.options.at("--fan"));
        if (a.options.count("--fan-dir")) o.RacerFolder = absolute(a.options.at("--fan-dir"));
        if (a.options.count("--history")) historyPath = ToUtf8(absolute(a.options.at("--history")));
        if (a.options.count("--model")) modelPath = ToUtf8(absolute(a.options.at("--model")));
        if (a.options.count("-o")) csvPath = absolute(a.options.at("-o"));
        if (a.options.count("--json")) jsonPath = absolute(a.options.at("--json"));
    } catch (const UsageError& e) {
        err << "aquaprog-batch: " << e.text << '\n' << kUsage;
        return kBatchUsageError;
    }

    // Writes one line per day to err and never asks the run to stop.
    o.Progress = [&](int n, int total, const CalendarDate& day) {
        err << n << " / " << total << " 日目 " << IsoDateText(day) << '\n';
        return true;
    };
    try {
        // The index is discarded; the call is made only for the AppError a missing folder raises,
        // caught below as an input fault before the run starts.
        if (!o.RacerFolder.empty()) IndexRacerFiles(o.RacerFolder);  // a missing folder is the user's fault
        // The racer file must be a regular file; a folder or a missing path is refused.
        if (!o.RacerFile.empty() && !fs::is_regular_file(ToFsPath(o.RacerFile))) {
            err << ToUtf8(u"ファン手帳ファイルが見つかりません: ") << ToUtf8(o.RacerFile) << '\n';
            return kBatchInputFault;
        }
        // With --history the user asked for the model's ways of buying: both files must open.
        ModelSources sources;
        // The history and the model are opened only with --history, since Parse rejects --model
        // without it. The model is therefore set only when the history is.
        if (!historyPath.empty()) {
            std::error_code ec;
            if (!fs::is_regular_file(historyPath, ec)) {
                err << ToUtf8(u"レース履歴のデータベース「") << historyPath << ToUtf8(u"」が見つかりません。") << '\n';
                return kBatchInputFault;
            }
            try {
                sources.History = RaceHistory::OpenExisting(historyPath);
            } catch (const HistoryError& e) {
                err << ToUtf8(u"レース履歴のデータベース「") << historyPath << ToUtf8(u"」を読めません: ") << e.what() << '\n';
                return kBatchInputFault;
            }
            try {
                sources.Model = WinModel::Load(modelPath);
            } catch (const ModelError& e) {
                err << ToUtf8(u"学習モデルのファイル「") << modelPath << ToUtf8(u"」を読めません: ") << e.what() << '\n';
                return kBatchInputFault;
            }
        }
        // The tables go to a new name or a regular file that is none of the files the run reads:
        // the day files of the period, the racer files, the history and the model.
        const std::optional<std::u16string>& target = csvPath ? csvPath : jsonPath;
        std::optional<OutputRule> rule;
        if (target) {
            // The rule starts with no inputs; the run's files are added below before the rule is
            // asked to refuse.
            rule.emplace(ToFsPath(*target), std::vector<fs::path>{}, [&](const fs::path& p) { return NamedFrom(current, p); });
            // Only the day files inside From to To are added, as those are the ones the run reads.
            for (const auto& [day, files] : IndexRaceFiles(o.Folder)) {
                if (day < o.From || o.To < day) continue;
                for (const std::u16string& file : {files.Entry, files.Results})
                    if (!file.empty()) rule->AddInput(ToFsPath(file));
            }
            if (!o.RacerFile.empty()) rule->AddInput(ToFsPath(o.RacerFile));
            if (!o.RacerFolder.empty())
                for (const auto& [stem, file] : IndexRacerFiles(o.RacerFolder)) rule->AddInput(ToFsPath(file));
            if (!historyPath.empty()) {
                rule->AddInput(historyPath);
                rule->AddInput(modelPath);
            }
            if (const std::u16string refusal = rule->Refusal(); !refusal.empty()) {
                err << PathBytes(refusal) << '\n';
                return kBatchInputFault;
            }
        }
        // The dates are taken before o is moved into the run, which leaves o unusable afterward.
        const int fromDate = DateNumber(o.From), toDate = DateNumber(o.To);
        const BacktestWithModel run = RunBacktestWithModel(std::move(o), sources);
        out << ToUtf8(BacktestSummaryText(run.Result)) << '\n';
        if (sources.Model) out << ToUtf8(ModelStrategiesText(run.Strategies)) << '\n';
        // Dereferencing History is sound here, because Model is set only after History opened.
        if (sources.Model) out << ToUtf8(RecordedValueWaysText(*sources.Model, *sources.History, historyPath, fromDate, toDate)) << '\n';
        // The tables are written only after the summary is printed, so a failed write still leaves
        // the summary on out. The rule is passed again so the write itself can refuse the target.
        try {
            if (target)
                WriteFileAtomically(*target,
                                    csvPath ? BacktestCsvWithModel(run.Result, run.Strategies)
                                            : BacktestJson(run.Result, run.Strategies),
                                    &*rule);
        } catch (const OutputRefused& e) {
            err << PathBytes(e.description()) << '\n';
            return kBatchInputFault;
        } catch (const AppError& e) {
            err << ToUtf8(u"集計表を書き出せませんでした（" + e.description() + u"）: " + *target) << '\n';
            return kBatchInputFault;
        }
    } catch (const std::exception& e) {
        err << ToUtf8(u"バックテストを実行できませんでした（" + ExceptionText(e) + u"）") << '\n';
        return kBatchInputFault;
    }
    return kBatchSuccess;
}

}  // namespace ap
