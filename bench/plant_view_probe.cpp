// The page's side of the plant overview, for scripts/measure-plant-overview.sh. Two modes:
//
//   plant-view-probe stream --web-port W [--host H] [--seconds D] [--warmup S] [--grace G]
//                           [--bodymakers N] [--get ID] [--repeat R]
//
// reads /api/stream as the page does and, for each stroke of each `strokes` event, takes the
// wall clock at its arrival minus the stroke's "time" (played monitors stamp a stroke as they
// send it): publish to the page's update. It counts the strokes stamped within D seconds after
// a warm-up of S, waits G more seconds for the late ones, and compares them with what N monitors
// at 300 cpm publish (5 a second each); gaps in a bodymaker's seq are strokes the page never
// got. With --get it then times the shift's strokes of bodymaker ID while the stream goes on.
//
//   plant-view-probe shift --broker-port P --web-port W [--host H] [--strokes K] [--repeat R]
//
// publishes a shift of K strokes (default 144 000: 8 hours at 300 cpm) of one bodymaker
// through the broker as its monitor would after an outage (batches of 1000, a retained state
// whose shift began 8 hours ago), waits until the service has stored the last one, and times
// GET /api/bodymakers/ID/strokes R times each as JSON and as CSV, plain and as a browser asks
// for them (compressed where the service compresses).
//
// The last line, "plant-view-probe: summary key=value ...", is the one for scripts.
#include <httplib.h>
#include <mosquitto.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "eventlog/log_export.h"
#include "eventlog/records.h"
#include "eventlog/shifts.h"
#include "plant/messages.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// All stamps and window bounds are 64-bit microseconds; the shift's length alone, 28 800 000 000,
// is more than 32 bits hold.
constexpr int64_t kSecondUs = 1'000'000;
constexpr int64_t kShiftUs = 8 * 3600 * kSecondUs;
constexpr int kStrokesPerSecond = 5;  // 300 cpm
constexpr size_t kBatch = 1000;       // the monitor's largest batch when it catches up

// Raised by the signal handler and polled by the waiting, fetching and streaming loops, which then
// return early. It is atomic because the reader thread looks at it too.
std::atomic<bool> stopAsked{false};

// Sets only the flag, because a signal handler may do very little; printing and joining threads is
// left to the code that polls it.
void OnSignal(int) { stopAsked = true; }

// Uses the wall clock because the result is compared with stamps made by another process. Spans
// measured within this program use SteadyClock, which a clock adjustment does not move.
int64_t WallUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double Ms(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Nearest-rank percentile without interpolation; the vector must already be sorted ascending. Five
// values at q 0.5 give ceil(2.5) = 3, so the third one; at 0.99 they give rank 5, the largest. An
// empty vector gives 0.
double Percentile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    // The lower bound of 1 keeps `rank - 1` from wrapping below zero when q is 0.
    const auto rank = static_cast<size_t>(std::max(1.0, std::ceil(q * static_cast<double>(sorted.size()))));
    return sorted[rank - 1];
}

// The number after `key` in `text` from `from` on, or nullopt.
std::optional<int64_t> NumberAfter(std::string_view text, std::string_view key, size_t from = 0) {
    // Only the first match from `from` on is tried; if no digit follows it, later matches are not
    // looked at.
    const size_t at = text.find(key, from);
    if (at == std::string_view::npos) return std::nullopt;
    size_t i = at + key.size();
    // The digit must follow the key directly, so a minus sign, a space or a quoted number gives
    // nullopt.
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
    return v;
}

// Counts matches that do not overlap. `what` must not be empty: the search would then never move
// forward.
size_t CountOf(std::string_view text, std::string_view what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// ---- The stream ---------------------------------------------------------------------------

struct StreamStats {
    // The window takes its start and leaves out its end, in wall-clock time. Both bounds are set
    // before the reader thread starts, since it reads them without a lock.
    int64_t windowStartUs = 0, windowEndUs = 0;
    // `strokes` and `missing` are limited to the window; `repeated` and `unreadable` count from
    // the first event on.
    int64_t strokes = 0, missing = 0, repeated = 0, unreadable = 0;
    // These run for the whole life of the reader, warm-up and gets included, so Stream divides
    // them by the whole running time and not by the window.
    int64_t strokeEvents = 0, tileEvents = 0, otherEvents = 0, bytes = 0, connections = 0;
    std::vector<double> latencyMs;           // strokes stamped in the window
    // Delays by tenth of the window, sorted in by the stroke's stamp and not by its arrival, so
    // that a drift during the run shows.
    std::vector<std::vector<double>> byTenth = std::vector<std::vector<double>>(10);
    std::vector<double> duringGetsMs;        // strokes that arrived while the shift was fetched
    // Highest seq so far, with 0 for none yet. It outlives a connection, so strokes lost during a
    // reconnect still show as a gap.
    std::map<int64_t, int64_t> lastSeq;      // by bodymaker
    std::map<int64_t, int64_t> inWindow;     // strokes stamped in the window, by bodymaker
    // Switched by the main thread while the reader thread runs, hence atomic. The other counters
    // belong to the reader thread until StreamReader::Stop has joined it.
    std::atomic<bool> timingGets{false};

    void Take(std::string_view data, int64_t arrivedUs);
};

// {"bodymaker":N,"strokes":[{"seq":..,"time":"..",...},...]}
void StreamStats::Take(std::string_view data, int64_t arrivedUs) {
    // Without a bodymaker no seq can be compared, so the whole event counts as one unreadable,
    // however many strokes it holds.
    const std::optional<int64_t> bodymaker = NumberAfter(data, "{\"bodymaker\":");
    if (!bodymaker) {
        ++unreadable;
        return;
    }
    constexpr std::string_view kSeq = "{\"seq\":";
    constexpr std::string_view kTime = "\"time\":\"";
    // Each match of the seq key begins one stroke; the search goes on one character later to reach
    // the next.
    for (size_t at = data.find(kSeq); at != std::string_view::npos; at = data.find(kSeq, at + 1)) {
        const std::optional<int64_t> seq = NumberAfter(data, kSeq, at);
        // The time is looked for after the seq, so this relies on the seq standing first in its
        // stroke.
        const size_t t = data.find(kTime, at);
        // A missing key stays npos here; adding the key's length to npos would wrap round to a
        // small, valid-looking offset.
        const size_t tEnd = t == std::string_view::npos ? t : data.find('"', t + kTime.size());
        const std::optional<int64_t> timeUs =
            tEnd == std::string_view::npos ? std::nullopt
                                           : eventlog::ParseTimeText(data.substr(t + kTime.size(), tEnd - t - kTime.size()));
        if (!seq || !timeUs) {
            ++unreadable;
            continue;
        }
        // Microseconds to milliseconds: an arrival 2500 us after the stamp is 2.5 ms. It is
        // negative if the sender's clock runs ahead of this one.
        const double ms = static_cast<double>(arrivedUs - *timeUs) / 1000;
        // Comes before the window check because the gets start only after the window and its grace
        // time, when new strokes are stamped too late to be counted.
        if (timingGets) duringGetsMs.push_back(ms);
        const bool counted = *timeUs >= windowStartUs && *timeUs < windowEndUs;
        int64_t& last = lastSeq[*bodymaker];
        // A seq that does not rise is counted as repeated, in or out of the window, and leaves the
        // last seq alone. Its delay stays out of the window's figures.
        if (last != 0 && *seq <= last) {
            ++repeated;
            continue;
        }
        // After seq 41, a stroke with seq 45 adds 45 - 41 - 1 = 3. The gap is charged to the
        // stroke that reveals it, so that one must be stamped in the window; a bodymaker's first
        // stroke reveals none.
        if (last != 0 && counted) missing += *seq - last - 1;
        // Moved on for strokes outside the window too, so the first one inside is compared with
        // the last of the warm-up.
        last = *seq;
        if (!counted) continue;
        ++strokes;
        ++inWindow[*bodymaker];
        latencyMs.push_back(ms);
        // In a 60 s window a stroke stamped 31 s in gives 310 / 60 = 5, the sixth tenth. The
        // divisor is not zero because main refuses less than one second.
        const auto tenth = static_cast<size_t>((*timeUs - windowStartUs) * 10 / (windowEndUs - windowStartUs));
        byTenth[std::min<size_t>(tenth, 9)].push_back(ms);
    }
}

// Follows /api/stream until asked to stop; a stream the service ends (a reader too far behind)
// is opened again, as the page does.
class StreamReader {
public:
    // `stats` is borrowed: it must outlive the reader and is not to be read before Stop returns.
    StreamReader(std::string host, int port, StreamStats* stats) : host_(std::move(host)), port_(port), stats_(stats) {}

    // Reads on its own thread, so the stream goes on being drained while the caller sleeps or
    // times its gets.
    void Start() {
        thread_ = std::thread([this] { Run(); });
    }
    // The flag goes up first, then a Get in progress is broken off, then the thread is joined.
    // After the join the caller can read the stats without a lock.
    void Stop() {
        stop_ = true;
        {
            std::lock_guard lock(mu_);
            // Without this the join could wait for the next chunk or for the read timeout.
            if (client_) client_->stop();
        }
        if (thread_.joinable()) thread_.join();
    }

private:
    void Run() {
        while (!stop_ && !stopAsked) {
            {
                // The lock covers the check and the new client together: either Run sees the flag
                // and leaves, or Stop finds this client to break off. The Get below runs outside
                // the lock, or Stop could not take it.
                std::lock_guard lock(mu_);
                if (stop_) break;
                client_ = std::make_unique<httplib::Client>(host_, port_);
                // Thirty seconds without a byte end the Get, and the loop then connects again.
                client_->set_read_timeout(30);
            }
            // Counts attempts, failed ones included, so a value above 1 means the stream was
            // opened again.
            ++stats_->connections;
            // Fresh for each connection, so half an event from a broken one is not joined to the
            // start of the next.
            std::string buffer;
            client_->Get("/api/stream", [&](const char* data, size_t length) {
                // Taken before any parsing and shared by all events this chunk completes, so the
                // work on earlier events does not add to the delay of later ones.
                const int64_t now = WallUs();
                stats_->bytes += static_cast<int64_t>(length);
                buffer.append(data, length);
                size_t done = 0;
                // A blank line ends an event, and a chunk may hold several or only part of one.
                // From "A\n\nB\n\nC" the loop hands on A and B, `done` reaches 6, and C waits for
                // more data.
                for (size_t end = buffer.find("\n\n"); end != std::string::npos; end = buffer.find("\n\n", done)) {
                    Event(std::string_view(buffer).substr(done, end - done), now);
                    done = end + 2;
                }
                // Erased once, after the loop, because the views given to Event point into the
                // buffer.
                buffer.erase(0, done);
                // Returning false makes the client give up the Get, which is how a signal ends the
                // stream.
                return !stop_ && !stopAsked;
            });
            // Keeps a service that refuses connections from being asked in a tight loop.
            if (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // Sorts an event by its first line. Text starting with a colon is a comment in the event
    // stream format and is counted only in the bytes.
    void Event(std::string_view text, int64_t now) {
        if (text.starts_with("event: strokes\ndata: ")) {
            ++stats_->strokeEvents;
            // 21 is the length of the prefix just matched: 14 for "event: strokes", 1 for the
            // newline, 6 for "data: ".
            stats_->Take(text.substr(21), now);
        } else if (text.starts_with("event: bodymaker\n")) {
            ++stats_->tileEvents;
        } else if (!text.starts_with(":")) {
            ++stats_->otherEvents;
        }
    }

    std::string host_;
    int port_;
    StreamStats* stats_;
    std::atomic<bool> stop_{false};
    // Guards the `client_` pointer, which Run replaces on each connection while Stop may be using
    // it.
    std::mutex mu_;
    std::unique_ptr<httplib::Client> client_;
    std::thread thread_;
};

// ---- Fetching a shift ---------------------------------------------------------------------

struct Fetch {
    // Serves as the printed label and as part of the summary keys, so scripts depend on it.
    const char* name = "";
    std::string query;
    const char* accept = nullptr;  // Accept-Encoding as a browser sends it, or null; the bytes as they come
    std::vector<double> ms;
    // Both come from the latest good answer, not from a sum over the repeats. `strokes` is filled
    // in only when the answer came without an encoding.
    size_t bytes = 0, strokes = 0;
    std::string encoding;
    // Once set it stays set, even if later repeats succeed.
    bool failed = false;
};

// A browser asks for gzip over HTTP and for brotli too over HTTPS.
std::vector<Fetch> Fetches(int64_t id) {
    const std::string json = "/api/bodymakers/" + std::to_string(id) + "/strokes";
    const std::string csv = json + "?format=csv";
    // Fetch keeps the bare pointer, so these must be string literals or something else that
    // outlives the list.
    const char* http = "gzip, deflate";
    const char* https = "gzip, deflate, br";
    const auto fetch = [](const char* name, const std::string& query, const char* accept) {
        Fetch f;
        f.name = name;
        f.query = query;
        f.accept = accept;
        return f;
    };
    return {fetch("json", json, nullptr), fetch("json_br", json, https), fetch("csv", csv, nullptr),
            fetch("csv_gzip", csv, http), fetch("csv_br", csv, https)};
}

// Times each fetch `repeat` times, in turns.
void TimeFetches(const std::string& host, int port, int repeat, std::vector<Fetch>* fetches) {
    // Going through all the variants in each round spreads a slow spell over them instead of
    // putting it on one.
    for (int r = 0; r < repeat && !stopAsked; ++r) {
        for (Fetch& f : *fetches) {
            // A new client each time, so every measurement includes opening the connection and
            // none gains from an earlier one.
            httplib::Client c(host, port);
            c.set_read_timeout(120);
            httplib::Headers headers;
            if (f.accept != nullptr) {
                // Leaves the body compressed: `bytes` is then the size as sent, and the time holds
                // no unpacking.
                c.set_decompress(false);
                headers = {{"Accept-Encoding", f.accept}};
            }
            const auto t0 = SteadyClock::now();
            auto res = c.Get(f.query, headers);
            const auto t1 = SteadyClock::now();
            // A failed get is reported and marked but adds no time; the other fetches go on.
            if (!res || res->status != 200) {
                std::fprintf(stderr, "plant-view-probe: GET %s: %s\n", f.query.c_str(),
                             res ? std::to_string(res->status).c_str() : httplib::to_string(res.error()).c_str());
                f.failed = true;
                continue;
            }
            f.ms.push_back(Ms(t1 - t0));
            f.bytes = res->body.size();
            f.encoding = res->get_header_value("Content-Encoding");
            // Strokes can be counted only in a body that is not encoded. One CSV line is the
            // header, so 144 001 newlines are 144 000 strokes.
            if (f.encoding.empty())
                f.strokes = f.query.ends_with("csv") ? CountOf(res->body, "\n") - 1 : CountOf(res->body, "{\"seq\":");
        }
    }
}

// Sorts each fetch's times in place and appends its figures to `summary`; `when` goes in front of
// the keys, to tell a run under load from an idle one.
void PrintFetches(std::vector<Fetch>& fetches, const char* when, std::string* summary) {
    for (Fetch& f : fetches) {
        std::sort(f.ms.begin(), f.ms.end());
        // With no good answer there is no front or back to read, and the summary gets no keys for
        // this fetch.
        if (f.ms.empty()) {
            std::printf("  %-13s failed\n", f.name);
            continue;
        }
        std::printf("  %-13s min %.0f  median %.0f  max %.0f ms over %zu, %.2f MB", f.name, f.ms.front(),
                    Percentile(f.ms, 0.5), f.ms.back(), f.ms.size(), static_cast<double>(f.bytes) / 1e6);
        if (!f.encoding.empty()) std::printf(" (%s)", f.encoding.c_str());
        else std::printf(", %zu strokes", f.strokes);
        std::printf("\n");
        char line[256];
        // Times are in the order min/median/max, as in " idle_csv_ms=12/15/20
        // idle_csv_bytes=900000".
        std::snprintf(line, sizeof line, " %s_%s_ms=%.0f/%.0f/%.0f %s_%s_bytes=%zu", when, f.name, f.ms.front(),
                      Percentile(f.ms, 0.5), f.ms.back(), when, f.name, f.bytes);
        *summary += line;
    }
}

// ---- The two modes ------------------------------------------------------------------------

struct Options {
    std::string host = "127.0.0.1";
    // A port of 0 means it was not given; main refuses to start a mode without the ports it needs.
    int webPort = 0, brokerPort = 0, seconds = 60, warmup = 10, grace = 5, bodymakers = 200, repeat = 5;
    // A `getId` of 0 leaves out the timed gets in stream mode.
    int64_t getId = 0, strokes = 144'000;
};

// Returns 0 once the run is complete, whatever it measured; judging the numbers is left to the
// caller. An interrupted run returns 1 without a summary.
int Stream(const Options& o) {
    StreamStats stats;
    const int64_t startUs = WallUs();
    // The window is laid out in wall-clock time, like the stamps it is compared with, while the
    // waiting below uses the steady clock.
    stats.windowStartUs = startUs + o.warmup * kSecondUs;
    stats.windowEndUs = stats.windowStartUs + o.seconds * kSecondUs;
    StreamReader reader(o.host, o.webPort, &stats);
    reader.Start();
    const auto start = SteadyClock::now();
    // Sleeps in steps of 50 ms so that a signal ends the wait soon.
    const auto waitUntil = [](SteadyClock::time_point t) {
        while (!stopAsked && SteadyClock::now() < t) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    // With the defaults this is 10 + 60 + 5 = 75 seconds after the start.
    waitUntil(start + std::chrono::seconds(o.warmup + o.seconds + o.grace));
    std::vector<Fetch> fetches;
    if (o.getId > 0) {
        fetches = Fetches(o.getId);
        stats.timingGets = true;
        TimeFetches(o.host, o.webPort, o.repeat, &fetches);
        stats.timingGets = false;
    }
    // Has to come before the sorting and printing below: until the thread is joined it still
    // appends to these vectors.
    reader.Stop();
    if (stopAsked) return 1;
    // Taken after the gets, because the event and byte counts cover that time too.
    const double secs = Ms(SteadyClock::now() - start) / 1000;

    // With the defaults 200 x 5 x 60 = 60 000. The widening comes first, so the product is worked
    // out in 64 bits.
    const int64_t expected = int64_t{o.bodymakers} * kStrokesPerSecond * o.seconds;
    std::sort(stats.latencyMs.begin(), stats.latencyMs.end());
    const double median = Percentile(stats.latencyMs, 0.5), p99 = Percentile(stats.latencyMs, 0.99);
    const double most = stats.latencyMs.empty() ? 0 : stats.latencyMs.back();
    std::printf("plant-view-probe: /api/stream of 127.0.0.1:%d, strokes stamped in %d s after %d s of warm-up\n",
                o.webPort, o.seconds, o.warmup);
    std::printf("  strokes         %" PRId64 " of %" PRId64 " published (%d bodymakers x %d/s x %d s), %" PRId64
                " bodymakers heard; %" PRId64 " missing by seq, %" PRId64 " repeated, %" PRId64 " unreadable\n",
                stats.strokes, expected, o.bodymakers, kStrokesPerSecond, o.seconds,
                static_cast<int64_t>(stats.inWindow.size()), stats.missing, stats.repeated, stats.unreadable);
    std::printf("  delay ms        median %.1f  p99 %.1f  max %.1f  (published to the page's update)\n", median, p99,
                most);
    std::printf("  median by tenth");
    for (auto& tenth : stats.byTenth) {
        // Each tenth is sorted by itself; one without strokes prints 0.
        std::sort(tenth.begin(), tenth.end());
        std::printf(" %.0f", Percentile(tenth, 0.5));
    }
    std::printf(" ms\n");
    std::printf("  stream          %.1f events/s (strokes %.1f, bodymaker %.1f, other %.1f), %.0f kB/s, %" PRId64
                " connection(s)\n",
                static_cast<double>(stats.strokeEvents + stats.tileEvents + stats.otherEvents) / secs,
                static_cast<double>(stats.strokeEvents) / secs, static_cast<double>(stats.tileEvents) / secs,
                static_cast<double>(stats.otherEvents) / secs, static_cast<double>(stats.bytes) / secs / 1000,
                stats.connections);
    std::string summary;
    if (o.getId > 0) {
        std::printf("  the shift's strokes of bodymaker %" PRId64 " while the monitors publish:\n", o.getId);
        PrintFetches(fetches, "load", &summary);
        // This vector is separate from `latencyMs` and needs its own sort before Percentile and
        // back() are used.
        std::sort(stats.duringGetsMs.begin(), stats.duringGetsMs.end());
        std::printf("  delay ms meanwhile median %.1f  p99 %.1f  max %.1f  (%zu strokes)\n",
                    Percentile(stats.duringGetsMs, 0.5), Percentile(stats.duringGetsMs, 0.99),
                    stats.duringGetsMs.empty() ? 0 : stats.duringGetsMs.back(), stats.duringGetsMs.size());
        char line[160];
        std::snprintf(line, sizeof line, " load_delay_median_ms=%.1f load_delay_max_ms=%.1f",
                      Percentile(stats.duringGetsMs, 0.5), stats.duringGetsMs.empty() ? 0 : stats.duringGetsMs.back());
        summary += line;
    }
    std::printf("plant-view-probe: summary strokes=%" PRId64 " expected=%" PRId64 " missing=%" PRId64
                " repeated=%" PRId64 " delay_median_ms=%.1f delay_p99_ms=%.1f delay_max_ms=%.1f connections=%" PRId64
                "%s\n",
                stats.strokes, expected, stats.missing, stats.repeated, median, p99, most, stats.connections,
                summary.c_str());
    return 0;
}

// The broker's acknowledgements of the shift's publishes.
struct Acks {
    // The callbacks run on the client library's thread while Shift waits, so every field is used
    // under this lock.
    std::mutex mu;
    std::condition_variable cv;
    int acked = 0;
    bool connected = false;
    // -1 until the broker has answered, then its result code, where 0 means accepted.
    int refused = -1;
};

// Returns 0 only if every fetch succeeded and each uncompressed answer held exactly K strokes.
int Shift(const Options& o) {
    // Plant, line and name here are the ones looked for in /api/bodymakers further down; change
    // them together.
    constexpr const char* kBase = "overtravel/Shift/L1/BM1/";
    mosquitto_lib_init();
    Acks acks;
    // The process id keeps two probes apart: a broker drops the older of two clients that use the
    // same id.
    const std::string id = "plant-view-probe-shift-" + std::to_string(getpid());
    // `acks` is handed to the callbacks as `self`, so it must live until the library's thread has
    // ended.
    mosquitto* m = mosquitto_new(id.c_str(), true, &acks);
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m, [](mosquitto*, void* self, int rc) {
        auto* a = static_cast<Acks*>(self);
        std::lock_guard lock(a->mu);
        a->connected = rc == 0;
        a->refused = rc;
        a->cv.notify_all();
    });
    // At quality of service 1 this runs once for each message the broker has acknowledged.
    mosquitto_publish_callback_set(m, [](mosquitto*, void* self, int) {
        auto* a = static_cast<Acks*>(self);
        std::lock_guard lock(a->mu);
        ++a->acked;
        a->cv.notify_all();
    });
    const std::string statusTopic = std::string(kBase) + plant::kStatusTopic;
    const std::string offline = plant::StatusJson(false, std::nullopt);
    // A will travels with the connection request, so it has to be set before connecting. The
    // broker publishes it only if the connection is lost without a proper disconnect.
    mosquitto_will_set(m, statusTopic.c_str(), static_cast<int>(offline.size()), offline.data(), 1, true);
    // The connect call does not wait for the broker's answer; that arrives on the loop's thread
    // and is awaited below.
    if (mosquitto_connect(m, o.host.c_str(), o.brokerPort, 30) != MOSQ_ERR_SUCCESS || mosquitto_loop_start(m) != MOSQ_ERR_SUCCESS) {
        std::fprintf(stderr, "plant-view-probe: cannot reach the broker at %s:%d\n", o.host.c_str(), o.brokerPort);
        return 1;
    }
    {
        std::unique_lock lock(acks.mu);
        // The wait ends on any answer, a refusal included, so `connected` is checked as well.
        if (!acks.cv.wait_for(lock, std::chrono::seconds(10), [&] { return acks.refused >= 0; }) || !acks.connected) {
            std::fprintf(stderr, "plant-view-probe: the broker did not take the connection\n");
            return 1;
        }
    }

    // A shift that began 8 hours ago, one stroke every 200 ms since.
    const int64_t nowUs = WallUs();
    const int64_t shiftStartUs = nowUs - kShiftUs;
    // For 144 000 strokes this is 200 000 us. Main allows at most 10 000 000 strokes, which still
    // leaves 2880 us, so no two stamps are equal.
    const int64_t stepUs = kShiftUs / o.strokes;
    std::vector<eventlog::Stroke> strokes(static_cast<size_t>(o.strokes));
    for (size_t i = 0; i < strokes.size(); ++i) {
        eventlog::Stroke& k = strokes[i];
        k.seq = static_cast<int64_t>(i) + 1;
        // Each stroke sits in the middle of its step: with the default the first is 100 ms after
        // the shift's start and the last 100 ms before now, so none lies in the future.
        k.timeUs = shiftStartUs + stepUs / 2 + static_cast<int64_t>(i) * stepUs;
        // Runs from 20.25 to 26.25 in a cycle of seven, inside the limits of 10 and 40 that the
        // state gives below.
        k.overtravel = 20.0f + static_cast<float>(k.seq % 7) + 0.25f;
        k.speed = 300;
        k.restVolts = 2.0f;
    }
    eventlog::Counters counters;
    // The counters tell the same story as the strokes: shift, day and start coincide, and all K
    // strokes are in the first class.
    counters.shiftStartUs = shiftStartUs;
    counters.dayStartUs = counters.sinceUs = shiftStartUs;
    counters.shift.strokes = counters.today.strokes = counters.sinceStart.strokes = o.strokes;
    counters.shift.byClass[0] = counters.today.byClass[0] = counters.sinceStart.byClass[0] = o.strokes;
    plant::MonitorState state;
    state.timeUs = nowUs;
    state.headline = "MEASURING";
    state.detail = std::to_string(o.strokes) + " strokes since start";
    state.banners = {"In Spec"};
    state.sensorGap = 0;
    state.restVolts = 2.0;
    state.protectionEnabled = true;
    state.protectionArmed = 1;
    state.alarmOutput = 1;
    state.lastOvertravel = strokes.back().overtravel;
    state.lastSpeed = 300;
    state.topLimit = 40;
    state.lowLimit = 10;
    state.unitShown = "thou";

    std::vector<std::pair<std::string, std::string>> messages;  // topic, payload; the first two retained
    messages.emplace_back(statusTopic, plant::StatusJson(true, nowUs));
    messages.emplace_back(std::string(kBase) + plant::kStateTopic, plant::StateJson(state, &counters));
    size_t payloadBytes = 0;
    // 144 000 strokes make 144 batches; 2500 would make two of 1000 and one of 500.
    for (size_t i = 0; i < strokes.size(); i += kBatch) {
        const size_t n = std::min(kBatch, strokes.size() - i);
        messages.emplace_back(std::string(kBase) + plant::kStrokesTopic,
                              plant::StrokesJson(std::span(strokes).subspan(i, n)));
        // Counts the stroke batches only, not the status and the state.
        payloadBytes += messages.back().second.size();
    }
    const auto published = SteadyClock::now();
    for (size_t i = 0; i < messages.size(); ++i) {
        const auto& [topic, payload] = messages[i];
        // Quality of service 1, so each message brings one acknowledgement to wait for. `i < 2`
        // retains the status and the state, which must therefore stay first in the list.
        if (mosquitto_publish(m, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, i < 2) !=
            MOSQ_ERR_SUCCESS) {
            std::fprintf(stderr, "plant-view-probe: the broker refused a publish\n");
            return 1;
        }
    }
    {
        std::unique_lock lock(acks.mu);
        if (!acks.cv.wait_for(lock, std::chrono::seconds(120),
                              [&] { return acks.acked == static_cast<int>(messages.size()) || stopAsked; })) {
            std::fprintf(stderr, "plant-view-probe: the broker acknowledged %d of %zu publishes in 120 s\n", acks.acked,
                         messages.size());
            return 1;
        }
    }
    const auto acked = SteadyClock::now();
    // The order matters: the loop's thread ends by itself only after the disconnect, stopping
    // waits for it, and only then may the client be destroyed. A proper disconnect also keeps the
    // broker from publishing the will.
    mosquitto_disconnect(m);
    mosquitto_loop_stop(m, false);
    mosquitto_destroy(m);
    mosquitto_lib_cleanup();

    // Its number, then its last stroke in the service's database: the database takes the
    // batches in order, so the last one there means all are.
    httplib::Client web(o.host, o.webPort);
    web.set_read_timeout(30);
    int64_t bodymaker = 0;
    bool stored = false;
    // Asking from the last stroke's time on spares the service from sending the whole shift at
    // each poll.
    const std::string lastQuery = "?from=" + eventlog::IsoTimeText(strokes.back().timeUs);
    // The closing comma keeps a longer seq that begins with the same digits from matching.
    const std::string lastSeq = "{\"seq\":" + std::to_string(strokes.back().seq) + ",";
    const auto deadline = SteadyClock::now() + std::chrono::seconds(300);
    // Works in two steps: find the bodymaker's number, then poll for its last stroke. Once the
    // number is known it is not asked for again.
    while (!stored && !stopAsked && SteadyClock::now() < deadline) {
        if (bodymaker == 0) {
            if (auto r = web.Get("/api/bodymakers"); r && r->status == 200) {
                const size_t at = r->body.find(",\"plant\":\"Shift\",\"line\":\"L1\",\"name\":\"BM1\"");
                // Searches backwards from the names to the nearest "id", which is the one of the
                // same bodymaker.
                const size_t id0 = at == std::string::npos ? at : r->body.rfind("{\"id\":", at);
                // An unreadable number stays 0, so the next round asks again.
                if (id0 != std::string::npos) bodymaker = NumberAfter(r->body, "{\"id\":", id0).value_or(0);
            }
        }
        if (bodymaker != 0) {
            auto r = web.Get("/api/bodymakers/" + std::to_string(bodymaker) + "/strokes" + lastQuery);
            stored = r && r->status == 200 && r->body.find(lastSeq) != std::string::npos;
        }
        // The stored time is therefore only as fine as this pause plus one request.
        if (!stored) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto storedAt = SteadyClock::now();
    if (!stored) {
        std::fprintf(stderr, "plant-view-probe: the service did not store the shift's last stroke in 300 s\n");
        return 1;
    }

    std::vector<Fetch> fetches = Fetches(bodymaker);
    TimeFetches(o.host, o.webPort, o.repeat, &fetches);
    if (stopAsked) return 1;
    std::printf("plant-view-probe: a shift of %" PRId64 " strokes of bodymaker %" PRId64 " (Shift/L1/BM1)\n",
                o.strokes, bodymaker);
    std::printf("  published       %zu messages, %.1f MB, acknowledged by the broker in %.0f ms; stored by the "
                "service %.0f ms after the first publish\n",
                messages.size(), static_cast<double>(payloadBytes) / 1e6, Ms(acked - published),
                Ms(storedAt - published));
    std::string summary;
    PrintFetches(fetches, "idle", &summary);
    bool whole = true;
    // An encoded answer cannot be counted here, so it only has to have succeeded.
    for (const Fetch& f : fetches)
        if (f.failed || (f.encoding.empty() && f.strokes != static_cast<size_t>(o.strokes))) whole = false;
    if (!whole) std::printf("  NOT the whole shift in every answer\n");
    std::printf("plant-view-probe: summary bodymaker=%" PRId64 " stored_ms=%.0f whole=%s%s\n", bodymaker,
                Ms(storedAt - published), whole ? "yes" : "no", summary.c_str());
    return whole ? 0 : 1;
}

// Returns 2, which sets a wrong call apart from a failed run's 1.
int Usage(const char* problem) {
    std::fprintf(stderr,
                 "plant-view-probe: %s\n"
                 "usage: plant-view-probe stream --web-port W [--host H] [--seconds D] [--warmup S] [--grace G]\n"
                 "                               [--bodymakers N] [--get ID] [--repeat R]\n"
                 "       plant-view-probe shift --broker-port P --web-port W [--host H] [--strokes K] [--repeat R]\n",
                 problem);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("stream or shift?");
    const std::string_view mode = argv[1];
    Options o;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Every option takes a value, so an option standing last is refused.
        if (i + 1 >= argc) return Usage(("no value for " + std::string(arg)).c_str());
        const char* value = argv[++i];
        char* end = nullptr;
        const long n = std::strtol(value, &end, 10);
        // The whole text must be a number: "60s" stops at the s, and an empty value has no digits.
        // The upper bound also keeps the casts to int below from cutting anything off.
        const bool number = end != value && *end == '\0' && n >= 0 && n <= 10'000'000;
        // Checked before `number` because the host is the only value that is not a number; an
        // option added after the next branch must be numeric.
        if (arg == "--host") o.host = value;
        else if (!number) return Usage(("not a number: " + std::string(value)).c_str());
        else if (arg == "--web-port") o.webPort = static_cast<int>(n);
        else if (arg == "--broker-port") o.brokerPort = static_cast<int>(n);
        else if (arg == "--seconds") o.seconds = static_cast<int>(n);
        else if (arg == "--warmup") o.warmup = static_cast<int>(n);
        else if (arg == "--grace") o.grace = static_cast<int>(n);
        else if (arg == "--bodymakers") o.bodymakers = static_cast<int>(n);
        else if (arg == "--get") o.getId = n;
        else if (arg == "--repeat") o.repeat = static_cast<int>(n);
        else if (arg == "--strokes") o.strokes = n;
        else return Usage(("unknown argument " + std::string(arg)).c_str());
    }
    if (o.webPort <= 0) return Usage("--web-port is needed");
    if (o.repeat < 1) return Usage("--repeat at least 1");
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    // A write to a connection the other side has closed then fails with an error instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);
    if (mode == "stream") {
        if (o.seconds < 1) return Usage("--seconds at least 1");
        return Stream(o);
    }
    if (mode == "shift") {
        if (o.brokerPort <= 0) return Usage("--broker-port is needed");
        // At least one stroke is needed: Shift divides by the count and reads the last element.
        if (o.strokes < 1 || o.strokes > kShiftUs) return Usage("--strokes from 1 on");
        return Shift(o);
    }
    return Usage(("not a mode: " + std::string(mode)).c_str());
}
