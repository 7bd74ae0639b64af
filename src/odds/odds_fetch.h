// Fetching a race's odds from the official site: its five odds pages (oddstf, odds2tf, oddsk,
// odds3t, odds3f) at "BASE" + page + "?rno=R&jcd=VV&hd=YYYYMMDD", read into one RaceOdds.
//
// The requests go through the download module's fetcher, with its politeness: one request at a
// time in the whole process, at least the timing's spacing between two requests to the site, the
// program's User-Agent, connect and total time limits, and each page cut off past
// kMaxOddsPageBytes as it arrives. A race's odds are given whole or not at all: a page that cannot
// be fetched or read ends the fetch with its message. Nothing here raises.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "download/download.h"
#include "odds/odds.h"
#include "odds/odds_page.h"

namespace ap {

inline constexpr char16_t kDefaultOddsBase[] = u"https://www.boatrace.jp/owpc/pc/race/";

// The base of the odds pages in the settings file of `appFolder` ([DOWNLOAD] OddsURL), the
// official one when the key is missing or empty.
std::u16string ReadOddsBase(std::u16string_view appFolder);

// "BASE" + "odds3t?rno=1&jcd=01&hd=20240401" (`date` "YYYYMMDD").
std::string OddsPageUrl(std::u16string_view base, OddsPage page, std::string_view date, int venue, int race);

enum class OddsFetchStatus {
    Fetched,    // prices of at least one page
    NotYet,     // every page read, none with a price (before sales)
    Failed,     // a page could not be fetched or read: Message says which and why
    Cancelled,
};

struct RaceOddsFetch {
    OddsFetchStatus Status = OddsFetchStatus::Failed;
    RaceOdds Odds;            // Fetched: the prices, Updated (the latest page's) and Fetched set
    std::u16string Message;   // why not (NotYet too)
    std::u16string Details;   // the technical side of a failed request
    long HttpCode = 0;        // the server's status of the request that failed (0: none)
};

// "オッズはまだ発表されていません（1R 桐生 2024/04/01）。"
std::u16string OddsNotYetMessage(std::string_view date, int venue, int race);

class OddsFetcher {
public:
    explicit OddsFetcher(std::u16string base = kDefaultOddsBase, HttpTiming timing = DefaultHttpTiming());

    // As Downloader's: the wait between requests, recorded instead of slept.
    void SetSleeperForTesting(std::function<void(std::chrono::milliseconds)> sleeper) {
        downloader_.SetSleeperForTesting(std::move(sleeper));
    }

    // The five pages of race `race` (1..12) of venue `venue` (1..24) on `date` ("YYYYMMDD").
    RaceOddsFetch FetchRace(std::string_view date, int venue, int race, const FetchObserver& observer = {});

private:
    Downloader downloader_;
    std::u16string base_;
};

// The local time now, "YYYY-MM-DD HH:MM:SS" (the time a fetch is recorded with).
std::string LocalTimeNowText();

}  // namespace ap
