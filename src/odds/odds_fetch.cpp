/*
 * Builds the addresses of a race's odds pages from a base, fetches each page of kOddsPages in turn
 * through one Downloader, and merges what ReadOddsPage reads into one RaceOdds. The race is
 * checked before any request. The first cancelled request, failed request or unreadable page ends
 * the fetch with that page's message, so no partial odds are returned. The latest update time
 * among the pages is kept.
 */
#include "odds/odds_fetch.h"

#include <time.h>

#include <cstdio>

#include "core/app_settings.h"
#include "core/text.h"
#include "core/venues.h"

namespace ap {

namespace {

// Only the form is checked: eight ASCII digits.
bool IsDateText(std::string_view date) {
    if (date.size() != 8) return false;
    for (char c : date)
        if (c < '0' || c > '9') return false;
    return true;
}

// Minutes of an update time "9:02"; -1 for none.
int Minutes(const std::string& time) {
    // "9:02" gives 9·60 + 2 = 542; an empty or other text fails sscanf and gives -1, below any
    // real time.
    int h = 0, m = 0;
    if (std::sscanf(time.c_str(), "%d:%d", &h, &m) != 2) return -1;
    return h * 60 + m;
}

// How messages name a race: "1R 桐生 2024/04/01".
std::u16string RaceTitle(std::string_view date, int venue, int race) {
    // The win page's title "oddstf 1R …" without the page name before its first space.
    const std::u16string page = OddsPageTitle(OddsPage::WinPlace, date, venue, race);
    return page.substr(page.find(u' ') + 1);
}

}  // namespace

std::u16string ReadOddsBase(std::u16string_view appFolder) {
    const std::u16string base = Trim(ReadAppSettings(appFolder).OddsUrl);
    return base.empty() ? std::u16string(kDefaultOddsBase) : base;
}

// The base is trimmed and given a trailing "/" when it lacks one, and the venue is padded to two
// digits: venue 1, race 1 on "20240401" for the odds3t page gives
// BASE/odds3t?rno=1&jcd=01&hd=20240401.
std::string OddsPageUrl(std::u16string_view base, OddsPage page, std::string_view date, int venue, int race) {
    std::string url = ToUtf8(Trim(base));
    if (url.empty() || url.back() != '/') url += '/';
    char venueText[8];
    std::snprintf(venueText, sizeof venueText, "%02d", venue);
    return url + std::string(OddsPageName(page)) + "?rno=" + std::to_string(race) + "&jcd=" + venueText +
           "&hd=" + std::string(date);
}

std::u16string OddsNotYetMessage(std::string_view date, int venue, int race) {
    return u"オッズはまだ発表されていません（" + RaceTitle(date, venue, race) + u"）。";
}

std::string LocalTimeNowText() {
    const time_t now = ::time(nullptr);
    struct tm local {};
    // localtime_r fills the local struct rather than a shared static one.
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

OddsFetcher::OddsFetcher(std::u16string base, HttpTiming timing)
    : downloader_(DownloadAddresses{}, timing), base_(std::move(base)) {}

RaceOddsFetch OddsFetcher::FetchRace(std::string_view date, int venue, int race, const FetchObserver& observer) {
    RaceOddsFetch out;
    // Status stays at its default, Failed, for a race that cannot be asked for.
    if (!IsDateText(date) || venue < 1 || venue > kVenueNumbers || race < 1 || race > 12) {
        out.Message = u"オッズを取得するレースの指定が正しくありません（日付 " + FromUtf8(date) + u"、競艇場 " +
                      IntegerText(venue) + u"、レース " + IntegerText(race) + u"）。";
        return out;
    }
    RaceOdds odds;
    odds.Date = std::string(date);
    odds.Venue = venue;
    odds.Race = race;
    for (OddsPage page : kOddsPages) {
        const std::u16string title = OddsPageTitle(page, date, venue, race);
        const PageFetch fetched =
            downloader_.FetchPage(OddsPageUrl(base_, page, date, venue, race), title, kMaxOddsPageBytes, observer);
        if (fetched.Status == FetchStatus::Cancelled) {
            out.Status = OddsFetchStatus::Cancelled;
            out.Message = fetched.Message;
            return out;
        }
        if (fetched.Status != FetchStatus::Fetched) {
            out.Message = fetched.Message;
            out.Details = fetched.Details;
            out.HttpCode = fetched.HttpCode;
            return out;
        }
        OddsPageRead read = ReadOddsPage(page, fetched.Body, title);
        // The prices gathered from earlier pages are dropped, since odds is never returned on this
        // path.
        if (read.Status == OddsPageStatus::Unreadable) {
            out.Message = read.Message;
            return out;
        }
        // Compared as minutes, not as text: "10:15" (615) beats "9:02" (542), though it sorts
        // lower as a string. A page without a time (-1) never replaces one, and a tie keeps the
        // earlier page's time.
        if (Minutes(read.Updated) > Minutes(odds.Updated)) odds.Updated = read.Updated;
        // A NotYet page contributes only its time.
        if (read.Status == OddsPageStatus::Read)
            for (KindOdds& k : read.Kinds) odds.Kinds.push_back(std::move(k));
    }
    odds.Fetched = LocalTimeNowText();
    // Kinds stay empty only when no page read as Read, because a Read page always holds a kind
    // with prices.
    if (odds.Kinds.empty()) {
        out.Status = OddsFetchStatus::NotYet;
        out.Message = OddsNotYetMessage(date, venue, race);
        return out;
    }
    out.Status = OddsFetchStatus::Fetched;
    out.Odds = std::move(odds);
    return out;
}

}  // namespace ap
