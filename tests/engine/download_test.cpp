/*
 * Drives the downloader against a local HTTP server from the test support code. A fetched archive
 * is kept only when its member passes the same reader checks the program uses. Every fault must
 * leave the folder as it was, whether an HTTP error, wrong content, a size or speed limit, an
 * unsafe member name, a timeout or a cancel. Each test builds a Downloader from the server's
 * addresses and quick timing, fixes its today, calls Fetch, and compares status, cause, message,
 * details and saved path. Further tests cover the name and address helpers, the settings, and how
 * failure texts are worded and merged over a run.
 */
#include "download/download.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/text.h"
#include "download_server.h"
#include "input/archive.h"
#include "input/entry_file.h"
#include "input/racer_file.h"
#include "results/results_file.h"
#include "gen/lzh.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ap::FetchKind;
using ap::FetchStatus;
using aptest::LocalHttpServer;
using aptest::ReadBytes;
using aptest::RealData;
using aptest::TempDir;
using aptest::TestData;
using aptest::WriteBytes;

// The day every fetch asks for, and the default today, so a 404 for it counts as not yet
// published.
constexpr ap::CalendarDate kDay{2024, 4, 1};

// The names are sorted so comparisons do not depend on directory order; the listing also shows any
// leftover temporary file.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Utf8(const std::u16string& s) { return ap::ToUtf8(s); }

// Quick timeouts and no spacing, so the faults do not slow the tests down; a transfer under 1 KB/s
// for 2 s is given up.
ap::HttpTiming FastTiming() { return {2000ms, 5000ms, 0ms, 1024, 2s}; }

// An archive storing `content` as member `name`, as the official service could serve it.
std::string Archive(std::string_view name, std::string_view content) { return gen::LzhStoredArchive(name, content, 0); }

// The three bases are entry, results, then racer. The entry base has no trailing slash;
// ArchiveUrl, checked below, still puts one before the month folder.
ap::DownloadAddresses AddressesOf(const LocalHttpServer& server) {
    return {ap::FromUtf8(server.Url("/B")), ap::FromUtf8(server.Url("/K/")), ap::FromUtf8(server.Url("/fan/"))};
}

// Each call builds its own Downloader, so no state carries over between fetches. The request
// always names kDay while today can vary, and that choice decides whether a 404 means not yet
// published or not on the server.
ap::FetchOutcome FetchInto(const TempDir& dir, const ap::DownloadAddresses& addresses, FetchKind kind,
                           ap::CalendarDate today = kDay, bool force = false, const ap::FetchObserver& observer = {}) {
    ap::Downloader d(addresses, FastTiming());
    d.SetToday(today);
    return d.Fetch({kind, kDay, dir.text(), force}, observer);
}

TEST(DownloadNames, PeriodsNamesAndAddresses) {
    struct Case {
        ap::CalendarDate date;
        const char* racer;
        const char* before;
    };
    const Case cases[] = {
        {{2024, 4, 1}, "fan2310.lzh", "fan2304.lzh"},  {{2024, 1, 1}, "fan2310.lzh", "fan2304.lzh"},
        {{2024, 5, 1}, "fan2404.lzh", "fan2310.lzh"},  {{2024, 10, 31}, "fan2404.lzh", "fan2310.lzh"},
        {{2024, 11, 1}, "fan2410.lzh", "fan2404.lzh"}, {{2000, 2, 29}, "fan9910.lzh", "fan9904.lzh"},
    };
    // The previous period's archive is the one the downloader tries when the file in force gives
    // 404, as a fault case below shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.racer);
        const ap::RacerPeriod p = ap::RacerPeriodFor(c.date);
        EXPECT_EQ(Utf8(ap::RacerArchiveName(p)), c.racer);
        EXPECT_EQ(Utf8(ap::RacerArchiveName(ap::PreviousPeriod(p))), c.before);
    }
    // ArchiveUrl adds a year-month folder and the lower-case day archive name, whether or not the
    // base ends with a slash.
    EXPECT_EQ(ap::ArchiveUrl(u"https://h/od2/B", FetchKind::Entry, kDay), "https://h/od2/B/202404/b240401.lzh");
    EXPECT_EQ(ap::ArchiveUrl(u"https://h/od2/K/", FetchKind::Results, {2023, 12, 31}),
              "https://h/od2/K/202312/k231231.lzh");
    EXPECT_EQ(ap::RacerArchiveUrl(u"https://h/kibetsu/", {2023, 10}), "https://h/kibetsu/fan2310.lzh");

    // ParseIsoDate accepts only zero-padded YYYY-MM-DD text that names a real day.
    ASSERT_TRUE(ap::ParseIsoDate("2024-02-29"));
    EXPECT_EQ(ap::NextDay(*ap::ParseIsoDate("2024-02-29")), (ap::CalendarDate{2024, 3, 1}));
    EXPECT_EQ(ap::NextDay({2023, 12, 31}), (ap::CalendarDate{2024, 1, 1}));
    for (const char* bad : {"2023-02-29", "2024-4-01", "2024/04/01", "20240401", "2024-13-01", ""})
        EXPECT_FALSE(ap::ParseIsoDate(bad)) << bad;
    // Only http and https addresses with a host are accepted.
    for (const char16_t* bad : {u"file:///etc/passwd", u"ftp://h/", u"https://", u"http:///x", u"www.example.jp"})
        EXPECT_FALSE(ap::IsHttpAddress(bad)) << Utf8(bad);
    EXPECT_TRUE(ap::IsHttpAddress(u"http://127.0.0.1:8080/od2/B/"));
}

// The kind checks a fetched file must pass before it takes its name.
TEST(DownloadNames, FilesAreRecognisedByTheirReaders) {
    // One real day's entry and results files, plus a racer excerpt of fixed-length records.
    const std::string entry = ReadBytes(RealData("B240401.TXT"));
    const std::string results = ReadBytes(RealData("K240401.TXT"));
    const std::string racer = ReadBytes(RealData("fan2210_excerpt_11rec.cp932.txt"));
    EXPECT_TRUE(ap::IsEntryFileText(entry));
    EXPECT_FALSE(ap::IsEntryFileText(results));
    EXPECT_FALSE(ap::IsEntryFileText(entry.substr(0, entry.size() / 2)));  // ends inside a block
    // An error page served as a body is not entry text.
    EXPECT_FALSE(ap::IsEntryFileText("<html><body>404</body></html>"));

    // Results bytes are decoded by ResultsFileFromBytes before the check. Half a file is refused,
    // and the complete day has no unfinished venues.
    EXPECT_TRUE(ap::IsResultsFileText(ap::ResultsFileFromBytes(results)));
    EXPECT_FALSE(ap::IsResultsFileText(ap::ResultsFileFromBytes(entry)));
    EXPECT_FALSE(ap::IsResultsFileText(ap::ResultsFileFromBytes(results.substr(0, results.size() / 2))));
    EXPECT_TRUE(ap::UnfinishedVenues(ap::ResultsFileFromBytes(results)).empty());

    EXPECT_TRUE(ap::IsWholeRacerFile(racer));
    EXPECT_TRUE(ap::IsWholeRacerFile(racer + "\r\n"));            // an empty last line
    // A record is 418 bytes with its line end. Two records plus 416 bytes is a third record
    // without its CR LF, which is still accepted; stopping 200 bytes into the third is refused.
    EXPECT_TRUE(ap::IsWholeRacerFile(racer.substr(0, 418 * 2 + 416)));  // last line end missing
    EXPECT_FALSE(ap::IsWholeRacerFile(racer.substr(0, 418 * 2 + 200)));  // cut inside a record
    EXPECT_FALSE(ap::IsWholeRacerFile(""));
    EXPECT_FALSE(ap::IsWholeRacerFile(entry));
}

// One row per served scenario: how the server answers, the today the downloader believes, and the
// expected status, message fragments and folder content.
struct FaultCase {
    const char* name;
    FetchKind kind;
    std::function<void(LocalHttpServer&)> serve;
    ap::CalendarDate today;
    FetchStatus status;
    // Fragments that must all appear in the user's message.
    std::vector<std::string> inMessage;
    const char* file;  // what the folder holds afterwards; nullptr: nothing
    // The file whose bytes the saved file must equal; unused when file is null.
    fs::path expected{};
};

TEST(Downloader, FetchesGoodArchivesAndRefusesEveryFault) {
    const std::string b = ReadBytes(RealData("b240401.lzh"));
    const std::string k = ReadBytes(RealData("k240401.lzh"));
    const std::string fan = ReadBytes(TestData("download/fan_period.lzh"));
    const char* bPath = "/B/202404/b240401.lzh";
    const ap::CalendarDate later{2024, 4, 5};
    const std::string entryText = ReadBytes(RealData("B240401.TXT"));
    const std::string racerText = ReadBytes(RealData("fan2210_excerpt_11rec.cp932.txt"));
    TempDir fixtures;
    // An archive the test writes around the real entry text; the last row, which serves the same
    // member, must save exactly these bytes.
    const fs::path storedEntry = fixtures / "stored.lzh";
    WriteBytes(storedEntry, Archive("B240401.TXT", entryText));
    const std::vector<FaultCase> cases = {
        {"entry archive", FetchKind::Entry, [&](auto& s) { s.Serve(bPath, b); }, kDay, FetchStatus::Fetched, {},
         "b240401.lzh", RealData("b240401.lzh")},
        {"results archive", FetchKind::Results, [&](auto& s) { s.Serve("/K/202404/k240401.lzh", k); }, kDay,
         FetchStatus::Fetched, {}, "k240401.lzh", RealData("k240401.lzh")},
        {"racer archive in force", FetchKind::Racer, [&](auto& s) { s.Serve("/fan/fan2310.lzh", fan); }, kDay,
         FetchStatus::Fetched, {}, "fan2310.lzh", TestData("download/fan_period.lzh")},
        {"racer archive of the period before", FetchKind::Racer,
         [&](auto& s) {
             // The period in force is missing, so the downloader falls back to the one before and
             // saves it under that name.
             s.Status("/fan/fan2310.lzh", 404);
             s.Serve("/fan/fan2304.lzh", fan);
         },
         kDay, FetchStatus::Fetched, {}, "fan2304.lzh", TestData("download/fan_period.lzh")},
        {"redirect to another local path", FetchKind::Entry,
         [&](auto& s) {
             // A redirect to another path on the same server is followed, and the file is saved
             // under the requested archive name.
             s.Redirect(bPath, "/mirror/b.lzh");
             s.Serve("/mirror/b.lzh", b);
         },
         kDay, FetchStatus::Fetched, {}, "b240401.lzh", RealData("b240401.lzh")},
        {"404 of today", FetchKind::Entry, [&](auto& s) { s.Status(bPath, 404); }, kDay, FetchStatus::NotPublished,
         {"b240401.lzh", "まだ公開されていません"}, nullptr},
        {"404 of a past day", FetchKind::Entry, [&](auto& s) { s.Status(bPath, 404); }, later, FetchStatus::HttpError,
         {"b240401.lzh", "サーバーにありません"}, nullptr},
        {"server error", FetchKind::Results, [&](auto& s) { s.Status("/K/202404/k240401.lzh", 503); }, kDay,
         FetchStatus::HttpError, {"k240401.lzh", "サーバーがファイルを渡しませんでした"}, nullptr},
        {"HTML page with 200", FetchKind::Entry,
         [&](auto& s) { s.Serve(bPath, "<html><body>メンテナンス中</body></html>", "text/html"); }, kDay,
         FetchStatus::WrongContent, {"b240401.lzh", "出走表ファイル"}, nullptr},
        {"empty body", FetchKind::Entry, [&](auto& s) { s.Serve(bPath, ""); }, kDay, FetchStatus::WrongContent,
         {"b240401.lzh"}, nullptr},
        {"results archive served as the entry archive", FetchKind::Entry, [&](auto& s) { s.Serve(bPath, k); }, kDay,
         FetchStatus::WrongContent, {"出走表ファイル"}, nullptr},
        {"entry archive served as the racer archive", FetchKind::Racer,
         [&](auto& s) { s.Serve("/fan/fan2310.lzh", b); }, kDay, FetchStatus::WrongContent, {"ファン手帳ファイル"},
         nullptr},
        {"body cut off mid-transfer", FetchKind::Entry, [&](auto& s) { s.CutOff(bPath, b); }, kDay,
         FetchStatus::ConnectionFailed, {"b240401.lzh", "転送が途中で切れました"}, nullptr},
        {"redirect to a file address", FetchKind::Entry, [&](auto& s) { s.Redirect(bPath, "file:///etc/passwd"); },
         kDay, FetchStatus::ConnectionFailed, {"http と https"}, nullptr},
        // The size cap, counted as the body arrives: with or without an announced length.
        {"good archive then zeros past the cap, no length", FetchKind::Entry,
         [&](auto& s) { s.ServeWithoutLength(bPath, b, ap::kMaxArchiveBytes); }, kDay, FetchStatus::WrongContent,
         {"b240401.lzh", "大きすぎます"}, nullptr},
        {"announced length past the cap", FetchKind::Entry,
         [&](auto& s) { s.ServeAnnounced(bPath, static_cast<size_t>(ap::kMaxArchiveBytes) + 1); }, kDay,
         FetchStatus::WrongContent, {"大きすぎます"}, nullptr},
        {"a trickle under the low-speed limit", FetchKind::Entry,
         [&](auto& s) { s.Trickle(bPath, b, 300ms); }, kDay, FetchStatus::ConnectionFailed,
         {"b240401.lzh", "遅すぎ"}, nullptr},
        // The readers' own test: what they would refuse is not saved.
        {"good archive then zeros within the cap", FetchKind::Entry,
         [&](auto& s) { s.ServeWithoutLength(bPath, b, 4096); }, kDay, FetchStatus::WrongContent, {"出走表ファイル"},
         nullptr},
        {"good archive then a byte after its end mark", FetchKind::Entry, [&](auto& s) { s.Serve(bPath, b + '\x1a'); },
         kDay, FetchStatus::WrongContent, {"出走表ファイル"}, nullptr},
        {"entry member cut inside a block", FetchKind::Entry,
         [&](auto& s) { s.Serve(bPath, Archive("B240401.TXT", entryText.substr(0, entryText.size() / 2))); }, kDay,
         FetchStatus::WrongContent, {"出走表ファイル"}, nullptr},
        {"racer member of a record and a half", FetchKind::Racer,
         [&](auto& s) { s.Serve("/fan/fan2310.lzh", Archive("fan2310.txt", racerText.substr(0, 418 + 200))); }, kDay,
         FetchStatus::WrongContent, {"ファン手帳ファイル"}, nullptr},
        // Member names another archiver would write outside its folder.
        {"member named with parent folders", FetchKind::Entry,
         [&](auto& s) { s.Serve(bPath, Archive("../../B240401.TXT", entryText)); }, kDay, FetchStatus::WrongContent,
         {"b240401.lzh", "../../B240401.TXT", "フォルダを含みます"}, nullptr},
        {"member named with an absolute path", FetchKind::Entry,
         [&](auto& s) { s.Serve(bPath, Archive("/tmp/B240401.TXT", entryText)); }, kDay, FetchStatus::WrongContent,
         {"フォルダを含みます"}, nullptr},
        {"member named with a Windows folder", FetchKind::Entry,
         [&](auto& s) { s.Serve(bPath, Archive("..\\B240401.TXT", entryText)); }, kDay, FetchStatus::WrongContent,
         {"フォルダを含みます"}, nullptr},
        {"member named with a drive", FetchKind::Entry,
         [&](auto& s) { s.Serve(bPath, Archive("C:B240401.TXT", entryText)); }, kDay, FetchStatus::WrongContent,
         {"フォルダを含みます"}, nullptr},
        {"the same member under a plain name", FetchKind::Entry,
         [&](auto& s) { s.Serve(bPath, Archive("B240401.TXT", entryText)); }, kDay, FetchStatus::Fetched, {},
         "b240401.lzh", storedEntry},
    };
    // Each case gets a new server and an empty folder, so one case's requests and files cannot
    // reach another.
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server;
        c.serve(server);
        TempDir dir;
        // When today equals the requested day a 404 means not yet published; when today is later
        // it means the server lacks the file.
        const ap::FetchOutcome o = FetchInto(dir, AddressesOf(server), c.kind, c.today);
        EXPECT_EQ(o.Status, c.status) << Utf8(o.Message);
        // Fragments are matched as substrings, so the wording around them can change.
        for (const std::string& part : c.inMessage) EXPECT_NE(Utf8(o.Message).find(part), std::string::npos) << Utf8(o.Message);
        if (c.file) {
            // Exactly one file means no temporary file is left beside it; its bytes and the
            // reported path must match too.
            EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{c.file});
            EXPECT_EQ(ReadBytes(dir / c.file), ReadBytes(c.expected));
            EXPECT_EQ(o.Path, ap::FromUtf8((dir / c.file).string()));
        } else {
            EXPECT_TRUE(FilesIn(dir.path()).empty());  // no temporary file either
        }
    }
}

// Days outside the window the calendar test bounds are refused for all three kinds without any
// request.
TEST(Downloader, DatesOutsideTheOfficialFilesAreRefusedBeforeAnyRequest) {
    LocalHttpServer server;
    // Only the last day inside the window reaches the server, and its 404 counts as not yet
    // published because it is after today.
    server.Status("/B/202512/b251214.lzh", 404);
    const ap::CalendarDate today{2024, 12, 14};
    struct Case {
        ap::CalendarDate date;
        FetchStatus status;
    } cases[] = {
        {{1999, 12, 31}, FetchStatus::DateOutOfRange},
        {{2100, 1, 1}, FetchStatus::DateOutOfRange},  // would be named as 2000-01-01
        {{2025, 12, 15}, FetchStatus::DateOutOfRange},
        {{2025, 12, 14}, FetchStatus::NotPublished},  // a year past today: asked for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ap::IsoDateText(c.date));
        TempDir dir;
        ap::Downloader d(AddressesOf(server), FastTiming());
        d.SetToday(today);
        // The out-of-range rows try every kind. The in-range day tries entry only, so exactly one
        // request is counted.
        const bool refused = c.status == FetchStatus::DateOutOfRange;
        for (FetchKind kind : {FetchKind::Entry, FetchKind::Results, FetchKind::Racer}) {
            if (!refused && kind != FetchKind::Entry) continue;
            const ap::FetchOutcome o = d.Fetch({kind, c.date, dir.text()});
            EXPECT_EQ(o.Status, c.status) << Utf8(o.Message);
            if (refused) {
                // The refusal states the window as slash dates.
                EXPECT_NE(Utf8(o.Message).find("2000/01/01 から 2025/12/14 まで"), std::string::npos) << Utf8(o.Message);
            }
        }
        EXPECT_TRUE(FilesIn(dir.path()).empty());
    }
    // One request for the in-range day, and none for the folder 2100 would have or for its
    // two-digit alias.
    EXPECT_EQ(server.Requests("/B/202512/b251214.lzh"), 1);
    EXPECT_EQ(server.Requests("/B/210001/b000101.lzh") + server.Requests("/B/200001/b000101.lzh"), 0);
}

// What the readers refuse is never "already there", and a refused body never replaces a good file.
TEST(Downloader, AFileTheReadersRefuseIsFetchedAgainAndNeverReplacesAGoodOne) {
    const std::string b = ReadBytes(RealData("b240401.lzh"));
    const char* path = "/B/202404/b240401.lzh";
    LocalHttpServer server;
    // ServeInTurn hands out the listed bodies one per request, in order.
    server.ServeInTurn(path, {b});
    TempDir dir;
    WriteBytes(dir / "b240401.lzh", b + std::string(4096, '\0'));  // a transfer that went on
    // The padded file fails the reader check, so it is not already there. It is fetched again and
    // ends up as exactly the archive's bytes after one request.
    EXPECT_EQ(FetchInto(dir, AddressesOf(server), FetchKind::Entry).Status, FetchStatus::Fetched);
    EXPECT_EQ(ReadBytes(dir / "b240401.lzh"), b);
    EXPECT_EQ(server.Requests(path), 1);

    LocalHttpServer endless;
    // This server sends the archive followed by zeros up to the size cap, which is refused.
    endless.ServeWithoutLength(path, b, ap::kMaxArchiveBytes);
    // Force makes the downloader ask despite the good file; the refused body must leave that file
    // untouched.
    const ap::FetchOutcome forced = FetchInto(dir, AddressesOf(endless), FetchKind::Entry, kDay, true);
    EXPECT_EQ(forced.Status, FetchStatus::WrongContent) << Utf8(forced.Message);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"b240401.lzh"});
    EXPECT_EQ(ReadBytes(dir / "b240401.lzh"), b);
}

TEST(Downloader, TheNameInsideAnArchiveIsNeverAPath) {
    LocalHttpServer server;
    server.Serve("/B/202404/b240401.lzh", ReadBytes(TestData("evil_parent.lzh")));  // member "../aq-evil-member.txt"
    TempDir dir;
    // Fetching into a subfolder lets the test see whether anything landed in its parent.
    fs::create_directories(dir / "data");
    ap::Downloader d(AddressesOf(server), FastTiming());
    const ap::FetchOutcome o = d.Fetch({FetchKind::Entry, kDay, ap::FromUtf8((dir / "data").string())});
    EXPECT_EQ(o.Status, FetchStatus::WrongContent);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"data"});
    EXPECT_TRUE(FilesIn(dir / "data").empty());
}

TEST(Downloader, AServerThatNeverAnswersTimesOut) {
    aptest::SilentListener silent;
    TempDir dir;
    // Only the entry base is set, with a 1000 ms connect limit, a 300 ms total and no spacing.
    // Whichever limit ends the wait, the outcome must be a connection failure with the timeout
    // text.
    ap::Downloader d({ap::FromUtf8(silent.Url("/B/")), u"", u""}, {1000ms, 300ms, 0ms});
    d.SetToday(kDay);
    const ap::FetchOutcome o = d.Fetch({FetchKind::Entry, kDay, dir.text()});
    EXPECT_EQ(o.Status, FetchStatus::ConnectionFailed);
    EXPECT_NE(Utf8(o.Message).find("時間内に応答がありませんでした"), std::string::npos) << Utf8(o.Message);
    EXPECT_NE(Utf8(o.Details).find("timed out"), std::string::npos) << Utf8(o.Details);  // the library's own words
    EXPECT_TRUE(FilesIn(dir.path()).empty());
}

TEST(Downloader, UnfinishedResultsAreFetchedAgainUntilComplete) {
    LocalHttpServer server;
    const char* path = "/K/202404/k240401.lzh";
    // The first request gets a results archive with one venue unfinished; the next gets the
    // complete day.
    server.ServeInTurn(path, {ReadBytes(TestData("download/k_unfinished.lzh")), ReadBytes(RealData("k240401.lzh"))});
    TempDir dir;

    // An unfinished file is still saved as Fetched, but its venue numbers are reported and the
    // message says racing is not over.
    ap::FetchOutcome first = FetchInto(dir, AddressesOf(server), FetchKind::Results);
    EXPECT_EQ(first.Status, FetchStatus::Fetched);
    EXPECT_EQ(first.UnfinishedVenues, std::vector<int>{8});
    EXPECT_NE(Utf8(first.Message).find("まだ競走が終わっていない"), std::string::npos);

    // The saved unfinished file does not count as already there, so a second request is made and
    // the complete file replaces it.
    ap::FetchOutcome second = FetchInto(dir, AddressesOf(server), FetchKind::Results);
    EXPECT_EQ(second.Status, FetchStatus::Fetched);
    EXPECT_TRUE(second.UnfinishedVenues.empty());
    EXPECT_EQ(ReadBytes(dir / "k240401.lzh"), ReadBytes(RealData("k240401.lzh")));

    // Once the file is complete it is kept, and the request count stays at two.
    ap::FetchOutcome third = FetchInto(dir, AddressesOf(server), FetchKind::Results);
    EXPECT_EQ(third.Status, FetchStatus::AlreadyThere);
    EXPECT_EQ(server.Requests(path), 2);
}

TEST(Downloader, AGoodFileIsKeptAndABadOneReplaced) {
    LocalHttpServer server;
    const char* path = "/B/202404/b240401.lzh";
    // The error page comes first, so the forced fetch below gets it, and the later refetch gets
    // the real archive.
    server.ServeInTurn(path, {"<html>busy</html>", ReadBytes(RealData("b240401.lzh"))});
    TempDir dir;
    // A good file of that name, in the official upper-case spelling: nothing is requested.
    WriteBytes(dir / "B240401.LZH", ReadBytes(RealData("b240401.lzh")));
    // The existing file is found despite its letter case and passes its reader check, so no
    // request is made.
    EXPECT_EQ(FetchInto(dir, AddressesOf(server), FetchKind::Entry).Status, FetchStatus::AlreadyThere);
    EXPECT_EQ(server.Requests(path), 0);

    // Forced, a bad answer leaves the good file as it was.
    EXPECT_EQ(FetchInto(dir, AddressesOf(server), FetchKind::Entry, kDay, true).Status, FetchStatus::WrongContent);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"B240401.LZH"});
    EXPECT_EQ(ReadBytes(dir / "B240401.LZH"), ReadBytes(RealData("b240401.lzh")));

    // A damaged file of that name is fetched again and replaced under its own spelling.
    WriteBytes(dir / "B240401.LZH", ReadBytes(TestData("truncated.lzh")));
    // The truncated file fails the check, so a request is made. The new bytes go under the
    // existing upper-case name, not a second lower-case file.
    const ap::FetchOutcome o = FetchInto(dir, AddressesOf(server), FetchKind::Entry);
    EXPECT_EQ(o.Status, FetchStatus::Fetched);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"B240401.LZH"});
    EXPECT_EQ(ReadBytes(dir / "B240401.LZH"), ReadBytes(RealData("b240401.lzh")));
}

TEST(Downloader, CancelAndAMissingFolderLeaveNothingBehind) {
    LocalHttpServer server;
    server.Serve("/B/202404/b240401.lzh", ReadBytes(RealData("b240401.lzh")));
    TempDir dir;
    std::atomic<bool> cancel{false};
    ap::FetchObserver observer;
    // Cancel is raised as soon as any bytes arrive, so the transfer stops midway and its partial
    // file must be gone.
    observer.Progress = [&](const ap::FetchProgress& p) {
        if (p.Received > 0) cancel = true;
    };
    observer.Cancelled = [&] { return cancel.load(); };
    const ap::FetchOutcome o = FetchInto(dir, AddressesOf(server), FetchKind::Entry, kDay, false, observer);
    EXPECT_EQ(o.Status, FetchStatus::Cancelled);
    EXPECT_EQ(Utf8(o.Message), "ダウンロードを中断しました。");
    EXPECT_TRUE(FilesIn(dir.path()).empty());

    // A target folder that does not exist is refused as not writable, and it is not created.
    ap::Downloader d(AddressesOf(server), FastTiming());
    const ap::FetchOutcome missing = d.Fetch({FetchKind::Entry, kDay, ap::FromUtf8((dir / "no" / "such").string())});
    EXPECT_EQ(missing.Status, FetchStatus::FolderNotWritable);
    EXPECT_NE(Utf8(missing.Message).find("に書き込めません"), std::string::npos);
    EXPECT_TRUE(FilesIn(dir.path()).empty());
}

TEST(Downloader, NamesItselfAndWaitsBetweenRequestsToOneHost) {
    LocalHttpServer server;
    server.Status("/B/202404/b240401.lzh", 404);
    server.Status("/K/202404/k240401.lzh", 404);
    TempDir dir;
    // Ten minutes of spacing between requests to one host. The sleeper hook records each wait
    // instead of sleeping.
    ap::Downloader d(AddressesOf(server), {2000ms, 5000ms, std::chrono::minutes(10)});
    std::vector<std::chrono::milliseconds> waits;
    d.SetSleeperForTesting([&](std::chrono::milliseconds w) { waits.push_back(w); });
    d.SetToday(kDay);
    d.Fetch({FetchKind::Entry, kDay, dir.text()});
    // The first fetch's waits are dropped. The second fetch goes to the same host, so it waits
    // once, for nearly the whole spacing, since little time has passed.
    waits.clear();
    d.Fetch({FetchKind::Results, kDay, dir.text()});
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_GT(waits[0], std::chrono::minutes(9));
    EXPECT_LE(waits[0], std::chrono::minutes(10));
    // Every request carries a user agent starting with the program's name and version.
    for (const std::string& agent : server.UserAgents()) EXPECT_EQ(agent.rfind("Aquaprognosis/3.23", 0), 0u) << agent;
}

TEST(DownloadSettings, AddressesHaveOfficialDefaultsAndTheirOwnSection) {
    // The program's own timing, whatever the tests set for themselves.
    const ap::HttpTiming timing = ap::DefaultHttpTiming();
    EXPECT_EQ(timing.Connect, 10s);
    EXPECT_EQ(timing.Total, 120s);
    EXPECT_EQ(timing.Spacing, 1s);

    TempDir dir;
    // An empty folder holds no settings, so the built-in official addresses are returned.
    const ap::DownloadAddresses defaults = ap::ReadDownloadAddresses(dir.text());
    EXPECT_EQ(defaults.EntryBase, u"https://www1.mbrace.or.jp/od2/B/");
    EXPECT_EQ(defaults.ResultsBase, u"https://www1.mbrace.or.jp/od2/K/");
    EXPECT_EQ(defaults.RacerBase, u"https://www.boatrace.jp/static_extra/pc_static/download/data/kibetsu/");

    // An unrelated PATH value is written first, to show the addresses go to their own DOWNLOAD
    // section without disturbing it.
    ap::WriteIniValue(u"FanDATA", u"fan2310.lzh", dir.text());
    ap::WriteDownloadAddresses({u"http://127.0.0.1:1/B/", u"http://127.0.0.1:1/K/", u"http://127.0.0.1:1/F/"},
                               dir.text());
    const ap::DownloadAddresses read = ap::ReadDownloadAddresses(dir.text());
    EXPECT_EQ(read.EntryBase, u"http://127.0.0.1:1/B/");
    EXPECT_EQ(read.RacerBase, u"http://127.0.0.1:1/F/");
    EXPECT_EQ(ap::ReadIniValue(u"PATH", u"FanDATA", dir.text()), u"fan2310.lzh");
    EXPECT_EQ(ap::ReadIniValue(u"DOWNLOAD", u"ResultsURL", dir.text()), u"http://127.0.0.1:1/K/");
    // The address key is absent from PATH and reads as empty.
    EXPECT_EQ(ap::ReadIniValue(u"PATH", u"ResultsURL", dir.text()), u"");
}

// A loopback address nothing listens on: a port the system gave out and took back.
std::string ClosedPortUrl(const std::string& path) {
    // Binding to port 0 makes the system pick a free loopback port. getsockname reads it back, and
    // after close nothing listens there, so a connection is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // ntohs turns the port back to host order for the text.
    return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + path;
}

TEST(DownloadMessages, EachFailureHasItsCauseTheSameJapaneseTextForEveryFileAndTheTechnicalTextApart) {
    const std::string b = ReadBytes(RealData("b240401.lzh"));
    const char* bPath = "/B/202404/b240401.lzh";
    const struct {
        const char* name;
        FetchKind kind;
        std::function<void(LocalHttpServer&)> serve;
        bool serverDown;
        ap::CalendarDate today;
        ap::FetchCause cause;
        const char* inDetails;  // the technical side, never in the message
    } cases[] = {
        {"server down", FetchKind::Entry, {}, true, kDay, ap::FetchCause::ConnectionRefused, "127.0.0.1"},
        {"404 of today", FetchKind::Entry, [&](auto& s) { s.Status(bPath, 404); }, false, kDay,
         ap::FetchCause::NotPublishedYet, "HTTP 404"},
        {"404 of a later day", FetchKind::Results, [&](auto& s) { s.Status("/K/202404/k240401.lzh", 404); }, false,
         {2024, 3, 30}, ap::FetchCause::NotPublishedYet, "HTTP 404"},
        {"404 of a past day", FetchKind::Results, [&](auto& s) { s.Status("/K/202404/k240401.lzh", 404); }, false,
         {2024, 4, 5}, ap::FetchCause::NotOnServer, "HTTP 404"},
        {"404 of both racer files", FetchKind::Racer,
         [&](auto& s) {
             s.Status("/fan/fan2310.lzh", 404);
             s.Status("/fan/fan2304.lzh", 404);
         },
         false, {2024, 4, 5}, ap::FetchCause::NotPublishedYet, "HTTP 404"},
        {"server error", FetchKind::Entry, [&](auto& s) { s.Status(bPath, 503); }, false, kDay,
         ap::FetchCause::ServerRefused, "HTTP 503"},
        {"cut off", FetchKind::Entry, [&](auto& s) { s.CutOff(bPath, b); }, false, kDay, ap::FetchCause::CutOff,
         "/B/202404/b240401.lzh"},
        {"redirect to a file address", FetchKind::Entry, [&](auto& s) { s.Redirect(bPath, "file:///etc/passwd"); },
         false, kDay, ap::FetchCause::BadAddress, "/B/202404/b240401.lzh"},
    };
    // A 404 for a day at or after today is NotPublishedYet, and for an earlier day NotOnServer. A
    // 404 for both racer files is NotPublishedYet even with today later.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server;
        if (c.serve) c.serve(server);
        ap::DownloadAddresses addresses = AddressesOf(server);
        // Server down swaps in a closed port for the entry base; the other bases stay empty, since
        // only entry is fetched.
        if (c.serverDown) addresses = {ap::FromUtf8(ClosedPortUrl("/B/")), u"", u""};
        TempDir dir;
        const ap::FetchOutcome o = FetchInto(dir, addresses, c.kind, c.today);
        EXPECT_EQ(o.Cause, c.cause) << Utf8(o.Message);
        // The message is exactly the shared text for the file and cause, so every file gets the
        // same wording.
        EXPECT_EQ(o.Message, ap::FetchFailureMessage(o.FileName, c.cause));
        EXPECT_NE(Utf8(o.Details).find(c.inDetails), std::string::npos) << Utf8(o.Details);
        // Details start with the file name and the loopback address requested.
        EXPECT_EQ(Utf8(o.Details).rfind(Utf8(o.FileName) + ": http://127.0.0.1:", 0), 0u) << Utf8(o.Details);
        // No English and no address in what the user reads first.
        for (char16_t ch : o.Message) EXPECT_FALSE(ch >= u'A' && ch <= u'Z') << Utf8(o.Message);
        EXPECT_TRUE(FilesIn(dir.path()).empty());
    }
}

TEST(DownloadMessages, TheTextsOfTheCauses) {
    const struct {
        ap::FetchCause cause;
        const char* text;
    } cases[] = {
        {ap::FetchCause::None, ""},
        {ap::FetchCause::ConnectionRefused, "サーバーに接続できませんでした（接続を断られました）。サーバーが止まっているか、アドレスが違います。"},
        {ap::FetchCause::NameNotFound, "サーバーが見つかりませんでした。インターネットにつながっているか、アドレスが正しいか確かめてください。"},
        {ap::FetchCause::TimedOut, "時間内に応答がありませんでした（または転送が遅すぎました）。しばらくしてからもう一度ダウンロードしてください。"},
        {ap::FetchCause::NotPublishedYet, "まだ公開されていません。公開されてからもう一度ダウンロードしてください。"},
        {ap::FetchCause::NotOnServer, "サーバーにありません。その日の公式データは公開されていません。"},
    };
    // The None cause has empty text.
    for (const auto& c : cases) EXPECT_EQ(Utf8(ap::FetchCauseText(c.cause)), c.text);
    // The failure message names the file, then a CR, then the cause text.
    EXPECT_EQ(Utf8(ap::FetchFailureMessage(u"b240401.lzh", ap::FetchCause::NotOnServer)),
              "b240401.lzh をダウンロードできませんでした。\rサーバーにありません。その日の公式データは公開されていません。");
}

// Builds an outcome as a failed fetch would. With a cause, the message is the standard failure
// text; without one, the given message stands.
ap::FetchOutcome Failed(FetchKind kind, const char16_t* file, FetchStatus status, ap::FetchCause cause,
                        const char16_t* message = u"", const char16_t* details = u"") {
    ap::FetchOutcome o;
    o.Kind = kind;
    o.FileName = file;
    o.Status = status;
    o.Cause = cause;
    o.Message = cause == ap::FetchCause::None ? std::u16string(message) : ap::FetchFailureMessage(file, cause);
    o.Details = details;
    return o;
}

TEST(DownloadMessages, ARunSaysEachCauseOnceNamingItsFiles) {
    using C = ap::FetchCause;
    const ap::FetchOutcome refusedB = Failed(FetchKind::Entry, u"b240401.lzh", FetchStatus::ConnectionFailed,
                                             C::ConnectionRefused, u"", u"b240401.lzh: http://x/B\rrefused");
    const ap::FetchOutcome refusedK = Failed(FetchKind::Results, u"k240401.lzh", FetchStatus::ConnectionFailed,
                                             C::ConnectionRefused, u"", u"k240401.lzh: http://x/K\rrefused");
    const ap::FetchOutcome refusedF = Failed(FetchKind::Racer, u"fan2310.lzh", FetchStatus::ConnectionFailed,
                                             C::ConnectionRefused, u"", u"fan2310.lzh: http://x/F\rrefused");
    const ap::FetchOutcome lateK =
        Failed(FetchKind::Results, u"k240401.lzh", FetchStatus::NotPublished, C::NotPublishedYet, u"", u"k: 404");
    const ap::FetchOutcome lateF =
        Failed(FetchKind::Racer, u"fan2310.lzh", FetchStatus::NotPublished, C::NotPublishedYet, u"", u"f: 404");
    const ap::FetchOutcome html = Failed(FetchKind::Entry, u"b240401.lzh", FetchStatus::WrongContent, C::None,
                                         u"b240401.lzh は出走表ファイルのlzhファイルではありません。保存しませんでした。");
    ap::FetchOutcome fetched;
    fetched.Status = FetchStatus::Fetched;
    fetched.FileName = u"b240401.lzh";
    ap::FetchOutcome cancelled = Failed(FetchKind::Racer, u"fan2310.lzh", FetchStatus::Cancelled, C::None, u"中断");

    const std::u16string refused = ap::FetchCauseText(C::ConnectionRefused);
    const std::u16string late = ap::FetchCauseText(C::NotPublishedYet);
    const struct {
        const char* name;
        std::vector<ap::FetchOutcome> outcomes;
        std::u16string text, details;
    } cases[] = {
        {"server down for three files", {refusedB, refusedK, refusedF},
         u"b240401.lzh、k240401.lzh、fan2310.lzh をダウンロードできませんでした。\r" + refused,
         u"b240401.lzh: http://x/B\rrefused\rk240401.lzh: http://x/K\rrefused\rfan2310.lzh: http://x/F\rrefused"},
        {"two causes, each once, in the order met", {fetched, lateK, html, lateF},
         u"k240401.lzh、fan2310.lzh をダウンロードできませんでした。\r" + late + u"\r" + html.Message,
         u"k: 404\rf: 404"},
        {"a cancel is no failure", {fetched, cancelled}, u"", u""},
        {"nothing failed", {fetched}, u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // DescribeFailures writes each cause once, in the order first met: the files with that
        // cause, then its text. Outcomes without a cause add their own message, fetched and
        // cancelled ones add nothing, and details are joined with CR. For example, lateK and lateF
        // share one sentence naming both files, then html's message follows.
        const ap::FetchFailures f = ap::DescribeFailures(c.outcomes);
        EXPECT_EQ(Utf8(f.Text), Utf8(c.text));
        EXPECT_EQ(Utf8(f.Details), Utf8(c.details));
    }
}

}  // namespace
