#include "ui/odds_source.h"

#include <filesystem>
#include <system_error>

#include "core/text.h"
#include "model/model_forecast.h"
#include "odds/odds_fetch.h"
#include "odds/odds_record.h"

namespace ap {

namespace {

// Odds fetched from the panel go into the race history the model panel reads, when there is one:
// a user who fetches before his races builds his own record. A missing database is no fault (the
// odds are shown all the same); one that cannot take them is said beside the odds.
std::u16string RecordOdds(const RaceOdds& odds, std::u16string_view appFolder) {
    const std::string history = ModelPathsOfSettings(appFolder).History;
    std::error_code ec;
    if (history.empty() || !std::filesystem::exists(history, ec)) return {};
    try {
        OddsRecord::Open(history, true)->Record(odds);
        return {};
    } catch (const std::exception& e) {
        return u"オッズをレース履歴に記録できませんでした（" + FromUtf8(e.what()) + u"）。";
    }
}

}  // namespace

OddsSource ProgramOddsSource() {
    return [](const OddsQuery& query, const std::function<bool()>& cancelled) {
        OddsFetcher fetcher(ReadOddsBase(query.AppFolder));
        FetchObserver observer;
        observer.Cancelled = cancelled;
        RaceOddsFetch fetched = fetcher.FetchRace(query.Date, query.Venue, query.Race, observer);
        RaceOddsOutcome outcome;
        if (fetched.Status != OddsFetchStatus::Fetched) {
            outcome.Failure = fetched.Message;
            return outcome;
        }
        outcome.Failure = RecordOdds(fetched.Odds, query.AppFolder);
        outcome.Odds = std::move(fetched.Odds);
        return outcome;
    };
}

}  // namespace ap
