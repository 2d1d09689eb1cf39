// The log's database: one SQLite file ("C:\Corvane\overtravel.db" on the monitor), in WAL mode
// with full synchronous commits, so that a commit that returned survives a kill and a power cut
// and a cut during one leaves the database as it was before it.
//
// One Store is one connection. The log's writer owns a read-write one; the Events window and
// the export open their own read-only ones, which WAL lets read while the writer writes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "eventlog/records.h"

struct sqlite3;

namespace eventlog {

// What went wrong, as far as the monitor's reaction depends on it.
enum class StoreFault { None, Full, ReadOnly, Damaged, Busy, Other };

struct StoreError {
    StoreFault fault = StoreFault::None;
    std::string text;  // SQLite's message, for the state line and standard error
    explicit operator bool() const { return fault != StoreFault::None; }
};

// Strokes counted over a period.
struct StrokeCounts {
    int64_t strokes = 0;
    int64_t byClass[kStrokeClasses] = {};
    int64_t InSpec() const { return byClass[0]; }
};

struct TrendPoint {
    int64_t timeUs = 0;   // the middle of the bucket's strokes
    double restVolts = 0; // their mean
};

struct EventFilter {
    int64_t fromUs = INT64_MIN;  // inclusive
    int64_t toUs = INT64_MAX;    // exclusive
    uint32_t kinds = ~0u;        // bit (1 << kind) set: wanted
    int64_t limit = INT64_MAX;   // newest first, at most this many
};

class Store {
public:
    enum class Access { ReadWrite, ReadOnly };

    // Opens the database at a native path; ReadWrite creates it (and its tables) when missing.
    static std::unique_ptr<Store> Open(const std::string& path, Access access, StoreError* error);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // ---- Writing ----
    // The first stroke number this connection may hand out: above every number stored or
    // reserved before. Reserves a block beyond it, so that numbers handed out but lost with an
    // unfinished batch are not handed out again after a restart.
    int64_t ReserveSeq(StoreError* error);
    // One transaction: all of them or none.
    bool Append(std::span<const Stroke> strokes, std::span<const Event> events, StoreError* error);
    // Deletes what is older than keepFromUs, then the oldest strokes and events until the data
    // take at most maxBytes, and gives the freed pages back to the file system. The number of
    // strokes deleted, or -1 on an error.
    int64_t Prune(int64_t keepFromUs, int64_t maxBytes, StoreError* error);
    // Pages in use times the page size: what the data take, whatever the file's free pages.
    int64_t UsedBytes();

    // ---- Reading ----
    // A read transaction: the reads between see the log as it was at the first of them.
    bool BeginRead(StoreError* error);
    void EndRead();
    StrokeCounts CountStrokes(int64_t fromUs, int64_t toUs);
    // Banners shown, gap alarms and the like: events of `kind` with `action`, per detail.
    int64_t CountEvents(EventKind kind, std::string_view action, std::string_view detail,
                        int64_t fromUs, int64_t toUs);
    std::vector<Event> Events(const EventFilter& filter);
    // The rest voltage over the period as at most `buckets` means of equal stretches of time.
    std::vector<TrendPoint> RestVoltTrend(int64_t fromUs, int64_t toUs, int buckets);
    // In time order; the callback returns false to stop. False on an error.
    bool ForEachStroke(int64_t fromUs, int64_t toUs, const std::function<bool(const Stroke&)>& f,
                       StoreError* error);
    bool ForEachEvent(int64_t fromUs, int64_t toUs, const std::function<bool(const Event&)>& f,
                      StoreError* error);
    int64_t LastStrokeSeq();
    int64_t LastEventId();
    // The outbox's reading: up to `limit` records after a position, by stroke number or event
    // id, which both only grow. False on an error.
    bool StrokesAfter(int64_t seq, int64_t limit, std::vector<Stroke>* strokes, StoreError* error);
    bool EventsAfter(int64_t id, int64_t limit, std::vector<Event>* events, StoreError* error);

    // ---- Positions ----
    // Named numbers kept with the records (how far a reader has come), so that they survive a
    // restart and go with the file. Nothing when the key was never set.
    std::optional<int64_t> Position(std::string_view key);
    // One transaction for all of them.
    bool SetPositions(std::span<const std::pair<std::string_view, int64_t>> positions,
                      StoreError* error);
    // PRAGMA integrity_check: "ok", or what it found.
    std::string IntegrityCheck();

private:
    explicit Store(sqlite3* db);
    static std::unique_ptr<Store> OpenConnection(const std::string& path, Access access,
                                                 StoreError* error);
    StoreError Error(int rc) const;
    bool Exec(const char* sql, StoreError* error);
    bool Finish(int rc, StoreError* error);
    bool Writable(StoreError* error) const;

    sqlite3* db_ = nullptr;
    struct Statements;
    std::unique_ptr<Statements> statements_;
};

// How many stroke numbers a connection reserves at a time.
inline constexpr int64_t kSeqReserve = 1'000'000;

}  // namespace eventlog
