/*
 * Answers the page and its read-only API over HTTP or HTTPS. StartWeb sets up one server for the
 * process, registers the routes, binds the port and then listens on a thread of its own; StopWeb
 * ends that. Requests run on the library's pool threads: tiles come as copies from the
 * PlantPicture, while strokes and events come from the database through a reader opened for the
 * request. The stream route stays open instead and passes on changes as the ChangeStream gives
 * them. What parts points to must live until StopWeb has returned.
 */
#include "plantview/web_server.h"

#include <httplib.h>
#include <zlib.h>

#include <chrono>
#include <climits>
#include <memory>
#include <thread>

#include "eventlog/log_export.h"
#include "platform/os/numeric.h"
#include "plantview/broker_listener.h"
#include "plantview/change_stream.h"
#include "plantview/plant_picture.h"
#include "plantview/web_files.h"
#include "plantview/web_users.h"

namespace plantview {

namespace {

constexpr int64_t kHourUs = 3'600'000'000LL;
constexpr int kDefaultEvents = 200;
constexpr int kMostEvents = 5000;
// Each page on the stream holds a thread for as long as it is open.
constexpr size_t kThreads = 64;
// After this long without news the stream sends a comment line, so that a failed write can show
// the page has gone and its thread can be freed.
constexpr auto kKeepAliveComment = std::chrono::seconds(15);

// One server per process, as the handlers and StopWeb reach it and the stream through these.
// StartWeb sets them before the serving thread starts, so the handlers read liveStream without a
// lock.
std::unique_ptr<httplib::Server> server;
std::thread serving;
ChangeStream* liveStream = nullptr;
int port = 0;

int64_t WallUsNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A shift's strokes run to megabytes. The library would compress them with brotli at its
// slowest setting (seconds of a core for a browser over HTTPS); gzip at a quick level costs
// tens of milliseconds and keeps most of the gain. An answer with its length given is sent
// as it is by the library.
std::string Gzip(const std::string& text) {
    z_stream z{};
    // 15 + 16 asks for the full 32 KB window and a gzip header in place of zlib's own; 1 is the
    // fastest level that compresses.
    if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives room for the worst case, so a single deflate with Z_FINISH can take it
    // all. Anything short of Z_STREAM_END gives an empty string, and SendLarge then sends the text
    // as it is.
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(z.total_out);
    deflateEnd(&z);
    return done ? out : std::string();
}

void SendLarge(const httplib::Request& req, httplib::Response& res, std::string body, const char* type) {
    constexpr size_t kWorthCompressing = 64 * 1024;
    // Set on uncompressed answers too, since the same address gives different bytes by that header
    // and a cache must keep them apart.
    res.set_header("Vary", "Accept-Encoding");
    // zlib's avail_in is commonly 32 bits wide, hence the upper limit; a longer body goes
    // uncompressed.
    if (body.size() >= kWorthCompressing && body.size() < UINT32_MAX &&
        req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
        std::string packed = Gzip(body);
        if (!packed.empty()) {
            body = std::move(packed);
            res.set_header("Content-Encoding", "gzip");
        }
    }
    // The library calls the provider after the handler has returned, perhaps several times, so the
    // body lives in a shared_ptr that the lambda holds.
    auto shared = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(shared->size(), type,
                             [shared](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(shared->data() + offset, length);
                             });
}

void Json(httplib::Response& res, const std::string& body, int status = 200) {
    res.status = status;
    res.set_content(body, "application/json; charset=utf-8");
}

void Error(httplib::Response& res, int status, const std::string& why) {
    Json(res, "{\"error\":" + eventlog::JsonString(why) + "}", status);
}

// A time parameter as the export takes it; `fallback` when it is not given.
bool TimeParam(const httplib::Request& req, const char* name, int64_t fallback, int64_t* us,
               httplib::Response& res) {
    if (!req.has_param(name)) {
        *us = fallback;
        return true;
    }
    const std::string text = req.get_param_value(name);
    const std::optional<int64_t> parsed = eventlog::ParseTimeText(text);
    if (!parsed) {
        // False means the 400 answer is already written, and the caller has only to return.
        Error(res, 400, std::string(name) + " is not a time such as 2026-12-17T06:00:00Z: " + text);
        return false;
    }
    *us = *parsed;
    return true;
}

bool NumberParam(const httplib::Request& req, const char* name, int fallback, int least, int most,
                 int* value, httplib::Response& res) {
    // The fallback is not held to the range: Events passes 0 for a bodymaker left out, meaning all
    // of them, while bodymaker=0 in the request is refused because least is 1.
    if (!req.has_param(name)) {
        *value = fallback;
        return true;
    }
    if (!num::Parse(req.get_param_value(name), value) || *value < least || *value > most) {
        Error(res, 400, std::string(name) + " must be a whole number from " + std::to_string(least) +
                            " to " + std::to_string(most));
        return false;
    }
    return true;
}

// Where "this shift" began for a bodymaker: what its last state says, else 8 hours back.
int64_t ShiftStartUs(const Tile& tile, int64_t nowUs) {
    return tile.shiftStartUs != 0 ? tile.shiftStartUs : nowUs - 8 * kHourUs;
}

std::string BodymakersJson(const PlantPicture& picture) {
    const BrokerLink link = CurrentBrokerLink();
    std::string s = "{\"now\":\"" + eventlog::IsoTimeText(WallUsNow()) + "\",\"broker\":{\"connected\":" +
                    (link.connected ? "true" : "false") + ",\"text\":" + eventlog::JsonString(link.text) +
                    "},\"bodymakers\":[";
    bool first = true;
    for (const Tile& t : picture.Tiles()) {
        if (!first) s += ',';
        first = false;
        s += TileJson(t);
    }
    return s + "]}";
}

// A file name part that is safe in a Content-Disposition header.
std::string FileNamePart(const std::string& text) {
    std::string s;
    for (char c : text)
        s += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return s;
}

void Strokes(const WebParts& parts, const httplib::Request& req, httplib::Response& res) {
    int64_t id = 0;
    if (!num::Parse(req.matches[1].str(), &id)) return Error(res, 404, "no such bodymaker");
    const std::optional<Tile> tile = parts.picture->Find(id);
    if (!tile) return Error(res, 404, "no such bodymaker");
    const int64_t nowUs = WallUsNow();
    int64_t fromUs = 0, toUs = 0;
    if (!TimeParam(req, "from", ShiftStartUs(*tile, nowUs), &fromUs, res)) return;
    if (!TimeParam(req, "to", INT64_MAX, &toUs, res)) return;
    const std::string format = req.has_param("format") ? req.get_param_value("format") : "json";
    if (format != "json" && format != "csv") return Error(res, 400, "format is json or csv");
    std::string error;
    std::vector<eventlog::Stroke> strokes;
    auto reader = PlantDb::Reader::Open(parts.databasePath, &error);
    if (!reader || !reader->Strokes(id, fromUs, toUs, &strokes, &error)) return Error(res, 500, error);
    std::string body;
    if (format == "csv") {
        body.reserve(strokes.size() * 64 + 64);
        body = std::string(eventlog::kStrokesCsvHeader) + "\n";
        for (const eventlog::Stroke& k : strokes) body += eventlog::StrokeCsv(k);
        res.set_header("Content-Disposition", "attachment; filename=\"" + FileNamePart(tile->plant) + "-" +
                                                  FileNamePart(tile->line) + "-" + FileNamePart(tile->name) +
                                                  "-strokes.csv\"");
        return SendLarge(req, res, std::move(body), "text/csv; charset=utf-8");
    }
    body.reserve(strokes.size() * 110 + 200);
    // from is given back as it was worked out, so the page learns which start was taken when it
    // named none; an open end, INT64_MAX inside, is written as null.
    body = "{\"units\":{\"overtravel\":\"thou\",\"speed\":\"cans/min\",\"restVolts\":\"V\"},\"from\":\"" +
           eventlog::IsoTimeText(fromUs) + "\",\"to\":" +
           (toUs == INT64_MAX ? std::string("null") : "\"" + eventlog::IsoTimeText(toUs) + "\"") +
           ",\"strokes\":[";
    for (size_t i = 0; i < strokes.size(); ++i) {
        if (i != 0) body += ',';
        body += eventlog::StrokeJson(strokes[i]);
    }
    body += "]}";
    SendLarge(req, res, std::move(body), "application/json; charset=utf-8");
}

void Events(const WebParts& parts, const httplib::Request& req, httplib::Response& res) {
    int bodymaker = 0, limit = 0;
    if (!NumberParam(req, "bodymaker", 0, 1, INT_MAX, &bodymaker, res)) return;
    if (!NumberParam(req, "limit", kDefaultEvents, 1, kMostEvents, &limit, res)) return;
    int64_t fromUs = 0, toUs = 0;
    // Without from and to the whole range is searched and limit alone bounds the answer. The rows
    // come newest first, so the limit cuts off the oldest.
    if (!TimeParam(req, "from", INT64_MIN, &fromUs, res) || !TimeParam(req, "to", INT64_MAX, &toUs, res)) return;
    std::string error;
    std::vector<std::pair<int64_t, eventlog::Event>> events;
    auto reader = PlantDb::Reader::Open(parts.databasePath, &error);
    if (!reader || !reader->Events(bodymaker, fromUs, toUs, limit, &events, &error)) return Error(res, 500, error);
    std::string body = "{\"events\":[";
    for (size_t i = 0; i < events.size(); ++i) {
        if (i != 0) body += ',';
        body += EventApiJson(events[i].first, events[i].second);
    }
    Json(res, body + "]}");
}

void Stream(const httplib::Request&, httplib::Response& res) {
    // Starts at the stream's head, so what was posted earlier is not sent. The position is shared
    // because the provider runs again and again after this handler has returned.
    auto position = std::make_shared<uint64_t>(liveStream->Head());
    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Accel-Buffering", "no");
    res.set_chunked_content_provider("text/event-stream", [position](size_t, httplib::DataSink& sink) {
        std::string out;
        switch (liveStream->Wait(position.get(), kKeepAliveComment, &out)) {
            case ChangeStream::Next::Closed:
                // Returning false ends the response and gives the thread back to the pool.
                return false;
            case ChangeStream::Next::Behind:
                // What it missed is gone: the page reconnects and loads the plant afresh.
                return false;
            case ChangeStream::Next::Quiet:
                // A line that starts with a colon is a comment in the event stream format, which
                // browsers skip.
                out = ": still here\n\n";
                break;
            case ChangeStream::Next::Data:
                break;
        }
        return sink.write(out.data(), out.size());
    });
}

// The handlers capture parts by value, since they run long after this call has returned; the
// objects it points to are not copied.
void Routes(httplib::Server& s, const WebParts& parts) {
    s.set_default_headers({
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
        {"Content-Security-Policy",
         "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self'; "
         "connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'"},
    });
    // Without users there is no password check. With them this handler runs before routing, so
    // files, API and stream all need a name and password; Unhandled lets the request go on to its
    // route.
    if (parts.users != nullptr) {
        WebUsers* users = parts.users;
        s.set_pre_routing_handler([users](const httplib::Request& req, httplib::Response& res) {
            if (users->Allows(req.get_header_value("Authorization"))) return httplib::Server::HandlerResponse::Unhandled;
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"Overtravel plant\", charset=\"UTF-8\"");
            res.set_content("{\"error\":\"a user name and password are needed\"}", "application/json");
            return httplib::Server::HandlerResponse::Handled;
        });
    }
    s.Get("/", [](const httplib::Request&, httplib::Response& res) {
        for (const WebFile& f : WebFiles())
            if (f.name == "index.html") {
                res.set_header("Cache-Control", "no-cache");
                return res.set_content(f.bytes.data(), f.bytes.size(), std::string(f.contentType).c_str());
            }
        res.status = 404;
    });
    // One level, with no slash and no leading dot, looked up by exact name in the built-in list
    // and not on the disk. Paths under /api/ have a second slash and do not match.
    s.Get(R"(/([A-Za-z0-9_-][A-Za-z0-9._-]*))", [](const httplib::Request& req, httplib::Response& res) {
        for (const WebFile& f : WebFiles())
            if (f.name == req.matches[1].str()) {
                res.set_header("Cache-Control", "no-cache");
                return res.set_content(f.bytes.data(), f.bytes.size(), std::string(f.contentType).c_str());
            }
        Error(res, 404, "no such file");
    });
    s.Get("/api/bodymakers", [parts](const httplib::Request&, httplib::Response& res) {
        Json(res, BodymakersJson(*parts.picture));
    });
    // A number of up to 18 digits fits int64_t, whose largest value has 19.
    s.Get(R"(/api/bodymakers/(\d{1,18}))", [parts](const httplib::Request& req, httplib::Response& res) {
        int64_t id = 0;
        std::optional<Tile> tile;
        if (num::Parse(req.matches[1].str(), &id)) tile = parts.picture->Find(id);
        if (!tile) return Error(res, 404, "no such bodymaker");
        Json(res, TileJson(*tile));
    });
    s.Get(R"(/api/bodymakers/(\d{1,18})/strokes)",
          [parts](const httplib::Request& req, httplib::Response& res) { Strokes(parts, req, res); });
    s.Get("/api/events", [parts](const httplib::Request& req, httplib::Response& res) { Events(parts, req, res); });
    s.Get("/api/stream", Stream);
    // Read-only: whatever else is asked is refused by name, not as a missing page.
    const auto refuse = [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Allow", "GET, HEAD");
        Error(res, 405, "this service only answers GET");
    };
    s.Post(".*", refuse);
    s.Put(".*", refuse);
    s.Patch(".*", refuse);
    s.Delete(".*", refuse);
    s.Options(".*", refuse);
}

}  // namespace

std::string StartWeb(const Config& config, const WebParts& parts) {
    if (config.Https()) {
        auto https = std::make_unique<httplib::SSLServer>(config.tlsCert.c_str(), config.tlsKey.c_str());
        if (!https->is_valid())
            return "the certificate " + config.tlsCert + " or its key " + config.tlsKey + " cannot be used";
        server = std::move(https);
    } else {
        server = std::make_unique<httplib::Server>();
    }
    liveStream = parts.stream;
    server->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    // The stream's small writes go out at once, not after the reader's delayed acknowledgement.
    server->set_tcp_nodelay(true);
    Routes(*server, parts);
    // Binding happens here and not on the serving thread, so that StartWeb can report a failure
    // and WebPort knows the port as soon as it returns. With port 0 the system chooses, and
    // bind_to_any_port returns the choice, or a negative number on failure.
    if (config.listenPort == 0) {
        port = server->bind_to_any_port(config.listenHost);
    } else {
        port = server->bind_to_port(config.listenHost, config.listenPort) ? config.listenPort : -1;
    }
    if (port < 0) {
        server.reset();
        return "cannot listen on " + config.listenHost + ":" + std::to_string(config.listenPort) + ": " +
               std::strerror(errno);
    }
    serving = std::thread([] { server->listen_after_bind(); });
    return {};
}

// Differs from the configured port when that is 0; before StartWeb it is 0.
int WebPort() { return port; }

void StopWeb() {
    // Makes a second call, or one without a started server, do nothing.
    if (!server) return;
    // The order matters: closing the stream first lets handlers waiting on it see Closed and
    // finish, so the join need not sit out their wait of up to 15 seconds. The server is destroyed
    // only after the join, as the serving thread uses it until then.
    if (liveStream != nullptr) liveStream->Close();
    server->stop();
    if (serving.joinable()) serving.join();
    server.reset();
}

}  // namespace plantview
