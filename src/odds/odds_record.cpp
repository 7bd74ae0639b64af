/*
 * Stores each fetched race's prices as rows of table `odds` in the race history database and reads
 * back the latest fetch of each race as `RaceOdds`. `Open` checks that the file is already a race
 * history, refusing unusual files under the database's names when writing, and then opens its own
 * SQLite connection. `Record` creates the table on first use and writes one fetch in a single
 * transaction. `LatestOfDays` keeps only each race's newest fetch and rebuilds `RaceOdds` from its
 * rows. `recorded_` ties `Record` to the checkpoint the destructor runs.
 */
#include "odds/odds_record.h"

#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <tuple>

#include "core/output_target.h"
#include "core/text.h"
#include "history/sqlite_access.h"

namespace ap {

namespace {

// `fetched` is part of the key, so fetching a race again adds rows beside the earlier fetch. The
// same fetch time and combination written twice replaces the row (INSERT OR REPLACE).
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS odds ("
    " date INTEGER NOT NULL, venue INTEGER NOT NULL, race INTEGER NOT NULL,"
    " bet TEXT NOT NULL, combination TEXT NOT NULL, low REAL NOT NULL, high REAL NOT NULL,"
    " updated TEXT NOT NULL, fetched TEXT NOT NULL,"
    " PRIMARY KEY (date, venue, race, fetched, bet, combination));";

using sqlite::Exec;
using sqlite::Statement;
using sqlite::Transaction;

// "1-2-3" of a kind; nullopt for anything else.
std::optional<std::array<int, 3>> BoatsOfText(OddsKind kind, const std::string& text) {
    // Text of n boats is n digits joined by n-1 dashes: 3 boats give 5 characters ("1-2-3"), 2
    // boats give 3 ("4-1"). Slots past n stay 0, so "4-1" gives {4, 1, 0}.
    const int n = OddsKindBoats(kind);
    if (static_cast<int>(text.size()) != 2 * n - 1) return std::nullopt;
    std::array<int, 3> boats{};
    for (int i = 0; i < n; ++i) {
        const char c = text[2 * i];
        // Even positions must hold a digit 1 to 6 and odd positions a dash. The `i > 0` test comes
        // first, so the first digit never reads before the string.
        if (c < '1' || c > '6' || (i > 0 && text[2 * i - 1] != '-')) return std::nullopt;
        boats[i] = c - '0';
    }
    return boats;
}

// "20240401" becomes 20240401, the integer the `date` column holds and `LatestOfDays` compares
// with BETWEEN. `atoi` gives 0 for text that starts with no number.
int DateNumberOf(const std::string& date) { return std::atoi(date.c_str()); }

// Turns the stored integer back into eight-digit text by padding zeros on the left, so 20240401
// stays "20240401" and 1231 becomes "00001231".
std::string DateTextOf(long long date) {
    std::string s = std::to_string(date);
    while (s.size() < 8) s.insert(s.begin(), '0');
    return s;
}

}  // namespace

std::unique_ptr<OddsRecord> OddsRecord::Open(const std::string& path, bool write, int busyMilliseconds) {
    if (write) {
        // Never a link, a pipe or a device under the database's names.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            // Tests the path itself and the "-journal", "-wal" and "-shm" files SQLite may write
            // beside it. The first non-empty refusal is raised as a HistoryError carrying its
            // text.
            const std::u16string refusal = OutputRule(path + suffix).Refusal();
            if (!refusal.empty()) throw HistoryError(ToUtf8(refusal));
        }
    }
    // The result is dropped: the call is made only for its check, before this connection is
    // opened.
    RaceHistory::OpenExisting(path, busyMilliseconds);  // a race history, or HistoryError
    // The constructor is private, so `std::make_unique` cannot reach it and plain `new` is used.
    std::unique_ptr<OddsRecord> record(new OddsRecord());
    // Neither flag includes SQLITE_OPEN_CREATE, so a missing file makes the open fail instead of
    // creating an empty database.
    const int flags = write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    // When opening fails, `record` still owns whatever handle SQLite returned, and its destructor
    // closes it as the error unwinds; `recorded_` is false, so no checkpoint runs.
    if (const int r = sqlite3_open_v2(path.c_str(), &record->db_, flags, nullptr); r != SQLITE_OK) {
        RaiseHistoryError(record->db_, r);
    }
    // Another connection's lock is retried for up to `busyMilliseconds` before a statement reports
    // busy.
    sqlite3_busy_timeout(record->db_, busyMilliseconds);
    return record;
}

OddsRecord::~OddsRecord() {
    // A TRUNCATE checkpoint copies the write-ahead log into the database file and empties the log.
    // It runs only if this connection committed a fetch, and its result is not checked.
    if (recorded_) sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
}

bool OddsRecord::HasTable() const {
    Statement st(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'odds'");
    return st.Step();
}

void OddsRecord::Record(const RaceOdds& odds) {
    // The schema and every row go into the one transaction, so a fetch is stored whole or not at
    // all.
    Transaction transaction(db_);
    // The table comes with the first fetch recorded: opening alone changes nothing.
    Exec(db_, kSchema);
    // One prepared statement serves every price: all nine parameters are rebound each time, and
    // `Reset` readies it for the next `Step`.
    Statement insert(db_,
                     "INSERT OR REPLACE INTO odds (date, venue, race, bet, combination, low, high, updated, fetched)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const KindOdds& kind : odds.Kinds) {
        for (const OddsPrice& p : kind.Prices) {
            insert.Bind(1, static_cast<long long>(DateNumberOf(odds.Date)));
            insert.Bind(2, static_cast<long long>(odds.Venue));
            insert.Bind(3, static_cast<long long>(odds.Race));
            insert.Bind(4, OddsKindId(kind.Kind));
            insert.Bind(5, OddsCombinationText(kind.Kind, p.Boats));
            insert.Bind(6, p.Low);
            insert.Bind(7, p.High);
            insert.Bind(8, odds.Updated);
            insert.Bind(9, odds.Fetched);
            insert.Step();
            insert.Reset();
        }
    }
    transaction.Commit();
    // Set only after `Commit` returns, so a `Record` that raised does not by itself cause a
    // checkpoint on closing.
    recorded_ = true;
}

std::vector<RaceOdds> OddsRecord::LatestOfDays(int fromDate, int toDate) const {
    std::vector<RaceOdds> races;
    // A history that never recorded odds has no `odds` table; it reads as no races instead of
    // failing the query.
    if (!HasTable()) return races;
    // The subquery finds each race's greatest `fetched` within the days, and the join keeps only
    // that fetch's rows. Ordering by race keeps each race's rows together, which the grouping
    // below relies on.
    Statement st(db_,
                 "SELECT o.date, o.venue, o.race, o.bet, o.combination, o.low, o.high, o.updated, o.fetched FROM odds o"
                 " JOIN (SELECT date, venue, race, MAX(fetched) AS last FROM odds WHERE date BETWEEN ? AND ?"
                 "       GROUP BY date, venue, race) l"
                 " ON o.date = l.date AND o.venue = l.venue AND o.race = l.race AND o.fetched = l.last"
                 " ORDER BY o.date, o.venue, o.race, o.bet, o.combination");
    st.Bind(1, static_cast<long long>(fromDate));
    st.Bind(2, static_cast<long long>(toDate));
    while (st.Step()) {
        const std::string date = DateTextOf(st.Int(0));
        const int venue = static_cast<int>(st.Int(1)), race = static_cast<int>(st.Int(2));
        // A new RaceOdds starts only when the race differs from the last one. `Updated` and
        // `Fetched` come from its first row; by the join, every row of that race shares `fetched`.
        if (races.empty() || races.back().Date != date || races.back().Venue != venue || races.back().Race != race) {
            RaceOdds r;
            r.Date = date;
            r.Venue = venue;
            r.Race = race;
            r.Updated = st.Utf8Text(7);
            r.Fetched = st.Utf8Text(8);
            races.push_back(std::move(r));
        }
        const std::optional<OddsKind> kind = OddsKindOfId(st.Utf8Text(3));
        if (!kind) continue;  // a bet type of a later version
        const std::optional<std::array<int, 3>> boats = BoatsOfText(*kind, st.Utf8Text(4));
        // Rows that are skipped still leave their race in `races`, so a race can come back with no
        // kinds.
        if (!boats) continue;
        RaceOdds& r = races.back();
        // Kinds follow the ORDER BY on the bet id text, not page order. Prices within a kind
        // follow the combination text, so "1-2-3" comes before "1-2-4".
        KindOdds* k = nullptr;
        for (KindOdds& existing : r.Kinds)
            if (existing.Kind == *kind) k = &existing;
        if (!k) {
            r.Kinds.push_back(KindOdds{*kind, {}});
            k = &r.Kinds.back();
        }
        OddsPrice p;
        p.Boats = *boats;
        p.Low = st.Real(5);
        p.High = st.Real(6);
        k->Prices.push_back(p);
    }
    return races;
}

std::optional<RaceOdds> OddsRecord::Latest(int date, int venue, int race) const {
    // Reads the whole day and keeps the matching race. The temporary vector lives until the loop
    // ends, so moving the element out is valid.
    for (RaceOdds& r : LatestOfDays(date, date))
        if (r.Venue == venue && r.Race == race) return std::move(r);
    return std::nullopt;
}

}  // namespace ap
