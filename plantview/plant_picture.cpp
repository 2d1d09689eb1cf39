/*
 * Turns the monitors' broker messages into one tile per bodymaker and queues what the database has
 * yet to hear. Apply splits the topic, finds or makes the tile, and hands the payload to the
 * handler for its kind, which checks it before touching the tile. Changed then marks the tile for
 * writing and posts it to the stream, and Flush later writes the marked tiles and queued strokes
 * and events in one transaction. After Load only the broker's thread changes tiles_, so that
 * thread reads it without the lock but must hold mu_ to write.
 */
#include "plantview/plant_picture.h"

#include <cmath>

#include "eventlog/log_export.h"
#include "eventlog/shifts.h"
#include "plantview/json_value.h"

namespace plantview {

namespace {

constexpr int64_t kPruneEveryUs = 60'000'000;
constexpr size_t kMostPayloadBytes = 1 << 20;
// Far more than a plant has; a publisher that invents names without end must not fill memory.
constexpr size_t kMostBodymakers = 10000;

using json::Value;

std::optional<int64_t> TimeAt(const Value& v, std::string_view key) {
    const std::optional<std::string> text = v.TextAt(key);
    if (!text) return std::nullopt;
    return eventlog::ParseTimeText(*text);
}

// A whole number a double holds exactly.
std::optional<int64_t> WholeAt(const Value& v, std::string_view key) {
    const std::optional<double> n = v.NumberAt(key);
    // From 2^53 on, about 9.007e15, a double no longer tells neighbouring whole numbers apart, so
    // the limit sits just below. 12.0 gives 12 and 12.5 is refused; NaN fails the first
    // comparison, and an infinity fails the size check before the cast, which would be undefined
    // for it.
    if (!n || *n != std::floor(*n) || std::fabs(*n) > 9.0e15) return std::nullopt;
    return static_cast<int64_t>(*n);
}

std::optional<eventlog::Stroke> StrokeOf(const Value& v) {
    eventlog::Stroke k;
    const std::optional<int64_t> seq = WholeAt(v, "seq");
    const std::optional<int64_t> time = TimeAt(v, "time");
    const std::optional<double> overtravel = v.NumberAt("overtravel");
    const std::optional<std::string> cls = v.TextAt("class");
    const std::optional<double> rest = v.NumberAt("restVolts");
    const Value* speed = v.Find("speed");
    // Find tells a missing speed, refused here, from a null one, which is let through below and
    // leaves k.speed at its default.
    if (!seq || *seq <= 0 || !time || !overtravel || !cls || !rest || speed == nullptr) return std::nullopt;
    const std::optional<eventlog::StrokeClass> c = eventlog::ClassFromName(*cls);
    if (!c) return std::nullopt;
    if (speed->IsNumber()) {
        // The bound keeps the rounded number well inside int32_t; 812.5 becomes 813, as lround
        // rounds halves away from zero.
        if (speed->Number() < 0 || speed->Number() > 1e6) return std::nullopt;
        k.speed = static_cast<int32_t>(std::lround(speed->Number()));
    } else if (!speed->IsNull()) {
        return std::nullopt;
    }
    k.seq = *seq;
    k.timeUs = *time;
    k.overtravel = static_cast<float>(*overtravel);
    k.cls = *c;
    k.restVolts = static_cast<float>(*rest);
    return k;
}

std::optional<eventlog::Event> EventOf(const Value& v) {
    eventlog::Event e;
    const std::optional<int64_t> id = WholeAt(v, "id");
    const std::optional<int64_t> time = TimeAt(v, "time");
    const std::optional<std::string> kind = v.TextAt("kind");
    const std::optional<std::string> action = v.TextAt("action");
    const std::optional<std::string> detail = v.TextAt("detail");
    if (!id || *id <= 0 || !time || !kind || !action || !detail) return std::nullopt;
    const std::optional<eventlog::EventKind> k = eventlog::KindFromName(*kind);
    if (!k) return std::nullopt;
    e.id = *id;
    e.timeUs = *time;
    e.kind = *k;
    e.action = *action;
    e.detail = *detail;
    // stroke and value may be missing or null. A stroke number that is not whole, such as 7.5,
    // becomes 0 and does not cost the event.
    if (const Value* stroke = v.Find("stroke"); stroke != nullptr && stroke->IsNumber())
        e.stroke = WholeAt(v, "stroke").value_or(0);
    if (const Value* value = v.Find("value"); value != nullptr && value->IsNumber()) e.value = value->Number();
    return e;
}

// Where the bodymaker's shift began, as its state says; 0 when it does not.
int64_t ShiftStartOf(const Value& state) {
    const Value* counters = state.Find("counters");
    return counters != nullptr ? TimeAt(*counters, "shiftStart").value_or(0) : 0;
}

// A topic level the monitors' names can be: no wildcard, nothing empty.
bool GoodLevel(std::string_view level) {
    return !level.empty() && level.find_first_of("+#") == std::string_view::npos;
}

}  // namespace

PlantPicture::PlantPicture(PlantDb* db, ChangeStream* stream, std::string prefix, int64_t keepUs)
    : db_(db), stream_(stream), prefix_(std::move(prefix)), keepUs_(keepUs) {}

bool PlantPicture::Load(std::string* error) {
    error->clear();
    // The tiles come back by value, so the error text is the only sign of failure, and it is
    // cleared first for that reason.
    std::vector<Tile> tiles = db_->LoadTiles(error);
    if (!error->empty()) return false;
    for (Tile& t : tiles) {
        std::string ignored;
        if (const std::optional<Value> state = json::Parse(t.stateJson, &ignored)) t.shiftStartUs = ShiftStartOf(*state);
    }
    std::lock_guard lock(mu_);
    for (Tile& t : tiles) tiles_[{t.plant, t.line, t.name}] = std::move(t);
    return true;
}

std::vector<Tile> PlantPicture::Tiles() const {
    std::lock_guard lock(mu_);
    std::vector<Tile> tiles;
    tiles.reserve(tiles_.size());
    for (const auto& [key, tile] : tiles_) tiles.push_back(tile);
    return tiles;
}

std::optional<Tile> PlantPicture::Find(int64_t id) const {
    std::lock_guard lock(mu_);
    // The map is keyed by names, so a number is looked for tile by tile.
    for (const auto& [key, tile] : tiles_)
        if (tile.id == id) return tile;
    return std::nullopt;
}

Tile* PlantPicture::TileFor(const std::string& plant, const std::string& line, const std::string& name,
                            std::string* error) {
    const auto key = std::make_tuple(plant, line, name);
    // The pointer stays good while other bodymakers are added, since std::map does not move its
    // nodes and nothing here erases one.
    if (auto it = tiles_.find(key); it != tiles_.end()) return &it->second;
    if (tiles_.size() >= kMostBodymakers) {
        *error = "already " + std::to_string(kMostBodymakers) + " bodymakers: " + plant + "/" + line + "/" +
                 name + " is left out";
        return nullptr;
    }
    // The database gives the number first, so a failure leaves no tile without one. The lock is
    // taken only after this call, and readers do not wait for the insert.
    const int64_t id = db_->AddBodymaker(plant, line, name);
    if (id == 0) {
        *error = "the database did not take the new bodymaker " + plant + "/" + line + "/" + name;
        return nullptr;
    }
    std::lock_guard lock(mu_);
    Tile& t = tiles_[key];
    t.id = id;
    t.plant = plant;
    t.line = line;
    t.name = name;
    return &t;
}

// Topic, kind and size are checked before TileFor, since that call may add a new bodymaker to the
// database. With the prefix "ot", "ot/A/L1/BM3/state" is taken apart into A, L1, BM3 and state,
// while "other/A" fails because its third character is no slash.
std::string PlantPicture::Apply(std::string_view topic, std::string_view payload, bool retained,
                                int64_t nowUs) {
    // PREFIX/PLANT/LINE/BODYMAKER/KIND
    if (!(topic.size() > prefix_.size() && topic.starts_with(prefix_) && topic[prefix_.size()] == '/'))
        return "not under the prefix";
    std::string_view rest = topic.substr(prefix_.size() + 1);
    std::string levels[4];
    for (int i = 0; i < 4; ++i) {
        const size_t slash = rest.find('/');
        // Wrong when one of the first three levels has no slash after it, or when the fourth has
        // one: A/L1/state fails at the third level, A/L1/BM3/state/x at the fourth.
        if ((i < 3) == (slash == std::string_view::npos)) return "not PLANT/LINE/BODYMAKER/KIND";
        levels[i] = std::string(rest.substr(0, slash));
        if (!GoodLevel(levels[i])) return "an empty level";
        rest = i < 3 ? rest.substr(slash + 1) : std::string_view();
    }
    const std::string& kind = levels[3];
    if (kind != "status" && kind != "state" && kind != "strokes" && kind != "events")
        return "not a topic the monitors publish";
    if (payload.size() > kMostPayloadBytes) return "a payload over 1 MB";
    std::string error;
    Tile* tile = TileFor(levels[0], levels[1], levels[2], &error);
    if (tile == nullptr) return error;
    if (kind == "status") return ApplyStatus(tile, payload, retained, nowUs);
    if (kind == "state") return ApplyState(tile, payload, retained, nowUs);
    if (retained) return "a retained batch";  // strokes and events are never retained by monitors
    if (kind == "strokes") return ApplyStrokes(tile, payload, nowUs);
    return ApplyEvent(tile, payload, nowUs);
}

// The broker's thread changes a tile under the lock, since the web's threads copy tiles.
std::string PlantPicture::ApplyStatus(Tile* tile, std::string_view payload, bool retained, int64_t nowUs) {
    std::string error;
    const std::optional<Value> v = json::Parse(payload, &error);
    if (!v || !v->IsObject()) return "status: " + (error.empty() ? "not an object" : error);
    const std::optional<std::string> status = v->TextAt("status");
    if (!status || (*status != "online" && *status != "offline")) return "status: neither online nor offline";
    {
        std::lock_guard lock(mu_);
        tile->online = *status == "online";
        // A retained status is as old as it says; the last will says nothing of when.
        const int64_t seen = retained ? TimeAt(*v, "time").value_or(0) : nowUs;
        // The time only moves forward. A retained message older than the stored time, or one
        // without a time, which counts as 0, changes online but not this.
        if (seen > tile->lastSeenUs) tile->lastSeenUs = seen;
    }
    Changed(*tile);
    return {};
}

std::string PlantPicture::ApplyState(Tile* tile, std::string_view payload, bool retained, int64_t nowUs) {
    std::string error;
    const std::optional<Value> v = json::Parse(payload, &error);
    if (!v || !v->IsObject()) return "state: " + (error.empty() ? "not an object" : error);
    {
        std::lock_guard lock(mu_);
        tile->stateJson = std::string(payload);
        // A state without counters.shiftStart sets this back to 0, and the web then takes the last
        // 8 hours as the shift.
        tile->shiftStartUs = ShiftStartOf(*v);
        const int64_t seen = retained ? TimeAt(*v, "time").value_or(0) : nowUs;
        if (seen > tile->lastSeenUs) tile->lastSeenUs = seen;
    }
    Changed(*tile);
    return {};
}

std::string PlantPicture::ApplyStrokes(Tile* tile, std::string_view payload, int64_t nowUs) {
    std::string error;
    const std::optional<Value> v = json::Parse(payload, &error);
    if (!v || !v->IsObject()) return "strokes: " + (error.empty() ? "not an object" : error);
    const Value* list = v->Find("strokes");
    if (list == nullptr || !list->IsArray()) return "strokes: no list of strokes";
    std::vector<eventlog::Stroke> strokes;
    strokes.reserve(list->Items().size());
    for (const Value& item : list->Items()) {
        const std::optional<eventlog::Stroke> k = StrokeOf(item);
        // One bad stroke refuses the whole batch before anything is queued, posted or changed.
        if (!k) return "strokes: a stroke without its seq, time, overtravel, speed, class or restVolts";
        strokes.push_back(*k);
    }
    if (strokes.empty()) return {};
    std::string batch = "{\"bodymaker\":" + std::to_string(tile->id) + ",\"strokes\":[";
    const eventlog::Stroke* newest = nullptr;
    for (const eventlog::Stroke& k : strokes) {
        if (&k != &strokes.front()) batch += ',';
        batch += eventlog::StrokeJson(k);
        // Strokes sent again must not turn the tile back. With lastStrokeSeq 10, a batch of 9, 11,
        // 12 picks 12 and a batch of 8, 9 picks none; both are still queued and posted whole.
        if (k.seq > tile->lastStrokeSeq && (newest == nullptr || k.seq > newest->seq)) newest = &k;
    }
    {
        std::lock_guard lock(mu_);
        if (newest != nullptr) {
            tile->lastStrokeSeq = newest->seq;
            tile->lastStrokeJson = eventlog::StrokeJson(*newest);
        }
        tile->lastSeenUs = std::max(tile->lastSeenUs, nowUs);
    }
    // The move empties strokes, and newest points into it, so the tile's JSON is made above first.
    strokes_.emplace_back(tile->id, std::move(strokes));
    stream_->Post("strokes", batch + "]}");
    Changed(*tile);
    return {};
}

std::string PlantPicture::ApplyEvent(Tile* tile, std::string_view payload, int64_t nowUs) {
    std::string error;
    const std::optional<Value> v = json::Parse(payload, &error);
    if (!v || !v->IsObject()) return "events: " + (error.empty() ? "not an object" : error);
    const std::optional<eventlog::Event> e = EventOf(*v);
    if (!e) return "events: an event without its id, time, kind, action or detail";
    const std::optional<eventlog::Alarm> alarm = eventlog::AlarmOf(*e);
    {
        std::lock_guard lock(mu_);
        // An event that comes late does not replace a newer alarm; at equal times the one heard
        // last wins.
        if (alarm && e->timeUs >= tile->lastAlarmUs) {
            tile->lastAlarmUs = e->timeUs;
            tile->lastAlarm = std::string(eventlog::AlarmName(*alarm));
        }
        tile->lastSeenUs = std::max(tile->lastSeenUs, nowUs);
    }
    events_.emplace_back(tile->id, *e);
    stream_->Post("event", EventApiJson(tile->id, *e));
    Changed(*tile);
    return {};
}

// Call it without holding mu_, since it locks that itself and a std::mutex cannot be locked twice
// by one thread. Posting waits until the lock is released, so readers of the tiles do not wait for
// the stream.
void PlantPicture::Changed(const Tile& tile) {
    dirty_.insert(tile.id);
    std::string json;
    {
        std::lock_guard lock(mu_);
        json = TileJson(tile);
    }
    stream_->Post("bodymaker", json);
}

void PlantPicture::NoteBrokerLink(bool connected, const std::string& text) {
    stream_->Post("broker", std::string("{\"connected\":") + (connected ? "true" : "false") +
                                ",\"text\":" + eventlog::JsonString(text) + "}");
}

std::string PlantPicture::Flush(int64_t nowUs) {
    // nextPruneUs_ starts at 0, so the first call prunes even when nothing else is waiting.
    const bool prune = nowUs >= nextPruneUs_;
    if (dirty_.empty() && strokes_.empty() && events_.empty() && !prune) return {};
    std::string error;
    if (!db_->Begin(&error)) return error;
    const bool written = Write(&error) && (!prune || db_->Prune(nowUs - keepUs_, &error));
    if (!written) {
        std::string ignored;
        db_->Commit(&ignored);  // what went in before the failure is kept
        return error;
    }
    if (!db_->Commit(&error)) return error;
    // Moved on only after a good commit, so a prune that failed is tried again at the next Flush,
    // not a minute later.
    if (prune) nextPruneUs_ = nowUs + kPruneEveryUs;
    return {};
}

// Each list is cleared only once all of it was taken. After a failure that list and those behind
// it stay for the next Flush; strokes and events of it that already went in are written again and
// replace themselves.
bool PlantPicture::Write(std::string* error) {
    std::vector<Tile> dirty;
    {
        // Copies the marked tiles so that mu_ is not held during the database writes.
        std::lock_guard lock(mu_);
        for (const auto& [key, tile] : tiles_)
            if (dirty_.count(tile.id) != 0) dirty.push_back(tile);
    }
    for (const Tile& t : dirty)
        if (!db_->SaveTile(t, error)) return false;
    dirty_.clear();
    for (const auto& [id, strokes] : strokes_)
        if (!db_->AddStrokes(id, strokes, error)) return false;
    strokes_.clear();
    for (const auto& [id, event] : events_)
        if (!db_->AddEvent(id, event, error)) return false;
    events_.clear();
    return true;
}

// Drops the opening brace of the log's object and puts its own start there: {"id":5} for bodymaker
// 3 becomes {"bodymaker":3,"id":5}. The log's object must have at least one field for the comma to
// fit.
std::string EventApiJson(int64_t bodymaker, const eventlog::Event& e) {
    // The log's own event object with the bodymaker's number before it.
    return "{\"bodymaker\":" + std::to_string(bodymaker) + "," + eventlog::EventJson(e).substr(1);
}

}  // namespace plantview
