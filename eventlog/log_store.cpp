#include "eventlog/log_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>

#include "eventlog/sql_statement.h"

namespace eventlog {

namespace {

constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS strokes(
    seq INTEGER PRIMARY KEY,
    t_us INTEGER NOT NULL,
    overtravel REAL NOT NULL,
    speed INTEGER,
    class INTEGER NOT NULL,
    rest_volts REAL NOT NULL);
CREATE INDEX IF NOT EXISTS strokes_by_time ON strokes(t_us, class, rest_volts);
CREATE TABLE IF NOT EXISTS events(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    t_us INTEGER NOT NULL,
    kind TEXT NOT NULL,
    action TEXT NOT NULL,
    detail TEXT NOT NULL,
    stroke INTEGER,
    value REAL);
CREATE INDEX IF NOT EXISTS events_by_time ON events(t_us);
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);
)sql";

int64_t QueryInt(sqlite3* db, const char* sql, int64_t fallback = 0) {
    Stmt s(db, sql);
    if (!s.ok() || s.Step() != SQLITE_ROW) return fallback;
    return s.Int(0);
}

Stroke StrokeFromRow(Stmt& s) {
    Stroke k;
    k.seq = s.Int(0);
    k.timeUs = s.Int(1);
    k.overtravel = static_cast<float>(s.Real(2));
    k.speed = s.Null(3) ? -1 : static_cast<int32_t>(s.Int(3));
    const int64_t c = s.Int(4);
    k.cls = c >= 0 && c < kStrokeClasses ? static_cast<StrokeClass>(c) : StrokeClass::InSpec;
    k.restVolts = static_cast<float>(s.Real(5));
    return k;
}

Event EventFromRow(Stmt& s) {
    Event e;
    e.id = s.Int(0);
    e.timeUs = s.Int(1);
    e.kind = KindFromName(s.Text(2)).value_or(EventKind::Log);
    e.action = s.Text(3);
    e.detail = s.Text(4);
    e.stroke = s.Null(5) ? 0 : s.Int(5);
    if (!s.Null(6)) e.value = s.Real(6);
    return e;
}

}  // namespace

struct Store::Statements {
    explicit Statements(sqlite3* db)
        : insertStroke(db, "INSERT INTO strokes(seq, t_us, overtravel, speed, class, rest_volts) "
                           "VALUES(?1, ?2, ?3, ?4, ?5, ?6)"),
          insertEvent(db, "INSERT INTO events(t_us, kind, action, detail, stroke, value) "
                          "VALUES(?1, ?2, ?3, ?4, ?5, ?6)"),
          setReserved(db, "INSERT OR REPLACE INTO meta(key, value) VALUES('reserved_seq', ?1)") {}
    Stmt insertStroke, insertEvent, setReserved;
    int64_t reserved = 0;  // the highest number reserved in the database
};

namespace {

// A database in WAL mode cannot even be read where its shared-memory file cannot be made, and
// SQLite then only says it cannot open the file: whether the folder takes writes tells why.
void ExplainCantOpen(const std::string& path, StoreError* error) {
    if (error->fault != StoreFault::Other) return;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0 &&
        (errno == EROFS || errno == EACCES || errno == EPERM))
        error->fault = StoreFault::ReadOnly;
}

}  // namespace

std::unique_ptr<Store> Store::Open(const std::string& path, Access access, StoreError* error) {
    std::unique_ptr<Store> store = OpenConnection(path, access, error);
    if (!store) ExplainCantOpen(path, error);
    return store;
}

std::unique_ptr<Store> Store::OpenConnection(const std::string& path, Access access,
                                             StoreError* error) {
    sqlite3* db = nullptr;
    const int flags = access == Access::ReadWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                  : SQLITE_OPEN_READONLY;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<Store> store(new Store(db));
    if (rc != SQLITE_OK) {
        *error = store->Error(rc);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    // A file that is not a database, or a damaged header, shows on the first read.
    const int64_t version = QueryInt(db, "PRAGMA user_version", -1);
    if (version < 0) {
        *error = store->Error(sqlite3_errcode(db));
        if (!*error) *error = {StoreFault::Damaged, "the database cannot be read"};
        return nullptr;
    }
    if (version > kSchemaVersion) {
        *error = {StoreFault::Other, "the database was made by a newer monitor (schema " +
                                         std::to_string(version) + ")"};
        return nullptr;
    }
    if (access == Access::ReadWrite) {
        // A schema of this version was made whole in one transaction, after the settings below
        // that belong to the file: a start need not commit (and wait for the disk) to make them
        // again. A file that cannot be written then says so at its first write.
        const bool made = version == kSchemaVersion;
        // auto_vacuum before the first table and outside a transaction, or it is ignored:
        // pruned pages can then go back to the file system without a VACUUM, which would need
        // as much free space again as the database. WAL next: the schema's own writes then go
        // through it.
        if ((!made && !store->Exec("PRAGMA auto_vacuum = INCREMENTAL", error)) ||
            !store->Exec("PRAGMA journal_mode = WAL", error) ||
            !store->Exec("PRAGMA synchronous = FULL", error))
            return nullptr;
        if (!made) {
            if (!store->Exec("BEGIN IMMEDIATE", error)) return nullptr;
            if (!store->Exec(kSchema, error) ||
                !store->Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str(),
                             error) ||
                !store->Exec("COMMIT", error)) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return nullptr;
            }
        }
        store->statements_ = std::make_unique<Statements>(db);
        store->statements_->reserved = QueryInt(
            db, "SELECT COALESCE((SELECT value FROM meta WHERE key = 'reserved_seq'), 0)");
    }
    return store;
}

Store::Store(sqlite3* db) : db_(db) {}

Store::~Store() {
    statements_.reset();
    sqlite3_close_v2(db_);
}

StoreError Store::Error(int rc) const {
    StoreError e;
    switch (rc & 0xff) {
        case SQLITE_OK: case SQLITE_ROW: case SQLITE_DONE: return e;
        case SQLITE_FULL: e.fault = StoreFault::Full; break;
        case SQLITE_READONLY: case SQLITE_PERM: case SQLITE_AUTH: e.fault = StoreFault::ReadOnly; break;
        case SQLITE_CORRUPT: case SQLITE_NOTADB: e.fault = StoreFault::Damaged; break;
        case SQLITE_BUSY: case SQLITE_LOCKED: e.fault = StoreFault::Busy; break;
        default: e.fault = StoreFault::Other; break;
    }
    const char* message = db_ ? sqlite3_errmsg(db_) : nullptr;
    e.text = message && *message ? message : sqlite3_errstr(rc);
    return e;
}

bool Store::Writable(StoreError* error) const {
    if (statements_) return true;
    *error = {StoreFault::ReadOnly, "the log was opened for reading only"};
    return false;
}

bool Store::Exec(const char* sql, StoreError* error) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    *error = Error(rc);
    return false;
}

// ---- Writing ----------------------------------------------------------------------------------

// The end of a transaction whose last step gave `rc`: committed when every step went through,
// else rolled back, false with the error.
bool Store::Finish(int rc, StoreError* error) {
    if (rc == SQLITE_DONE && Exec("COMMIT", error)) return true;
    if (rc != SQLITE_DONE) *error = Error(rc);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

int64_t Store::ReserveSeq(StoreError* error) {
    if (!Writable(error) || !Exec("BEGIN IMMEDIATE", error)) return -1;
    const int64_t stored = QueryInt(db_, "SELECT COALESCE(MAX(seq), 0) FROM strokes");
    const int64_t reserved =
        QueryInt(db_, "SELECT COALESCE((SELECT value FROM meta WHERE key = 'reserved_seq'), 0)");
    const int64_t first = std::max(stored, reserved) + 1;
    Stmt& set = statements_->setReserved;
    set.Bind(1, first + kSeqReserve - 1);
    const int rc = set.Step();
    set.Reset();
    if (!Finish(rc, error)) return -1;
    statements_->reserved = first + kSeqReserve - 1;
    return first;
}

bool Store::Append(std::span<const Stroke> strokes, std::span<const Event> events,
                   StoreError* error) {
    if (!Writable(error) || !Exec("BEGIN IMMEDIATE", error)) return false;
    int rc = SQLITE_DONE;
    Stmt& st = statements_->insertStroke;
    for (const Stroke& s : strokes) {
        st.Bind(1, s.seq).Bind(2, s.timeUs).Bind(3, double{s.overtravel});
        if (s.speed >= 0) st.Bind(4, int64_t{s.speed}); else st.BindNull(4);
        st.Bind(5, int64_t{static_cast<int>(s.cls)}).Bind(6, double{s.restVolts});
        rc = st.Step();
        st.Reset();
        if (rc != SQLITE_DONE) break;
    }
    Stmt& ev = statements_->insertEvent;
    for (size_t i = 0; rc == SQLITE_DONE && i < events.size(); ++i) {
        const Event& e = events[i];
        ev.Bind(1, e.timeUs).Bind(2, KindName(e.kind)).Bind(3, e.action).Bind(4, e.detail);
        if (e.stroke != 0) ev.Bind(5, e.stroke); else ev.BindNull(5);
        if (e.value) ev.Bind(6, *e.value); else ev.BindNull(6);
        rc = ev.Step();
        ev.Reset();
    }
    // Keep the reservation ahead of the numbers in use: half a block of margin.
    const int64_t last = strokes.empty() ? 0 : strokes.back().seq;
    if (rc == SQLITE_DONE && last > statements_->reserved - kSeqReserve / 2) {
        Stmt& set = statements_->setReserved;
        set.Bind(1, last + kSeqReserve);
        rc = set.Step();
        set.Reset();
        if (rc == SQLITE_DONE) statements_->reserved = last + kSeqReserve;
    }
    return Finish(rc, error);
}

int64_t Store::UsedBytes() {
    const int64_t pages = QueryInt(db_, "PRAGMA page_count");
    const int64_t free = QueryInt(db_, "PRAGMA freelist_count");
    return (pages - free) * QueryInt(db_, "PRAGMA page_size");
}

int64_t Store::Prune(int64_t keepFromUs, int64_t maxBytes, StoreError* error) {
    int64_t deleted = 0;
    const auto run = [&](const char* sql, int64_t arg) {
        Stmt s(db_, sql);
        s.Bind(1, arg);
        const int rc = s.Step();
        if (rc != SQLITE_DONE) {
            *error = Error(rc);
            return false;
        }
        return true;
    };
    if (!Exec("BEGIN IMMEDIATE", error)) return -1;
    bool ok = run("DELETE FROM strokes WHERE t_us < ?1", keepFromUs);
    deleted += sqlite3_changes64(db_);
    ok = ok && run("DELETE FROM events WHERE t_us < ?1", keepFromUs);
    // Over the cap: the oldest strokes go, as many as the excess holds at the mean row size
    // and a few more, then the events older than every stroke left. Bounded: each round
    // deletes at least 1000 rows or empties the table.
    for (int round = 0; ok && round < 1000 && UsedBytes() > maxBytes; ++round) {
        const int64_t rows = QueryInt(db_, "SELECT COUNT(*) FROM strokes") +
                             QueryInt(db_, "SELECT COUNT(*) FROM events");
        if (rows == 0) break;
        const int64_t used = UsedBytes();
        const int64_t excessRows = (used - maxBytes) / std::max<int64_t>(1, used / rows) + 1000;
        ok = run("DELETE FROM strokes WHERE seq IN "
                 "(SELECT seq FROM strokes ORDER BY t_us LIMIT ?1)", excessRows);
        deleted += sqlite3_changes64(db_);
        const int64_t oldest = QueryInt(db_, "SELECT MIN(t_us) FROM strokes", INT64_MAX);
        ok = ok && run("DELETE FROM events WHERE t_us < ?1", oldest);
        if (ok && oldest == INT64_MAX)
            ok = run("DELETE FROM events WHERE id IN "
                     "(SELECT id FROM events ORDER BY t_us LIMIT ?1)", excessRows);
        // Freed pages count as used until the next statement sees the freelist.
    }
    if (!ok || !Exec("COMMIT", error)) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return -1;
    }
    // The freed pages leave the file at the checkpoint, not before.
    if (!Exec("PRAGMA incremental_vacuum", error) ||
        !Exec("PRAGMA wal_checkpoint(TRUNCATE)", error))
        return -1;
    return deleted;
}

// ---- Reading ----------------------------------------------------------------------------------

bool Store::BeginRead(StoreError* error) { return Exec("BEGIN", error); }

void Store::EndRead() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }

// Both from the time index, which holds the class, without a look-up in the table: all strokes,
// then the few outside the limits, by class. A GROUP BY over all of them would sort the whole
// period.
StrokeCounts Store::CountStrokes(int64_t fromUs, int64_t toUs) {
    StrokeCounts counts;
    Stmt all(db_, "SELECT COUNT(*) FROM strokes WHERE t_us >= ?1 AND t_us < ?2");
    all.Bind(1, fromUs).Bind(2, toUs);
    if (all.Step() != SQLITE_ROW) return counts;
    counts.strokes = all.Int(0);
    Stmt s(db_, "SELECT class, COUNT(*) FROM strokes WHERE t_us >= ?1 AND t_us < ?2 "
                "AND class <> 0 GROUP BY class");
    s.Bind(1, fromUs).Bind(2, toUs);
    int64_t others = 0;
    while (s.Step() == SQLITE_ROW) {
        const int64_t c = s.Int(0);
        const int64_t n = s.Int(1);
        others += n;
        if (c > 0 && c < kStrokeClasses) counts.byClass[c] += n;
    }
    counts.byClass[0] = counts.strokes - others;
    return counts;
}

int64_t Store::CountEvents(EventKind kind, std::string_view action, std::string_view detail,
                           int64_t fromUs, int64_t toUs) {
    Stmt s(db_, "SELECT COUNT(*) FROM events WHERE t_us >= ?1 AND t_us < ?2 AND kind = ?3 "
                "AND action = ?4 AND (?5 = '' OR detail = ?5)");
    s.Bind(1, fromUs).Bind(2, toUs).Bind(3, KindName(kind)).Bind(4, action).Bind(5, detail);
    return s.Step() == SQLITE_ROW ? s.Int(0) : 0;
}

std::vector<Event> Store::Events(const EventFilter& f) {
    std::vector<Event> events;
    Stmt s(db_, "SELECT id, t_us, kind, action, detail, stroke, value FROM events "
                "WHERE t_us >= ?1 AND t_us < ?2 ORDER BY t_us DESC, id DESC");
    s.Bind(1, f.fromUs).Bind(2, f.toUs);
    while (static_cast<int64_t>(events.size()) < f.limit && s.Step() == SQLITE_ROW) {
        Event e = EventFromRow(s);
        if (f.kinds & (1u << static_cast<int>(e.kind))) events.push_back(std::move(e));
    }
    return events;
}

// A range of the time index a bucket: grouping by the bucket's number instead would sort every
// stroke of the period, since SQLite cannot know that the number grows with the time.
std::vector<TrendPoint> Store::RestVoltTrend(int64_t fromUs, int64_t toUs, int buckets) {
    std::vector<TrendPoint> points;
    if (toUs <= fromUs || buckets <= 0) return points;
    Stmt s(db_, "SELECT COUNT(*), AVG(t_us), AVG(rest_volts) FROM strokes "
                "WHERE t_us >= ?1 AND t_us < ?2");
    const __int128 span = static_cast<__int128>(toUs) - fromUs;
    // The first time of bucket i: the times t with (t - from) * buckets / span == i.
    const auto edge = [&](int i) {
        const __int128 scaled = span * i;
        return static_cast<int64_t>(fromUs + (scaled + buckets - 1) / buckets);
    };
    for (int i = 0; i < buckets; ++i) {
        s.Bind(1, edge(i)).Bind(2, i + 1 == buckets ? toUs : edge(i + 1));
        if (s.Step() == SQLITE_ROW && s.Int(0) > 0)
            points.push_back({static_cast<int64_t>(s.Real(1)), s.Real(2)});
        s.Reset();
    }
    return points;
}

bool Store::ForEachStroke(int64_t fromUs, int64_t toUs, const std::function<bool(const Stroke&)>& f,
                          StoreError* error) {
    Stmt s(db_, "SELECT seq, t_us, overtravel, speed, class, rest_volts FROM strokes "
                "WHERE t_us >= ?1 AND t_us < ?2 ORDER BY t_us");
    s.Bind(1, fromUs).Bind(2, toUs);
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
        if (!f(StrokeFromRow(s))) return true;
    if (rc != SQLITE_DONE) *error = Error(rc);
    return rc == SQLITE_DONE;
}

bool Store::ForEachEvent(int64_t fromUs, int64_t toUs, const std::function<bool(const Event&)>& f,
                         StoreError* error) {
    Stmt s(db_, "SELECT id, t_us, kind, action, detail, stroke, value FROM events "
                "WHERE t_us >= ?1 AND t_us < ?2 ORDER BY t_us, id");
    s.Bind(1, fromUs).Bind(2, toUs);
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
        if (!f(EventFromRow(s))) return true;
    if (rc != SQLITE_DONE) *error = Error(rc);
    return rc == SQLITE_DONE;
}

int64_t Store::LastStrokeSeq() { return QueryInt(db_, "SELECT COALESCE(MAX(seq), 0) FROM strokes"); }
int64_t Store::LastEventId() { return QueryInt(db_, "SELECT COALESCE(MAX(id), 0) FROM events"); }

bool Store::StrokesAfter(int64_t seq, int64_t limit, std::vector<Stroke>* strokes,
                         StoreError* error) {
    Stmt s(db_, "SELECT seq, t_us, overtravel, speed, class, rest_volts FROM strokes "
                "WHERE seq > ?1 ORDER BY seq LIMIT ?2");
    s.Bind(1, seq).Bind(2, limit);
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) strokes->push_back(StrokeFromRow(s));
    if (rc != SQLITE_DONE) *error = Error(rc);
    return rc == SQLITE_DONE;
}

bool Store::EventsAfter(int64_t id, int64_t limit, std::vector<Event>* events, StoreError* error) {
    Stmt s(db_, "SELECT id, t_us, kind, action, detail, stroke, value FROM events "
                "WHERE id > ?1 ORDER BY id LIMIT ?2");
    s.Bind(1, id).Bind(2, limit);
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) events->push_back(EventFromRow(s));
    if (rc != SQLITE_DONE) *error = Error(rc);
    return rc == SQLITE_DONE;
}

// ---- Positions --------------------------------------------------------------------------------

// Kept in the meta table beside the reservation, under a prefix of their own.
std::optional<int64_t> Store::Position(std::string_view key) {
    Stmt s(db_, "SELECT value FROM meta WHERE key = 'position:' || ?1");
    s.Bind(1, key);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    return s.Int(0);
}

bool Store::SetPositions(std::span<const std::pair<std::string_view, int64_t>> positions,
                         StoreError* error) {
    if (!Writable(error) || !Exec("BEGIN IMMEDIATE", error)) return false;
    Stmt s(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES('position:' || ?1, ?2)");
    int rc = SQLITE_DONE;
    for (const auto& [key, value] : positions) {
        s.Bind(1, key).Bind(2, value);
        rc = s.Step();
        s.Reset();
        if (rc != SQLITE_DONE) break;
    }
    return Finish(rc, error);
}

std::string Store::IntegrityCheck() {
    Stmt s(db_, "PRAGMA integrity_check");
    std::string result;
    while (s.Step() == SQLITE_ROW) result += (result.empty() ? "" : "; ") + s.Text(0);
    return result.empty() ? Error(sqlite3_errcode(db_)).text : result;
}

// ---- Names ------------------------------------------------------------------------------------

namespace {
constexpr std::array<std::string_view, kStrokeClasses> kClassNames = {
    "in spec", "over", "under", "double dome", "zero record"};
constexpr std::array<std::string_view, kEventKinds> kKindNames = {
    "measuring", "board",    "banner", "sensor gap",   "alarm output", "protection", "press",
    "dialog",    "setting", "measurements", "lock", "log",          "config"};
}  // namespace

std::string_view ClassName(StrokeClass c) { return kClassNames[static_cast<size_t>(c)]; }
std::optional<StrokeClass> ClassFromName(std::string_view name) {
    for (size_t i = 0; i < kClassNames.size(); ++i)
        if (kClassNames[i] == name) return static_cast<StrokeClass>(i);
    return std::nullopt;
}
std::string_view KindName(EventKind k) { return kKindNames[static_cast<size_t>(k)]; }
std::optional<EventKind> KindFromName(std::string_view name) {
    for (size_t i = 0; i < kKindNames.size(); ++i)
        if (kKindNames[i] == name) return static_cast<EventKind>(i);
    return std::nullopt;
}

}  // namespace eventlog
