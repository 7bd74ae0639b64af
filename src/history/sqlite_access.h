// The race history's access to SQLite: a prepared statement, a statement run at once and a
// transaction rolled back unless committed. Every SQLite error becomes a HistoryError in the
// program's words (RaiseHistoryError), SQLite's `detail` text after them. For the files that keep
// tables in a history database.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "core/text.h"
#include "history/race_history.h"

namespace ap::sqlite {

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (const int r = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); r != SQLITE_OK) RaiseHistoryError(db, r);
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int i, long long v) {
        sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    Statement& Bind(int i, double v) {
        sqlite3_bind_double(st_, i, v);
        return *this;
    }
    Statement& Bind(int i, const std::u16string& v) {
        std::string utf8 = ToUtf8(v);
        sqlite3_bind_text(st_, i, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int i, std::string_view utf8) {
        sqlite3_bind_text(st_, i, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while a row is there.
    bool Step() {
        int r = sqlite3_step(st_);
        if (r == SQLITE_ROW) return true;
        if (r != SQLITE_DONE) RaiseHistoryError(db_, r);
        return false;
    }
    // Ready for the next row's values: the statement rewound and its values cleared.
    void Reset() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    void Run() {
        Step();
        sqlite3_reset(st_);
    }
    long long Int(int i) const { return sqlite3_column_int64(st_, i); }
    sqlite3_stmt* Handle() const { return st_; }
    double Real(int i) const { return sqlite3_column_double(st_, i); }
    std::u16string Text(int i) const {
        const unsigned char* t = sqlite3_column_text(st_, i);
        return t ? FromUtf8(reinterpret_cast<const char*>(t)) : std::u16string();
    }
    std::string Utf8Text(int i) const {
        const unsigned char* t = sqlite3_column_text(st_, i);
        return t ? reinterpret_cast<const char*>(t) : "";
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

inline void Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (const int r = sqlite3_exec(db, sql, nullptr, nullptr, &message); r != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errstr(r);
        sqlite3_free(message);
        RaiseHistoryError(db, r, text.c_str());
    }
}

// A transaction that is rolled back unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) { Exec(db, "BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
        Exec(db_, "COMMIT");
        done_ = true;
    }

private:
    sqlite3* db_;
    bool done_ = false;
};

}  // namespace ap::sqlite
