// A prepared SQLite statement, finalized with its owner: the log's database and the plant
// overview's use it alike.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace eventlog {

// Check ok() before use: a failed prepare leaves s_ null, which the destructor's finalize accepts.
// SQLite numbers Bind's parameters from 1 but result columns from 0.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v3(db, sql, -1, 0, &s_, nullptr); }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool ok() const { return s_ != nullptr; }
    sqlite3_stmt* get() { return s_; }
    Stmt& Bind(int i, int64_t v) { sqlite3_bind_int64(s_, i, v); return *this; }
    Stmt& Bind(int i, double v) { sqlite3_bind_double(s_, i, v); return *this; }
    Stmt& Bind(int i, std::string_view v) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive this call.
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& BindNull(int i) { sqlite3_bind_null(s_, i); return *this; }
    int Step() { return sqlite3_step(s_); }
    // sqlite3_reset alone keeps the old bindings; clearing them makes parameters not bound again
    // NULL.
    void Reset() { sqlite3_reset(s_); sqlite3_clear_bindings(s_); }
    int64_t Int(int col) { return sqlite3_column_int64(s_, col); }
    double Real(int col) { return sqlite3_column_double(s_, col); }
    bool Null(int col) { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
    std::string Text(int col) {
        // Text before bytes: fetching the text may convert the value, and the length must be that
        // of the converted form. NULL gives an empty string.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(s_, col))) : std::string();
    }

private:
    sqlite3_stmt* s_ = nullptr;
};

}  // namespace eventlog
