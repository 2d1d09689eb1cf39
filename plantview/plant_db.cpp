/*
 * Keeps the plant's picture in SQLite: a row per bodymaker with its latest state, and strokes and
 * events keyed by the bodymaker and their own number. PlantDb holds the writing connection; Begin,
 * the saving and adding methods and Commit work on it, so the caller decides what forms a
 * transaction. Reader has a read-only connection of its own, which WAL lets read while a write is
 * under way. Failures come back as false, null or 0, with SQLite's text in *error where the method
 * takes one.
 */
#include "plantview/plant_db.h"

#include "eventlog/log_export.h"
#include "eventlog/sql_statement.h"

namespace plantview {

namespace {

using eventlog::Stmt;

// How long a statement waits for a lock held by another connection before it fails as busy.
constexpr int kBusyTimeoutMs = 5000;

// Run at each open; tables that exist are left as they are, so a changed column here does not
// reach an existing database. AddBodymaker's ON CONFLICT depends on the UNIQUE constraint.
// strokes_by_time serves a time range of one bodymaker, events_by_time one across the plant.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS bodymakers(
    id INTEGER PRIMARY KEY,
    plant TEXT NOT NULL, line TEXT NOT NULL, name TEXT NOT NULL,
    online INTEGER NOT NULL DEFAULT 0,
    last_seen_us INTEGER NOT NULL DEFAULT 0,
    state TEXT NOT NULL DEFAULT '',
    last_stroke TEXT NOT NULL DEFAULT '',
    last_stroke_seq INTEGER NOT NULL DEFAULT 0,
    last_alarm_us INTEGER NOT NULL DEFAULT 0,
    last_alarm TEXT NOT NULL DEFAULT '',
    UNIQUE(plant, line, name));
CREATE TABLE IF NOT EXISTS strokes(
    bodymaker INTEGER NOT NULL, seq INTEGER NOT NULL, t_us INTEGER NOT NULL,
    overtravel REAL NOT NULL, speed INTEGER, class INTEGER NOT NULL, rest_volts REAL NOT NULL,
    PRIMARY KEY(bodymaker, seq)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS strokes_by_time ON strokes(bodymaker, t_us);
CREATE TABLE IF NOT EXISTS events(
    bodymaker INTEGER NOT NULL, id INTEGER NOT NULL, t_us INTEGER NOT NULL,
    kind TEXT NOT NULL, action TEXT NOT NULL, detail TEXT NOT NULL, stroke INTEGER, value REAL,
    PRIMARY KEY(bodymaker, id)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS events_by_time ON events(t_us);
)sql";

// SQLite's text for the latest failed call, so it must be read before the connection is used
// again.
std::string Why(sqlite3* db) { return sqlite3_errmsg(db); }

sqlite3* OpenConnection(const std::string& path, int flags, std::string* error) {
    sqlite3* db = nullptr;
    // NOMUTEX leaves out the connection's own lock: two threads must not use one connection at the
    // same time.
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        *error = path + ": " + (db ? Why(db) : std::string("out of memory"));
        // A failed open usually still gives a handle, which holds the message and has to be
        // closed. Closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return db;
}

}  // namespace

// The state and the last stroke are put in unquoted, as they stand, so they must already be JSON;
// names and the alarm are escaped. What has not been heard yet, an empty text or a time of 0,
// becomes null.
std::string TileJson(const Tile& t) {
    std::string s = "{\"id\":" + std::to_string(t.id) + ",\"plant\":" + eventlog::JsonString(t.plant) +
                    ",\"line\":" + eventlog::JsonString(t.line) + ",\"name\":" + eventlog::JsonString(t.name) +
                    ",\"online\":" + (t.online ? "true" : "false") + ",\"lastSeen\":";
    s += t.lastSeenUs != 0 ? '"' + eventlog::IsoTimeText(t.lastSeenUs) + '"' : std::string("null");
    s += ",\"state\":" + (t.stateJson.empty() ? std::string("null") : t.stateJson);
    s += ",\"lastStroke\":" + (t.lastStrokeJson.empty() ? std::string("null") : t.lastStrokeJson);
    s += ",\"lastAlarm\":";
    if (t.lastAlarm.empty()) s += "null";
    else s += "{\"time\":\"" + eventlog::IsoTimeText(t.lastAlarmUs) + "\",\"alarm\":" + eventlog::JsonString(t.lastAlarm) + '}';
    return s + '}';
}

std::unique_ptr<PlantDb> PlantDb::Open(const std::string& path, std::string* error) {
    sqlite3* db = OpenConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
    if (db == nullptr) return nullptr;
    // From here the store owns the connection, so the early return below closes it too.
    std::unique_ptr<PlantDb> store(new PlantDb(db));
    // A lost second of pictures after a power cut is heard again from the monitors' logs.
    if (!store->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", error) ||
        !store->Exec(kSchema, error)) {
        *error = path + ": " + *error;
        return nullptr;
    }
    return store;
}

PlantDb::~PlantDb() { sqlite3_close(db_); }

// For fixed SQL without values. The message is SQLite's memory and is freed with its own function,
// which accepts null.
bool PlantDb::Exec(const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    *error = message ? message : Why(db_);
    sqlite3_free(message);
    return false;
}

// Columns are read by position from 0, so the SELECT list and the reads below must change
// together. If the statement cannot be prepared, the list is empty and *error is set.
std::vector<Tile> PlantDb::LoadTiles(std::string* error) {
    std::vector<Tile> tiles;
    Stmt s(db_, "SELECT id, plant, line, name, online, last_seen_us, state, last_stroke, "
                "last_stroke_seq, last_alarm_us, last_alarm FROM bodymakers ORDER BY id");
    if (!s.ok()) {
        *error = Why(db_);
        return tiles;
    }
    while (s.Step() == SQLITE_ROW) {
        Tile& t = tiles.emplace_back();
        t.id = s.Int(0);
        t.plant = s.Text(1);
        t.line = s.Text(2);
        t.name = s.Text(3);
        t.online = s.Int(4) != 0;
        t.lastSeenUs = s.Int(5);
        t.stateJson = s.Text(6);
        t.lastStrokeJson = s.Text(7);
        t.lastStrokeSeq = s.Int(8);
        t.lastAlarmUs = s.Int(9);
        t.lastAlarm = s.Text(10);
    }
    return tiles;
}

int64_t PlantDb::AddBodymaker(const std::string& plant, const std::string& line, const std::string& name) {
    // Setting plant to itself changes nothing but makes RETURNING give the existing row's id; DO
    // NOTHING would give no row. So a known bodymaker keeps its id.
    Stmt s(db_, "INSERT INTO bodymakers(plant, line, name) VALUES(?1, ?2, ?3) "
                "ON CONFLICT(plant, line, name) DO UPDATE SET plant = plant RETURNING id");
    if (!s.ok()) return 0;
    s.Bind(1, plant).Bind(2, line).Bind(3, name);
    // 0 stands for failure; the ids SQLite hands out here start at 1.
    return s.Step() == SQLITE_ROW ? s.Int(0) : 0;
}

// Without a transaction around them, each added row would be a commit of its own.
bool PlantDb::Begin(std::string* error) { return Exec("BEGIN", error); }
bool PlantDb::Commit(std::string* error) { return Exec("COMMIT", error); }

// Updates by id and leaves the names alone. An id that is not in the table changes no row and
// still counts as success.
bool PlantDb::SaveTile(const Tile& t, std::string* error) {
    Stmt s(db_, "UPDATE bodymakers SET online = ?2, last_seen_us = ?3, state = ?4, last_stroke = ?5, "
                "last_stroke_seq = ?6, last_alarm_us = ?7, last_alarm = ?8 WHERE id = ?1");
    s.Bind(1, t.id).Bind(2, int64_t{t.online}).Bind(3, t.lastSeenUs).Bind(4, t.stateJson);
    s.Bind(5, t.lastStrokeJson).Bind(6, t.lastStrokeSeq).Bind(7, t.lastAlarmUs).Bind(8, t.lastAlarm);
    if (s.ok() && s.Step() == SQLITE_DONE) return true;
    *error = Why(db_);
    return false;
}

// The number is part of the key, so a stroke delivered twice replaces its row instead of adding
// one. On a failure the strokes before it stay in the open transaction. An empty span succeeds.
bool PlantDb::AddStrokes(int64_t bodymaker, std::span<const eventlog::Stroke> strokes, std::string* error) {
    Stmt s(db_, "INSERT OR REPLACE INTO strokes(bodymaker, seq, t_us, overtravel, speed, class, rest_volts) "
                "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    for (const eventlog::Stroke& k : strokes) {
        s.Bind(1, bodymaker).Bind(2, k.seq).Bind(3, k.timeUs).Bind(4, double{k.overtravel});
        // A negative speed means none: stored as NULL and read back as -1.
        if (k.speed < 0) s.BindNull(5);
        else s.Bind(5, int64_t{k.speed});
        // Stored as a number, so StrokeClass must keep its values for old rows to mean the same.
        s.Bind(6, int64_t{static_cast<int>(k.cls)}).Bind(7, double{k.restVolts});
        if (!s.ok() || s.Step() != SQLITE_DONE) {
            *error = Why(db_);
            return false;
        }
        // SQLite refuses new values on a statement that has been stepped and not reset.
        s.Reset();
    }
    return true;
}

bool PlantDb::AddEvent(int64_t bodymaker, const eventlog::Event& e, std::string* error) {
    Stmt s(db_, "INSERT OR REPLACE INTO events(bodymaker, id, t_us, kind, action, detail, stroke, value) "
                "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    // The kind is stored by name, so old rows survive a renumbering of EventKind, though not a
    // renaming.
    s.Bind(1, bodymaker).Bind(2, e.id).Bind(3, e.timeUs).Bind(4, eventlog::KindName(e.kind));
    s.Bind(5, e.action).Bind(6, e.detail);
    // Stroke 0 means the event belongs to none; Events turns the NULL back into 0.
    if (e.stroke > 0) s.Bind(7, e.stroke);
    else s.BindNull(7);
    // An absent value stays distinct from a measured 0.
    if (e.value) s.Bind(8, *e.value);
    else s.BindNull(8);
    if (s.ok() && s.Step() == SQLITE_DONE) return true;
    *error = Why(db_);
    return false;
}

// Rows exactly at beforeUs stay, and bodymakers keep their row even with no strokes left. Outside
// a transaction, a failure on events leaves the strokes already deleted.
bool PlantDb::Prune(int64_t beforeUs, std::string* error) {
    for (const char* sql : {"DELETE FROM strokes WHERE t_us < ?1", "DELETE FROM events WHERE t_us < ?1"}) {
        Stmt s(db_, sql);
        s.Bind(1, beforeUs);
        if (!s.ok() || s.Step() != SQLITE_DONE) {
            *error = Why(db_);
            return false;
        }
    }
    return true;
}

std::unique_ptr<PlantDb::Reader> PlantDb::Reader::Open(const std::string& path, std::string* error) {
    // Read-only does not create the file, so the database must exist before a Reader opens.
    sqlite3* db = OpenConnection(path, SQLITE_OPEN_READONLY, error);
    if (db == nullptr) return nullptr;
    return std::unique_ptr<Reader>(new Reader(db));
}

PlantDb::Reader::~Reader() { sqlite3_close(db_); }

// Appends to *out, oldest first. fromUs is included and toUs is not, so adjoining ranges share no
// stroke. After a failure *out may hold part of the range.
bool PlantDb::Reader::Strokes(int64_t bodymaker, int64_t fromUs, int64_t toUs,
                              std::vector<eventlog::Stroke>* out, std::string* error) {
    Stmt s(db_, "SELECT seq, t_us, overtravel, speed, class, rest_volts FROM strokes "
                "WHERE bodymaker = ?1 AND t_us >= ?2 AND t_us < ?3 ORDER BY t_us, seq");
    if (!s.ok()) {
        *error = Why(db_);
        return false;
    }
    s.Bind(1, bodymaker).Bind(2, fromUs).Bind(3, toUs);
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        eventlog::Stroke& k = out->emplace_back();
        k.seq = s.Int(0);
        k.timeUs = s.Int(1);
        k.overtravel = static_cast<float>(s.Real(2));
        k.speed = s.Null(3) ? -1 : static_cast<int32_t>(s.Int(3));
        const int64_t c = s.Int(4);
        // A number outside the known classes is read as InSpec rather than cast to a value the
        // enum does not have.
        k.cls = c >= 0 && c < eventlog::kStrokeClasses ? static_cast<eventlog::StrokeClass>(c)
                                                       : eventlog::StrokeClass::InSpec;
        k.restVolts = static_cast<float>(s.Real(5));
    }
    // The loop ends on a failure as well as at the last row; rc tells them apart.
    if (rc == SQLITE_DONE) return true;
    *error = Why(db_);
    return false;
}

bool PlantDb::Reader::Events(int64_t bodymaker, int64_t fromUs, int64_t toUs, int limit,
                             std::vector<std::pair<int64_t, eventlog::Event>>* out, std::string* error) {
    // Bodymaker 0 asks for the whole plant. Newest first, so a limit of 100 keeps the latest 100
    // of the range; ids break ties in time.
    Stmt s(db_, "SELECT bodymaker, id, t_us, kind, action, detail, stroke, value FROM events "
                "WHERE (?1 = 0 OR bodymaker = ?1) AND t_us >= ?2 AND t_us < ?3 "
                "ORDER BY t_us DESC, id DESC LIMIT ?4");
    if (!s.ok()) {
        *error = Why(db_);
        return false;
    }
    s.Bind(1, bodymaker).Bind(2, fromUs).Bind(3, toUs).Bind(4, int64_t{limit});
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        auto& [bm, e] = out->emplace_back();
        bm = s.Int(0);
        e.id = s.Int(1);
        e.timeUs = s.Int(2);
        // A name this program does not know is shown as a Log event, so the row is not lost.
        e.kind = eventlog::KindFromName(s.Text(3)).value_or(eventlog::EventKind::Log);
        e.action = s.Text(4);
        e.detail = s.Text(5);
        e.stroke = s.Null(6) ? 0 : s.Int(6);
        if (!s.Null(7)) e.value = s.Real(7);
    }
    if (rc == SQLITE_DONE) return true;
    *error = Why(db_);
    return false;
}

}  // namespace plantview
