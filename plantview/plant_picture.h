// The plant as the service last heard it: a tile per bodymaker, kept in memory for the page
// and in the database for the next start, with the strokes and events of the last days.
// Messages come in on the broker's thread; the web's threads read the tiles.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "plantview/change_stream.h"
#include "plantview/plant_db.h"

namespace plantview {

class PlantPicture {
public:
    // `prefix`: the monitors' topic prefix; `keepUs`: how long strokes and events are kept.
    PlantPicture(PlantDb* db, ChangeStream* stream, std::string prefix, int64_t keepUs);

    // What the database kept from the last run. False, with *error, when it cannot be read.
    bool Load(std::string* error);

    // ---- The broker's thread --------------------------------------------------------------
    // One message. Empty, or why it was not taken (a topic not of ours, a payload that is not
    // what monitors publish).
    std::string Apply(std::string_view topic, std::string_view payload, bool retained, int64_t nowUs);
    // Writes what changed since the last call in one transaction, and forgets what is older than
    // the days kept (at most once a minute). Empty, or the database's complaint.
    std::string Flush(int64_t nowUs);
    // The service's own link to the broker changed: the page says so, its tiles going stale.
    void NoteBrokerLink(bool connected, const std::string& text);

    // ---- Any thread -----------------------------------------------------------------------
    std::vector<Tile> Tiles() const;  // by plant, line, name
    std::optional<Tile> Find(int64_t id) const;

private:
    Tile* TileFor(const std::string& plant, const std::string& line, const std::string& name,
                  std::string* error);
    std::string ApplyStatus(Tile* tile, std::string_view payload, bool retained, int64_t nowUs);
    std::string ApplyState(Tile* tile, std::string_view payload, bool retained, int64_t nowUs);
    std::string ApplyStrokes(Tile* tile, std::string_view payload, int64_t nowUs);
    std::string ApplyEvent(Tile* tile, std::string_view payload, int64_t nowUs);
    void Changed(const Tile& tile);
    bool Write(std::string* error);

    PlantDb* db_;
    ChangeStream* stream_;
    std::string prefix_;
    int64_t keepUs_;

    mutable std::mutex mu_;  // guards tiles_ against the web's readers; the broker's thread writes
    std::map<std::tuple<std::string, std::string, std::string>, Tile> tiles_;

    // What the next Flush writes.
    std::set<int64_t> dirty_;
    std::vector<std::pair<int64_t, std::vector<eventlog::Stroke>>> strokes_;
    std::vector<std::pair<int64_t, eventlog::Event>> events_;
    int64_t nextPruneUs_ = 0;
};

// An event as the API gives it: the log's event object with "bodymaker" first.
std::string EventApiJson(int64_t bodymaker, const eventlog::Event& event);

}  // namespace plantview
