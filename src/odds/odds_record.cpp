#include "odds/odds_record.h"

#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <tuple>

#include "core/output_target.h"
#include "core/text.h"

namespace ap {

namespace {

constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS odds ("
    " date INTEGER NOT NULL, venue INTEGER NOT NULL, race INTEGER NOT NULL,"
    " bet TEXT NOT NULL, combination TEXT NOT NULL, low REAL NOT NULL, high REAL NOT NULL,"
    " updated TEXT NOT NULL, fetched TEXT NOT NULL,"
    " PRIMARY KEY (date, venue, race, fetched, bet, combination));";

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (const int r = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); r != SQLITE_OK) RaiseHistoryError(db, r);
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void Bind(int i, long long v) { sqlite3_bind_int64(st_, i, v); }
    void Bind(int i, double v) { sqlite3_bind_double(st_, i, v); }
    void Bind(int i, const std::string& v) { sqlite3_bind_text(st_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
    bool Step() {
        const int r = sqlite3_step(st_);
        if (r == SQLITE_ROW) return true;
        if (r == SQLITE_DONE) return false;
        RaiseHistoryError(db_, r);
    }
    void Reset() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    long long Int(int c) const { return sqlite3_column_int64(st_, c); }
    double Real(int c) const { return sqlite3_column_double(st_, c); }
    std::string Text(int c) const {
        const unsigned char* t = sqlite3_column_text(st_, c);
        return t ? reinterpret_cast<const char*>(t) : "";
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
    if (const int r = sqlite3_exec(db, sql, nullptr, nullptr, nullptr); r != SQLITE_OK) RaiseHistoryError(db, r);
}

std::string CombinationText(OddsKind kind, const std::array<int, 3>& boats) {
    std::string s;
    for (int i = 0; i < OddsKindBoats(kind); ++i) {
        if (i) s += '-';
        s += static_cast<char>('0' + boats[i]);
    }
    return s;
}

// "1-2-3" of a kind; nullopt for anything else.
std::optional<std::array<int, 3>> BoatsOfText(OddsKind kind, const std::string& text) {
    const int n = OddsKindBoats(kind);
    if (static_cast<int>(text.size()) != 2 * n - 1) return std::nullopt;
    std::array<int, 3> boats{};
    for (int i = 0; i < n; ++i) {
        const char c = text[2 * i];
        if (c < '1' || c > '6' || (i > 0 && text[2 * i - 1] != '-')) return std::nullopt;
        boats[i] = c - '0';
    }
    return boats;
}

int DateNumberOf(const std::string& date) { return std::atoi(date.c_str()); }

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
            const std::u16string refusal = OutputRule(path + suffix).Refusal();
            if (!refusal.empty()) throw HistoryError(ToUtf8(refusal));
        }
    }
    RaceHistory::OpenExisting(path, busyMilliseconds);  // a race history, or HistoryError
    std::unique_ptr<OddsRecord> record(new OddsRecord());
    const int flags = write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (const int r = sqlite3_open_v2(path.c_str(), &record->db_, flags, nullptr); r != SQLITE_OK) {
        RaiseHistoryError(record->db_, r);
    }
    sqlite3_busy_timeout(record->db_, busyMilliseconds);
    return record;
}

OddsRecord::~OddsRecord() {
    if (recorded_) sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
}

bool OddsRecord::HasTable() const {
    Statement st(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'odds'");
    return st.Step();
}

void OddsRecord::Record(const RaceOdds& odds) {
    Exec(db_, "BEGIN IMMEDIATE");
    try {
        // The table comes with the first fetch recorded: opening alone changes nothing.
        Exec(db_, kSchema);
        Statement insert(db_,
                         "INSERT OR REPLACE INTO odds (date, venue, race, bet, combination, low, high, updated, fetched)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const KindOdds& kind : odds.Kinds) {
            for (const OddsPrice& p : kind.Prices) {
                insert.Bind(1, static_cast<long long>(DateNumberOf(odds.Date)));
                insert.Bind(2, static_cast<long long>(odds.Venue));
                insert.Bind(3, static_cast<long long>(odds.Race));
                insert.Bind(4, std::string(OddsKindId(kind.Kind)));
                insert.Bind(5, CombinationText(kind.Kind, p.Boats));
                insert.Bind(6, p.Low);
                insert.Bind(7, p.High);
                insert.Bind(8, odds.Updated);
                insert.Bind(9, odds.Fetched);
                insert.Step();
                insert.Reset();
            }
        }
        Exec(db_, "COMMIT");
        recorded_ = true;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<RaceOdds> OddsRecord::LatestOfDays(int fromDate, int toDate) const {
    std::vector<RaceOdds> races;
    if (!HasTable()) return races;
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
        if (races.empty() || races.back().Date != date || races.back().Venue != venue || races.back().Race != race) {
            RaceOdds r;
            r.Date = date;
            r.Venue = venue;
            r.Race = race;
            r.Updated = st.Text(7);
            r.Fetched = st.Text(8);
            races.push_back(std::move(r));
        }
        const std::optional<OddsKind> kind = OddsKindOfId(st.Text(3));
        if (!kind) continue;  // a bet type of a later version
        const std::optional<std::array<int, 3>> boats = BoatsOfText(*kind, st.Text(4));
        if (!boats) continue;
        RaceOdds& r = races.back();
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
    for (RaceOdds& r : LatestOfDays(date, date))
        if (r.Venue == venue && r.Race == race) return std::move(r);
    return std::nullopt;
}

}  // namespace ap
