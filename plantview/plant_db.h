// The plant overview's own database: every bodymaker it has heard of with its last picture, and
// the strokes and events of the last days. One writer (the broker's thread) and readers on
// connections of their own (the web's threads), in WAL mode so that neither waits long.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "eventlog/records.h"

namespace plantview {

// What the page's tile of a bodymaker shows, as the service last heard it.
struct Tile {
    int64_t id = 0;
    std::string plant, line, name;
    bool online = false;
    int64_t lastSeenUs = 0;      // 0: never heard from, but for a retained message
    std::string stateJson;       // its last state as published; empty before the first
    int64_t shiftStartUs = 0;    // its state's counters.shiftStart; 0: not said
    std::string lastStrokeJson;  // empty before the first
    int64_t lastStrokeSeq = 0;
    int64_t lastAlarmUs = 0;
    std::string lastAlarm;       // "Over Spec", ...; empty before the first
};

// {"id":..,"plant":..,...}: the API's tile.
std::string TileJson(const Tile& tile);

class PlantDb {
public:
    // Makes the file and its tables when they are not there. Null, with *error, when it fails.
    static std::unique_ptr<PlantDb> Open(const std::string& path, std::string* error);
    ~PlantDb();
    PlantDb(const PlantDb&) = delete;
    PlantDb& operator=(const PlantDb&) = delete;

    std::vector<Tile> LoadTiles(std::string* error);
    // A new bodymaker's number, kept for good. 0 on failure.
    int64_t AddBodymaker(const std::string& plant, const std::string& line, const std::string& name);

    // Changes between Begin and Commit go in one transaction. False, with *error, on failure.
    bool Begin(std::string* error);
    bool Commit(std::string* error);
    bool SaveTile(const Tile& tile, std::string* error);
    // Strokes and events heard again (a monitor sends again what was not acknowledged) replace
    // what was there.
    bool AddStrokes(int64_t bodymaker, std::span<const eventlog::Stroke> strokes, std::string* error);
    bool AddEvent(int64_t bodymaker, const eventlog::Event& event, std::string* error);
    // Forgets strokes and events older than `beforeUs`.
    bool Prune(int64_t beforeUs, std::string* error);

    // ---- Reading, on a connection of the caller's own -------------------------------------
    class Reader {
    public:
        static std::unique_ptr<Reader> Open(const std::string& path, std::string* error);
        ~Reader();
        // [fromUs, toUs) oldest first.
        bool Strokes(int64_t bodymaker, int64_t fromUs, int64_t toUs, std::vector<eventlog::Stroke>* out,
                     std::string* error);
        // Newest first, at most `limit`; bodymaker 0: of all of them.
        bool Events(int64_t bodymaker, int64_t fromUs, int64_t toUs, int limit,
                    std::vector<std::pair<int64_t, eventlog::Event>>* out, std::string* error);

    private:
        explicit Reader(sqlite3* db) : db_(db) {}
        sqlite3* db_;
    };

private:
    explicit PlantDb(sqlite3* db) : db_(db) {}
    bool Exec(const char* sql, std::string* error);
    sqlite3* db_;
};

}  // namespace plantview
