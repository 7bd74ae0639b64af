// `aquaprog-batch odds` against a local server serving odds pages in the published layout: the
// model's tickets beside the prices (probability × odds, the margin's marks), the page before
// sales, every race of a day into the record with failures named and the run going on, and the
// faults of the command line and of the files it is given, which leave the database as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <set>
#include <sstream>

#include "batch/batch.h"
#include "core/text.h"
#include "download/download.h"
#include "download_server.h"
#include "in_process_batch.h"
#include "model/model_forecast.h"
#include "odds/odds_record.h"
#include "odds_pages.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using aptest::LocalHttpServer;
using aptest::ReadBytes;
using aptest::RealData;
using aptest::TempDir;
using aptest::TestData;
using ap::OddsKind;
using ap::OddsPage;

using aptest::CommandRun;

// True when part occurs anywhere in text.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Pages for every race asked; `answer` may replace a page of a venue and race.
class OddsCommand : public ::testing::Test {
protected:
    using Answer = std::function<bool(OddsPage, int venue, int race, httplib::Response&)>;

    void SetUp() override {
        // Sets the HTTP timing used while the test runs. TearDown sets it back to nullopt, so
        // later tests get the default again.
        ap::SetDefaultHttpTimingForTesting(ap::HttpTiming{std::chrono::seconds(2), std::chrono::seconds(5), {}});
        // One handler for each odds page name, all on the local server under /race/.
        for (OddsPage page : ap::kOddsPages) {
            server.server().Get("/race/" + std::string(ap::OddsPageName(page)),
                                [this, page](const httplib::Request& req, httplib::Response& res) {
                                    // The venue and race come from the jcd and rno query
                                    // parameters of each request.
                                    const int venue = std::stoi(req.get_param_value("jcd"));
                                    const int race = std::stoi(req.get_param_value("rno"));
                                    {
                                        // The handler may run on the server's threads, so the
                                        // request count and the set of dates asked for are only
                                        // touched under the mutex. Requests() reads the count the
                                        // same way.
                                        std::lock_guard<std::mutex> lock(mutex);
                                        ++requests;
                                        dates.insert(req.get_param_value("hd"));
                                    }
                                    // An answer that returns true has filled in the response
                                    // itself. Otherwise the standard page for that page kind is
                                    // served.
                                    if (answer && answer(page, venue, race, res)) return;
                                    res.set_content(aptest::OddsPageHtml(page), "text/html; charset=UTF-8");
                                });
        }
        // Copies the real entry and result files of 2024-04-01 and the shipped model into the
        // current folder the commands run in.
        fs::copy_file(RealData("B240401.TXT"), current / "B240401.TXT");
        fs::copy_file(RealData("K240401.TXT"), current / "K240401.TXT");
        fs::copy_file(ap::ShippedModelPath(), current / "m.ubj");
    }
    void TearDown() override { ap::SetDefaultHttpTimingForTesting(std::nullopt); }

    CommandRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), "odds");
        // Every run gets the local server's address as --odds-base, appended after the case's own
        // arguments.
        args.insert(args.end(), {"--odds-base", server.Url("/race/")});
        return aptest::RunBatchIn(args, current);
    }
    // A race history of the real day, for the model's past and the record.
    std::string History() {
        std::ostringstream out, err;
        fs::create_directories(current / "days");
        fs::copy_file(RealData("b240401.lzh"), current / "days" / "b240401.lzh");
        fs::copy_file(RealData("k240401.lzh"), current / "days" / "k240401.lzh");
        // Builds h.db from the day's two archives with RunBatch directly, in the same current
        // folder the odds runs use.
        EXPECT_EQ(ap::RunBatch({"history", "days", "-o", "h.db"}, out, err, current.text()), 0) << err.str();
        return (current / "h.db").string();
    }
    int Requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }

    LocalHttpServer server;
    TempDir current;
    Answer answer;
    std::mutex mutex;
    int requests = 0;
    std::set<std::string> dates;
};

TEST_F(OddsCommand, ShowsTheModelsTicketsWithTheirOddsAndExpectedReturns) {
    const std::string db = History();
    const CommandRun json = Run({"B240401.TXT", "--venue", "24", "--race", "1", "--model", "m.ubj", "--history", "h.db",
                                 "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["date"], "2024/04/01");
    EXPECT_EQ(j["venue"], 24);
    EXPECT_EQ(j["updated"], "9:02");
    EXPECT_EQ(j["margin"], 1.0);
    // Only the day of the entry file was asked for, in yyyymmdd form.
    EXPECT_EQ(dates, std::set<std::string>{"20240401"});
    // The number of tickets the command lists for each of the five kinds.
    const std::map<std::string, size_t> shown = {{"win", 6}, {"exacta", 5}, {"quinella", 5}, {"trifecta", 10}, {"trio", 5}};
    ASSERT_EQ(j["kinds"].size(), shown.size());
    int marked = 0, unmarked = 0;
    for (const auto& k : j["kinds"]) {
        const std::string id = k["kind"];
        SCOPED_TRACE(id);
        ASSERT_EQ(k["tickets"].size(), shown.at(id));
        // Probabilities start at most 1, and each ticket must be no more likely than the one
        // before it.
        double before = 1;
        for (const auto& t : k["tickets"]) {
            const std::string combination = t["combination"];
            std::array<int, 3> boats{};
            // Boat numbers sit at the even positions of the combination text, so "1-2-3" gives 1,
            // 2 and 3.
            for (size_t i = 0; i < combination.size(); i += 2) boats[i / 2] = combination[i] - '0';
            const double p = t["probability"], odds = t["odds"], er = t["expected_return"];
            EXPECT_LE(p, before);  // most likely first
            before = p;
            // The odds shown must equal the price the served page gives for that combination.
            EXPECT_DOUBLE_EQ(odds, std::stod(aptest::PriceOf(*ap::OddsKindOfId(id), boats)));
            EXPECT_DOUBLE_EQ(er, p * odds);
            // With the default margin of 1.0, a ticket is marked exactly when probability times
            // odds exceeds 1. For example, 0.25 × 4.8 = 1.2 is marked.
            EXPECT_EQ(t["above_margin"], er > 1.0);
            (er > 1.0 ? marked : unmarked) += 1;
        }
    }
    // The served prices yield both marked and unmarked tickets, so both branches are exercised.
    EXPECT_GT(marked, 0);
    EXPECT_GT(unmarked, 0);

    // The same race as the card's model sees it.
    std::ostringstream cardOut, cardErr;
    ASSERT_EQ(ap::RunBatch({"card", "B240401.TXT", "--venue", "24", "--race", "1", "--model", "m.ubj", "--history", "h.db"},
                           cardOut, cardErr, current.text()),
              0)
        << cardErr.str();
    const nlohmann::json card = nlohmann::json::parse(cardOut.str());
    ASSERT_TRUE(card["model"]["available"].get<bool>());
    // Kind 0 is taken to be the win list. Its single-boat combination parses to the boat number,
    // which indexes the card's win probabilities.
    for (const auto& t : j["kinds"][0]["tickets"]) {
        const int boat = std::stoi(t["combination"].get<std::string>());
        EXPECT_NEAR(t["probability"].get<double>(), card["model"]["win"][boat - 1].get<double>(), 1e-12);
    }

    // A margin above every expected return marks nothing.
    const CommandRun high = Run({"B240401.TXT", "--venue", "24", "--race", "1", "--model", "m.ubj", "--margin", "100"});
    ASSERT_EQ(high.status, 0) << high.err;
    // Marked tickets start their line with "* ", so with a margin of 100 no such line appears.
    EXPECT_FALSE(Has(high.out, "\n* ")) << high.out;
    const CommandRun text = Run({"B240401.TXT", "--venue", "24", "--race", "1", "--model", "m.ubj"});
    ASSERT_EQ(text.status, 0) << text.err;
    // The text heading gives the venue name, race, day and update time; the fetch time after "取得 "
    // is not checked.
    EXPECT_TRUE(Has(text.out, "オッズ 大村 1R 2024/04/01（オッズ更新時間 9:02、取得 ")) << text.out;
    for (const char* name : {"単勝", "２連単", "２連複", "３連単", "３連複"}) EXPECT_TRUE(Has(text.out, std::string("\n") + name + "\n"));
    // The fifth odds kind of the published layout is not among those shown.
    EXPECT_FALSE(Has(text.out, "拡連複"));
    EXPECT_TRUE(Has(text.out, "\n* "));
}

TEST_F(OddsCommand, BeforeSalesTheTicketsAreShownWithoutOdds) {
    answer = [](OddsPage page, int, int, httplib::Response& res) {
        // Every price on every page is "-", as before sales open.
        res.set_content(aptest::OddsPageHtml(page, [](OddsKind, const std::array<int, 3>&) { return "-"; }), "text/html");
        return true;
    };
    const CommandRun r = Run({"B240401.TXT", "--venue", "24", "--race", "1", "--model", "m.ubj", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    // The JSON carries a message saying the odds are not published yet, and each ticket has null
    // odds and is not marked.
    EXPECT_EQ(j["message"], "オッズはまだ発表されていません（1R 大村 2024/04/01）。");
    for (const auto& k : j["kinds"])
        for (const auto& t : k["tickets"]) {
            EXPECT_TRUE(t["odds"].is_null());
            EXPECT_FALSE(t["above_margin"].get<bool>());
        }
}

TEST_F(OddsCommand, RecordsEveryRaceOfADayNamingTheFailuresAndGoingOn) {
    const std::string db = History();
    // Venue 2 has no races that day; race 5 of venue 1 gives a page that is no odds page.
    answer = [](OddsPage page, int venue, int race, httplib::Response& res) {
        if (venue == 2) {
            res.status = 404;
            return true;
        }
        if (venue == 1 && race == 5 && page == OddsPage::Trio) {
            res.set_content("<html><body>ただいまアクセスが集中しています</body></html>", "text/html");
            return true;
        }
        return false;
    };
    const CommandRun r = Run({"--day", "2024-04-01", "--venues", "1,2", "--record", "h.db"});
    // Exit status 1 because some races failed. The run still goes through every race and reports
    // each one on standard error.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "桐生 1R 2024/04/01: 記録しました（オッズ更新時間 9:02）")) << r.err;
    EXPECT_TRUE(Has(r.err, "桐生 5R 2024/04/01: オッズのページ「odds3f 5R 桐生 2024/04/01」の表が読めません")) << r.err;
    // Venue 2's first race not on the server: its other races are not asked for.
    EXPECT_TRUE(Has(r.err, "戸田 1R 2024/04/01: ")) << r.err;
    EXPECT_TRUE(Has(r.err, "戸田: この日の開催がないため、2R 以降は取得しません。")) << r.err;
    EXPECT_FALSE(Has(r.err, "戸田 2R")) << r.err;
    // Venue 1's 12 races at five pages each make 60 requests, and race 5 still asks for all its
    // pages. Venue 2 adds only the one request that got 404.
    EXPECT_EQ(Requests(), 12 * 5 + 1);
    // 11 recorded races: every race of venue 1 but race 5. The two failures are venue 1 race 5 and
    // venue 2 race 1.
    EXPECT_TRUE(Has(r.out, "記録したレース: 11、オッズがまだないレース: 0、取得できなかったレース: 2")) << r.out;
    const auto record = ap::OddsRecord::Open(db, false);
    for (int race = 1; race <= 12; ++race) {
        SCOPED_TRACE(race);
        const std::optional<ap::RaceOdds> odds = record->Latest(20240401, 1, race);
        // Race 5 has no record, because its trio page could not be read.
        EXPECT_EQ(odds.has_value(), race != 5);
        // A full trifecta record has 6 × 5 × 4 = 120 ordered combinations.
        if (odds) EXPECT_EQ(odds->Of(OddsKind::Trifecta)->Prices.size(), 120u);
        EXPECT_FALSE(record->Latest(20240401, 2, race));
    }
}

TEST_F(OddsCommand, FaultsAreToldAndLeaveTheDatabaseAsItWas) {
    const std::string db = History();
    // Keeps the bytes of the database so the end of the test can show that no case changed it.
    const std::string before = ReadBytes(db);
    aptest::WriteBytes(current / "other.db", "not a database");
    // Every trifecta page gets 404, so a race can never be completely fetched in this test.
    answer = [](OddsPage page, int, int, httplib::Response& res) {
        if (page != OddsPage::Trifecta) return false;
        res.status = 404;
        return true;
    };
    const std::vector<std::string> race = {"B240401.TXT", "--venue", "24", "--race", "1", "--model", "m.ubj"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = race;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string inErr;
        // Whether the case may reach the server. Cases refused before any fetch must not change
        // the request count.
        bool requests;
    } cases[] = {
        {"a page missing", with({"--record", "h.db"}), 1, "odds3t 1R 大村 2024/04/01", true},
        {"a margin of zero", with({"--margin", "0"}), 2, "--margin には", false},
        {"a margin that is no number", with({"--margin", "1.0x"}), 2, "--margin には", false},
        {"an address that is not http", with({"--odds-base", "file:///etc/"}), 2, "--odds-base", false},
        {"a venue not in the entry file", {"B240401.TXT", "--venue", "1", "--race", "1", "--model", "m.ubj"}, 1, "", false},
        {"no entry file", {"B990101.TXT", "--venue", "24", "--race", "1", "--model", "m.ubj"}, 1, "", false},
        {"a model that cannot be read", {"B240401.TXT", "--venue", "24", "--race", "1", "--model", "K240401.TXT"}, 1,
         "学習モデルのファイル", false},
        {"a record that is not a race history", with({"--record", "other.db"}), 1, "にオッズを記録できません", false},
        {"a day without venues", {"--day", "2024-04-01", "--record", "h.db"}, 2, "--venues", false},
        {"a venue past 24", {"--day", "2024-04-01", "--venues", "1,25", "--record", "h.db"}, 2, "--venues には", false},
        {"a day that is no date", {"--day", "2024-4-1", "--venues", "1", "--record", "h.db"}, 2, "", false},
        {"a day without a record", {"--day", "2024-04-01", "--venues", "1"}, 2, "--record", false},
        {"a day recorded into another file", {"--day", "2024-04-01", "--venues", "1", "--record", "other.db"}, 1,
         "にオッズを記録できません", false},
        {"an entry file with the day form", {"B240401.TXT", "--day", "2024-04-01", "--venues", "1", "--record", "h.db"}, 2,
         "入力ファイルは指定できません", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int requestsBefore = Requests();
        const CommandRun r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(Has(r.err, c.inErr)) << r.err;
        // No case writes anything to standard output.
        EXPECT_TRUE(r.out.empty()) << r.out;
        if (!c.requests) EXPECT_EQ(Requests(), requestsBefore);
    }
    // Neither the history database nor the plain-text file may be changed by any case.
    EXPECT_EQ(ReadBytes(db), before);
    EXPECT_EQ(ReadBytes(current / "other.db"), "not a database");
}

}  // namespace
