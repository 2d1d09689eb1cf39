/*
 * Strokes and events are numbered, stamped and queued in memory, and a background thread writes
 * them to a database in batches, so that posting does not wait for the disk. Open reserves the
 * first sequence number and starts the writer, PostStroke and PostEvent fill the queues, and Close
 * asks for a last pass and joins. The queues, the counters behind Flush and the health record are
 * shared under one mutex. The writer empties the queues under it, works on the database without
 * it, then takes it again to record success or put the batch back.
 */
#include "eventlog/event_log.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "eventlog/log_store.h"
#include "platform/os/clock.h"

namespace eventlog {

namespace {

// Microseconds, the unit of the records' time stamps: 86,400 seconds times 1,000,000.
constexpr int64_t kDayUs = 86'400'000'000LL;
// The writer prunes after opening and then every this many commits (an hour at one a second).
constexpr int kPruneEveryCommits = 3600;

// Everything the program's thread and the writer share, under `mu`.
struct Shared {
    std::mutex mu;
    std::condition_variable wake;       // the writer: a flush or the end is asked for
    std::condition_variable committed;  // Flush: a commit went through
    std::deque<Stroke> strokes;
    std::deque<Event> events;
    uint64_t posted = 0;         // records posted since the log opened, dropped ones included
    // Compared with `posted` by Flush. Dropped strokes have to count here too, or a flush waiting
    // for one of them could not be satisfied.
    uint64_t committedUpTo = 0;  // of those, all up to here are in the database or dropped
    bool flushAsked = false;
    bool stop = false;
    int64_t dropped = 0;          // since the log opened
    // Kept apart from `dropped` because the writer sets it back to zero once it has queued an
    // event with the number, while `dropped` runs on as the total for the health record.
    int64_t droppedUnlogged = 0;  // not yet told in an event
    int64_t newestUs = 0;         // the newest time stamp posted
    Health health;
    std::string path;
    Options options;
};

Shared shared;
std::atomic<uint64_t> healthChanges{0};
std::atomic<uint64_t> commitsWritten{0};
std::atomic<int64_t> nextSeq{1};
std::atomic<int64_t> lastSeq{0};
std::jthread writer;
// Not atomic and not under `mu`, so the functions that read it belong on the thread that calls
// Open and Close; the writer does not touch it.
bool open = false;  // the program's thread's own view

// The caller holds `mu`. An unchanged state returns early, so a failure repeated at every retry
// counts as one change. `changes` gets the counter's new value, which lets a reader compare it
// with HealthChanges().
void SetHealth(Shared& s, bool writing, const std::string& problem) {
    if (s.health.writing == writing && s.health.problem == problem) return;
    s.health.writing = writing;
    s.health.problem = problem;
    s.health.changes = healthChanges.fetch_add(1) + 1;
}

std::string ProblemText(const StoreError& e) {
    switch (e.fault) {
        case StoreFault::Full: return "event log not written: the disk is full";
        case StoreFault::ReadOnly: return "event log not written: its file or folder is read-only";
        case StoreFault::Damaged: return "event log not written: the database is damaged";
        case StoreFault::Busy: return "event log not written: the database is busy";
        case StoreFault::None: case StoreFault::Other: break;
    }
    return "event log not written: " + e.text;
}

// A file that is not a database any more is kept for whoever wants to look at it, and the log
// starts a new one beside it.
std::string SetAsideDamaged(const std::string& path, int64_t stampUs) {
    namespace fs = std::filesystem;
    // The stamp is cut to whole seconds: 1,700,000,000,000,000 gives the ending
    // ".damaged-1700000000".
    const std::string aside = path + ".damaged-" + std::to_string(stampUs / 1'000'000);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) return {};
    // These side files belong to the database just renamed; left in place, they would be taken for
    // those of the new one under the same path. An error here is ignored, since either file may
    // not exist.
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(path + suffix, ec);
    return aside;
}

// Drops the oldest strokes beyond the capacity. Under `mu`.
void Bound(Shared& s) {
    // With a capacity of 100 and 103 strokes queued, the three at the front go and both counters
    // rise by three.
    while (s.strokes.size() > s.options.queueCapacity) {
        s.strokes.pop_front();
        ++s.dropped;
        ++s.droppedUnlogged;
    }
    s.health.dropped = s.dropped;
}

// Owns the store from here on, so database calls need no lock. A null store means that opening
// failed, and the loop then starts with the retry interval. The end comes through `stop` in the
// shared state, not through the stop token.
void RunWriter(std::stop_token, std::unique_ptr<Store> store) {
    Shared& s = shared;
    int commits = kPruneEveryCommits;  // prune at the first commit
    bool failing = !store;
    for (;;) {
        std::vector<Stroke> strokes;
        std::vector<Event> events;
        uint64_t upTo = 0;
        bool stopping = false;
        Options o;
        std::string path;
        {
            std::unique_lock lock(s.mu);
            const int64_t waitMs = failing ? s.options.retryIntervalMs : s.options.commitIntervalMs;
            // Posting does not wake the writer; records gather until the interval runs out. The
            // condition is tested before sleeping, so a flush asked for during the previous pass
            // is served at once, also between retries.
            s.wake.wait_for(lock, std::chrono::milliseconds(waitMs),
                            [&] { return s.stop || s.flushAsked; });
            s.flushAsked = false;
            stopping = s.stop;
            o = s.options;
            path = s.path;
            if (s.droppedUnlogged > 0) {
                // Stamped with the newest posted time, not the clock. Once queued, the event
                // carries the count, so clearing it loses nothing: after a failed append the event
                // returns to the queue with the rest.
                s.events.push_back({0, s.newestUs, EventKind::Log, "strokes dropped",
                                    std::to_string(s.droppedUnlogged) +
                                        " strokes not logged: the log's queue was full",
                                    0, std::nullopt});
                s.droppedUnlogged = 0;
                ++s.posted;
            }
            strokes.assign(s.strokes.begin(), s.strokes.end());
            events.assign(s.events.begin(), s.events.end());
            s.strokes.clear();
            s.events.clear();
            // Read in the same locked section that empties the queues, so it covers exactly what
            // this batch and earlier ones took or dropped.
            upTo = s.posted;
        }

        StoreError error;
        if (!store) {
            store = Store::Open(path, Store::Access::ReadWrite, &error);
            if (!store && error.fault == StoreFault::Damaged) {
                // The time of the newest record at hand names the damaged file, a stroke before an
                // event, and 0 when the batch is empty.
                const int64_t stamp = strokes.empty() ? (events.empty() ? 0 : events.back().timeUs)
                                                      : strokes.back().timeUs;
                const std::string aside = SetAsideDamaged(path, stamp);
                if (!aside.empty()) {
                    std::fprintf(stderr, "overtravel: the event log %s was damaged (%s); kept as "
                                         "%s, a new one started\n",
                                 path.c_str(), error.text.c_str(), aside.c_str());
                    events.push_back({0, stamp, EventKind::Log, "damaged database set aside",
                                      aside, 0, std::nullopt});
                    error = {};
                    store = Store::Open(path, Store::Access::ReadWrite, &error);
                }
            }
        }
        // Without a store Append is skipped and `error` still holds the reason from Open, which
        // the health text below uses.
        bool ok = store && store->Append(strokes, events, &error);
        int64_t newest = 0;
        if (ok && ++commits >= kPruneEveryCommits) {
            {
                std::lock_guard lock(s.mu);
                newest = s.newestUs;
            }
            commits = 0;
            // Age is counted back from the newest posted record. With 30 days kept, the limit lies
            // 2,592,000,000,000 microseconds before it. Zero means nothing has been posted yet, so
            // there is no point to count from.
            if (newest != 0) store->Prune(newest - o.retentionDays * kDayUs, o.maxBytes, &error);
        }

        {
            std::lock_guard lock(s.mu);
            if (ok) {
                // Not `posted`, which may have grown during the append: if 10 records were taken
                // and 12 are posted by now, a flush waiting for 12 has to wait for the next pass.
                s.committedUpTo = upTo;
                if (!strokes.empty() || !events.empty())
                    commitsWritten.fetch_add(1, std::memory_order_release);
                SetHealth(s, true, {});
            } else {
                // Back to the front of the queue, before what came meanwhile.
                s.strokes.insert(s.strokes.begin(), strokes.begin(), strokes.end());
                s.events.insert(s.events.begin(), events.begin(), events.end());
                // The returned batch stands in front, so its oldest strokes go first: 80 put back
                // before 30 new ones with a capacity of 100 loses the first 10 of the 80.
                Bound(s);
                SetHealth(s, false, ProblemText(error));
            }
        }
        // Sent after a failure as well; Flush tests the count itself and goes on waiting.
        s.committed.notify_all();
        if (!ok) store.reset();  // opened afresh at the next try: a remount, a new file
        failing = !ok;
        if (stopping) return;
    }
}

}  // namespace

void Open(const std::string& path, const Options& options) {
    Close();
    StoreError error;
    std::unique_ptr<Store> store = Store::Open(path, Store::Access::ReadWrite, &error);
    int64_t first = store ? store->ReserveSeq(&error) : -1;
    if (first < 0) {
        store.reset();
        // Above any number the database can hold, whatever it is: the clock in milliseconds
        // outruns a press by far.
        first = std::max<int64_t>(nextSeq.load(), os::Clock::WallUs() / 1000);
    }
    // Set even without a database, so strokes get rising numbers while the writer keeps trying to
    // open one.
    nextSeq = first;
    {
        std::lock_guard lock(shared.mu);
        Shared& s = shared;
        s.strokes.clear();
        s.events.clear();
        s.posted = s.committedUpTo = 0;
        // `stop` is still set from an earlier Close; a writer started before this reset would end
        // after one pass.
        s.flushAsked = s.stop = false;
        s.dropped = s.droppedUnlogged = 0;
        s.newestUs = 0;
        s.path = path;
        s.options = options;
        s.health = Health{};
        s.health.open = true;
        if (!store) SetHealth(s, false, ProblemText(error));
        else s.health.changes = healthChanges.fetch_add(1) + 1;
    }
    writer = std::jthread(RunWriter, std::move(store));
    open = true;
}

void Close() {
    if (!open) return;
    {
        std::lock_guard lock(shared.mu);
        shared.stop = true;
    }
    shared.wake.notify_all();
    // The flag must be set before this and `mu` released: the writer leaves its loop only on
    // `stop`, and needs the mutex to finish its pass.
    writer = {};  // joins after the last commit
    open = false;
    std::lock_guard lock(shared.mu);
    shared.health = Health{};
    shared.health.changes = healthChanges.fetch_add(1) + 1;
}

bool IsOpen() { return open; }

// The number is given out even while the log is closed, so callers can refer to the stroke either
// way.
int64_t PostStroke(Stroke stroke) {
    stroke.seq = nextSeq.fetch_add(1);
    lastSeq = stroke.seq;
    if (!open) return stroke.seq;
    std::lock_guard lock(shared.mu);
    Shared& s = shared;
    s.newestUs = std::max(s.newestUs, stroke.timeUs);
    s.strokes.push_back(stroke);
    ++s.posted;
    if (s.strokes.size() > s.options.queueCapacity) Bound(s);
    return stroke.seq;
}

void PostEvent(Event event) {
    if (!open) return;
    // A zero time stamp stands for now; the shorter overload below relies on this.
    if (event.timeUs == 0) event.timeUs = os::Clock::WallUs();
    std::lock_guard lock(shared.mu);
    Shared& s = shared;
    s.newestUs = std::max(s.newestUs, event.timeUs);
    s.events.push_back(std::move(event));
    ++s.posted;
}

void PostEvent(EventKind kind, std::string action, std::string detail, int64_t stroke,
               std::optional<double> value) {
    PostEvent(Event{0, 0, kind, std::move(action), std::move(detail), stroke, value});
}

int64_t LastStrokeSeq() { return lastSeq.load(); }

bool Flush(int64_t timeoutMs) {
    if (!open) return false;
    std::unique_lock lock(shared.mu);
    // Only what is posted by now is waited for. A batch already being written may lack the latest
    // records, and the flag then makes the writer start another pass without its usual wait.
    const uint64_t target = shared.posted;
    shared.flushAsked = true;
    shared.wake.notify_all();
    return shared.committed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return shared.committedUpTo >= target; });
}

Health CurrentHealth() {
    std::lock_guard lock(shared.mu);
    return shared.health;
}

uint64_t HealthChanges() { return healthChanges.load(std::memory_order_relaxed); }

// Pairs with the release in the writer: whoever sees the new count also sees what the writer did
// before raising it.
uint64_t CommitsWritten() { return commitsWritten.load(std::memory_order_acquire); }

std::string OpenPath() {
    if (!open) return {};
    std::lock_guard lock(shared.mu);
    return shared.path;
}

}  // namespace eventlog
