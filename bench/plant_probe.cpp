// A reader of the plant's broker, for scripts/measure-plant.sh: subscribes to overtravel/# and
// reports the messages a second by topic kind, the strokes received, and how long a stroke took
// from its measurement to here (the wall clock now minus the stroke's "time"), over what came
// after a warm-up. Every publish reaches this reader once, so with nothing missing its count is
// what went into the broker. It also reads the broker's own totals from $SYS when the broker
// sends them (sys_interval): its whole traffic, acknowledgements included, and the bytes of the
// publishes each way, which show what a reader that falls behind did not get.
//
// With --publishers N it also plays N monitors inside this process, to find where one broker
// ends without starting N real ones: each connects with a last will, says "online" (retained),
// and once a second publishes a batch of 5 strokes and a retained state, both with QoS 1, in
// the monitor's own payloads (plant/messages.h), the strokes stamped with the moment they are
// sent. Their seconds are spread evenly over the second, as real presses are not in step.
// A few threads drive all the clients over epoll; one client a thread would measure the
// scheduler rather than the broker on a small machine.
//
//   plant-probe [--host H] [--port P] [--seconds D] [--warmup W] [--qos 0|1]
//               [--publishers N] [--threads T]
//
// Listens D seconds (default 30) and counts all but the first W (default 5). The last line,
// "plant-probe: summary key=value ...", is the one for scripts.
#include <mosquitto.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "eventlog/records.h"
#include "eventlog/shifts.h"
#include "plant/messages.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

std::atomic<bool> stopAsked{false};

void OnSignal(int) { stopAsked = true; }

int64_t WallUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

bool Digits(std::string_view text, size_t at, size_t n, int* value) {
    if (text.size() < at + n) return false;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

// "2026-12-17T06:00:00.000125Z": UTC to the microsecond, as the monitor writes it.
std::optional<int64_t> ParseIsoUs(std::string_view text) {
    std::tm tm{};
    int year = 0, month = 0;
    if (!Digits(text, 0, 4, &year) || text[4] != '-' || !Digits(text, 5, 2, &month) ||
        text[7] != '-' || !Digits(text, 8, 2, &tm.tm_mday) || text[10] != 'T' ||
        !Digits(text, 11, 2, &tm.tm_hour) || text[13] != ':' || !Digits(text, 14, 2, &tm.tm_min) ||
        text[16] != ':' || !Digits(text, 17, 2, &tm.tm_sec))
        return std::nullopt;
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    int64_t fractionUs = 0;
    size_t i = 19;
    if (i < text.size() && text[i] == '.') {
        int64_t scale = 100'000;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            fractionUs += (text[i] - '0') * scale;
            scale /= 10;
        }
    }
    if (i >= text.size() || text[i] != 'Z') return std::nullopt;
    return static_cast<int64_t>(timegm(&tm)) * 1'000'000 + fractionUs;
}

// ---- The reader ---------------------------------------------------------------------------

const char* const kKinds[] = {"status", "state", "strokes", "events"};
constexpr int kKindCount = 4;  // and one more for anything else

// The broker's own totals: MQTT packets of every kind (publishes, their acknowledgements,
// pings) and the bytes of the publishes, each way. Its count of publishes alone is left out: in
// Mosquitto 2.0 it does not agree with what the reader receives.
const char* const kSysTopics[] = {"$SYS/broker/messages/received", "$SYS/broker/messages/sent",
                                  "$SYS/broker/publish/bytes/received", "$SYS/broker/publish/bytes/sent"};
constexpr int kSysCount = 4;

struct Counter {
    std::optional<std::pair<int64_t, int64_t>> first, last;  // (wall us, value)
};

struct Reader {
    int64_t windowStartUs = 0;
    int qos = 1;
    bool connected = false;
    int64_t retainedAtStart = 0;
    int64_t messages[kKindCount + 1] = {};
    int64_t bytes = 0;
    int64_t strokes = 0, missing = 0, repeated = 0, unreadable = 0;
    std::vector<int64_t> latencyUs;
    std::unordered_map<std::string, int64_t> lastSeq;  // by topic
    Counter sys[kSysCount];
    int64_t brokerClients = -1;

    void Take(const mosquitto_message& m);
    void Strokes(const std::string& topic, std::string_view payload, int64_t nowUs, bool counted);
};

void Reader::Take(const mosquitto_message& m) {
    const int64_t nowUs = WallUs();
    const std::string_view topic = m.topic;
    const std::string_view payload(static_cast<const char*>(m.payload), static_cast<size_t>(m.payloadlen));
    if (topic.starts_with("$SYS/")) {
        const int64_t value = std::strtoll(std::string(payload).c_str(), nullptr, 10);
        if (topic.ends_with("/clients/connected")) {
            brokerClients = value;
            return;
        }
        int k = 0;
        while (k < kSysCount && topic != kSysTopics[k]) ++k;
        if (k == kSysCount || nowUs < windowStartUs) return;
        Counter& c = sys[k];
        if (!c.first) c.first = {nowUs, value};
        c.last = {nowUs, value};
        return;
    }
    // Retained copies come once, at the subscription: old news, not traffic.
    if (m.retain) {
        ++retainedAtStart;
        return;
    }
    const bool counted = nowUs >= windowStartUs;
    const std::string_view kind = topic.substr(topic.rfind('/') + 1);
    int k = 0;
    while (k < kKindCount && kind != kKinds[k]) ++k;
    if (counted) {
        ++messages[k];
        bytes += m.payloadlen;
    }
    if (k == 2) Strokes(std::string(topic), payload, nowUs, counted);
}

// Minimal on purpose: each stroke object has "seq": then "time":"...".
void Reader::Strokes(const std::string& topic, std::string_view payload, int64_t nowUs, bool counted) {
    constexpr std::string_view kSeq = "\"seq\":", kTime = "\"time\":\"";
    int64_t& last = lastSeq[topic];
    for (size_t at = payload.find(kSeq); at != std::string_view::npos; at = payload.find(kSeq, at)) {
        at += kSeq.size();
        const int64_t seq = std::strtoll(std::string(payload.substr(at, 20)).c_str(), nullptr, 10);
        const size_t t = payload.find(kTime, at);
        const std::optional<int64_t> timeUs =
            t == std::string_view::npos ? std::nullopt : ParseIsoUs(payload.substr(t + kTime.size(), 32));
        if (counted) {
            if (!timeUs) ++unreadable;
            else latencyUs.push_back(nowUs - *timeUs);
            ++strokes;
            if (last != 0 && seq <= last) ++repeated;
            else if (last != 0 && seq > last + 1) missing += seq - last - 1;
        }
        last = std::max(last, seq);
    }
}

void OnReaderConnect(mosquitto* client, void* self, int rc) {
    auto* r = static_cast<Reader*>(self);
    if (rc != 0) {
        std::fprintf(stderr, "plant-probe: the broker refused the reader: %s\n", mosquitto_connack_string(rc));
        return;
    }
    r->connected = true;
    mosquitto_subscribe(client, nullptr, "overtravel/#", r->qos);
    for (const char* topic : kSysTopics) mosquitto_subscribe(client, nullptr, topic, 0);
    mosquitto_subscribe(client, nullptr, "$SYS/broker/clients/connected", 0);
}

void OnReaderMessage(mosquitto*, void* self, const mosquitto_message* m) {
    static_cast<Reader*>(self)->Take(*m);
}

void OnReaderDisconnect(mosquitto*, void* self, int rc) {
    auto* r = static_cast<Reader*>(self);
    if (r->connected && rc != 0) std::fprintf(stderr, "plant-probe: the reader lost the broker\n");
    r->connected = false;
}

// ---- The played monitors ------------------------------------------------------------------

struct Played {
    mosquitto* client = nullptr;
    std::string base;  // overtravel/PLANT/LINE/BODYMAKER/
    bool connected = false;
    int64_t seq = 0;
    SteadyClock::time_point next;
    int fd = -1;
    bool watchingOut = false;
    bool gone = false;  // lost the broker: played no more
    int64_t sent = 0, acked = 0, failed = 0, drops = 0, late = 0;
};

void OnPlayedConnect(mosquitto* client, void* self, int rc) {
    auto* p = static_cast<Played*>(self);
    if (rc != 0) {
        ++p->failed;
        return;
    }
    p->connected = true;
    // A connection that took long keeps its place in the second but starts at the next one.
    const SteadyClock::time_point now = SteadyClock::now();
    while (p->next < now) p->next += std::chrono::seconds(1);
    const std::string status = plant::StatusJson(true, WallUs());
    const std::string topic = p->base + plant::kStatusTopic;
    if (mosquitto_publish(client, nullptr, topic.c_str(), static_cast<int>(status.size()),
                          status.data(), 1, true) == MOSQ_ERR_SUCCESS)
        ++p->sent;
}

void OnPlayedPublish(mosquitto*, void* self, int) { ++static_cast<Played*>(self)->acked; }

plant::MonitorState StateOf(const Played& p, const eventlog::Stroke& k) {
    plant::MonitorState s;
    s.timeUs = k.timeUs;
    s.headline = "MEASURING";
    s.detail = std::to_string(p.seq) + " strokes since start";
    s.banners = {"In Spec"};
    s.sensorGap = 0;
    s.restVolts = k.restVolts;
    s.protectionEnabled = true;
    s.protectionArmed = 1;
    s.alarmOutput = 1;
    s.lastOvertravel = k.overtravel;
    s.lastSpeed = k.speed;
    s.topLimit = 40;
    s.lowLimit = 10;
    s.unitShown = "thou";
    return s;
}

// A second of a monitor at 300 cans a minute.
void Tick(Played& p) {
    const int64_t now = WallUs();
    std::vector<eventlog::Stroke> strokes(5);
    for (eventlog::Stroke& k : strokes) {
        k.seq = ++p.seq;
        k.timeUs = now;
        k.overtravel = 20.0f + static_cast<float>(k.seq % 7);
        k.speed = 300;
        k.restVolts = 2.0f;
    }
    eventlog::Counters counters;
    counters.sinceUs = counters.dayStartUs = counters.shiftStartUs = now - 3'600'000'000LL;
    counters.shift.strokes = counters.today.strokes = counters.sinceStart.strokes = p.seq;
    counters.shift.byClass[0] = counters.today.byClass[0] = counters.sinceStart.byClass[0] = p.seq;
    const std::string batch = plant::StrokesJson(strokes);
    const std::string state = plant::StateJson(StateOf(p, strokes.back()), &counters);
    const std::string strokesTopic = p.base + plant::kStrokesTopic;
    const std::string stateTopic = p.base + plant::kStateTopic;
    for (const auto& [topic, payload, retain] :
         {std::tuple{&strokesTopic, &batch, false}, std::tuple{&stateTopic, &state, true}}) {
        if (mosquitto_publish(p.client, nullptr, topic->c_str(), static_cast<int>(payload->size()),
                              payload->data(), 1, retain) == MOSQ_ERR_SUCCESS)
            ++p.sent;
        else
            ++p.failed;
    }
}

// Watches the socket for writing only while the library has something left to write: a
// publish from this thread is written at once, so that is seldom.
void Watch(int epoll, Played& p) {
    const int fd = mosquitto_socket(p.client);
    if (fd < 0 || p.gone) return;
    const bool out = mosquitto_want_write(p.client);
    if (fd == p.fd && out == p.watchingOut) return;
    epoll_event e{};
    e.events = EPOLLIN | (out ? EPOLLOUT : 0u);
    e.data.ptr = &p;
    if (fd != p.fd) {
        // A closed socket has left the set by itself.
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &e);
        p.fd = fd;
    } else {
        epoll_ctl(epoll, EPOLL_CTL_MOD, fd, &e);
    }
    p.watchingOut = out;
}

void Drive(std::vector<Played*> mine, const std::atomic<bool>& stop) {
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    for (Played* p : mine) Watch(epoll, *p);
    std::vector<epoll_event> ready(256);
    SteadyClock::time_point misc = SteadyClock::now();
    while (!stop && !stopAsked) {
        SteadyClock::time_point now = SteadyClock::now();
        SteadyClock::time_point soonest = now + std::chrono::milliseconds(50);
        for (Played* p : mine) {
            if (!p->connected) continue;
            if (now >= p->next) {
                Tick(*p);
                Watch(epoll, *p);
                p->next += std::chrono::seconds(1);
                // Behind by more than a second: the machine could not keep up; say so.
                if (now >= p->next) {
                    ++p->late;
                    p->next = now + std::chrono::seconds(1);
                }
            }
            soonest = std::min(soonest, p->next);
        }
        // Rounded up: rounded down, the last millisecond before a tick would spin.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(soonest - SteadyClock::now());
        const int n = epoll_wait(epoll, ready.data(), static_cast<int>(ready.size()),
                                 static_cast<int>(std::max<int64_t>(wait.count(), 0)));
        for (int i = 0; i < n; ++i) {
            Played& p = *static_cast<Played*>(ready[static_cast<size_t>(i)].data.ptr);
            const uint32_t events = ready[static_cast<size_t>(i)].events;
            int rc = MOSQ_ERR_SUCCESS;
            if (events & (EPOLLIN | EPOLLERR | EPOLLHUP)) rc = mosquitto_loop_read(p.client, 1);
            if (rc == MOSQ_ERR_SUCCESS && (events & EPOLLOUT)) rc = mosquitto_loop_write(p.client, 1);
            if (rc == MOSQ_ERR_SUCCESS) {
                Watch(epoll, p);
                continue;
            }
            // Lost: left out from now on, not connected again, and counted.
            epoll_ctl(epoll, EPOLL_CTL_DEL, p.fd, nullptr);
            ++p.drops;
            p.connected = false;
            mosquitto_disconnect(p.client);
            p.fd = -1;
            p.gone = true;
        }
        now = SteadyClock::now();
        if (now - misc >= std::chrono::milliseconds(500)) {
            misc = now;
            for (Played* p : mine) mosquitto_loop_misc(p->client);
        }
    }
    for (Played* p : mine) {
        mosquitto_disconnect(p->client);
        mosquitto_loop_write(p->client, 1);
    }
    close(epoll);
}

// ---- The report ---------------------------------------------------------------------------

double Percentile(const std::vector<int64_t>& sorted, double q) {
    if (sorted.empty()) return 0;
    const auto rank = static_cast<size_t>(std::max(1.0, std::ceil(q * static_cast<double>(sorted.size()))));
    return static_cast<double>(sorted[rank - 1]);
}

double Rate(const Counter& c) {
    if (!c.first || !c.last || c.last->first <= c.first->first) return -1;
    return static_cast<double>(c.last->second - c.first->second) * 1e6 /
           static_cast<double>(c.last->first - c.first->first);
}

int Usage(const char* problem) {
    std::fprintf(stderr,
                 "plant-probe: %s\nusage: plant-probe [--host H] [--port P] [--seconds D] [--warmup W] "
                 "[--qos 0|1] [--publishers N] [--threads T]\n",
                 problem);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = 1883, seconds = 30, warmup = 5, qos = 1, publishers = 0, threads = 2;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) return Usage(("no value for " + std::string(arg)).c_str());
        const char* value = argv[++i];
        char* end = nullptr;
        const long n = std::strtol(value, &end, 10);
        const bool number = end != value && *end == '\0' && n >= 0 && n <= 1'000'000;
        if (arg == "--host") host = value;
        else if (!number) return Usage(("not a number: " + std::string(value)).c_str());
        else if (arg == "--port") port = static_cast<int>(n);
        else if (arg == "--seconds") seconds = static_cast<int>(n);
        else if (arg == "--warmup") warmup = static_cast<int>(n);
        else if (arg == "--qos") qos = static_cast<int>(n);
        else if (arg == "--publishers") publishers = static_cast<int>(n);
        else if (arg == "--threads") threads = static_cast<int>(n);
        else return Usage(("unknown argument " + std::string(arg)).c_str());
    }
    if (seconds <= warmup) return Usage("--seconds must be longer than --warmup");
    if (qos > 1 || threads < 1) return Usage("--qos is 0 or 1, --threads at least 1");
    // libmosquitto takes three descriptors a client: its socket and a pair to wake its loop.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
    if (static_cast<rlim_t>(publishers) * 3 + 64 > files.rlim_cur)
        return Usage(("--publishers " + std::to_string(publishers) + " needs " +
                      std::to_string(publishers * 3 + 64) + " descriptors; the limit is " +
                      std::to_string(files.rlim_cur))
                         .c_str());
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    mosquitto_lib_init();

    const int64_t startUs = WallUs();
    const SteadyClock::time_point start = SteadyClock::now();
    const SteadyClock::time_point windowStart = start + std::chrono::seconds(warmup);
    const SteadyClock::time_point end = start + std::chrono::seconds(seconds);

    Reader reader;
    reader.windowStartUs = startUs + int64_t{warmup} * 1'000'000;
    reader.qos = qos;
    const std::string readerId = "plant-probe-reader-" + std::to_string(getpid());
    mosquitto* sub = mosquitto_new(readerId.c_str(), true, &reader);
    mosquitto_int_option(sub, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(sub, &OnReaderConnect);
    mosquitto_message_callback_set(sub, &OnReaderMessage);
    mosquitto_disconnect_callback_set(sub, &OnReaderDisconnect);
    if (const int rc = mosquitto_connect(sub, host.c_str(), port, 30); rc != MOSQ_ERR_SUCCESS) {
        std::fprintf(stderr, "plant-probe: %s:%d: %s\n", host.c_str(), port,
                     rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc));
        return 1;
    }

    // The played monitors, spread over the threads and over the second.
    std::vector<std::unique_ptr<Played>> played;
    int connectFailures = 0;
    for (int i = 0; i < publishers; ++i) {
        auto p = std::make_unique<Played>();
        const std::string id = "plant-probe-" + std::to_string(getpid()) + "-" + std::to_string(i);
        p->base = "overtravel/Probe/L" + std::to_string(i / 10 + 1) + "/BM" + std::to_string(i + 1) + "/";
        p->next = start + std::chrono::microseconds(int64_t{1'000'000} * i / publishers);
        p->client = mosquitto_new(id.c_str(), true, p.get());
        mosquitto_int_option(p->client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mosquitto_connect_callback_set(p->client, &OnPlayedConnect);
        mosquitto_publish_callback_set(p->client, &OnPlayedPublish);
        const std::string will = plant::StatusJson(false, std::nullopt);
        const std::string statusTopic = p->base + plant::kStatusTopic;
        mosquitto_will_set(p->client, statusTopic.c_str(), static_cast<int>(will.size()), will.data(), 1, true);
        if (mosquitto_connect(p->client, host.c_str(), port, 30) != MOSQ_ERR_SUCCESS) ++connectFailures;
        played.push_back(std::move(p));
    }
    std::atomic<bool> stopPlaying{false};
    std::vector<std::thread> drivers;
    const int driverCount = std::min(threads, std::max(publishers, 1));
    for (int t = 0; t < driverCount && publishers > 0; ++t) {
        std::vector<Played*> mine;
        for (size_t i = static_cast<size_t>(t); i < played.size(); i += static_cast<size_t>(driverCount))
            mine.push_back(played[i].get());
        drivers.emplace_back(Drive, std::move(mine), std::cref(stopPlaying));
    }

    std::optional<double> cpuAtWindow;
    while (!stopAsked && SteadyClock::now() < end) {
        if (!cpuAtWindow && SteadyClock::now() >= windowStart) cpuAtWindow = CpuSeconds();
        const int rc = mosquitto_loop(sub, 100, 1);
        if (rc != MOSQ_ERR_SUCCESS) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            mosquitto_reconnect(sub);
        }
    }
    const double cpuAtEnd = CpuSeconds();
    const SteadyClock::time_point stoppedAt = SteadyClock::now();
    stopPlaying = true;
    for (std::thread& d : drivers) d.join();
    mosquitto_disconnect(sub);
    mosquitto_destroy(sub);

    const double windowS = std::chrono::duration<double>(stoppedAt - windowStart).count();
    if (windowS <= 0) {
        std::fprintf(stderr, "plant-probe: stopped within the warm-up: nothing to report\n");
        return 1;
    }
    int64_t total = 0;
    for (int64_t m : reader.messages) total += m;
    std::sort(reader.latencyUs.begin(), reader.latencyUs.end());
    const double medianMs = Percentile(reader.latencyUs, 0.5) / 1000;
    const double p99Ms = Percentile(reader.latencyUs, 0.99) / 1000;
    const double maxMs = reader.latencyUs.empty() ? 0 : static_cast<double>(reader.latencyUs.back()) / 1000;
    const double probeCpu = cpuAtWindow ? 100 * (cpuAtEnd - *cpuAtWindow) / windowS : -1;
    double sysRate[kSysCount];
    for (int k = 0; k < kSysCount; ++k) sysRate[k] = Rate(reader.sys[k]);

    std::printf("plant-probe: %s:%d, counted over %.1f s after %d s of warm-up\n", host.c_str(), port,
                windowS, warmup);
    std::printf("  messages/s      %.1f received (", static_cast<double>(total) / windowS);
    for (int k = 0; k <= kKindCount; ++k)
        std::printf("%s%s %.1f", k ? ", " : "", k < kKindCount ? kKinds[k] : "other",
                    static_cast<double>(reader.messages[k]) / windowS);
    std::printf("), %.0f kB/s\n", static_cast<double>(reader.bytes) / windowS / 1000);
    std::printf("  strokes         %" PRId64 " (%.1f/s), %" PRId64 " missing by seq, %" PRId64
                " repeated, %" PRId64 " without a readable time\n",
                reader.strokes, static_cast<double>(reader.strokes) / windowS, reader.missing,
                reader.repeated, reader.unreadable);
    std::printf("  latency ms      median %.1f  p99 %.1f  max %.1f  (measured to received, %zu strokes)\n",
                medianMs, p99Ms, maxMs, reader.latencyUs.size());
    if (sysRate[0] >= 0)
        std::printf("  broker ($SYS)   %.0f packets/s in, %.0f out; publishes %.0f kB/s in, %.0f out; %" PRId64
                    " clients\n",
                    sysRate[0], sysRate[1], sysRate[2] / 1000, sysRate[3] / 1000, reader.brokerClients);
    else
        std::printf("  broker          no $SYS counters seen (sys_interval longer than the window?)\n");
    std::printf("  probe CPU       %.1f %% of one core\n", probeCpu);
    int64_t sent = 0, acked = 0, failed = 0, drops = 0, late = 0, up = 0;
    for (const auto& p : played) {
        sent += p->sent;
        acked += p->acked;
        failed += p->failed;
        drops += p->drops;
        late += p->late;
        up += p->connected || p->sent > 0;
        mosquitto_destroy(p->client);
    }
    if (publishers > 0)
        std::printf("  played monitors %d (%" PRId64 " connected, %d could not connect, %" PRId64
                    " lost the broker): %" PRId64 " publishes, %" PRId64 " acknowledged, %" PRId64
                    " refused, %" PRId64 " seconds late\n",
                    publishers, up, connectFailures, drops, sent, acked, failed, late);
    std::printf("plant-probe: summary messages_per_s=%.1f strokes_per_s=%.1f strokes=%" PRId64
                " missing=%" PRId64 " repeated=%" PRId64
                " latency_median_ms=%.1f latency_p99_ms=%.1f latency_max_ms=%.1f"
                " broker_packets_in_per_s=%.0f broker_packets_out_per_s=%.0f probe_cpu_pct=%.1f\n",
                static_cast<double>(total) / windowS, static_cast<double>(reader.strokes) / windowS,
                reader.strokes, reader.missing, reader.repeated, medianMs, p99Ms, maxMs, sysRate[0],
                sysRate[1], probeCpu);
    mosquitto_lib_cleanup();
    return 0;
}
