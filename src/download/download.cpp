/*
 * Fetches the day's entry and results archives and a racer period's archive over HTTP with
 * libcurl, checks their content and puts them in the target folder; it also fetches small bodies
 * into memory and turns failures into messages. Fetch picks the archive name and address, and
 * FetchOne writes the body to a hidden part file. Perform runs one request under a process-wide
 * mutex after waiting out the spacing since the last request to the same host. FailureOf sorts out
 * what went wrong and CheckArchive judges the body; only then does the part file take the
 * archive's name. The request lock and the per-host times are shared by every Downloader in the
 * process.
 */
#include "download/download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "core/app_settings.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/output_target.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/venues.h"
#include "core/version.h"
#include "core/web_address.h"
#include "input/archive.h"
#include "input/entry_file.h"
#include "input/racer_file.h"
#include "results/results_file.h"
#include "results/results_location.h"

namespace ap {

namespace {

namespace chr = std::chrono;

// Passed to CURLOPT_MAXREDIRS: one redirect more ends the request with CURLE_TOO_MANY_REDIRECTS,
// which CauseOfCode reports as a bad address.
constexpr int kMaxRedirects = 5;

// One request at a time in the whole process, and the time of the last request to each host.
std::mutex& RequestMutex() {
    // Perform holds this lock for the whole request, the wait for the host included, so no two
    // requests of the process are ever under way at once.
    static std::mutex m;
    return m;
}
std::map<std::string, chr::steady_clock::time_point>& LastRequests() {
    // Keyed by the host text HostOf gives; an address whose host cannot be read shares the empty
    // key. Written by Perform after each request and read by WaitForHost, both under RequestMutex.
    static std::map<std::string, chr::steady_clock::time_point> last;
    return last;
}

std::optional<HttpTiming>& TimingOverride() {
    // Empty unless SetDefaultHttpTimingForTesting set it; DefaultHttpTiming then falls back to a
    // default-built HttpTiming.
    static std::optional<HttpTiming> timing;
    return timing;
}

void InitCurlOnce() {
    static std::once_flag once;
    // curl_global_init must run before the first easy handle; call_once runs it once even when
    // threads reach Perform together. Its result is not checked here: Perform finds out through
    // curl_easy_init returning null.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Pads with zeros on the left up to `width` and never cuts: Digits(4, 2) is "04" and Digits(2024,
// 4) stays "2024".
std::string Digits(int value, int width) {
    std::string s = std::to_string(value);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

std::string WithSlash(std::u16string_view base) {
    std::string b = ToUtf8(Trim(base));
    if (b.empty() || b.back() != '/') b += '/';
    return b;
}

// Drops trailing slashes but keeps a lone "/", so "/data//" becomes "/data"; an empty folder means
// the current directory ".".
std::string FolderPath(std::u16string_view folder) {
    std::string f = ToFsPath(folder).string();
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f.empty() ? std::string(".") : f;
}

// Uses libcurl's URL parser; a failed handle, an address it cannot parse or one without a host all
// give an empty string.
std::string HostOf(const std::string& url) {
    std::string host;
    if (CURLU* u = curl_url()) {
        if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
            char* h = nullptr;
            if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) host = h;
            curl_free(h);
        }
        curl_url_cleanup(u);
    }
    return host;
}

// The temporary file a body is written to, in the target folder: removed when the fetch ends
// unless it took the archive's name, and by the handler of a signal that ends the program.
class PartFile {
public:
    // ".b240401.lzh.XXXXXX.part" in `folder`; false (errno set) when it cannot be made.
    bool Create(const std::string& folder, const std::u16string& fileName) {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::random_device rd;
        // Up to 100 random six-character names; only a clash with an existing file (EEXIST) tries
        // another, any other failure stops at once and leaves errno for the caller's message.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string unique(6, 'X');
            // sizeof counts the closing NUL of kLetters, hence the -1: the index runs over the 62
            // letters and digits only.
            for (char& c : unique) c = kLetters[rd() % (sizeof kLetters - 1)];
            if (file_.Create(folder + "/." + ToUtf8(fileName) + "." + unique + ".part")) return true;
            if (errno != EEXIST) return false;
        }
        return false;
    }
    int fd() const { return file_.fd(); }
    const std::string& path() const { return file_.path(); }
    bool Close() { return file_.Close(); }
    // Gives the file the name `target`, unless the rule now refuses it (`refusal` set); false
    // (errno set) on failure.
    bool Commit(const std::string& target, std::u16string& refusal) {
        // The output rule is asked again just before the rename, since the target may have changed
        // while the body was downloading.
        refusal = OutputRule(target).Refusal();
        if (!refusal.empty()) return false;
        ::chmod(file_.path().c_str(), 0644);
        return file_.RenameTo(target);
    }

private:
    TemporaryFile file_;
};

}  // namespace

// What one request did: the body's bytes went to `fd`, or to `memory` when it is set, counted as
// they came.
struct HttpTransfer {
    int fd = -1;
    std::string* memory = nullptr;
    // The largest body kept; FetchPage replaces it with its caller's limit.
    long long cap = kMaxArchiveBytes;
    // Counts only bytes already stored, so it never goes past `cap`.
    long long received = 0;
    bool tooLarge = false;  // the body went past `cap` and was cut there
    bool writeFailed = false;
    // The errno of the failed write, kept for the folder message since later calls may change
    // errno.
    int writeErrno = 0;
    const FetchObserver* observer = nullptr;
    // What was last reported; OnProgress compares against it to report only changes.
    FetchProgress progress;
    CURLcode code = CURLE_OK;
    // Stays 0 when no HTTP answer arrived.
    long httpCode = 0;
    // Filled by libcurl through CURLOPT_ERRORBUFFER; an empty first character means it gave no
    // detail.
    char errorText[CURL_ERROR_SIZE] = {};
};

namespace {

// Stops the transfer (a write error for the library) past the transfer's cap: the library's own
// size limit holds only against a length the server announced.
size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<HttpTransfer*>(user);
    const size_t bytes = size * count;
    // Checked before anything of the chunk is kept: with cap 100 and 90 received, a 20-byte chunk
    // makes 110 and is refused whole. Returning fewer bytes than given makes libcurl stop with a
    // write error.
    if (t->received + static_cast<long long>(bytes) > t->cap) {
        t->tooLarge = true;
        return 0;
    }
    // A body read into memory is never written to a file, so `fd` is not used on this path.
    if (t->memory) {
        t->memory->append(data, bytes);
        t->received += static_cast<long long>(bytes);
        return bytes;
    }
    size_t done = 0;
    // write may store only part of the chunk, so it loops until every byte is out; EINTR retries,
    // while an error or a zero-byte write stops the transfer.
    while (done < bytes) {
        const ssize_t n = ::write(t->fd, data + done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            t->writeFailed = true;
            t->writeErrno = errno;
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    // Counted only once the whole chunk is on disk.
    t->received += static_cast<long long>(bytes);
    return bytes;
}

// libcurl calls this now and then during the transfer; returning nonzero stops it with
// CURLE_ABORTED_BY_CALLBACK, which FailureOf reads as a cancel. Progress is reported only when the
// received count changes or a new positive total appears; an unknown total (0) is passed on as -1.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<HttpTransfer*>(user);
    if (t->observer->Cancelled && t->observer->Cancelled()) return 1;
    if (t->observer->Progress && (now != t->progress.Received || (total > 0 && total != t->progress.Total))) {
        t->progress.Received = now;
        t->progress.Total = total > 0 ? total : -1;
        t->observer->Progress(t->progress);
    }
    return 0;
}

// Sorts library codes into the causes the messages explain; every code not listed is a plain
// connection failure.
FetchCause CauseOfCode(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return FetchCause::NameNotFound;
        case CURLE_COULDNT_CONNECT: return FetchCause::ConnectionRefused;
        case CURLE_OPERATION_TIMEDOUT: return FetchCause::TimedOut;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING: return FetchCause::CutOff;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_TOO_MANY_REDIRECTS: return FetchCause::BadAddress;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR: return FetchCause::SecureConnection;
        default: return FetchCause::Connection;
    }
}

// Whether `bytes` are a file the reader of `kind` takes. `unfinished` gets the venues of a results
// file still in placeholder blocks.
bool MemberIsOfKind(FetchKind kind, const std::string& bytes, std::vector<int>& unfinished) {
    // The readers may throw on bytes they cannot take; CheckArchive catches that. `unfinished` is
    // written only for a results file that passes.
    switch (kind) {
        case FetchKind::Entry: return IsEntryFileText(bytes);
        case FetchKind::Racer: return IsWholeRacerFile(bytes);
        case FetchKind::Results: {
            const ResultsFile file = ResultsFileFromBytes(bytes);
            if (!IsResultsFileText(file)) return false;
            unfinished = UnfinishedVenues(file);
            return true;
        }
    }
    return false;
}

// Joins names with the ideographic comma; a number outside 1..24 shows as its two-digit text, so
// {1, 30} gives venue 1's name, the comma, then "30".
std::u16string VenueNames(const std::vector<int>& venues) {
    std::u16string names;
    for (int v : venues) {
        if (!names.empty()) names += u"、";
        names += v >= 1 && v <= kVenueNumbers ? VenueName(v) : TwoDigits(v);
    }
    return names;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Dates, names and addresses

DownloadAddresses ReadDownloadAddresses(std::u16string_view appFolder) {
    // A setting blank after trimming leaves the value DownloadAddresses starts with, so an emptied
    // setting never replaces an address with nothing.
    DownloadAddresses a;
    const AppSettings settings = ReadAppSettings(appFolder);
    auto read = [](const std::u16string& setting, std::u16string& value) {
        const std::u16string v = Trim(setting);
        if (!v.empty()) value = v;
    };
    read(settings.EntryUrl, a.EntryBase);
    read(settings.ResultsUrl, a.ResultsBase);
    read(settings.RacerUrl, a.RacerBase);
    return a;
}

void WriteDownloadAddresses(const DownloadAddresses& a, std::u16string_view appFolder) {
    // Read first and written back whole, so the other settings in the file keep their values; the
    // addresses are stored as given, untrimmed.
    AppSettings settings = ReadAppSettings(appFolder);
    settings.EntryUrl = a.EntryBase;
    settings.ResultsUrl = a.ResultsBase;
    settings.RacerUrl = a.RacerBase;
    WriteAppSettings(settings, appFolder);
}

bool IsHttpAddress(std::u16string_view address) { return IsWebAddress(address); }

std::u16string DayArchiveName(FetchKind kind, const CalendarDate& date) {
    // Every kind but Entry is named as a results file; Fetch calls this only for Entry and
    // Results.
    return ap::DayArchiveName(kind == FetchKind::Entry ? DayFileKind::Entry : DayFileKind::Results, date);
}

std::u16string RacerArchiveName(RacerPeriod period) { return RacerFileStem(period) + u".lzh"; }

std::string ArchiveUrl(std::u16string_view base, FetchKind kind, const CalendarDate& date) {
    const std::u16string name = DayArchiveName(kind, date);
    // The archive sits in a folder named by four year digits and two month digits: month 4 gives
    // "04" after the year.
    return WithSlash(base) + Digits(date.Year, 4) + Digits(date.Month, 2) + "/" + ToUtf8(name);
}

std::string RacerArchiveUrl(std::u16string_view base, RacerPeriod period) {
    return WithSlash(base) + ToUtf8(RacerArchiveName(period));
}

bool RacerFilePresent(std::u16string_view folder, const CalendarDate& date) {
    const std::u16string stem = RacerFileStem(RacerPeriodFor(date));
    // Either the archive or its unpacked text counts, both found without regard to letter case.
    return FindFileIgnoringCase(folder, stem + u".lzh") || FindFileIgnoringCase(folder, stem + u".txt");
}

std::u16string KindName(FetchKind kind) {
    switch (kind) {
        case FetchKind::Entry: return u"出走表ファイル";
        case FetchKind::Results: return u"競走結果ファイル";
        case FetchKind::Racer: return u"ファン手帳ファイル";
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Fetching

HttpTiming DefaultHttpTiming() { return TimingOverride().value_or(HttpTiming{}); }

void SetDefaultHttpTimingForTesting(std::optional<HttpTiming> timing) { TimingOverride() = timing; }

Downloader::Downloader(DownloadAddresses addresses, HttpTiming timing)
    : addresses_(std::move(addresses)), timing_(timing), today_(Today()) {}

std::string Downloader::UserAgent() {
    return "Aquaprognosis/" + ToUtf8(kProgramVersion) + " (race-day file download)";
}

// Runs under RequestMutex, which Perform holds. A host not yet asked passes at once; with 1000 ms
// spacing and the last request 300 ms ago it waits about 700 ms in naps of at most 50 ms. False
// only for a cancel. An injected sleeper_ sleeps once, and the cancel is checked only afterwards.
bool Downloader::WaitForHost(const std::string& url, const FetchObserver& observer) {
    const auto it = LastRequests().find(HostOf(url));
    if (it == LastRequests().end()) return true;
    const auto ready = it->second + timing_.Spacing;
    auto left = chr::duration_cast<chr::milliseconds>(ready - chr::steady_clock::now());
    if (left.count() <= 0) return true;
    if (sleeper_) {
        sleeper_(left);
        return !(observer.Cancelled && observer.Cancelled());
    }
    // Short naps, so a cancel is seen at once.
    while (left.count() > 0) {
        if (observer.Cancelled && observer.Cancelled()) return false;
        std::this_thread::sleep_for(std::min(left, chr::milliseconds(50)));
        left = chr::duration_cast<chr::milliseconds>(ready - chr::steady_clock::now());
    }
    return !(observer.Cancelled && observer.Cancelled());
}

ArchiveCheck CheckArchive(FetchKind kind, std::u16string_view path, std::u16string_view fileName) {
    // The wrong-content message stands until the very end, so an unreadable size, an archive that
    // cannot be read or a reader that throws all report wrong content.
    ArchiveCheck check;
    check.Message = WrongContentMessage(fileName, KindName(kind));
    std::error_code ec;
    const auto size = std::filesystem::file_size(ToFsPath(path), ec);
    if (ec) return check;
    // The size is checked before unpacking, so an oversized file is never read into memory.
    if (size > static_cast<std::uintmax_t>(kMaxArchiveBytes)) {
        check.Message = TooLargeMessage(fileName);
        return check;
    }
    const std::optional<ArchiveMember> member = ReadArchiveMemberAndName(path);
    if (!member) return check;
    // A member stored under a name with a path is refused with its own message.
    if (!IsPlainMemberName(member->StoredName)) {
        check.Message = MemberPathMessage(fileName, FromUtf8(member->StoredName));
        return check;
    }
    try {
        if (!MemberIsOfKind(kind, member->Bytes, check.UnfinishedVenues)) return check;
    } catch (const std::exception&) {
        return check;
    }
    check.Accepted = true;
    check.Message.clear();
    return check;
}

FetchOutcome Downloader::Fetch(const FetchRequest& request, const FetchObserver& observer) {
    // today_ is fixed when the Downloader is built, so a downloader kept past midnight still
    // measures the file days from the day it was made. A refused date costs no request.
    if (!IsFileDay(request.Date, today_)) {
        FetchOutcome out;
        out.Kind = request.Kind;
        out.Status = FetchStatus::DateOutOfRange;
        out.Message = DateOutOfRangeMessage(SlashDateText(request.Date), SlashDateText(FirstFileDay()),
                                            SlashDateText(LastFileDay(today_)));
        return out;
    }
    if (request.Kind != FetchKind::Racer) {
        const std::u16string& base = request.Kind == FetchKind::Entry ? addresses_.EntryBase : addresses_.ResultsBase;
        return FetchOne(request, DayArchiveName(request.Kind, request.Date), ArchiveUrl(base, request.Kind, request.Date),
                        observer);
    }
    // Each period's file appears some weeks after the period ends: until then, the one before.
    const RacerPeriod period = RacerPeriodFor(request.Date);
    FetchOutcome first =
        FetchOne(request, RacerArchiveName(period), RacerArchiveUrl(addresses_.RacerBase, period), observer);
    // Only a 404 leads to the period before; any other outcome, a failure included, is returned as
    // it is.
    if (first.HttpCode != 404) return first;
    const RacerPeriod before = PreviousPeriod(period);
    FetchOutcome second =
        FetchOne(request, RacerArchiveName(before), RacerArchiveUrl(addresses_.RacerBase, before), observer);
    // When both periods give 404 the first outcome is kept, so the message names the current
    // period's file.
    return second.HttpCode == 404 ? first : second;
}

// False only when a cancel came while waiting for the host; a failed request still returns true
// with its result in `transfer`. The lock is held through the wait, so the spacing for one host
// also holds back requests to any other.
bool Downloader::Perform(const std::string& url, HttpTransfer& transfer, const FetchObserver& observer) {
    InitCurlOnce();
    std::lock_guard<std::mutex> one(RequestMutex());
    if (!WaitForHost(url, observer)) return false;
    CURL* curl = curl_easy_init();
    if (!curl) {
        transfer.code = CURLE_FAILED_INIT;
        return true;
    }
    const std::string agent = UserAgent();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Both the first address and every redirect are limited to http and https, so a redirect
    // cannot lead to another scheme.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timing_.Connect.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timing_.Total.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, timing_.LowSpeedBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timing_.LowSpeedTime.count()));
    // No signals for timeouts, which libcurl needs when requests run outside the main thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Local addresses always bypass any configured proxy.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    // Refuses at once a body whose announced length is too large; OnData counts the others.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.cap));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer.errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // The transfer-info callback is called only with progress switched on; OnProgress relies on it
    // for cancelling.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    transfer.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.httpCode);
    curl_easy_cleanup(curl);
    // Stamped when the request ends, so the spacing runs from the end of one request to the start
    // of the next.
    LastRequests()[HostOf(url)] = chr::steady_clock::now();
    return true;
}

namespace {

struct TransferFailure {
    FetchStatus Status;
    std::u16string Message;
    FetchCause Cause = FetchCause::None;
    std::u16string Details{};
};

// The details line holds the file name, the address and the library's or server's own words,
// joined by CR, for DescribeFailures to collect.
TransferFailure FailureOfCause(FetchStatus status, FetchCause cause, const std::u16string& fileName,
                               const std::string& url, std::u16string_view said) {
    return {status, FetchFailureMessage(fileName, cause), cause,
            fileName + u": " + FromUtf8(url) + u"\r" + std::u16string(said)};
}

// What went wrong with a finished request: nullopt when it succeeded (status 200, the whole body
// written) and the body is to be judged. `closed`: the body's file closed without an error.
// `notYetOn404`: a 404 means the file is not published yet.
std::optional<TransferFailure> FailureOf(const HttpTransfer& t, bool closed, bool notYetOn404,
                                         const std::u16string& fileName, const std::u16string& folderText,
                                         const std::string& url) {
    // The order matters: a cancel, an oversized body and a failed write all end libcurl with an
    // error code too, so they are checked before the code is read as a connection failure.
    if (t.code == CURLE_ABORTED_BY_CALLBACK || (t.observer->Cancelled && t.observer->Cancelled()))
        return TransferFailure{FetchStatus::Cancelled, kFetchCancelled};
    if (t.tooLarge || t.code == CURLE_FILESIZE_EXCEEDED)
        return TransferFailure{FetchStatus::WrongContent, TooLargeMessage(fileName)};
    // A body that arrived whole but whose file did not close cleanly counts as a write failure.
    if (t.writeFailed || (t.code == CURLE_OK && !closed))
        return TransferFailure{FetchStatus::FolderNotWritable,
                               FolderNotWritableMessage(folderText, SystemErrorDescription(t.writeErrno))};
    if (t.code != CURLE_OK) {
        const char* said = t.errorText[0] ? t.errorText : curl_easy_strerror(t.code);
        return FailureOfCause(FetchStatus::ConnectionFailed, CauseOfCode(t.code), fileName, url, FromUtf8(said));
    }
    // Only status 200 is a success; every other code is an HTTP failure.
    if (t.httpCode == 200) return std::nullopt;
    const std::u16string status = u"HTTP " + IntegerText(t.httpCode);
    // A 404 becomes NotPublished only where notYetOn404 holds; elsewhere it is NotOnServer, and
    // any other status is ServerRefused.
    if (t.httpCode == 404 && notYetOn404)
        return FailureOfCause(FetchStatus::NotPublished, FetchCause::NotPublishedYet, fileName, url, status);
    return FailureOfCause(FetchStatus::HttpError, t.httpCode == 404 ? FetchCause::NotOnServer : FetchCause::ServerRefused,
                          fileName, url, status);
}

}  // namespace

FetchOutcome Downloader::FetchOne(const FetchRequest& request, const std::u16string& fileName, const std::string& url,
                                  const FetchObserver& observer) {
    FetchOutcome out;
    out.Kind = request.Kind;
    out.FileName = fileName;
    const std::string folder = FolderPath(request.Folder);
    const std::u16string folderText = request.Folder.empty() ? FromFsPath(folder) : request.Folder;
    auto fail = [&](FetchStatus status, std::u16string message, FetchCause cause = FetchCause::None,
                    std::u16string details = {}) {
        out.Status = status;
        out.Message = std::move(message);
        out.Cause = cause;
        out.Details = std::move(details);
        return out;
    };

    // A good file of that name stays; an unfinished results archive is fetched again.
    const std::optional<std::u16string> existing = FindFileIgnoringCase(FromFsPath(folder), fileName);
    const std::string target = existing ? ToFsPath(*existing).string() : folder + "/" + ToUtf8(fileName);
    if (existing && !request.Force) {
        const ArchiveCheck there = CheckArchive(request.Kind, *existing, fileName);
        if (there.Accepted && there.UnfinishedVenues.empty()) {
            out.Status = FetchStatus::AlreadyThere;
            out.Path = FromFsPath(target);
            return out;
        }
    }

    // A link, a pipe or anything else not a regular file under the archive's name stays.
    if (std::u16string refusal = OutputRule(target).Refusal(); !refusal.empty())
        return fail(FetchStatus::FolderNotWritable, std::move(refusal));

    // A folder that is missing or not a directory is reported as not found rather than by the part
    // file's errno.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(FetchStatus::FolderNotWritable, FolderNotWritableMessage(folderText, ErrorDescription(kPathNotFound)));
    PartFile part;
    if (!part.Create(folder, fileName))
        return fail(FetchStatus::FolderNotWritable, FolderNotWritableMessage(folderText, SystemErrorDescription(errno)));

    HttpTransfer transfer;
    transfer.fd = part.fd();
    transfer.observer = &observer;
    transfer.progress.Kind = request.Kind;
    transfer.progress.FileName = fileName;
    const bool sent = Perform(url, transfer, observer);
    out.HttpCode = transfer.httpCode;
    // Closed before anything is judged, a cancel included, so the descriptor never stays open; a
    // failed close makes FailureOf report the folder.
    const bool closed = part.Close();
    if (!sent) return fail(FetchStatus::Cancelled, kFetchCancelled);

    // The service answers 404 for a file it has not put out yet; a racer period's file is always
    // of the past and still appears weeks late.
    const bool notYetOn404 = request.Kind == FetchKind::Racer || request.Date >= today_;
    if (const std::optional<TransferFailure> failed = FailureOf(transfer, closed, notYetOn404, fileName, folderText, url))
        return fail(failed->Status, failed->Message, failed->Cause, failed->Details);
    // A last report with the total equal to what arrived, so a progress display reaches its end
    // even when the server gave no length.
    if (observer.Progress) observer.Progress({request.Kind, fileName, transfer.received, transfer.received});

    // The body is judged in the part file, so a bad download never replaces an archive already
    // there.
    const ArchiveCheck check = CheckArchive(request.Kind, FromFsPath(part.path()), fileName);
    if (!check.Accepted) return fail(FetchStatus::WrongContent, check.Message);
    std::u16string refusal;
    if (!part.Commit(target, refusal)) {
        if (!refusal.empty()) return fail(FetchStatus::FolderNotWritable, std::move(refusal));
        return fail(FetchStatus::FolderNotWritable, FolderNotWritableMessage(folderText, SystemErrorDescription(errno)));
    }
    out.Status = FetchStatus::Fetched;
    out.Path = FromFsPath(target);
    out.UnfinishedVenues = check.UnfinishedVenues;
    // An unfinished results archive is still Fetched and kept, with a message naming the venues
    // still pending.
    if (!out.UnfinishedVenues.empty()) out.Message = UnfinishedResultsMessage(fileName, VenueNames(out.UnfinishedVenues));
    return out;
}

// The body goes to memory, capped at maxBytes; there is no file, so `closed` is passed as true,
// and a 404 always reads as NotOnServer. A failed request leaves an empty body, and a cancel while
// waiting sets only the message.
PageFetch Downloader::FetchPage(const std::string& url, const std::u16string& name, long long maxBytes,
                                const FetchObserver& observer) {
    PageFetch out;
    HttpTransfer transfer;
    transfer.memory = &out.Body;
    transfer.cap = maxBytes;
    transfer.observer = &observer;
    transfer.progress.FileName = name;
    if (!Perform(url, transfer, observer)) {
        out.Message = kFetchCancelled;
        return out;
    }
    out.HttpCode = transfer.httpCode;
    if (const std::optional<TransferFailure> failed = FailureOf(transfer, true, false, name, {}, url)) {
        out.Status = failed->Status;
        out.Message = failed->Message;
        out.Cause = failed->Cause;
        out.Details = failed->Details;
        out.Body.clear();
        return out;
    }
    out.Status = FetchStatus::Fetched;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Messages

std::u16string FetchCauseText(FetchCause cause) {
    // None gives no text; every other cause has a sentence for the user.
    switch (cause) {
        case FetchCause::None: return {};
        case FetchCause::ConnectionRefused:
            return u"サーバーに接続できませんでした（接続を断られました）。サーバーが止まっているか、アドレスが違います。";
        case FetchCause::NameNotFound:
            return u"サーバーが見つかりませんでした。インターネットにつながっているか、アドレスが正しいか確かめてください。";
        case FetchCause::TimedOut:
            return u"時間内に応答がありませんでした（または転送が遅すぎました）。しばらくしてからもう一度ダウンロードしてください。";
        case FetchCause::CutOff: return u"転送が途中で切れました。もう一度ダウンロードしてください。";
        case FetchCause::SecureConnection: return u"安全な接続を確立できませんでした。";
        case FetchCause::BadAddress: return u"アドレスまたは転送先が正しくありません（http と https だけを使います）。";
        case FetchCause::Connection: return u"通信に失敗しました。";
        case FetchCause::NotPublishedYet: return u"まだ公開されていません。公開されてからもう一度ダウンロードしてください。";
        case FetchCause::NotOnServer: return u"サーバーにありません。その日の公式データは公開されていません。";
        case FetchCause::ServerRefused: return u"サーバーがファイルを渡しませんでした。しばらくしてからもう一度ダウンロードしてください。";
    }
    return {};
}

namespace {

std::u16string NotFetchedLine(std::u16string_view files) {
    return std::u16string(files) + u" をダウンロードできませんでした。";
}

}  // namespace

std::u16string FetchFailureMessage(std::u16string_view fileName, FetchCause cause) {
    // The "could not download" line and the cause's sentence, joined by CR.
    return NotFetchedLine(fileName) + u"\r" + FetchCauseText(cause);
}

// Successful and cancelled outcomes are skipped. Failures with a cause are grouped: one block per
// cause in order of first appearance, naming all its files joined by the ideographic comma. Two
// timeouts and a refusal give two blocks, and failures without a cause keep their own message
// after all the blocks.
FetchFailures DescribeFailures(const std::vector<FetchOutcome>& outcomes) {
    std::vector<std::pair<FetchCause, std::u16string>> causes;  // cause, its files
    std::vector<std::u16string> own;
    FetchFailures f;
    for (const FetchOutcome& o : outcomes) {
        if (o.Ok() || o.Status == FetchStatus::Cancelled) continue;
        // Details are gathered for every counted failure, those with their own message included.
        if (!o.Details.empty()) f.Details += (f.Details.empty() ? u"" : u"\r") + o.Details;
        if (o.Cause == FetchCause::None) {
            own.push_back(o.Message);
            continue;
        }
        auto it = std::find_if(causes.begin(), causes.end(), [&](const auto& c) { return c.first == o.Cause; });
        if (it == causes.end()) {
            causes.emplace_back(o.Cause, o.FileName);
        } else {
            it->second += u"、" + o.FileName;
        }
    }
    for (const auto& [cause, files] : causes)
        f.Text += (f.Text.empty() ? u"" : u"\r") + NotFetchedLine(files) + u"\r" + FetchCauseText(cause);
    for (const std::u16string& m : own) f.Text += (f.Text.empty() ? u"" : u"\r") + m;
    return f;
}

}  // namespace ap
