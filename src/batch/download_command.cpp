/*
 * Runs the `download` command. The command line is read by the shared table of rules, and then
 * checked by hand for the rules the table cannot hold: one of --date or --from, --to not before
 * the first day, the --kinds list, and http(s) base addresses. Folders and the history database
 * are resolved against the current folder before anything is fetched. FetchSpan then does the
 * work, calling back through a SpanObserver that writes one line per file and each day's notes
 * through CommandLinePlatform and asks whether an interrupt has come. The exit status is worked
 * out from the SpanOutcome it returns.
 */
#include "batch/download_command.h"

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "core/app_settings.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/settings.h"
#include "core/text.h"
#include "history/race_history.h"
#include "download/download.h"
#include "download/span_fetch.h"
#include "batch/model_commands.h"
#include "batch/command_line.h"
#include "batch/command_line_platform.h"

namespace ap {
namespace {

namespace fs = std::filesystem;

// Written to `out` only when "-h" or "--help" is given, and the command then ends with status 0
// without checking the other words.
constexpr char kHelp[] =
    "使い方: aquaprog-batch download --date YYYY-MM-DD [--to YYYY-MM-DD] [--kinds entry,results,racer]\n"
    "                               [-d DIR] [--fan-dir DIR] [--force] [--history FILE.db]\n"
    "                               [--entry-base URL] [--results-base URL] [--racer-base URL]\n"
    "       aquaprog-batch download --from YYYY-MM-DD --to YYYY-MM-DD --history FILE.db [-d DIR]\n"
    "\n"
    "公式サイトから、--date から --to までの毎日の出走表（bYYMMDD.lzh）、競走結果（kYYMMDD.lzh）と、\n"
    "その日に使うファン手帳（fanYYMM.lzh）をダウンロードします。\n"
    "\n"
    "  --from       --date と同じ（期間の最初の日）\n"
    "  --kinds      取得するもの（entry 出走表、results 競走結果、racer ファン手帳）。既定は三つとも\n"
    "  -d DIR       出走表と競走結果の保存先。既定は AquaProg.ini の DataPATH、なければ現在のフォルダ\n"
    "  --fan-dir DIR  ファン手帳の保存先。既定は AquaProg.ini の FanPATH、なければ現在のフォルダ\n"
    "  --force      すでにあるファイルもダウンロードし直します（正しいファイルが届いたときだけ置き換えます）\n"
    "  --history FILE.db  一日分をダウンロードするごとに、その日をレース履歴のデータベースに追加します\n"
    "               （全レース終了前の日は追加しません）。中断しても追加済みの日は残ります\n"
    "  --entry-base URL, --results-base URL, --racer-base URL\n"
    "               ダウンロード先のアドレス（既定は AquaProg.ini の [DOWNLOAD]、なければ公式サイト）\n"
    "\n"
    "すでにあるファイルはダウンロードしません。ただし、まだ終わっていない競艇場がある競走結果は\n"
    "ダウンロードし直します。進み具合はファイルごとに一行、標準エラー出力に書き出します。\n"
    "終了コード: 0 すべて取得済み、1 取得できなかったファイルがある、2 コマンドラインの誤り\n";

// Written after every usage fault's message, just before the command returns 2.
constexpr char kHint[] = "使い方は aquaprog-batch download --help で表示されます。";

using Usage = batch::UsageError;
using Options = batch::CommandLine;

// Every option takes a value except --force. No option is marked as needed, because the first day
// may come as --date or as --from and that is checked by hand. With takesInput false, any word
// that is not an option is a fault worded by unwantedInput.
const batch::CommandRules kRules = {
    "download",
    {"--date", "--from", "--to", "--kinds", "-d", "--fan-dir", "--history", "--entry-base", "--results-base", "--racer-base"},
    {},
    {"--force"},
    false,
    {.unknownOption = "download に「{word}」は指定できません。",
     .neededOption = "download にはオプション {name} が必要です。",
     .unwantedInput = "download に「{word}」は指定できません。"},
};

// With no --kinds, all three kinds are fetched. Otherwise the text is split at commas, and each
// word must be one of the three names. The set drops duplicates and returns the kinds in FetchKind
// order, whatever order they were given in, so "racer,entry,entry" gives Entry then Racer.
std::vector<FetchKind> KindsOption(const Options& o) {
    if (!o.Option("--kinds")) return {FetchKind::Entry, FetchKind::Results, FetchKind::Racer};
    const std::string text = *o.Option("--kinds");
    std::set<FetchKind> chosen;
    size_t from = 0;
    // Running while `from <= size` makes the text after the last comma a word too, so "entry,"
    // ends with an empty word and is a usage fault.
    while (from <= text.size()) {
        // `find` gives npos when no comma is left, and `min` turns it into the text's end. For
        // "entry,results": the first word is "entry" (comma 5, next from 6), the second is
        // "results" (comma 13, next from 14), and the loop stops.
        const size_t comma = std::min(text.find(',', from), text.size());
        const std::string word = text.substr(from, comma - from);
        if (word == "entry") chosen.insert(FetchKind::Entry);
        else if (word == "results") chosen.insert(FetchKind::Results);
        else if (word == "racer") chosen.insert(FetchKind::Racer);
        else throw Usage{"--kinds には entry、results、racer をコンマで区切って指定してください: " + text};
        from = comma + 1;
    }
    return {chosen.begin(), chosen.end()};
}

// Returns the settings file's address when the option is absent. A given address must pass
// IsHttpAddress, or it is a usage fault quoting the words as given.
std::u16string BaseOption(const Options& o, const std::string& name, const std::u16string& fromSettings) {
    const std::optional<std::string> given = o.Option(name);
    if (!given) return fromSettings;
    if (!IsHttpAddress(FromUtf8(*given)))
        throw Usage{"オプション " + name + " には http:// か https:// で始まるアドレスを指定してください: " + *given};
    return FromUtf8(*given);
}

// An interrupt cancels the file being fetched; the run then ends.
std::atomic<bool> gInterrupted{false};
// Does nothing but set the atomic flag, so it can run at any moment. The flag is read by the
// observer's Cancelled callback.
void OnInterrupt(int) { gInterrupted = true; }

// Installs OnInterrupt for SIGINT, SIGTERM and SIGHUP for as long as the object lives, and puts
// back the actions it found when destroyed. It cannot be copied, since a copy's destructor would
// put them back a second time.
class InterruptCancels {
public:
    InterruptCancels() {
        // Cleared first, so that an interrupt from an earlier run in the same process cannot
        // cancel this one.
        gInterrupted = false;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        // Each old action is kept in `saved_` at the same index as its signal in `kSignals`, which
        // the destructor relies on.
        for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &saved_[i]);
    }
    ~InterruptCancels() {
        for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
    }
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction saved_[std::size(kSignals)] {};
};

// For a fetched file, gives its size on disk with thousands separators, or 0 bytes when the size
// cannot be read. Any message from the fetch is added after a CR, which Say turns into a line
// break. Every status other than Fetched and AlreadyThere is shown as the outcome's own message.
std::u16string StatusText(const FetchOutcome& o) {
    switch (o.Status) {
        case FetchStatus::Fetched: {
            std::error_code ec;
            const auto size = fs::file_size(ToFsPath(o.Path), ec);
            std::u16string t = u"ダウンロードしました（" + FormatNumber(ec ? 0.0 : static_cast<double>(size), u"#,###,##0") +
                               u" バイト）";
            if (!o.Message.empty()) t += u"\r" + o.Message;
            return t;
        }
        case FetchStatus::AlreadyThere: return u"すでにあります";
        default: return o.Message;
    }
}

}  // namespace

int RunDownloadCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                       std::u16string_view currentFolder) {
    // An empty `currentFolder` means the process's current folder. Settings, relative folders and
    // the history path are all taken from this one folder.
    const fs::path current = currentFolder.empty() ? fs::current_path() : ToFsPath(currentFolder);
    const std::u16string here = FromFsPath(current);
    const AppSettings settings = ReadAppSettings(here);
    // The option's bytes as given win over the setting. An empty result means the current folder,
    // and a relative one is joined to it: "-d data" run in /home/u gives /home/u/data.
    auto folderOf = [&](const std::optional<std::string>& option, const std::u16string& setting) {
        std::u16string folder = option ? PathText(*option) : setting;  // the bytes given, UTF-8 or not
        if (folder.empty()) return here;
        const fs::path p = ToFsPath(folder);
        return p.is_absolute() ? folder : FromFsPath(current / p);
    };

    Options o;
    CalendarDate from, to;
    std::vector<FetchKind> kinds;
    // Read before the command line so that the base options can replace any of the three addresses
    // one by one.
    DownloadAddresses addresses = ReadDownloadAddresses(here);
    try {
        o = batch::ReadCommandLine(args, kRules);
        if (o.help) {
            out << kHelp;
            return 0;
        }
        // --from is the span's first day as --date is; one of them, once.
        if (!o.Has("--date") && !o.Has("--from")) throw Usage{"download にはオプション --date が必要です。"};
        if (o.Has("--date") && o.Has("--from")) throw Usage{"download には --date と --from の一方だけを指定してください。"};
        const std::string first = o.Has("--date") ? "--date" : "--from";
        from = DateOption(o, first);
        to = o.Option("--to") ? DateOption(o, "--to") : from;
        // For example, --date 2024-05-10 with --to 2024-05-09 is refused with status 2.
        if (to < from) throw Usage{"--to には " + first + " 以降の日付を指定してください。"};
        kinds = KindsOption(o);
        addresses.EntryBase = BaseOption(o, "--entry-base", addresses.EntryBase);
        addresses.ResultsBase = BaseOption(o, "--results-base", addresses.ResultsBase);
        addresses.RacerBase = BaseOption(o, "--racer-base", addresses.RacerBase);
    } catch (const Usage& u) {
        err << "aquaprog-batch: " << u.text << '\n' << kHint << '\n';
        return 2;
    }
    // Resolved only after the command line has been accepted, so a usage fault never depends on
    // the settings file's folders.
    const std::u16string dataFolder = folderOf(o.Option("-d"), settings.DataPath);
    const std::u16string racerFolder = folderOf(o.Option("--fan-dir"), settings.FanPath);

    SpanRequest request{from, to, kinds, dataFolder, racerFolder, o.Has("--force"), {}};
    // A relative database path is joined to the current folder. It is checked, journal names
    // included, before any file is fetched. A refusal ends the run with status 1, not 2, since the
    // command line itself was well formed.
    if (const std::optional<std::string> history = o.Option("--history")) {
        const fs::path db = fs::path(*history).is_absolute() ? fs::path(*history) : current / *history;
        if (const std::u16string refusal = HistoryTargetRefusal(db.string(), current.string()); !refusal.empty()) {
            err << "レース履歴のデータベース「" << *history << "」を更新できませんでした: " << PathBytes(refusal) << '\n';
            return 1;
        }
        request.HistoryPath = db.string();
    }

    CommandLinePlatform say(err);
    // The handlers hold only around FetchSpan; once the command returns, the signal actions it
    // found are back.
    const InterruptCancels interrupts;
    SpanObserver observer;
    observer.Cancelled = [] { return gInterrupted.load(); };
    observer.File = [&](const CalendarDate& day, const FetchOutcome& result) {
        say.Say(SlashDateText(day) + u" " + result.FileName + u": " + StatusText(result));
    };
    // A day the history could not take, or whose files of a kind were chosen between, as it happens.
    observer.Day = [&](const CalendarDate&, const HistoryUpdate& u) {
        for (const std::u16string& note : u.Notes) say.Say(note);
    };
    Downloader downloader(addresses);
    const SpanOutcome run = FetchSpan(downloader, request, observer);
    // Any failed file, an interrupt or a history fault makes the exit status 1.
    bool allGood = run.Failed == 0 && !run.Cancelled && run.HistoryFault.empty();
    // The history summary appears only when some day was counted, and a day the history could not
    // read also turns the status to 1.
    if (run.DaysAdded || run.DaysRedone || run.DaysUnreadable || run.DaysUnfinished) {
        say.Say(u"レース履歴に追加した日: " + IntegerText(run.DaysAdded) +
                (run.DaysUnfinished ? u"（全レース終了前の日: " + IntegerText(run.DaysUnfinished) + u"）" : u"") +
                (run.DaysRedone ? u"、ファイルが変わって読み直した日: " + IntegerText(run.DaysRedone) : u""));
        allGood = allGood && run.DaysUnreadable == 0;
    }
    if (!run.HistoryFault.empty()) say.Say(run.HistoryFault);
    // Said only when a history was being filled, since it tells where the days added before the
    // interrupt were kept.
    if (run.Cancelled && !request.HistoryPath.empty())
        say.Say(u"中断しました。追加した日はレース履歴のデータベース「" + PathText(request.HistoryPath) + u"」に入っています。");
    return allGood ? 0 : 1;
}

}  // namespace ap
