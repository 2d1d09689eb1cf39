// The monitor's continuous log of strokes and events (records.h), kept in the database of
// log_store.h so that nothing is forgotten between saves or across a restart.
//
// The program's thread only posts: a record goes into a queue and the call returns. The log's
// writer thread takes the queue about once a second and commits it in one transaction, so a
// kill or a power cut loses at most the batch in flight, never the database. The queue is
// bounded: when it is full the oldest strokes go, are counted, and the writer logs how many.
// When the database cannot be opened or written (a full disk, a read-only folder, a damaged
// file) the records wait in the queue, Health() says why, and the writer tries again every few
// seconds; a damaged file is set aside under a new name and a new one started. Measuring never
// waits for the log.
//
// One log per process. Posting while no log is open only hands out stroke numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "eventlog/records.h"

namespace eventlog {

struct Options {
    // Strokes and events older than this go, and the oldest go while the data take more.
    int retentionDays = 90;
    int64_t maxBytes = 2LL << 30;
    // How often the writer commits, and retries after a failure.
    int64_t commitIntervalMs = 1000;
    int64_t retryIntervalMs = 5000;
    // Strokes the queue holds before the oldest go: minutes at the fastest press.
    size_t queueCapacity = 200'000;
};

// The database's file as the program names it, under the data root.
inline constexpr const char* kLogFile = "C:\\Corvane\\overtravel.db";

// Opens the database at a native path and starts the writer. Stroke numbers continue from
// those the database holds; when it cannot be read, from a number above any it could hold.
// A log already open is closed first.
void Open(const std::string& path, const Options& options);
// Commits what is queued, waiting a few seconds at most, and stops the writer.
void Close();
bool IsOpen();

// Posts a stroke, numbering it; returns its number.
int64_t PostStroke(Stroke stroke);
// Posts an event, stamped with the program clock's wall time unless it has one.
void PostEvent(Event event);
void PostEvent(EventKind kind, std::string action, std::string detail = {}, int64_t stroke = 0,
               std::optional<double> value = std::nullopt);
// The number of the stroke posted last; 0 before the first.
int64_t LastStrokeSeq();

// Waits until everything posted before the call is committed. False when it was not within
// the time (the database cannot be written) or no log is open.
bool Flush(int64_t timeoutMs = 5000);

struct Health {
    bool open = false;     // a log is open (it may still be failing)
    bool writing = true;   // the last attempt to open or write succeeded
    std::string problem;   // why not, for the state line
    int64_t dropped = 0;   // strokes dropped from a full queue since the log opened
    uint64_t changes = 0;  // goes up each time `writing` or `problem` changes
};
Health CurrentHealth();
// A cheap look at Health().changes, for a loop that asks every turn.
uint64_t HealthChanges();

// Goes up after each commit that wrote records: another reader of the database (the plant's
// publisher) looks at it to know when there is something new to read.
uint64_t CommitsWritten();

// The native path of the open log; empty when none.
std::string OpenPath();

}  // namespace eventlog
