// Fetching a race's odds from a local server serving pages in the published layout, and keeping
// them in the history database: whole races read exactly, every faulty page refused with the
// page named and nothing recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "core/app_settings.h"
#include "core/text.h"
#include "download_server.h"
#include "history/race_history.h"
#include "odds/odds_fetch.h"
#include "odds/odds_record.h"
#include "odds_pages.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ap::OddsFetchStatus;
using ap::OddsKind;
using ap::OddsPage;
using aptest::LocalHttpServer;
using aptest::TempDir;

// The third value is the spacing kept between requests, as the politeness test shows; zero keeps
// these fetches from waiting for real.
ap::HttpTiming FastTiming() { return {2000ms, 5000ms, 0ms, 1024, 2s}; }

std::string Utf8(const std::u16string& s) { return ap::ToUtf8(s); }

// The five pages of race 1 of 桐生 on 2024/04/01 at /race/, each as `pages` gives it (published
// pages for the others); a request for another race is answered 404. The queries asked are kept.
class OddsSite {
public:
    // Each page gets either the handler given in faults, which replaces the normal one completely,
    // or a handler that records the query and serves the published page.
    explicit OddsSite(std::map<OddsPage, std::function<void(LocalHttpServer&, const std::string&)>> faults = {},
                      const aptest::OddsPageLayout& layout = {}) {
        for (OddsPage page : ap::kOddsPages) {
            const std::string path = "/race/" + std::string(ap::OddsPageName(page));
            if (auto f = faults.find(page); f != faults.end()) {
                f->second(server_, path);
                continue;
            }
            // The handlers run on the server's threads, so the list of queries is guarded by
            // mutex_.
            server_.server().Get(path, [this, page, layout](const httplib::Request& req, httplib::Response& res) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // The query is rebuilt in the fixed order rno, jcd, hd, so the tests can
                    // compare exact strings whatever order the client sent.
                    queries_.push_back(req.path + "?rno=" + req.get_param_value("rno") + "&jcd=" + req.get_param_value("jcd") +
                                       "&hd=" + req.get_param_value("hd"));
                }
                // Any race other than race 1 of venue 01 on 20240401 gets a 404, so a fetcher that
                // asks for the wrong race fails instead of reading race 1's prices.
                if (req.get_param_value("rno") != "1" || req.get_param_value("jcd") != "01" ||
                    req.get_param_value("hd") != "20240401") {
                    res.status = 404;
                    return;
                }
                res.set_content(aptest::OddsPageHtml(page, aptest::PriceOf, layout), "text/html; charset=UTF-8");
            });
        }
    }
    // The base address ends in /race/, and the fetcher appends the page names to it.
    std::u16string Base() const { return ap::FromUtf8(server_.Url("/race/")); }
    LocalHttpServer& server() { return server_; }
    // Returns a copy taken under the lock, so the caller never shares the list with running
    // handlers.
    std::vector<std::string> Queries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return queries_;
    }

private:
    LocalHttpServer server_;
    std::mutex mutex_;
    std::vector<std::string> queries_;
};

// One fetch of race 1 of venue 1 on 20240401 with no spacing, which is all the fault tests need.
ap::RaceOddsFetch FetchRaceOne(OddsSite& site) {
    ap::OddsFetcher fetcher(site.Base(), FastTiming());
    return fetcher.FetchRace("20240401", 1, 1);
}

TEST(OddsFetch, AWholeRaceIsReadFromItsFivePagesPolitely) {
    OddsSite site;
    // A ten-minute spacing together with a sleeper that only records lets the test see each wait
    // without sleeping.
    ap::OddsFetcher fetcher(site.Base(), {2000ms, 5000ms, std::chrono::minutes(10)});
    std::vector<std::chrono::milliseconds> waits;
    fetcher.SetSleeperForTesting([&](std::chrono::milliseconds w) { waits.push_back(w); });
    const ap::RaceOddsFetch got = fetcher.FetchRace("20240401", 1, 1);
    ASSERT_EQ(got.Status, OddsFetchStatus::Fetched) << Utf8(got.Message);
    EXPECT_EQ(got.Odds.Date, "20240401");
    EXPECT_EQ(got.Odds.Venue, 1);
    EXPECT_EQ(got.Odds.Race, 1);
    EXPECT_EQ(got.Odds.Updated, "9:02");
    // Fetched holds a 19-character time stamp, in the "2024-04-01 10:05:00" form used by the
    // record tests below.
    EXPECT_EQ(got.Odds.Fetched.size(), 19u);
    for (OddsKind kind : ap::kOddsKinds) {
        ASSERT_NE(got.Odds.Of(kind), nullptr) << ap::OddsKindId(kind);
        EXPECT_EQ(static_cast<int>(got.Odds.Of(kind)->Prices.size()), ap::OddsKindCombinations(kind));
    }
    // These three prices check that each table is matched to the right combination, including the
    // high end of a quinella-place range.
    EXPECT_DOUBLE_EQ(got.Odds.Price(OddsKind::Trifecta, {3, 1, 6})->Low, 316.4);
    EXPECT_DOUBLE_EQ(got.Odds.Price(OddsKind::Trio, {1, 3, 6})->Low, 136.6);
    EXPECT_DOUBLE_EQ(got.Odds.Price(OddsKind::QuinellaPlace, {2, 5})->High, 25.9);
    // The five pages are asked for in this order, each with the same race, venue and date.
    EXPECT_EQ(site.Queries(), (std::vector<std::string>{"/race/oddstf?rno=1&jcd=01&hd=20240401",
                                                         "/race/odds2tf?rno=1&jcd=01&hd=20240401",
                                                         "/race/oddsk?rno=1&jcd=01&hd=20240401",
                                                         "/race/odds3t?rno=1&jcd=01&hd=20240401",
                                                         "/race/odds3f?rno=1&jcd=01&hd=20240401"}));
    // One request at a time, the spacing kept before each but the first.
    // (the first waits too when an earlier test of this process asked the same host)
    ASSERT_GE(waits.size(), 4u);
    // Five requests give at least four waits, each close to the ten minutes set and never under
    // nine.
    for (auto w : waits) EXPECT_GT(w, std::chrono::minutes(9));
    // Every request carries the program's own user-agent prefix.
    for (const std::string& agent : site.server().UserAgents()) EXPECT_EQ(agent.rfind("Aquaprognosis/", 0), 0u) << agent;
}

TEST(OddsFetch, EveryFaultyPageEndsTheFetchNamingThePage) {
    using Serve = std::function<void(LocalHttpServer&, const std::string&)>;
    // The published trio page supplies the body for the cases that are cut off or too large.
    const std::string trio = aptest::OddsPageHtml(OddsPage::Trio);
    const struct {
        const char* name;
        OddsPage page;
        Serve serve;
        OddsFetchStatus status;
        std::vector<std::string> inMessage;
    } cases[] = {
        {"a page missing", OddsPage::Trifecta, [](auto& s, auto& p) { s.Status(p, 404); }, OddsFetchStatus::Failed,
         {"odds3t 1R 桐生 2024/04/01", "サーバーにありません"}},
        {"a server error", OddsPage::WinPlace, [](auto& s, auto& p) { s.Status(p, 503); }, OddsFetchStatus::Failed,
         {"oddstf 1R 桐生 2024/04/01", "サーバーがファイルを渡しませんでした"}},
        {"an HTML error page", OddsPage::Exacta,
         [](auto& s, auto& p) { s.Serve(p, "<html><body>ただいまメンテナンス中です</body></html>", "text/html"); },
         OddsFetchStatus::Failed, {"オッズのページ「odds2tf 1R 桐生 2024/04/01」の表が読めません"}},
        {"a table cut off", OddsPage::Trio,
         [trio](auto& s, auto& p) { s.Serve(p, trio.substr(0, trio.find("</tr>", trio.size() / 2) + 5), "text/html"); },
         OddsFetchStatus::Failed, {"オッズのページ「odds3f 1R 桐生 2024/04/01」", "３連複"}},
        {"a transfer cut off", OddsPage::QuinellaPlace, [trio](auto& s, auto& p) { s.CutOff(p, trio); },
         OddsFetchStatus::Failed, {"oddsk 1R 桐生 2024/04/01", "転送が途中で切れました"}},
        {"a huge page without a length", OddsPage::Trifecta,
         [trio](auto& s, auto& p) { s.ServeWithoutLength(p, trio, ap::kMaxOddsPageBytes); }, OddsFetchStatus::Failed,
         {"odds3t 1R 桐生 2024/04/01", "大きすぎます"}},
        {"a huge page announced", OddsPage::Trifecta,
         [](auto& s, auto& p) { s.ServeAnnounced(p, static_cast<size_t>(ap::kMaxOddsPageBytes) + 1); }, OddsFetchStatus::Failed,
         {"odds3t 1R 桐生 2024/04/01", "大きすぎます"}},
    };
    // Each case starts a fresh site with one faulty page. Whatever the fault, no kinds are kept,
    // so a failed fetch never yields part of a race.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OddsSite site({{c.page, c.serve}});
        const ap::RaceOddsFetch got = FetchRaceOne(site);
        EXPECT_EQ(got.Status, c.status);
        EXPECT_TRUE(got.Odds.Kinds.empty());
        // The message must name the page by its page name, race, venue and date, and must give the
        // reason.
        for (const std::string& part : c.inMessage) EXPECT_NE(Utf8(got.Message).find(part), std::string::npos) << Utf8(got.Message);
    }
}

TEST(OddsFetch, BeforeSalesAScratchedBoatAndWrongRacesAreToldApart) {
    {
        SCOPED_TRACE("before sales");
        // A "-" for every combination on every page stands for sales not yet open, which is
        // reported as NotYet and not as a failure.
        std::map<OddsPage, std::function<void(LocalHttpServer&, const std::string&)>> dashes;
        for (OddsPage page : ap::kOddsPages)
            dashes[page] = [page](LocalHttpServer& s, const std::string& p) {
                s.Serve(p, aptest::OddsPageHtml(page, [](OddsKind, const std::array<int, 3>&) { return "-"; }), "text/html");
            };
        OddsSite site(dashes);
        const ap::RaceOddsFetch got = FetchRaceOne(site);
        EXPECT_EQ(got.Status, OddsFetchStatus::NotYet);
        EXPECT_EQ(Utf8(got.Message), "オッズはまだ発表されていません（1R 桐生 2024/04/01）。");
    }
    {
        SCOPED_TRACE("boat 2 scratched");
        aptest::OddsPageLayout layout;
        // With boat 2 scratched its combinations disappear: the trifecta has 5·4·3 = 60 prices
        // instead of 120, and boat 2 has no win price.
        layout.Scratched = {2};
        OddsSite site({}, layout);
        const ap::RaceOddsFetch got = FetchRaceOne(site);
        ASSERT_EQ(got.Status, OddsFetchStatus::Fetched);
        EXPECT_EQ(got.Odds.Of(OddsKind::Trifecta)->Prices.size(), 60u);
        EXPECT_FALSE(got.Odds.Price(OddsKind::Win, {2, 0, 0}));
        EXPECT_TRUE(got.Odds.Price(OddsKind::Win, {3, 0, 0}));
    }
    {
        SCOPED_TRACE("a race that cannot be");
        OddsSite site;
        ap::OddsFetcher fetcher(site.Base(), FastTiming());
        // Venue 25, race 13 and a date written with dashes are refused before any request, so the
        // server records no query.
        for (const auto& [date, venue, race] : {std::tuple{"20240401", 25, 1}, {"20240401", 1, 13}, {"2024-04-01", 1, 1}}) {
            const ap::RaceOddsFetch got = fetcher.FetchRace(date, venue, race);
            EXPECT_EQ(got.Status, OddsFetchStatus::Failed);
            EXPECT_NE(Utf8(got.Message).find("レースの指定が正しくありません"), std::string::npos);
        }
        EXPECT_TRUE(site.Queries().empty());
    }
    {
        SCOPED_TRACE("cancelled");
        OddsSite site;
        ap::OddsFetcher fetcher(site.Base(), FastTiming());
        ap::FetchObserver observer;
        // An observer that reports cancellation from the start makes the fetch end as Cancelled.
        observer.Cancelled = [] { return true; };
        EXPECT_EQ(fetcher.FetchRace("20240401", 1, 1, observer).Status, OddsFetchStatus::Cancelled);
    }
}

TEST(OddsFetch, TheBaseComesFromTheSettingsAndAddressesAreBuiltFromIt) {
    TempDir dir;
    // With no settings file written, the default public base address is used.
    EXPECT_EQ(ap::ReadOddsBase(dir.text()), u"https://www.boatrace.jp/owpc/pc/race/");
    ap::AppSettings settings;
    settings.OddsUrl = u"http://127.0.0.1:9/odds";
    ap::WriteAppSettings(settings, dir.text());
    EXPECT_EQ(ap::ReadOddsBase(dir.text()), u"http://127.0.0.1:9/odds");
    // A page address is the base, a slash, the page name, then rno, jcd and hd, with the venue
    // written in two digits as the local site expects.
    EXPECT_EQ(ap::OddsPageUrl(u"http://127.0.0.1:9/odds", OddsPage::Trio, "20241231", 24, 12),
              "http://127.0.0.1:9/odds/odds3f?rno=12&jcd=24&hd=20241231");
}

// ---------------------------------------------------------------------------------------------
// The record

ap::RaceOdds SomeOdds(int race, const std::string& fetched, double shift) {
    // Three kinds are enough here. The shift makes two fetches of one race differ in the 1-2-3
    // trifecta price, so the test can tell which fetch Latest returned.
    ap::RaceOdds odds;
    odds.Date = "20240401";
    odds.Venue = 5;
    odds.Race = race;
    odds.Updated = "10:1" + std::to_string(race % 10);
    odds.Fetched = fetched;
    odds.Kinds.push_back({OddsKind::Trifecta, {{{1, 2, 3}, 12.3 + shift, 12.3 + shift}, {{6, 5, 4}, 999.9, 999.9}}});
    odds.Kinds.push_back({OddsKind::QuinellaPlace, {{{1, 6, 0}, 1.2, 3.4}}});
    odds.Kinds.push_back({OddsKind::Win, {{{2, 0, 0}, 1.0, 1.0}}});
    return odds;
}

void ExpectSameOdds(const ap::RaceOdds& a, const ap::RaceOdds& b) {
    EXPECT_EQ(a.Date, b.Date);
    EXPECT_EQ(a.Venue, b.Venue);
    EXPECT_EQ(a.Race, b.Race);
    EXPECT_EQ(a.Updated, b.Updated);
    EXPECT_EQ(a.Fetched, b.Fetched);
    // A kind present in one record and absent from the other fails at once. Prices are looked up
    // by their boats, so the two records may list them in different orders.
    for (OddsKind kind : ap::kOddsKinds) {
        ASSERT_EQ(a.Of(kind) == nullptr, b.Of(kind) == nullptr) << ap::OddsKindId(kind);
        if (!a.Of(kind)) continue;
        ASSERT_EQ(a.Of(kind)->Prices.size(), b.Of(kind)->Prices.size());
        for (const ap::OddsPrice& p : a.Of(kind)->Prices) {
            const auto q = b.Price(kind, p.Boats);
            ASSERT_TRUE(q);
            EXPECT_EQ(q->Low, p.Low);
            EXPECT_EQ(q->High, p.High);
        }
    }
}

TEST(OddsRecord, KeepsEveryFetchAndGivesARacesLatest) {
    TempDir dir;
    const std::string db = (dir / "history.db").string();
    { ap::RaceHistory create(db); }
    {
        // The history database exists but has no odds table yet, so a reader must report nothing
        // rather than fail.
        const auto reader = ap::OddsRecord::Open(db, false);
        EXPECT_FALSE(reader->Latest(20240401, 5, 1));  // no table yet: nothing recorded
    }
    const ap::RaceOdds early = SomeOdds(1, "2024-04-01 10:05:00", 0), late = SomeOdds(1, "2024-04-01 10:29:59", 5);
    const ap::RaceOdds other = SomeOdds(2, "2024-04-01 10:06:00", 1);
    {
        const auto record = ap::OddsRecord::Open(db, true);
        // Race 1 is fetched twice, with race 2 in between; the later fetch is also the one
        // recorded last, and it is the one Latest must return.
        record->Record(early);
        record->Record(other);
        record->Record(late);
    }
    const auto reader = ap::OddsRecord::Open(db, false);
    ExpectSameOdds(*reader->Latest(20240401, 5, 1), late);
    ExpectSameOdds(*reader->Latest(20240401, 5, 2), other);
    EXPECT_FALSE(reader->Latest(20240401, 5, 3));
    // LatestOfDays gives one entry per race over the date range, here in race order.
    const std::vector<ap::RaceOdds> day = reader->LatestOfDays(20240401, 20240401);
    ASSERT_EQ(day.size(), 2u);
    ExpectSameOdds(day[0], late);
    ExpectSameOdds(day[1], other);
    EXPECT_TRUE(reader->LatestOfDays(20240402, 20240430).empty());
}

TEST(OddsRecord, OnlyARaceHistoryIsWrittenAndALinkNever) {
    TempDir dir;
    const fs::path other = dir / "other.db";
    // The file begins with text resembling the SQLite header but is not a database.
    aptest::WriteBytes(other, "SQLite format 3 - not really");
    const fs::path history = dir / "history.db";
    { ap::RaceHistory create(history.string()); }
    const fs::path link = dir / "link.db";
    // A symbolic link to a real history must be refused as well, with HistoryFault::Other.
    fs::create_symlink(history, link);
    const std::string before = aptest::ReadBytes(history);
    const struct {
        const char* name;
        fs::path path;
        bool write;
        ap::HistoryFault fault;
    } cases[] = {
        {"missing", dir / "none.db", true, ap::HistoryFault::Missing},
        {"missing, to read", dir / "none.db", false, ap::HistoryFault::Missing},
        {"another file", other, true, ap::HistoryFault::Damaged},
        {"a link", link, true, ap::HistoryFault::Other},
    };
    // Every open must throw HistoryError carrying the expected fault.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ap::OddsRecord::Open(c.path.string(), c.write);
            ADD_FAILURE() << "opened";
        } catch (const ap::HistoryError& e) {
            EXPECT_EQ(e.Fault(), c.fault) << e.what();
        }
    }
    // Even when opened for writing, a missing file is not created. Neither the other file nor the
    // linked history changes by a single byte.
    EXPECT_FALSE(fs::exists(dir / "none.db"));
    EXPECT_EQ(aptest::ReadBytes(other), "SQLite format 3 - not really");
    EXPECT_EQ(aptest::ReadBytes(history), before);
}

}  // namespace
