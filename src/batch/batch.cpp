#include "batch/batch.h"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>

#ifndef AQ_BATCH_LITE
#include "model/model_forecast.h"
#include "batch/backtest_command.h"
#include "batch/download_command.h"
#include "batch/model_commands.h"
#include "batch/odds_command.h"
#endif
#include "core/app_settings.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/output_target.h"
#include "core/program_files.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/venues.h"
#include "input/archive.h"
#include "input/plain_race_file.h"
#include "input/racer_file.h"
#include "forecast/forecast.h"
#include "forecast/race_card.h"
#include "output/forecast_file.h"
#include "output/output_run.h"
#include "results/forecast_check.h"
#include "results/result_panel.h"
#include "results/results_file.h"
#include "results/results_location.h"
#include "raceday/check_command.h"
#include "raceday/entry_load.h"
#include "raceday/navigation.h"
#include "raceday/output_commands.h"
#include "raceday/race_day_store.h"
#include "raceday/result_commands.h"
#include "raceday/startup.h"
#include "batch/batch_run.h"
#include "batch/card_json.h"
#include "batch/command_line_platform.h"

extern char** environ;

namespace ap::batch {
namespace {

constexpr char kHelpText[] =
    "使い方: aquaprog-batch <コマンド> <ファイル> [オプション]\n"
    "\n"
    "競艇予想ソフトAquaprognosis のファイル処理を、画面を開かずに行います。\n"
    "書き出すファイルは、画面から同じ操作をしたときと同じ内容です。\n"
    "\n"
    "コマンド:\n"
    "  forecast ENTRY -o OUT [--fan FILE] [--format own|common] [--venue N]\n"
    "      出走表ファイル ENTRY（またはその lzh ファイル）の予想結果ファイルを OUT に出力します。\n"
    "      --venue なし: 全競艇場（24 場から 1 場の順）。形式は --format で指定し、指定がなければ\n"
    "        OUT の名前で決まります（YAP で始まる名前は共通ファイルフォーマット、それ以外は\n"
    "        Aquaprognosisオリジナルフォーマット）。\n"
    "      --venue N: 競艇場 N の全レース（Aquaprognosisオリジナルフォーマット）。\n"
    "  check FORECAST -o REPORT [--results FILE]\n"
    "      AP予想結果ファイル FORECAST を競走結果ファイルと照合し、照合結果を REPORT に出力します。\n"
    "      競走結果ファイルは --results で指定し、指定がなければ FORECAST と同じフォルダの\n"
    "      K + 日付 のファイル（または lzh ファイル）です。\n"
    "  print ENTRY --venue N -o OUT.pdf [--fan FILE] [--results FILE]\n"
    "      競艇場 N の予想一覧を、印刷と同じページで PDF ファイル OUT.pdf に出力します。\n"
    "  card ENTRY --venue N --race R [--fan FILE] [--results FILE]\n"
    "      競艇場 N の R レースの出走表・予想・競走結果を、JSON で標準出力に書き出します。\n"
    "  history DIR -o FILE.db\n"
    "      フォルダ DIR（とその下のフォルダ）の競走結果ファイルと出走表ファイルから、レース履歴の\n"
    "      データベース FILE.db を作成します。既にある FILE.db には、まだない日だけを追加します。\n"
    "  train --history FILE.db --from DATE --to DATE --valid-from DATE --valid-to DATE -o FILE [--refit]\n"
    "        [--place-with-win]\n"
    "      レース履歴から学習モデルを作成し（乱数の種は固定）、検証期間の成績を艇番だけの予想と\n"
    "      並べて表示して、モデルを FILE に書き出します。2着・3着は着順モデルを学習し、検証期間の\n"
    "      ３連単の対数損失が着順の指数より小さければそれを使います。--refit: 検証で決めた設定で、\n"
    "      学習期間と検証期間の全レースから学習し直したモデルを書き出します。--place-with-win: 1着の\n"
    "      確率も特徴量に加えた着順モデルも学習して比べます。日付は yyyy-mm-dd。\n"
    "  evaluate --history FILE.db --from DATE --to DATE [--model FILE] [--json FILE]\n"
    "      学習モデル（指定がなければ付属のモデル）で期間の各レースを、その前日までの履歴から予想して\n"
    "      採点し、1着の対数損失を艇番だけの予想（期間の前の1年の各艇番の1着率）と並べ、1着的中率、\n"
    "      確率の信頼性表、2着・3着・２連単・３連単の対数損失を月ごとにも表示します。--json: JSON で書き出します。\n"
    "  download --date YYYY-MM-DD [--to YYYY-MM-DD] [--kinds entry,results,racer] [-d DIR] ...\n"
    "      公式サイトから出走表・競走結果・ファン手帳をダウンロードします（aquaprog-batch download --help）。\n"
    "  backtest DIR --from YYYY-MM-DD --to YYYY-MM-DD [--fan FILE | --fan-dir DIR] [--history FILE.db [--model FILE]]\n"
    "           [-o FILE.csv | --json FILE]\n"
    "      期間の各日の全競艇場予想を競走結果と照合し、成績を集計します。--history で学習モデルの買い方も\n"
    "      集計します（aquaprog-batch backtest --help）。\n"
    "  odds ENTRY --venue N --race R [--history FILE.db] [--json] | odds --day YYYY-MM-DD --venues N,... --record FILE.db\n"
    "      公式サイトのオッズを学習モデルの確率と並べて表示するか、一日分を記録します（aquaprog-batch odds --help）。\n"
    "\n"
    "オプション:\n"
    "  -o FILE           出力するファイル\n"
    "  --fan FILE        ファン手帳ファイル（または lzh ファイル）。指定がなければ、現在のフォルダの\n"
    "                    AquaProg.ini の FanPATH + FanDATA。どちらもなければ選手データなしで予想します。\n"
    "  --format own|common  全競艇場の予想結果ファイルの形式\n"
    "  --venue N         競艇場の番号（1～24）\n"
    "  --race R          レース番号\n"
    "  --history FILE.db レース履歴のデータベース。card では学習モデル予想（\"model\"）を加えます\n"
    "  --model FILE      学習モデルのファイル。指定がなければプログラムに付属のモデル\n"
    "  --results FILE    競走結果ファイル（または lzh ファイル）。指定がなければ出走表ファイルと\n"
    "                    同じフォルダの K + 日付 のファイル\n"
    "  -h, --help        この説明を表示します\n"
    "\n"
    "出力ファイルは新しい名前か、入力ファイルのどれでもない通常のファイルに限ります（リンク、パイプ、装置、\n"
    "入力ファイルと同じファイルには書き出しません）。\n"
    "\n"
    "終了コード: 0 正常終了、1 入力ファイルまたは出力先の誤り（メッセージは標準エラー出力）、\n"
    "2 コマンドラインの誤り\n";

constexpr char16_t kNoRacerFile[] =
    u"ファン手帳ファイルが指定されていません（--fan、または AquaProg.ini の FanPATH と FanDATA）。"
    u"選手データなしで予想します。";
constexpr char16_t kPrivateFolderFailed[] = u"作業用の一時フォルダを作成できませんでした。";
constexpr char16_t kStandardOutputFailed[] = u"標準出力に書き込めませんでした（出力先が閉じられています）。";


// ---------------------------------------------------------------------------------------------
// The command line

// The commands this program reads itself; download and backtest read theirs with their own rows
// (batch/download_command.cpp, batch/backtest_command.cpp).
const CommandRules kCommands[] = {
    {"forecast", {"-o", "--fan", "--format", "--venue"}, {"-o"}},
    {"check", {"-o", "--results"}, {"-o"}},
    {"print", {"--venue", "-o", "--fan", "--results"}, {"--venue", "-o"}},
    {"card", {"--venue", "--race", "--fan", "--results", "--history", "--model"}, {"--venue", "--race"}},
    {"history", {"-o"}, {"-o"}},
    {"train", {"--history", "--from", "--to", "--valid-from", "--valid-to", "-o"},
     {"--history", "--from", "--to", "--valid-from", "--valid-to", "-o"}, {"--refit", "--place-with-win"}, false},
    {"evaluate", {"--history", "--from", "--to", "--model", "--json"}, {"--history", "--from", "--to"}, {}, false},
};

}  // namespace

std::u16string Quoted(const fs::path& path) { return u"「" + FromFsPath(path) + u"」"; }

Arguments Parse(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (IsHelpWord(arg)) {
            Arguments a;
            a.help = true;
            return a;
        }
    if (args.empty()) throw UsageError{"コマンドを指定してください。"};
    for (const CommandRules& c : kCommands)
        if (args[0] == c.name) return ReadCommandLine(args, c);
    throw UsageError{"コマンド「" + args[0] + "」はありません。"};
}

int Number(const Arguments& a, const std::string& name, int low, int high) {
    const std::string text = *a.Option(name);
    int value = 0;
    bool ok = !text.empty() && text.size() <= 3;
    for (char c : text) {
        ok = ok && c >= '0' && c <= '9';
        if (ok) value = value * 10 + (c - '0');
    }
    if (!ok || value < low || value > high)
        throw UsageError{"オプション " + name + " には " + std::to_string(low) + "～" + std::to_string(high) +
                         " の数を指定してください: " + text};
    return value;
}

// ---------------------------------------------------------------------------------------------
// The private folder of a run

namespace {

// The folder of the run going on, for the signal handler: a fixed buffer, written before the
// handler can need it and cleared after the folder is gone.
char gActiveFolder[4096];
volatile sig_atomic_t gActiveFolderSet = 0;

// Removes a folder and everything in it, with calls a signal handler may make (the private folder
// holds files and one level of folders).
void RemoveTreeRaw(const char* folder, int depth) {
    if (DIR* dir = opendir(folder)) {
        while (const dirent* e = readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            char path[4096];
            const size_t a = std::strlen(folder), b = std::strlen(e->d_name);
            if (a + 1 + b + 1 > sizeof path) continue;
            std::memcpy(path, folder, a);
            path[a] = '/';
            std::memcpy(path + a + 1, e->d_name, b + 1);
            if (unlink(path) != 0 && depth < 4) RemoveTreeRaw(path, depth + 1);
        }
        closedir(dir);
    }
    rmdir(folder);
}

}  // namespace

PrivateFolder::PrivateFolder() {
    std::string pattern = (fs::temp_directory_path() / "aquaprog-batch-XXXXXX").string();
    if (pattern.size() >= sizeof gActiveFolder || !mkdtemp(pattern.data())) throw AppError(kPathFileAccess);
    path_ = pattern;
    std::memcpy(gActiveFolder, pattern.c_str(), pattern.size() + 1);
    gActiveFolderSet = 1;
}

PrivateFolder::~PrivateFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    gActiveFolderSet = 0;
}



// ---------------------------------------------------------------------------------------------
// One run


// An output follows the one output rule (core/output_target.h) over the files the run has read so
// far, asked before the work and, through the writer, again just before the rename.
bool BatchRun::TargetAllowed(const fs::path& target) {
    const std::u16string refusal = RuleFor(target).Refusal();
    if (refusal.empty()) return true;
    platform_.ShowMessage(nullptr, refusal, MsgIcon::Error);
    return false;
}

OutputRule BatchRun::RuleFor(const fs::path& target) const {
    return OutputRule(target, inputs_, [this](const fs::path& p) { return Shown(p); });
}

// Loads the racer file at exactly `path` (extracted first when it is an archive). `named`: the
// command line named it, so a file that cannot be loaded ends the run; a file the settings name
// is reported and the run goes on without racer data, as start-up does.
bool BatchRun::LoadRacerFileAt(const fs::path& path, bool named) {
    const std::u16string text = FromFsPath(path);
    AddInput(path);
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        if (!named) {
            platform_.ShowMessage(nullptr, u"ファン手帳ファイルが見つかりません。AquaProg.iniファイルの内容を確認してください。",
                                  MsgIcon::Error);
            return true;
        }
        platform_.ShowMessage(nullptr, u"ファン手帳ファイル" + Quoted(Shown(path)) + u"が見つかりません。", MsgIcon::Error);
        return false;
    }
    try {
        std::optional<ExtractionSession> extraction;
        std::u16string readPath = text;
        if (store_.ArchiveSupport == 1 && IsLzhArchive(text)) {
            extraction.emplace(store_, platform_, nullptr);
            readPath = extraction->Extract(text, ArchiveCopyName(FileNameOf(text)), u"~fandata.tmp",
                                           u"ファン手帳データの展開に失敗しました。");
            if (!fs::exists(ToFsPath(readPath), ec)) return !named;
        }
        LoadRacerFile(store_, readPath);
        racerFile_ = path;
        return true;
    } catch (const AppError& e) {
        platform_.ShowMessage(nullptr, FailureMessage(u"ファン手帳ファイル" + Quoted(Shown(path)) + u"を読み込めません。", kMarkerPlain, e),
                              MsgIcon::Error);
        store_.RacerTable.clear();
        store_.RacerCount = 0;
        return !named;
    }
}

// A racer file that names none or few of the day's racers (an empty file, another period's file,
// a file of another layout, line ends or encoding changed) would give forecasts without racer data
// and no word: say so.
void BatchRun::WarnWithoutRacersOfTheDay() {
    if (!racerFile_) return;
    const RacerTableCheck check = CheckRacerTableOfDay(store_);
    if (check.Fit == RacerTableFit::NoneFound)
        platform_.ShowMessage(nullptr,
                              u"ファン手帳ファイル" + Quoted(Shown(*racerFile_)) +
                                  u"に、出走表の選手が一人もいません。選手データなしで予想します。",
                              MsgIcon::Warning);
    else if (check.Fit == RacerTableFit::MostMissing)
        platform_.ShowMessage(nullptr,
                              u"ファン手帳ファイル" + Quoted(Shown(*racerFile_)) + u"に、出走表の選手" +
                                  IntegerText(check.Boats) + u"人のうち" + IntegerText(check.Missing) +
                                  u"人がいません。いない選手は選手データなしで予想します。",
                              MsgIcon::Warning);
}

// The racer file: `--fan`, opened by exactly the path given, else the one the settings of the
// current folder name (the user's settings file is only read). False: the run ends (message shown).
bool BatchRun::LoadRacers() {
    store_.ArchiveSupport = ProbeArchiveSupport() ? 1 : 0;
    if (const std::optional<std::string> fan = args_.Option("--fan")) return LoadRacerFileAt(Named(*fan), true);

    const std::u16string settings = Text(current_);
    AddInput(current_ / ToFsPath(kSettingsFileName));
    if (SettingsFileTooLarge(settings)) {
        platform_.ShowMessage(nullptr, kSettingsFileTooLarge, MsgIcon::Error);
        return false;
    }
    const AppSettings values = ReadAppSettings(settings);
    const std::u16string& name = values.FanData;
    std::u16string folder = values.FanPath;
    if (name.empty()) {
        platform_.Say(kNoRacerFile);
        return true;
    }
    // The program reads a relative or empty folder from the folder it runs in.
    if (folder.empty() || !ToFsPath(folder).is_absolute()) folder = Text(current_) + kSeparator + folder;
    return LoadRacerFileAt(ToFsPath(ResolveRacerPath(folder + name)), false);
}

bool BatchRun::LoadEntry() {
    AddInput(Named(args_.input));
    if (!LoadEntryFile(store_, platform_, nullptr, Absolute(args_.input), false).loaded) return false;
    // The windows' word for a day without venues sends the user to a menu the command line has not.
    if (store_.Day.Venues() == 0) {
        platform_.ShowMessage(nullptr, u"出走表ファイル" + Quoted(Shown(Named(args_.input))) + u"に競艇場のデータがありません。",
                              MsgIcon::Error);
        return false;
    }
    WarnWithoutRacersOfTheDay();
    return true;
}

// Venue `venue` current at race 1, as its button in the entry window makes it.
bool BatchRun::SelectVenue(int venue) {
    if (store_.Day.SlotOfVenue(venue) == 0) {
        platform_.ShowMessage(nullptr,
                              u"出走表ファイルに" + VenueName(venue) + kVenueSuffix + u"（" + TwoDigits(venue) +
                                  u"）のデータがありません。",
                              MsgIcon::Error);
        return false;
    }
    return ChooseVenue(store_, platform_, nullptr, venue).changed;
}

// A copy of the results file named on the command line, under the name the readers look for
// beside `baseName` in `folder` (the archive name for an archive).
bool BatchRun::StageResults(const std::string& resultsArg, std::u16string_view baseName, const fs::path& folder) {
    const std::u16string path = Absolute(resultsArg);
    AddInput(Named(resultsArg));
    const ResultsNames names = ResultsFileNames(baseName);
    const bool archive = IsLzhArchive(path);
    // The size rule of the readers, told here by the name given: past this point they would name
    // only the private link to it.
    const long long limit = archive ? kMaxArchiveBytes : kMaxExtractedBytes;
    if (FileLargerThan(path, limit)) {
        platform_.ShowMessage(nullptr,
                              FailureMessage(u"競走結果ファイル" + Quoted(Shown(Named(resultsArg))) + u"を読み込めません。",
                                             kMarkerPlain,
                                             AppError(kPathFileAccess, FileTooLargeText(FromFsPath(Shown(Named(resultsArg))), limit))),
                              MsgIcon::Error);
        return false;
    }
    try {
        ReadWholeFile(path);  // only to see that it can be read
    } catch (const AppError&) {
        platform_.ShowMessage(nullptr, ResultsNotFoundMessage(FileNameOf(path)), MsgIcon::Error);
        return false;
    }
    // A damaged archive is told by its own name here: past this point the readers would name
    // only the private copy they extract.
    if (archive && ProbeArchiveSupport() && !ExtractArchive(nullptr, path, Text(folder_.Sub("probe")), u"results.txt")) {
        platform_.ShowMessage(nullptr,
                              u"競走結果ファイル" + Quoted(Shown(Named(resultsArg))) +
                                  u"を展開できません。lzh ファイルが壊れているか、lzh ファイルではありません。",
                              MsgIcon::Error);
        return false;
    }
    // A link stands for the copy: the readers open it by the name they look for.
    fs::create_symlink(Named(resultsArg), folder / ToFsPath(archive ? names.Archive : names.Plain));
    return true;
}

// `--results` for the result panel: the data folder becomes a private one holding the copy.
bool BatchRun::UseResultsFor(std::u16string_view baseName) {
    const std::optional<std::string> results = args_.Option("--results");
    if (!results) return true;
    const fs::path data = folder_.Sub("data");
    if (!StageResults(*results, baseName, data)) return false;
    store_.DataFolder = Text(data) + kSeparator;
    return true;
}

// Puts a staged file in its place whole, unless the target has become something the run may not
// replace. `failure` is the message of the command's failed write.
bool BatchRun::Deliver(const fs::path& staged, const fs::path& target, std::u16string_view failure,
                       bool withDescription) {
    if (!TargetAllowed(target)) return false;
    const OutputRule rule = RuleFor(target);
    try {
        WriteFileAtomically(FromFsPath(target), ReadWholeFile(Text(staged)), &rule);
        return true;
    } catch (const OutputRefused& e) {
        platform_.ShowMessage(nullptr, e.description(), MsgIcon::Error);
        return false;
    } catch (const AppError& e) {
        platform_.ShowMessage(nullptr, withDescription ? FailureMessage(failure, kMarkerPlain, e) : std::u16string(failure),
                              MsgIcon::Error);
        return false;
    }
}

int BatchRun::Forecast() {
    const fs::path target = Named(*args_.Option("-o"));
    std::optional<int> venue;
    if (args_.Option("--venue")) venue = Number(args_, "--venue", 1, kVenueNumbers);
    std::optional<ForecastFormat> format;
    if (const auto f = args_.Option("--format")) {
        if (*f == "own") format = ForecastFormat::Own;
        else if (*f == "common") format = ForecastFormat::Common;
        else throw UsageError{"--format には own か common を指定してください: " + *f};
    }
    if (venue && format == ForecastFormat::Common)
        throw UsageError{"--venue の出力は Aquaprognosisオリジナルフォーマットだけです（--format common は使えません）。"};

    AddInput(Named(args_.input));
    if (args_.Option("--fan")) AddInput(Named(*args_.Option("--fan")));
    if (!TargetAllowed(target) || !LoadRacers() || !LoadEntry()) return kBatchInputFault;
    // The format a chosen name would select, unless the command line names one; the file is built
    // whole and reaches its name in one step, only when every venue is written.
    ForecastOutput output{format.value_or(FormatOfChosenFile(FromFsPath(target))), {}, FromFsPath(target)};
    if (venue) {
        if (!SelectVenue(*venue) || !RaceDayGuard(store_, platform_, nullptr)) return kBatchInputFault;
        output.format = ForecastFormat::Own;
        output.venues = {*venue};
    } else {
        output.venues = AllVenuesOfDay(store_.Day);
    }
    if (!TargetAllowed(target)) return kBatchInputFault;
    const OutputRule rule = RuleFor(target);
    output.rule = &rule;
    try {
        WriteForecastFileOnce(ForecastSourceOf(store_), output);
    } catch (const OutputRefused& e) {
        platform_.ShowMessage(nullptr, e.description(), MsgIcon::Error);
        return kBatchInputFault;
    } catch (const std::exception& e) {
        // The reason goes with the message: a missing folder, a full disk, a name refused.
        platform_.ShowMessage(nullptr, FailureMessageOf(kOutputStoppedMessage, kMarkerPlain, e), MsgIcon::Error);
        return kBatchInputFault;
    }
    platform_.ShowMessage(nullptr, kOutputDoneMessage, MsgIcon::Information);
    return kBatchSuccess;
}

int BatchRun::Check() {
    const fs::path forecastFile = Named(args_.input);
    const std::u16string forecast = FromFsPath(forecastFile);
    const fs::path target = Named(*args_.Option("-o"));
    store_.ArchiveSupport = ProbeArchiveSupport() ? 1 : 0;

    // Inputs: the forecast file, and the results file named or any file beside the forecast file
    // that the check could take for its results file.
    AddInput(forecastFile);
    if (const auto results = args_.Option("--results")) AddInput(Named(*results));
    else {
        const ResultsNames names = ResultsFileNames(FileNameOf(forecast));
        std::error_code ec;
        for (fs::directory_iterator it(forecastFile.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
            const std::u16string name = FromFsPath(it->path().filename());
            if (SameNameIgnoringCase(name, names.Plain) || SameNameIgnoringCase(name, names.Archive))
                AddInput(it->path());
        }
    }
    if (!TargetAllowed(target)) return kBatchInputFault;

    // A forecast file that cannot be read is named as such (the check would take it for a
    // missing results file).
    if (StartsWith(FileNameOf(forecast), u"AP")) {
        try {
            ReadWholeFile(forecast);  // only to see that it can be read
        } catch (const AppError& e) {
            platform_.ShowMessage(
                nullptr, FailureMessage(u"AP予想結果ファイル" + Quoted(Shown(forecastFile)) + u"を読み込めません。", kMarkerPlain, e),
                MsgIcon::Error);
            return kBatchInputFault;
        }
    }

    // The check finds the results file named on the command line in a private folder, under the
    // name it looks for; the report is written as the check goes into a temporary file that takes
    // the target's place in one step once the check is complete (a failed check writes nothing).
    CheckTargets targets;
    targets.ReportPath = FromFsPath(target);
    if (const auto results = args_.Option("--results")) {
        const fs::path data = folder_.Sub("data");
        if (!StageResults(*results, FileNameOf(forecast), data)) return kBatchInputFault;
        targets.ResultsFolder = Text(data) + kSeparator;
    }
    const auto writeFailed = [&](const AppError& e) {
        platform_.ShowMessage(nullptr, FailureMessage(u"照合結果ファイルに書き込めませんでした。", kMarkerPlain, e),
                              MsgIcon::Error);
        return kBatchInputFault;
    };
    const OutputRule rule = RuleFor(target);
    std::optional<AtomicFileWriter> report;
    try {
        report.emplace(targets.ReportPath, &rule);
    } catch (const AppError& e) {
        return writeFailed(e);
    }
    targets.Report = &*report;
    const CheckOutcome outcome = RunForecastCheck(store_, platform_, nullptr, forecast, targets);
    if (outcome.Ended != CheckOutcome::End::Written) return kBatchInputFault;
    if (!TargetAllowed(target)) return kBatchInputFault;
    try {
        report->Commit();
    } catch (const OutputRefused& e) {
        platform_.ShowMessage(nullptr, e.description(), MsgIcon::Error);
        return kBatchInputFault;
    } catch (const AppError& e) {
        return writeFailed(e);
    }
    return kBatchSuccess;
}

int BatchRun::Card() {
    const int venue = Number(args_, "--venue", 1, kVenueNumbers);
    // Any race number an entry file can hold; one the venue has not is told below by its name.
    const int race = Number(args_, "--race", 1, kMaxRaces);
    if (!LoadRacers() || !LoadEntry() || !SelectVenue(venue)) return kBatchInputFault;
    if (!store_.Day.RaceExists(store_.WK_RCnt, race)) {
        platform_.ShowMessage(nullptr,
                              VenueName(venue) + kVenueSuffix + u"の" + IntegerText(race) +
                                  u"Ｒのデータは出走表ファイルにありません。",
                              MsgIcon::Error);
        return kBatchInputFault;
    }
    if (!UseResultsFor(store_.Day.EntryFileName)) return kBatchInputFault;

    // The main window's order: the card, the full forecast, the result panel.
    store_.WK_Race = race;
    const int errorsBefore = platform_.errorsShown;
    const RaceCard card = ReadRaceCard(store_.Day, store_.Racers(), CurrentRace(store_));
    const ap::Forecast forecast = ForecastRace(store_.Racers(), card, kForecastInteractive);
    const ResultPanel panel = Result_Print(store_, platform_, nullptr, CurrentRace(store_),
                                           forecast.Picks.ForecastPicksText, card.Toriatukai);
    if (panel.Failure) platform_.ShowMessage(nullptr, panel.Failure->Text, panel.Failure->Icon);
    // A results file named on the command line that could not be read (missing, damaged, of
    // another format) is a fault of the command, as a missing one is.
    if (args_.Option("--results") && platform_.errorsShown > errorsBefore) return kBatchInputFault;
    const bool found = panel.Picture3Visible || panel.Failure.has_value();
    const ModelForecast* modelForecast = nullptr;
#ifndef AQ_BATCH_LITE
    std::optional<ModelForecast> model;
    const auto history = args_.Option("--history"), modelFile = args_.Option("--model");
    if (history || modelFile) {
        // Paths go to the model and the history as the bytes given (a name need not be UTF-8).
        const std::string modelPath = modelFile ? Named(*modelFile).string() : ShippedModelPath();
        const std::string historyPath = history ? Named(*history).string() : std::string();
        const ModelSources sources = OpenModelSources(modelPath, historyPath);
        // A file the command names (or the shipped model it asks for) that cannot be used is a
        // fault of the command: its reason on standard error, no card.
        if (!sources.Model) {
            platform_.ShowMessage(nullptr, u"学習モデルのファイル「" + PathText(modelPath) + u"」を読めません: " + FromUtf8(sources.ModelReason),
                                  MsgIcon::Error);
            return kBatchInputFault;
        }
        if (history && !sources.History) {
            platform_.ShowMessage(nullptr,
                                  sources.HistoryKind == HistoryFault::Missing
                                      ? u"レース履歴のデータベース「" + PathText(historyPath) + u"」が見つかりません。"
                                      : u"レース履歴のデータベース「" + PathText(historyPath) + u"」を読めません: " +
                                            FromUtf8(sources.HistoryReason),
                                  MsgIcon::Error);
            return kBatchInputFault;
        }
        model = ForecastWithModel(sources, store_.Day, store_.WK_RCnt, race, store_.Day.EntryFileName);
        modelForecast = &*model;
    }
#endif
    out_ << CardJson(store_.Day, card, forecast, panel.Summary, found ? &panel : nullptr, modelForecast) << '\n';
    out_.flush();
    if (!out_) {
        platform_.ShowMessage(nullptr, kStandardOutputFailed, MsgIcon::Error);
        return kBatchInputFault;
    }
    return kBatchSuccess;
}

int RunInPrivateFolder(const Arguments& a, std::ostream& out, std::ostream& err, std::u16string_view currentFolder,
                       int (BatchRun::*command)()) {
    CommandLinePlatform fallback(err);
    std::unique_ptr<BatchRun> run;
    try {
        run = std::make_unique<BatchRun>(a, out, err, currentFolder);
    } catch (const std::exception&) {
        fallback.Say(kPrivateFolderFailed);
        return kBatchInputFault;
    }
    try {
        return ((*run).*command)();
    } catch (const UsageError& e) {
        err << kProgramName << ": " << e.text << '\n' << kUsageHint << '\n';
        return kBatchUsageError;
    } catch (const std::exception& e) {
        run->platform().ShowMessage(nullptr, LastCatchMessage(kUnexpectedError, kMarkerMain, e), MsgIcon::Error);
    }
    return kBatchInputFault;
}

namespace {

constexpr char kPrintProgram[] = "aquaprog-print";
constexpr char kAllCommandsProgram[] = "aquaprog-batch-all";

// How a message names a companion program.
std::u16string ProgramNamed(const std::string& name) {
    return (name == kPrintProgram ? u"印刷用のプログラム「" : u"プログラム「") + FromUtf8(name) + u"」";
}

// Copies what the child writes to its two pipes to `out` and `err` until both are closed.
void RelayOutput(int outFd, int errFd, std::ostream& out, std::ostream& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::ostream* streams[2] = {&out, &err};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            streams[i]->write(buffer, n);
            streams[i]->flush();
        }
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
}

// The child started beside this program, while it runs: an interrupt, a termination or a hang-up
// of this program goes on to it, and this program waits for the child to stop in its own clean way
// (a download keeps the old file, a history run its last whole day) and ends with its status. A
// signal that comes before the child is known is passed on as soon as it is.
volatile sig_atomic_t gChildPid = 0;
volatile sig_atomic_t gPendingSignal = 0;
constexpr int kForwardedSignals[] = {SIGINT, SIGTERM, SIGHUP};

void ForwardToChild(int sig) {
    const int saved = errno;
    if (gChildPid > 0) kill(static_cast<pid_t>(gChildPid), sig);
    else gPendingSignal = sig;
    errno = saved;
}

class ForwardSignalsToChild {
public:
    ForwardSignalsToChild() {
        gChildPid = 0;
        gPendingSignal = 0;
        struct sigaction action {};
        action.sa_handler = ForwardToChild;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kForwardedSignals); ++i) sigaction(kForwardedSignals[i], &action, &saved_[i]);
    }
    void Started(pid_t child) {
        gChildPid = child;
        if (gPendingSignal != 0) kill(child, gPendingSignal);
    }
    ~ForwardSignalsToChild() {
        gChildPid = 0;
        for (size_t i = 0; i < std::size(kForwardedSignals); ++i) sigaction(kForwardedSignals[i], &saved_[i], nullptr);
    }
    ForwardSignalsToChild(const ForwardSignalsToChild&) = delete;
    ForwardSignalsToChild& operator=(const ForwardSignalsToChild&) = delete;

private:
    struct sigaction saved_[std::size(kForwardedSignals)] {};
};

// A command run by the companion program `name` (core/program_files.h finds it), started with the
// same words (no shell between) in the run's current folder; its output, messages and exit status
// become this command's.
int RunProgramBeside(const std::string& name, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err, std::u16string_view currentFolder) {
    CommandLinePlatform platform(err);
    const std::u16string missing = ProgramNamed(name) + u"を起動できませんでした。";
    const std::u16string died = ProgramNamed(name) + u"が異常終了しました。";
    const fs::path program = CompanionProgram(RunningProgramFolders(), name);
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        platform.Say(missing);
        return kBatchInputFault;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        platform.Say(missing);
        return kBatchInputFault;
    }
    // The child ends when this program dies without passing a signal on (SIGKILL); it learns
    // whom to watch from kParentPidVariable.
    std::vector<std::string> environment{std::string(kParentPidVariable) + "=" + std::to_string(getpid())};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string_view(*e).rfind(std::string(kParentPidVariable) + "=", 0) != 0) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    ForwardSignalsToChild forwarding;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    const std::string folder = currentFolder.empty() ? std::string() : ToFsPath(currentFolder).string();
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) forwarding.Started(child);
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        platform.Say(missing);
        return kBatchInputFault;
    }
    RelayOutput(outPipe[0], errPipe[0], out, err);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) {
            platform.Say(died);
            return kBatchInputFault;
        }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    platform.Say(died);
    return kBatchInputFault;
}

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               std::u16string_view currentFolder) {
#ifdef AQ_BATCH_LITE
    // The commands of the race history, the learned model and the download run in the program
    // that links their libraries, so the others start without loading them.
    if (!args.empty() && (args[0] == "download" || args[0] == "backtest" || args[0] == "odds"))
        return RunProgramBeside(kAllCommandsProgram, args, out, err, currentFolder);
#else
    if (!args.empty() && args[0] == "download") return RunDownloadCommand(args, out, err, currentFolder);
    if (!args.empty() && args[0] == "backtest") return RunBacktestCommand(args, out, err, currentFolder);
    if (!args.empty() && args[0] == "odds") return RunOddsCommand(args, out, err, currentFolder);
#endif
    Arguments a;
    try {
        a = Parse(args);
    } catch (const UsageError& e) {
        err << kProgramName << ": " << e.text << '\n' << kUsageHint << '\n';
        return kBatchUsageError;
    }
    if (a.help) {
        out << kHelpText;
        return kBatchSuccess;
    }

#ifdef AQ_BATCH_LITE
    if (a.command == "history" || a.command == "train" || a.command == "evaluate" ||
        (a.command == "card" && (a.Option("--history") || a.Option("--model"))))
        return RunProgramBeside(kAllCommandsProgram, args, out, err, currentFolder);
#else
    // The history and the model work on their own files, without a private folder.
    const std::string current = currentFolder.empty() ? std::string() : PathBytes(currentFolder);
    if (a.command == "history") return RunHistoryCommand(a.input, a.options, current, out, err);
    if (a.command == "train") return RunTrainCommand(a.options, current, out, err);
    if (a.command == "evaluate") return RunEvaluateCommand(a.options, current, out, err);
#endif

    if (a.command == "print") return RunProgramBeside(kPrintProgram, args, out, err, currentFolder);
    const auto command = a.command == "forecast" ? &BatchRun::Forecast
                         : a.command == "check"  ? &BatchRun::Check
                                                 : &BatchRun::Card;
    return RunInPrivateFolder(a, out, err, currentFolder, command);
}

}  // namespace
}  // namespace ap::batch

namespace ap {

// The one last catch of every command: whatever no command caught becomes its message.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             std::u16string_view currentFolder) {
    try {
        return batch::RunCommand(args, out, err, currentFolder);
    } catch (const std::exception& e) {
        CommandLinePlatform(err).ShowMessage(nullptr, LastCatchMessage(kUnexpectedError, kMarkerMain, e), MsgIcon::Error);
    }
    return kBatchInputFault;
}

void EndWithParent() {
    const char* named = getenv(kParentPidVariable);
    if (named == nullptr) return;
    char* end = nullptr;
    const long parent = strtol(named, &end, 10);
    const bool valid = end != named && *end == '\0' && parent > 0;
    unsetenv(kParentPidVariable);  // the child's own children watch no one
    if (!valid) return;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before the line above: then the child is someone else's already.
    if (getppid() != static_cast<pid_t>(parent)) raise(SIGTERM);
}

void RemoveBatchFolderAfterSignal() {
    if (batch::gActiveFolderSet) batch::RemoveTreeRaw(batch::gActiveFolder, 0);
}

}  // namespace ap
