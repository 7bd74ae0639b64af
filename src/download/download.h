// Fetching a race day's official files over HTTP(S): the entry archive "bYYMMDD.lzh", the results
// archive "kYYMMDD.lzh" and the racer statistics archive "fanYYMM.lzh" of the period in force on a
// date, from three base addresses kept in the settings file.
//
// One request at a time in the whole process, at least `Spacing` between two requests to the same
// host, a User-Agent naming the program and its version, connect and total timeouts, redirects
// followed only to http and https. A body goes to a temporary file in the target folder, counted
// as it arrives: past the largest archive the program reads (kMaxArchiveBytes) the transfer stops,
// whatever length the server announced or left out, and a transfer slower than LowSpeedBytes a
// second for LowSpeedTime is given up. The file takes the archive's name only when it passes
// CheckArchive; anything else (an HTML page, a cut transfer, an empty body, bytes after the
// archive, a member named with a folder, a cancel) leaves nothing behind and keeps a good file of
// that name that was there before. The name stored inside an archive is never used as a path.
// Dates are those of the official files (IsFileDay: from 2000 to a year past today). Nothing here
// raises: every failure is a `FetchOutcome` with its Japanese message.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"

namespace ap {

enum class FetchKind { Entry, Results, Racer };


// A base is the address up to the file's own part: the entry and results bases are followed by
// "YYYYMM/" and the archive name, the racer base by the archive name alone.
struct DownloadAddresses {
    std::u16string EntryBase = u"https://www1.mbrace.or.jp/od2/B/";
    std::u16string ResultsBase = u"https://www1.mbrace.or.jp/od2/K/";
    std::u16string RacerBase = u"https://www.boatrace.jp/static_extra/pc_static/download/data/kibetsu/";
};

// The addresses of the settings file in `appFolder` (section "DOWNLOAD", core/app_settings.h); a
// key missing or empty gives the default.
DownloadAddresses ReadDownloadAddresses(std::u16string_view appFolder);
// Writes the three addresses where they differ from the file's (SettingsValueRefused, AppError as
// for any settings write).
void WriteDownloadAddresses(const DownloadAddresses& addresses, std::u16string_view appFolder);
// True for an address the fetcher will use: the rule of IsWebAddress (core/web_address.h).
bool IsHttpAddress(std::u16string_view address);

// The archive's name of an entry or results file of `date` ("b240401.lzh", "k240401.lzh"), or of
// the racer file of `period` ("fan2310.lzh"); the names and periods are those of core/calendar.h.
std::u16string DayArchiveName(FetchKind kind, const CalendarDate& date);
std::u16string RacerArchiveName(RacerPeriod period);
// The address of an entry or results archive of `date`, or of the racer archive of `period`.
std::string ArchiveUrl(std::u16string_view base, FetchKind kind, const CalendarDate& date);
std::string RacerArchiveUrl(std::u16string_view base, RacerPeriod period);

// True when the racer file of the period in force on `date` is in `folder` (its archive or its
// text, "fanYYMM.lzh" or "fanYYMM.txt" in any letter case).
bool RacerFilePresent(std::u16string_view folder, const CalendarDate& date);

// The kind's name in messages ("出走表ファイル" ...).
std::u16string KindName(FetchKind kind);

struct HttpTiming {
    std::chrono::milliseconds Connect{10000};
    std::chrono::milliseconds Total{120000};
    std::chrono::milliseconds Spacing{1000};  // between two requests to one host
    // A transfer slower than LowSpeedBytes a second for LowSpeedTime is given up.
    long LowSpeedBytes = 1024;
    std::chrono::seconds LowSpeedTime{30};
};

// The timing a Downloader gets when none is given: the values above, unless tests replaced them
// for the whole process (empty: the values above again).
HttpTiming DefaultHttpTiming();
void SetDefaultHttpTimingForTesting(std::optional<HttpTiming> timing);

enum class FetchStatus {
    Fetched,           // a new file took its name
    AlreadyThere,      // a good file of that name was there; nothing was requested
    NotPublished,      // 404 for today or a later date
    HttpError,         // another status (a 404 of a past date too)
    ConnectionFailed,  // no connection, name not resolved, timeout, transfer cut off
    WrongContent,      // not an archive the readers take (see CheckArchive), or too large
    DateOutOfRange,    // a date the official files do not name (see IsFileDay); nothing requested
    FolderNotWritable,
    Cancelled,
};

// Why a request failed, as the user is told: one Japanese text per cause (FetchCauseText), the
// same whichever file it concerns, so a run that fails for one reason says it once.
enum class FetchCause {
    None,               // no request failed (or the failure has a message of its own)
    ConnectionRefused,  // the server's machine answered but nothing listens there
    NameNotFound,       // the server's name does not resolve
    TimedOut,           // no answer in time, or a transfer too slow
    CutOff,             // the transfer broke off
    SecureConnection,   // no secure connection could be made
    BadAddress,         // an address or a redirect that is not http or https
    Connection,         // any other failure of the connection
    NotPublishedYet,    // 404 for today or a later day, or for a racer file (they come weeks late)
    NotOnServer,        // 404 for a past day
    ServerRefused,      // any other status than success
};

struct FetchOutcome {
    FetchKind Kind = FetchKind::Entry;
    FetchStatus Status = FetchStatus::Cancelled;
    std::u16string FileName;  // the archive's name
    std::u16string Path;      // where it is (Fetched, AlreadyThere)
    long HttpCode = 0;
    std::u16string Message;   // why it failed; for results, also which venues are unfinished
    FetchCause Cause = FetchCause::None;
    // The technical side of a failed request, for a details part: the address, the server's
    // status, the network library's own words.
    std::u16string Details;
    std::vector<int> UnfinishedVenues;  // results archive: venues still in placeholder blocks

    bool Ok() const { return Status == FetchStatus::Fetched || Status == FetchStatus::AlreadyThere; }
};

// The Japanese text of a cause (empty for None).
std::u16string FetchCauseText(FetchCause cause);
// One file's failure of cause `cause`: "b240401.lzh をダウンロードできませんでした。" and the cause.
std::u16string FetchFailureMessage(std::u16string_view fileName, FetchCause cause);

// The failures of a run, as one message: the files of each cause named together before its text
// (causes in the order first met), then the failures with a message of their own; cancelled
// files are left out. `Details` holds each failed file's technical side, a line each.
struct FetchFailures {
    std::u16string Text;     // empty when nothing failed
    std::u16string Details;
};
FetchFailures DescribeFailures(const std::vector<FetchOutcome>& outcomes);

// Progress of the file being fetched: bytes received and the size announced (-1 unknown).
struct FetchProgress {
    FetchKind Kind = FetchKind::Entry;
    std::u16string FileName;
    long long Received = 0;
    long long Total = -1;
};

struct FetchObserver {
    std::function<void(const FetchProgress&)> Progress;  // from the fetching thread
    std::function<bool()> Cancelled;                     // polled while waiting and receiving
};

struct FetchRequest {
    FetchKind Kind = FetchKind::Entry;
    CalendarDate Date;
    std::u16string Folder;  // target folder (with or without its trailing separator)
    bool Force = false;     // fetch even when a good file is there
};

// The one test a file passes before it takes an archive's name, and that a file of that name
// already in the folder passes to be left alone: the test the readers apply (an LZH archive of at
// most kMaxArchiveBytes whose single member ReadArchiveMember reads, with nothing after its end
// mark, and whose member the entry, results or racer reader of `kind` takes), and a stored member
// name without a folder (another archiver given the saved file would write there). `fileName`
// names the archive in the message.
struct ArchiveCheck {
    bool Accepted = false;
    std::u16string Message;             // why not
    std::vector<int> UnfinishedVenues;  // results: venues still in placeholder blocks
};
ArchiveCheck CheckArchive(FetchKind kind, std::u16string_view path, std::u16string_view fileName);

// A page read into memory (FetchPage): its bytes when `Status` is Fetched; otherwise why not, as
// for a file (HttpError, ConnectionFailed, WrongContent past the size cap, Cancelled).
struct PageFetch {
    FetchStatus Status = FetchStatus::Cancelled;
    long HttpCode = 0;
    std::string Body;
    std::u16string Message;
    FetchCause Cause = FetchCause::None;
    std::u16string Details;
};

struct HttpTransfer;  // one request's state (download.cpp)

class Downloader {
public:
    explicit Downloader(DownloadAddresses addresses, HttpTiming timing = DefaultHttpTiming());

    // The date the "not published yet" rule compares with (today unless set).
    void SetToday(const CalendarDate& today) { today_ = today; }
    // Replaces the wait between requests (tests record it instead of sleeping). The function gets
    // the time still to wait and returns false when cancelled meanwhile.
    void SetSleeperForTesting(std::function<void(std::chrono::milliseconds)> sleeper) { sleeper_ = std::move(sleeper); }

    // One file. A file already in the folder is kept unless `Force`, except a results archive that
    // still has placeholder blocks, which is fetched again. The racer archive falls back on the
    // period before when the one in force is not published (404).
    FetchOutcome Fetch(const FetchRequest& request, const FetchObserver& observer = {});

    // One page of `url` into memory, under the same rules as a file (one request at a time, the
    // host's spacing, the User-Agent, the timeouts), its body cut off past `maxBytes` however long
    // the server said it was. `name` names the page in messages. The addresses are not used.
    PageFetch FetchPage(const std::string& url, const std::u16string& name, long long maxBytes,
                        const FetchObserver& observer = {});

    // "Aquaprognosis/3.23 (...)".
    static std::string UserAgent();

private:
    FetchOutcome FetchOne(const FetchRequest& request, const std::u16string& fileName, const std::string& url,
                          const FetchObserver& observer);
    // Sends the request and writes the body to `transfer`'s file (one request at a time, after the
    // host's spacing). False when cancelled before it was sent.
    bool Perform(const std::string& url, HttpTransfer& transfer, const FetchObserver& observer);
    bool WaitForHost(const std::string& url, const FetchObserver& observer);

    DownloadAddresses addresses_;
    HttpTiming timing_;
    CalendarDate today_;
    std::function<void(std::chrono::milliseconds)> sleeper_;
};

}  // namespace ap
