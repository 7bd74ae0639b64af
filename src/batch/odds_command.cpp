/*
 * Implements the `odds` command in two forms that share the option parsing, the address of the
 * odds pages and the opening of the odds record. The race form runs as a batch run
 * (`BatchRun::Odds`): it loads the entry file, computes the model's probabilities for one race,
 * fetches that race's odds once, optionally records them, and prints each priced bet type's top
 * tickets as text or JSON. The day form (`RunDay`) uses no entry file or model: it fetches races 1
 * to 12 of each listed venue and records every fetched race. `RunOddsCommand` picks the form
 * before parsing, because each form checks the command line against its own rules.
 */
#include "batch/odds_command.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "batch/batch.h"
#include "batch/batch_run.h"
#include "batch/command_line.h"
#include "batch/command_line_platform.h"
#include "core/calendar.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "core/venues.h"
#include "history/race_history.h"
#include "input/race_day.h"
#include "model/model_forecast.h"
#include "odds/odds_fetch.h"
#include "odds/odds_record.h"
#include "odds/value.h"

namespace ap {
namespace {

namespace fs = std::filesystem;
using Usage = batch::UsageError;

// The exit codes promised here match the code: usage faults give kBatchUsageError, and a race that
// could not be fetched or recorded gives kBatchInputFault.
constexpr char kHelp[] =
    "使い方: aquaprog-batch odds ENTRY --venue N --race R [--history FILE.db] [--model FILE] [--margin X]\n"
    "                           [--json] [--record FILE.db] [--fan FILE] [--odds-base URL]\n"
    "       aquaprog-batch odds --day YYYY-MM-DD --venues N,N,... --record FILE.db [--odds-base URL]\n"
    "\n"
    "一つ目の形: 出走表ファイル ENTRY の競艇場 N の R レースのオッズを公式サイトから取得し、\n"
    "賭け式ごとに学習モデルの確率の高い買い目を、確率・オッズ・期待値（確率×オッズ）と並べて表示します。\n"
    "期待値が --margin（既定 1.0）を超える買い目に * を付けます。\n"
    "二つ目の形: その日の競艇場 N,N,... の 1R から 12R までのオッズを一度ずつ取得し、レース履歴の\n"
    "データベースに記録します（レースの後なら確定オッズ）。取得できなかったレースは名前を挙げて次へ進みます。\n"
    "\n"
    "  --history FILE.db  レース履歴のデータベース。選手の過去の成績を学習モデルに使います。\n"
    "               指定がなければ出走表ファイルの内容だけで確率を計算します\n"
    "  --model FILE  学習モデルのファイル。指定がなければプログラムに付属のモデル\n"
    "  --json        JSON で標準出力に書き出します\n"
    "  --fan FILE    ファン手帳ファイル（card と同じ。出走表の読み込みに使います）\n"
    "  --record FILE.db  取得したオッズをレース履歴のデータベースに記録します\n"
    "  --odds-base URL  オッズのページのアドレス（既定は AquaProg.ini の [DOWNLOAD] OddsURL、\n"
    "               なければ公式サイト）\n"
    "\n"
    "リクエストは一つずつ、1 秒以上の間隔を空けて送ります。\n"
    "終了コード: 0 正常終了、1 取得・記録できなかったレースがある、2 コマンドラインの誤り\n";

constexpr char kHint[] = "使い方は aquaprog-batch odds --help で表示されます。";

constexpr batch::UsageTexts kTexts = {.unknownOption = "odds に「{word}」は指定できません。",
                                      .neededOption = "odds にはオプション {name} が必要です。",
                                      .missingInput = "odds の出走表ファイルを指定してください。",
                                      .unwantedInput = "odds --day に入力ファイルは指定できません: {word}"};

// Rules of the race form: `--venue` and `--race` are in both of the first two lists, and `--json`
// is the only word in the third; its texts include the one for a missing entry file.
const batch::CommandRules kRaceRules = {
    "odds",
    {"--venue", "--race", "--history", "--model", "--margin", "--record", "--odds-base", "--fan"},
    {"--venue", "--race"},
    {"--json"},
    true,
    kTexts,
};

// Rules of the day form: `--day`, `--venues` and `--record` are in both of the first two lists,
// the third list is empty and the flag is false; its texts include the refusal of an input file.
const batch::CommandRules kDayRules = {
    "odds", {"--day", "--venues", "--record", "--odds-base"}, {"--day", "--venues", "--record"}, {}, false, kTexts,
};

// How many of the model's most likely tickets are shown of each bet type.
int ShownTickets(OddsKind kind) {
    // The same cap limits both PrintText and Json, so the text and the JSON list the same tickets
    // of each kind.
    switch (kind) {
    case OddsKind::Win: return 6;
    case OddsKind::Trifecta: return 10;
    default: return 5;
    }
}

std::string Fixed(double v, int digits) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(digits) << v;
    return s.str();
}

// Expects eight digits, yyyymmdd, as written by the snprintf calls in RunDay and Odds; the pieces
// are cut by position, with no check of the digits.
std::string DateSlashes(const std::string& date) { return date.substr(0, 4) + "/" + date.substr(4, 2) + "/" + date.substr(6, 2); }

std::string RaceName(const std::string& date, int venue, int race) {
    return ToUtf8(VenueName(venue)) + " " + std::to_string(race) + "R " + DateSlashes(date);
}

// Absolute arguments are kept as given; others are joined to the folder of the command.
fs::path Resolved(const std::string& arg, const fs::path& current) {
    const fs::path p(arg);
    return p.is_absolute() ? p : current / p;
}

// Without `--odds-base` the address comes from ReadOddsBase for the current folder. A given
// address that is not http or https raises Usage, which RunDay or the run's own handler reports as
// a command-line fault.
std::u16string OddsBase(const batch::CommandLine& o, const fs::path& current) {
    const std::optional<std::string> given = o.Option("--odds-base");
    if (!given) return ReadOddsBase(FromFsPath(current));
    if (!IsHttpAddress(FromUtf8(*given)))
        throw Usage{"オプション --odds-base には http:// か https:// で始まるアドレスを指定してください: " + *given};
    return FromUtf8(*given);
}

// Three outcomes: nullopt when the database could not be opened (the reason is said), an engaged
// but empty pointer when `--record` was not given, or the opened record. Callers test `!record`
// for failure and `*record` for whether to record.
std::optional<std::unique_ptr<OddsRecord>> OpenRecord(const std::optional<std::string>& db, const fs::path& current,
                                                      CommandLinePlatform& say) {
    if (!db) return std::unique_ptr<OddsRecord>();
    const fs::path path = Resolved(*db, current);
    try {
        return OddsRecord::Open(path.string(), true);
    } catch (const HistoryError& e) {
        say.Say(u"レース履歴のデータベース「" + PathText(path.string()) + u"」にオッズを記録できません: " + FromUtf8(e.what()));
        return std::nullopt;
    }
}

// Records one fetch; false (its message said) when the database refused it.
bool RecordFetch(OddsRecord& record, const RaceOdds& odds, CommandLinePlatform& say) {
    try {
        record.Record(odds);
        return true;
    } catch (const HistoryError& e) {
        say.Say(u"オッズを記録できませんでした（" + FromUtf8(RaceName(odds.Date, odds.Venue, odds.Race)) + u"）: " +
                FromUtf8(e.what()));
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// One race beside the model

void PrintText(std::ostream& out, const RaceOdds& odds, const RaceProbabilities& model, double margin,
               const std::u16string& notYet) {
    // A non-empty `notYet` means the site had no odds yet. The update and fetch times are then
    // replaced by its message, and the tickets are still listed with "-" for odds and expected
    // return.
    out << "オッズ " << RaceName(odds.Date, odds.Venue, odds.Race);
    if (notYet.empty()) {
        out << "（オッズ更新時間 " << (odds.Updated.empty() ? "-" : odds.Updated) << "、取得 " << odds.Fetched << "）\n";
    } else {
        out << "\n" << ToUtf8(notYet) << '\n';
    }
    out << "期待値が " << Fixed(margin, 2) << " を超える買い目に * を付けています。\n";
    for (OddsKind kind : kOddsKinds) {
        // Bet types the model gives no probabilities for are left out of both outputs.
        if (!ModelPricesKind(kind)) continue;
        out << '\n' << ToUtf8(OddsKindName(kind)) << '\n';
        out << "  買い目       確率    オッズ   期待値\n";
        const std::vector<TicketValue> values = TicketValues(kind, model, odds);
        for (size_t i = 0; i < values.size() && static_cast<int>(i) < ShownTickets(kind); ++i) {
            const TicketValue& v = values[i];
            // Only a known expected return strictly above the margin is starred: with margin 1.00,
            // probability 0.25 and odds 4.2 give 1.05, starred; odds 4.0 give exactly 1.00, not
            // starred.
            const bool above = v.ExpectedReturn && *v.ExpectedReturn > margin;
            out << (above ? "* " : "  ") << std::left << std::setw(8) << OddsCombinationText(kind, v.Boats) << std::right
                << std::setw(8) << Fixed(v.Probability * 100, 1) << "%" << std::setw(10)
                << (v.Odds ? Fixed(*v.Odds, 1) : std::string("-")) << std::setw(9)
                << (v.ExpectedReturn ? Fixed(*v.ExpectedReturn, 2) : std::string("-")) << '\n';
        }
    }
}

// Mirrors PrintText: same kinds and same ticket cap. A missing price or expected return becomes
// JSON null, and "message" is present only when the odds are not yet out.
nlohmann::json Json(const RaceOdds& odds, const RaceProbabilities& model, double margin, const std::u16string& notYet) {
    nlohmann::json j;
    j["date"] = DateSlashes(odds.Date);
    j["venue"] = odds.Venue;
    j["race"] = odds.Race;
    j["updated"] = odds.Updated;
    j["fetched"] = odds.Fetched;
    j["margin"] = margin;
    if (!notYet.empty()) j["message"] = ToUtf8(notYet);
    j["kinds"] = nlohmann::json::array();
    for (OddsKind kind : kOddsKinds) {
        if (!ModelPricesKind(kind)) continue;
        nlohmann::json k;
        k["kind"] = std::string(OddsKindId(kind));
        k["name"] = ToUtf8(OddsKindName(kind));
        k["tickets"] = nlohmann::json::array();
        const std::vector<TicketValue> values = TicketValues(kind, model, odds);
        for (size_t i = 0; i < values.size() && static_cast<int>(i) < ShownTickets(kind); ++i) {
            const TicketValue& v = values[i];
            nlohmann::json t;
            t["combination"] = OddsCombinationText(kind, v.Boats);
            t["probability"] = v.Probability;
            t["odds"] = v.Odds ? nlohmann::json(*v.Odds) : nlohmann::json(nullptr);
            t["expected_return"] = v.ExpectedReturn ? nlohmann::json(*v.ExpectedReturn) : nlohmann::json(nullptr);
            t["above_margin"] = v.ExpectedReturn && *v.ExpectedReturn > margin;
            k["tickets"].push_back(t);
        }
        j["kinds"].push_back(k);
    }
    return j;
}

// Defaults to 1.0. Rejects empty text, trailing characters ("1.2x" stops at x), zero, negatives
// and NaN through `!(m > 0)`, and values over 100.
double MarginOption(const batch::CommandLine& o) {
    const std::optional<std::string> text = o.Option("--margin");
    if (!text) return 1.0;
    char* end = nullptr;
    const double m = std::strtod(text->c_str(), &end);
    if (end == text->c_str() || *end != '\0' || !(m > 0) || m > 100)
        throw Usage{"--margin には 0 より大きく 100 以下の数を指定してください: " + *text};
    return m;
}

// ---------------------------------------------------------------------------------------------
// A day into the record

std::vector<int> VenuesOption(const batch::CommandLine& o) {
    // `--venues` is required by kDayRules, so the option is present here. The loop runs while
    // `from <= size`, so a trailing or doubled comma yields an empty word and is refused.
    // Duplicates are dropped in first-seen order: "3,12,3" gives {3, 12}.
    const std::string text = *o.Option("--venues");
    std::vector<int> venues;
    size_t from = 0;
    while (from <= text.size()) {
        // `find` returns npos after the last comma; clamping to the size makes the last word run
        // to the end and ends the loop at `size + 1`.
        const size_t comma = std::min(text.find(',', from), text.size());
        const std::string word = text.substr(from, comma - from);
        char* end = nullptr;
        const long v = std::strtol(word.c_str(), &end, 10);
        if (word.empty() || *end != '\0' || v < 1 || v > kVenueNumbers)
            throw Usage{"--venues には競艇場の番号（1～24）をコンマで区切って指定してください: " + text};
        if (std::find(venues.begin(), venues.end(), static_cast<int>(v)) == venues.end()) venues.push_back(static_cast<int>(v));
        from = comma + 1;
    }
    return venues;
}

// The day form does not run inside the batch run, so its command-line faults are caught and
// reported here, before anything is opened or fetched.
int RunDay(const batch::CommandLine& o, const fs::path& current, std::ostream& out, std::ostream& err) {
    CalendarDate day;
    std::vector<int> venues;
    std::u16string base;
    try {
        day = batch::DateOption(o, "--day");
        venues = VenuesOption(o);
        base = OddsBase(o, current);
    } catch (const Usage& u) {
        err << "aquaprog-batch: " << u.text << '\n' << kHint << '\n';
        return kBatchUsageError;
    }
    CommandLinePlatform say(err);
    std::optional<std::unique_ptr<OddsRecord>> record = OpenRecord(o.Option("--record"), current, say);
    if (!record) return kBatchInputFault;
    // Builds the yyyymmdd text that FetchRace and RaceName take.
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", day.Year, day.Month, day.Day);
    OddsFetcher fetcher(base);
    // Races that are not yet priced are counted apart from failures and do not change the exit
    // code.
    int recorded = 0, notYet = 0, failed = 0;
    for (int venue : venues) {
        for (int race = 1; race <= 12; ++race) {
            const RaceOddsFetch got = fetcher.FetchRace(date, venue, race);
            const std::u16string name = FromUtf8(RaceName(date, venue, race));
            if (got.Status == OddsFetchStatus::Fetched) {
                // A record the database refuses ends the whole day at once, without the summary
                // line, because later races would meet the same database.
                if (!RecordFetch(**record, got.Odds, say)) return kBatchInputFault;
                ++recorded;
                say.Say(name + u": 記録しました（オッズ更新時間 " + FromUtf8(got.Odds.Updated.empty() ? "-" : got.Odds.Updated) + u"）");
            } else if (got.Status == OddsFetchStatus::NotYet) {
                ++notYet;
                say.Say(name + u": " + got.Message);
            } else {
                ++failed;
                say.Say(name + u": " + got.Message);
                // The site has no page of a venue that does not race that day: its other races
                // are not asked for.
                if (race == 1 && got.HttpCode == 404) {
                    say.Say(VenueName(venue) + u": この日の開催がないため、2R 以降は取得しません。");
                    break;
                }
            }
        }
    }
    out << "記録したレース: " << recorded << "、オッズがまだないレース: " << notYet << "、取得できなかったレース: " << failed
        << '\n';
    // Exit 1 when at least one race failed to fetch, including a venue skipped after its 404;
    // otherwise 0.
    return failed ? kBatchInputFault : kBatchSuccess;
}

}  // namespace

namespace batch {

// Checks the command-line values before loading any file, so a bad `--venue`, `--race`, `--margin`
// or `--odds-base` is reported as a usage fault first.
int BatchRun::Odds() {
    const int venue = Number(args_, "--venue", 1, kVenueNumbers);
    const int race = Number(args_, "--race", 1, kMaxRaces);
    // A fault of the command line raises UsageError for the run's own handler.
    const double margin = MarginOption(args_);
    const std::u16string base = OddsBase(args_, current_);
    if (!LoadRacers() || !LoadEntry() || !SelectVenue(venue)) return kBatchInputFault;
    if (!store_.Day.RaceExists(store_.WK_RCnt, race)) {
        platform_.Say(VenueName(venue) + u"競艇場の" + IntegerText(race) + u"Ｒのデータは出走表ファイルにありません。");
        return kBatchInputFault;
    }
    // The race date comes only from the entry file's name; without it neither the fetch nor the
    // model input can be built.
    const std::optional<int> date = DateOfRaceFileName(store_.Day.EntryFileName);
    if (!date) {
        platform_.Say(u"出走表ファイルの名前から日付がわからないため、オッズを取得できません。");
        return kBatchInputFault;
    }
    const auto history = args_.Option("--history"), modelFile = args_.Option("--model");
    // Without `--model` the shipped model is used. An empty history path tells OpenModelSources to
    // open no history.
    const std::string modelPath = modelFile ? Named(*modelFile).string() : ShippedModelPath();
    const std::string historyPath = history ? Named(*history).string() : std::string();
    const ModelSources sources = OpenModelSources(modelPath, historyPath);
    if (!sources.Model) {
        platform_.Say(u"学習モデルのファイル「" + PathText(modelPath) + u"」を読めません: " + FromUtf8(sources.ModelReason));
        return kBatchInputFault;
    }
    // The history is an error only when it was asked for; otherwise its absence just narrows the
    // model's input.
    if (history && !sources.History) {
        platform_.Say(u"レース履歴のデータベース「" + PathText(historyPath) + u"」を読めません: " + FromUtf8(sources.HistoryReason));
        return kBatchInputFault;
    }
    std::optional<std::unique_ptr<OddsRecord>> record = OpenRecord(args_.Option("--record"), current_, platform_);
    if (!record) return kBatchInputFault;

    RaceProbabilities model;
    try {
        const HistoryRace entry = EntryRace(store_.Day, store_.WK_RCnt, race, *date);
        // Without the history the model sees the entry file's own figures only.
        const RacerPast past = sources.History ? PastOfRace(*sources.History, entry) : RacerPast{};
        model = sources.Model->PredictRace(RaceFeatures(entry, past));
    } catch (const std::exception& e) {
        platform_.Say(std::u16string(kModelFailed) + u" " + ExceptionText(e));
        return kBatchInputFault;
    }

    // `%08d` turns the eight-digit date into the same yyyymmdd text RunDay builds.
    char dateText[16];
    std::snprintf(dateText, sizeof dateText, "%08d", *date);
    OddsFetcher fetcher(base);
    const RaceOddsFetch got = fetcher.FetchRace(dateText, venue, race);
    // Failed and Cancelled stop the command; NotYet still shows the model's probabilities, with
    // the site's message.
    if (got.Status == OddsFetchStatus::Failed || got.Status == OddsFetchStatus::Cancelled) {
        platform_.Say(got.Message);
        return kBatchInputFault;
    }
    RaceOdds odds = got.Odds;
    std::u16string notYet;
    // A NotYet fetch does not carry the race's date, venue and number, so they are filled in for
    // the heading and the JSON; such odds are never recorded.
    if (got.Status == OddsFetchStatus::NotYet) {
        odds.Date = dateText;
        odds.Venue = venue;
        odds.Race = race;
        notYet = got.Message;
    } else if (*record && !RecordFetch(**record, odds, platform_)) {
        return kBatchInputFault;
    }
    if (args_.Has("--json")) {
        out_ << Json(odds, model, margin, notYet).dump(2) << '\n';
    } else {
        PrintText(out_, odds, model, margin, notYet);
    }
    out_.flush();
    // The stream is checked after the flush, so a failed write of the output gives the fault code
    // even after printing.
    return out_ ? kBatchSuccess : kBatchInputFault;
}

}  // namespace batch

int RunOddsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   std::u16string_view currentFolder) {
    // An empty folder means the process's working directory.
    const fs::path current = currentFolder.empty() ? fs::current_path() : ToFsPath(currentFolder);
    bool dayForm = false;
    // The form is chosen from the raw words, including `--day=DATE`, because the rules to parse
    // with depend on it.
    for (const std::string& w : args)
        if (w == "--day" || w.rfind("--day=", 0) == 0) dayForm = true;
    batch::CommandLine o;
    try {
        o = batch::ReadCommandLine(args, dayForm ? kDayRules : kRaceRules);
    } catch (const Usage& u) {
        err << "aquaprog-batch: " << u.text << '\n' << kHint << '\n';
        return kBatchUsageError;
    }
    if (o.help) {
        out << kHelp;
        return kBatchSuccess;
    }
    if (dayForm) return RunDay(o, current, out, err);
    // The race form needs the entry file and racer data, so it runs in the private folder with the
    // shared batch setup.
    return batch::RunInPrivateFolder(o, out, err, currentFolder, &batch::BatchRun::Odds);
}

}  // namespace ap
