// The odds panel's fetch in the program: the pages at the settings' address, the odds recorded
// in the race history the model panel reads when there is one, and one line when the race's odds
// cannot be had.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/app_settings.h"
#include "core/text.h"
#include "download/download.h"
#include "download_server.h"
#include "history/race_history.h"
#include "odds/odds_page.h"
#include "odds/odds_record.h"
#include "odds_pages.h"
#include "test_support.h"
#include "ui/odds_source.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The five pages of race 1 of 桐生 on 2024/04/01 under /race/; any other race is not there.
struct OddsSite {
    aptest::LocalHttpServer server;
    OddsSite() {
        for (ap::OddsPage page : ap::kOddsPages) {
            server.server().Get("/race/" + std::string(ap::OddsPageName(page)),
                                [page](const httplib::Request& req, httplib::Response& res) {
                                    if (req.get_param_value("rno") != "1" || req.get_param_value("jcd") != "01") {
                                        res.status = 404;
                                        return;
                                    }
                                    res.set_content(aptest::OddsPageHtml(page), "text/html; charset=UTF-8");
                                });
        }
    }
};

class ProgramOdds : public ::testing::Test {
protected:
    void SetUp() override {
        ap::SetDefaultHttpTimingForTesting(ap::HttpTiming{2000ms, 5000ms, 0ms, 1024, 2s});
        ap::AppSettings settings;
        settings.OddsUrl = ap::FromUtf8(site_.server.Url("/race/"));
        ap::WriteAppSettings(settings, App());
    }
    void TearDown() override { ap::SetDefaultHttpTimingForTesting(std::nullopt); }
    std::u16string App() const { return dir_.text(); }
    std::string Db() const { return (dir_.path() / "history.db").string(); }
    ap::RaceOddsOutcome Fetch(int race) {
        return ap::ProgramOddsSource()({"20240401", 1, race, App()}, [] { return false; });
    }

    aptest::TempDir dir_;
    OddsSite site_;
};

TEST_F(ProgramOdds, FetchedOddsGoIntoTheRaceHistoryWhenThereIsOne) {
    { ap::RaceHistory create(Db()); }
    const ap::RaceOddsOutcome got = Fetch(1);
    ASSERT_TRUE(got.Odds) << ap::ToUtf8(got.Failure);
    EXPECT_TRUE(got.Failure.empty()) << ap::ToUtf8(got.Failure);
    EXPECT_EQ(static_cast<int>(got.Odds->Of(ap::OddsKind::Trifecta)->Prices.size()), 120);
    const std::optional<ap::RaceOdds> kept = ap::OddsRecord::Open(Db(), false)->Latest(20240401, 1, 1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Fetched, got.Odds->Fetched);
    EXPECT_DOUBLE_EQ(kept->Price(ap::OddsKind::Trifecta, {3, 1, 6})->Low,
                     got.Odds->Price(ap::OddsKind::Trifecta, {3, 1, 6})->Low);
}

TEST_F(ProgramOdds, WithoutARaceHistoryTheOddsAreShownAndNoDatabaseIsMade) {
    const ap::RaceOddsOutcome got = Fetch(1);
    ASSERT_TRUE(got.Odds) << ap::ToUtf8(got.Failure);
    EXPECT_TRUE(got.Failure.empty());
    EXPECT_FALSE(fs::exists(Db()));
}

TEST_F(ProgramOdds, ADatabaseThatCannotTakeThemIsSaidBesideTheOdds) {
    // Not a race history: the odds are still shown, with the reason the record failed.
    aptest::WriteBytes(Db(), "not a database");
    const ap::RaceOddsOutcome got = Fetch(1);
    ASSERT_TRUE(got.Odds);
    EXPECT_NE(got.Failure.find(u"記録できませんでした"), std::u16string::npos) << ap::ToUtf8(got.Failure);
    EXPECT_EQ(aptest::ReadBytes(Db()), "not a database");
}

TEST_F(ProgramOdds, ARaceWhoseOddsAreNotThereGivesOneLineAndNoOdds) {
    { ap::RaceHistory create(Db()); }
    const ap::RaceOddsOutcome got = Fetch(2);
    EXPECT_FALSE(got.Odds);
    EXPECT_FALSE(got.Failure.empty());
    EXPECT_EQ(got.Failure.find(u'\n'), std::u16string::npos);
    EXPECT_FALSE(ap::OddsRecord::Open(Db(), false)->Latest(20240401, 1, 2));
}

}  // namespace
