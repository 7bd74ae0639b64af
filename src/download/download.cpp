#include "download/download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "core/app_settings.h"
#include "core/errors.h"
#include "core/files.h"
#include "raceday/race_day_store.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/venues.h"
#include "core/web_address.h"
#include "input/archive.h"
#include "input/entry_file.h"
#include "input/racer_file.h"
#include "results/results_file.h"
#include "results/results_location.h"

namespace ap {

namespace {

namespace chr = std::chrono;

// A transfer larger than the largest archive the extractor accepts is refused while it runs.
constexpr curl_off_t kMaxArchiveBytes = kMaxExtractedBytes + 1024 * 1024;
constexpr int kMaxRedirects = 5;

// One request at a time in the whole process, and the time of the last request to each host.
std::mutex& RequestMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, chr::steady_clock::time_point>& LastRequests() {
    static std::map<std::string, chr::steady_clock::time_point> last;
    return last;
}

std::optional<HttpTiming>& TimingOverride() {
    static std::optional<HttpTiming> timing;
    return timing;
}

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Digits(int value, int width) {
    std::string s = std::to_string(value);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

std::string YYMMDD(RaceDate date) { return Digits(date.Year % 100, 2) + Digits(date.Month, 2) + Digits(date.Day, 2); }

std::string WithSlash(std::u16string_view base) {
    std::string b = ToUtf8(Trim(base));
    if (b.empty() || b.back() != '/') b += '/';
    return b;
}

std::string FolderPath(std::u16string_view folder) {
    std::string f = ToFsPath(folder).string();
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f.empty() ? std::string(".") : f;
}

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

// Removes its files when the fetch ends, unless they were handed on.
class TempFiles {
public:
    ~TempFiles() {
        for (const std::string& p : paths_) ::unlink(p.c_str());
    }
    void Add(std::string path) { paths_.push_back(std::move(path)); }
    void Release(const std::string& path) { std::erase(paths_, path); }

private:
    std::vector<std::string> paths_;
};

struct Transfer {
    int fd = -1;
    long long received = 0;
    bool writeFailed = false;
    int writeErrno = 0;
    const FetchObserver* observer = nullptr;
    FetchProgress progress;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    size_t done = 0;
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
    t->received += static_cast<long long>(bytes);
    return bytes;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->observer->Cancelled && t->observer->Cancelled()) return 1;
    if (t->observer->Progress && (now != t->progress.Received || (total > 0 && total != t->progress.Total))) {
        t->progress.Received = now;
        t->progress.Total = total > 0 ? total : -1;
        t->observer->Progress(t->progress);
    }
    return 0;
}

std::u16string ConnectionReason(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return u"サーバー名を解決できませんでした。";
        case CURLE_COULDNT_CONNECT: return u"サーバーに接続できませんでした。";
        case CURLE_OPERATION_TIMEDOUT: return u"時間内に応答がありませんでした。";
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING: return u"転送が途中で切れました。";
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_TOO_MANY_REDIRECTS: return u"アドレスまたは転送先が正しくありません（http と https だけを使います）。";
        case CURLE_FILESIZE_EXCEEDED: return u"ファイルが大きすぎます。";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR: return u"安全な接続を確立できませんでした。";
        default: return u"通信に失敗しました。";
    }
}

// What a file of `kind` holds when it is what was asked for. `unfinished` gets the venues of a
// results file still in placeholder blocks.
bool MemberIsOfKind(FetchKind kind, const std::string& bytes, std::vector<int>& unfinished) {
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

// An archive at `archive` (a file of `folder`) holding one member of `kind`. The member is
// extracted into `folder` under a passing name that nobody else uses and removed again.
bool ArchiveIsOfKind(FetchKind kind, const std::string& archive, const std::string& folder,
                     std::vector<int>& unfinished) {
    std::string pattern = folder + "/.aquaprog-member-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    ::close(fd);
    TempFiles member;
    member.Add(pattern);
    const std::u16string name = FileNameOf(FromFsPath(pattern));
    if (!ExtractArchive(nullptr, FromFsPath(archive), FromFsPath(folder), name)) return false;
    try {
        return MemberIsOfKind(kind, ReadWholeFile(FromFsPath(pattern)), unfinished);
    } catch (const std::exception&) {
        return false;
    }
}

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

std::optional<RaceDate> ParseRaceDate(std::string_view text) {
    const std::optional<RaceDate> date = ParseIsoDate(text);
    if (!date || date->Year < 2000) return std::nullopt;
    return date;
}

RaceDate TodayDate() {
    const time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::u16string DateText(RaceDate date) {
    return FromUtf8(Digits(date.Year, 4) + "/" + Digits(date.Month, 2) + "/" + Digits(date.Day, 2));
}

DownloadAddresses ReadDownloadAddresses(std::u16string_view appFolder) {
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
    AppSettings settings = ReadAppSettings(appFolder);
    settings.EntryUrl = a.EntryBase;
    settings.ResultsUrl = a.ResultsBase;
    settings.RacerUrl = a.RacerBase;
    WriteAppSettings(settings, appFolder);
}

bool IsHttpAddress(std::u16string_view address) { return IsWebAddress(address); }

RacerPeriod RacerPeriodFor(RaceDate date) {
    if (date.Month >= 5 && date.Month <= 10) return {date.Year, 4};
    if (date.Month >= 11) return {date.Year, 10};
    return {date.Year - 1, 10};
}

RacerPeriod PreviousPeriod(RacerPeriod period) {
    if (period.Month == 10) return {period.Year, 4};
    return {period.Year - 1, 10};
}

std::u16string EntryArchiveName(RaceDate date) { return FromUtf8("b" + YYMMDD(date) + ".lzh"); }
std::u16string ResultsArchiveName(RaceDate date) { return FromUtf8("k" + YYMMDD(date) + ".lzh"); }
std::u16string RacerArchiveName(RacerPeriod period) {
    return FromUtf8("fan" + Digits(period.Year % 100, 2) + Digits(period.Month, 2) + ".lzh");
}

std::string ArchiveUrl(std::u16string_view base, FetchKind kind, RaceDate date) {
    const std::u16string name = kind == FetchKind::Entry ? EntryArchiveName(date) : ResultsArchiveName(date);
    return WithSlash(base) + Digits(date.Year, 4) + Digits(date.Month, 2) + "/" + ToUtf8(name);
}

std::string RacerArchiveUrl(std::u16string_view base, RacerPeriod period) {
    return WithSlash(base) + ToUtf8(RacerArchiveName(period));
}

bool RacerFilePresent(std::u16string_view folder, RaceDate date) {
    const std::u16string archive = RacerArchiveName(RacerPeriodFor(date));
    const std::u16string text = archive.substr(0, archive.size() - 3) + u"txt";
    return FindFileIgnoringCase(folder, archive) || FindFileIgnoringCase(folder, text);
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
    : addresses_(std::move(addresses)), timing_(timing), today_(TodayDate()) {}

std::string Downloader::UserAgent() {
    return "Aquaprognosis/" + ToUtf8(RaceDayStore{}.AppVersion) + " (race-day file download)";
}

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

FetchOutcome Downloader::Fetch(const FetchRequest& request, const FetchObserver& observer) {
    if (request.Kind != FetchKind::Racer) {
        const std::u16string name =
            request.Kind == FetchKind::Entry ? EntryArchiveName(request.Date) : ResultsArchiveName(request.Date);
        const std::u16string& base = request.Kind == FetchKind::Entry ? addresses_.EntryBase : addresses_.ResultsBase;
        return FetchOne(request, name, ArchiveUrl(base, request.Kind, request.Date), observer);
    }
    // Each period's file appears some weeks after the period ends: until then, the one before.
    const RacerPeriod period = RacerPeriodFor(request.Date);
    FetchOutcome first =
        FetchOne(request, RacerArchiveName(period), RacerArchiveUrl(addresses_.RacerBase, period), observer);
    if (first.HttpCode != 404) return first;
    const RacerPeriod before = PreviousPeriod(period);
    FetchOutcome second =
        FetchOne(request, RacerArchiveName(before), RacerArchiveUrl(addresses_.RacerBase, before), observer);
    return second.HttpCode == 404 ? first : second;
}

FetchOutcome Downloader::FetchOne(const FetchRequest& request, const std::u16string& fileName, const std::string& url,
                                  const FetchObserver& observer) {
    FetchOutcome out;
    out.Kind = request.Kind;
    out.FileName = fileName;
    const std::string folder = FolderPath(request.Folder);
    const std::u16string folderText = request.Folder.empty() ? FromFsPath(folder) : request.Folder;

    // A good file of that name stays; an unfinished results archive is fetched again.
    const std::optional<std::u16string> existing = FindFileIgnoringCase(FromFsPath(folder), fileName);
    const std::string target = existing ? ToFsPath(*existing).string() : folder + "/" + ToUtf8(fileName);
    if (existing && !request.Force) {
        std::vector<int> unfinished;
        if (ArchiveIsOfKind(request.Kind, target, folder, unfinished) && unfinished.empty()) {
            out.Status = FetchStatus::AlreadyThere;
            out.Path = FromFsPath(target);
            return out;
        }
    }

    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        out.Status = FetchStatus::FolderNotWritable;
        out.Message = FolderNotWritableMessage(folderText, ErrorDescription(kPathNotFound));
        return out;
    }
    TempFiles temps;
    std::string partial = folder + "/." + ToUtf8(fileName) + ".XXXXXX.part";
    Transfer transfer;
    transfer.fd = ::mkstemps(partial.data(), 5);
    if (transfer.fd < 0) {
        out.Status = FetchStatus::FolderNotWritable;
        out.Message = FolderNotWritableMessage(folderText, SystemErrorDescription(errno));
        return out;
    }
    temps.Add(partial);
    transfer.observer = &observer;
    transfer.progress.Kind = request.Kind;
    transfer.progress.FileName = fileName;

    InitCurlOnce();
    CURLcode code = CURLE_OK;
    char errorText[CURL_ERROR_SIZE] = {};
    {
        std::lock_guard<std::mutex> one(RequestMutex());
        if (!WaitForHost(url, observer)) {
            ::close(transfer.fd);
            out.Status = FetchStatus::Cancelled;
            out.Message = kFetchCancelled;
            return out;
        }
        CURL* curl = curl_easy_init();
        if (!curl) {
            ::close(transfer.fd);
            out.Status = FetchStatus::ConnectionFailed;
            out.Message = ConnectionFailedMessage(fileName, ConnectionReason(CURLE_FAILED_INIT), u"");
            return out;
        }
        const std::string agent = UserAgent();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timing_.Connect.count()));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timing_.Total.count()));
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, kMaxArchiveBytes);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        code = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.HttpCode);
        curl_easy_cleanup(curl);
        LastRequests()[HostOf(url)] = chr::steady_clock::now();
    }
    const bool closed = ::close(transfer.fd) == 0;

    if (code == CURLE_ABORTED_BY_CALLBACK || (observer.Cancelled && observer.Cancelled())) {
        out.Status = FetchStatus::Cancelled;
        out.Message = kFetchCancelled;
        return out;
    }
    if (transfer.writeFailed || (code == CURLE_OK && !closed)) {
        out.Status = FetchStatus::FolderNotWritable;
        out.Message = FolderNotWritableMessage(folderText, SystemErrorDescription(transfer.writeErrno));
        return out;
    }
    if (code != CURLE_OK) {
        out.Status = FetchStatus::ConnectionFailed;
        const std::u16string said = FromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
        out.Message = ConnectionFailedMessage(fileName, ConnectionReason(code), said);
        return out;
    }
    if (out.HttpCode != 200) {
        // The service answers 404 for a file it has not put out yet; a racer period's file is
        // always of the past and still appears weeks late.
        if (out.HttpCode == 404 && (request.Kind == FetchKind::Racer || request.Date >= today_)) {
            out.Status = FetchStatus::NotPublished;
            out.Message = NotPublishedMessage(DateText(request.Date), fileName);
        } else {
            out.Status = FetchStatus::HttpError;
            out.Message = HttpStatusMessage(fileName, out.HttpCode);
        }
        return out;
    }
    if (observer.Progress) observer.Progress({request.Kind, fileName, transfer.received, transfer.received});

    std::vector<int> unfinished;
    if (!ArchiveIsOfKind(request.Kind, partial, folder, unfinished)) {
        out.Status = FetchStatus::WrongContent;
        out.Message = WrongContentMessage(fileName, KindName(request.Kind));
        return out;
    }
    ::chmod(partial.c_str(), 0644);
    if (::rename(partial.c_str(), target.c_str()) != 0) {
        out.Status = FetchStatus::FolderNotWritable;
        out.Message = FolderNotWritableMessage(folderText, SystemErrorDescription(errno));
        return out;
    }
    temps.Release(partial);
    out.Status = FetchStatus::Fetched;
    out.Path = FromFsPath(target);
    out.UnfinishedVenues = unfinished;
    if (!unfinished.empty()) out.Message = UnfinishedResultsMessage(fileName, VenueNames(unfinished));
    return out;
}

}  // namespace ap
