// The record of fetched odds, kept in the race history database beside the races: table `odds`,
// a row for each price of each fetch (race date, venue, race, bet type id, combination "1-2-3",
// odds low and high, the page's update time, the time fetched). A fetch is written in one
// transaction, so the record holds whole fetches only; fetching a race again adds a fetch beside
// the earlier ones. Reading gives a race's latest fetch: before the race the last odds the user
// saw, after it (or from a day fetched whole afterwards) the final ones.
//
// The database must be a race history already (RaceHistory::OpenExisting's test); a recording
// connection refuses the database or the files SQLite writes beside it when they are a link or
// anything but a regular file, and waits kHistoryBusyMilliseconds for another connection's write.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/race_history.h"
#include "odds/odds.h"

namespace ap {

class OddsRecord {
public:
    // HistoryError when the database is missing, locked, not a race history, or (`write`) refused.
    static std::unique_ptr<OddsRecord> Open(const std::string& path, bool write,
                                            int busyMilliseconds = kHistoryBusyMilliseconds);
    ~OddsRecord();
    OddsRecord(const OddsRecord&) = delete;
    OddsRecord& operator=(const OddsRecord&) = delete;

    // Adds one fetch of a race (all its prices) in one transaction. HistoryError on failure, the
    // record as it was.
    void Record(const RaceOdds& odds);

    // The latest fetch of a race; nullopt when none is recorded.
    std::optional<RaceOdds> Latest(int date, int venue, int race) const;
    // The latest fetch of every race of the days from..to that has one, by date, venue and race.
    std::vector<RaceOdds> LatestOfDays(int fromDate, int toDate) const;

private:
    OddsRecord() = default;
    bool HasTable() const;
    sqlite3* db_ = nullptr;
    bool recorded_ = false;  // a fetch was committed: the log goes into the file on closing
};

}  // namespace ap
