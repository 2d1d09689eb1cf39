#include "plant/publisher.h"

#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "eventlog/event_log.h"
#include "eventlog/log_store.h"
#include "plant/broker_client.h"

namespace plant {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int64_t kStrokesPerMessage = 1000;
// Messages of ours the broker has not acknowledged yet: enough to keep a link busy, few enough
// that a lost connection sends little twice.
constexpr size_t kMostInFlight = 20;
constexpr auto kReadEvery = std::chrono::seconds(1);
constexpr auto kStateAtMostEvery = std::chrono::seconds(1);
constexpr auto kStateAtLeastEvery = std::chrono::seconds(10);
constexpr auto kSavePositionsEvery = std::chrono::seconds(1);
constexpr auto kStoreRetryEvery = std::chrono::seconds(5);
constexpr auto kFirstRetry = std::chrono::seconds(1);
constexpr auto kLongestRetry = std::chrono::seconds(5);
constexpr int kLoopMs = 100;
constexpr int kKeepAliveSeconds = 30;

// The positions' names in the log's database.
constexpr const char* kStrokesSent = "mqtt strokes";
constexpr const char* kEventsSent = "mqtt events";

// What the program's thread and the publisher's share, under `mu`.
struct Shared {
    std::mutex mu;
    std::condition_variable wake;
    bool stop = false;
    MonitorState state;
    uint64_t stateVersion = 0;
    Link link;
};

Shared shared;
std::atomic<uint64_t> linkChanges{0};
bool running = false;  // the program's thread's own view

void AskToStop() {
    {
        std::lock_guard lock(shared.mu);
        shared.stop = true;
    }
    shared.wake.notify_all();
}

// A process that ends without Stop (exit() on a fatal error) still says goodbye and joins,
// instead of destroying a running thread.
struct Runner {
    std::thread thread;
    ~Runner() {
        if (!thread.joinable()) return;
        AskToStop();
        thread.join();
    }
};
Runner runner;

int64_t WallUsNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class Publisher {
public:
    Publisher(Config config, Options options, std::unique_ptr<eventlog::Store> store)
        : config_(std::move(config)), options_(std::move(options)), store_(std::move(store)),
          base_(config_.TopicBase()) {
        if (store_) LoadPositions();
    }
    ~Publisher() { DropClient(); }

    void Run();

private:
    struct InFlight {
        int mid = 0;
        int64_t upTo = 0;  // the stroke number or event id the message ends with
        bool acked = false;
    };

    // ---- The link ----
    void Connect();
    void Lost(const std::string& why);
    void DropClient();
    void SetLink(bool connected, std::string text);
    std::string Plain() const { return config_.unencrypted ? ", unencrypted" : ""; }
    bool Publish(const char* topic, const std::string& payload, bool retain, int* mid);

    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnLog(mosquitto*, void* self, int level, const char* text);

    // ---- The outbox ----
    void LoadPositions();
    void OpenStore();
    void SendRecords(bool stopping);
    void SendState();
    void SavePositions(bool now);
    void Goodbye();
    size_t InFlightCount() const { return strokesOut_.size() + eventsOut_.size(); }
    static void Acked(std::deque<InFlight>& out, int mid, int64_t* acked);

    Config config_;
    Options options_;
    std::unique_ptr<eventlog::Store> store_;
    const std::string base_;

    mosquitto* client_ = nullptr;
    bool connected_ = false;
    std::string refusal_;  // why the broker or TLS refused us, from the callbacks
    std::string lostWhy_;  // set by a callback: the loop drops the client after it returns
    Clock::time_point nextAttempt_{};
    Clock::duration retry_ = kFirstRetry;
    bool everLost_ = false;

    int64_t sentStroke_ = 0, ackedStroke_ = 0, savedStroke_ = 0;
    int64_t sentEvent_ = 0, ackedEvent_ = 0, savedEvent_ = 0;
    std::deque<InFlight> strokesOut_, eventsOut_;
    bool backlog_ = false;   // the last read filled a message: read again at once
    bool caughtUp_ = false;  // a read since the stop found nothing more
    uint64_t commitsSeen_ = 0;
    Clock::time_point lastRead_{}, lastSaved_{}, nextStoreTry_{};

    uint64_t stateVersion_ = 0;
    std::optional<MonitorState> state_;
    std::optional<MonitorState> stateSent_;
    bool stateDue_ = false;
    Clock::time_point stateSentAt_{};
    eventlog::RunningCounters counters_;

    int goodbyeMid_ = -1;
    bool goodbyeAcked_ = false;
};

// ---- The link -----------------------------------------------------------------------------

void Publisher::SetLink(bool connected, std::string text) {
    {
        std::lock_guard lock(shared.mu);
        if (shared.link.connected == connected && shared.link.text == text) return;
        shared.link.connected = connected;
        shared.link.text = text;
        shared.link.changes = linkChanges.fetch_add(1) + 1;
    }
    std::fprintf(stderr, "overtravel: %s:%d: %s\n", config_.host.c_str(), config_.Port(),
                 text.c_str());
}

// The password is read afresh for each connection, so that a changed file needs no restart,
// and is wiped from memory once the library has its copy.
void Publisher::Connect() {
    refusal_.clear();
    lostWhy_.clear();
    client_ = mosquitto_new(config_.ClientId().c_str(), true, this);
    if (client_ == nullptr) {
        Lost("the MQTT client could not be made");
        return;
    }
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(client_, &OnConnect);
    mosquitto_disconnect_callback_set(client_, &OnDisconnect);
    mosquitto_publish_callback_set(client_, &OnPublish);
    mosquitto_log_callback_set(client_, &OnLog);
    const std::string statusTopic = base_ + kStatusTopic;
    const std::string will = StatusJson(false, std::nullopt);
    mosquitto_will_set(client_, statusTopic.c_str(), static_cast<int>(will.size()), will.data(), 1,
                       true);
    refusal_ = PrepareClient(client_, config_);
    if (!refusal_.empty()) {
        Lost(refusal_);
        return;
    }
    const int rc = mosquitto_connect_async(client_, config_.host.c_str(), config_.Port(),
                                           kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        Lost(CallFailure(rc));
        return;
    }
    // Later attempts leave the line on why the last one failed, rather than flicker.
    if (!everLost_) SetLink(false, "broker: connecting" + Plain());
}

// Whatever was sent and not acknowledged is sent again on the next connection.
void Publisher::Lost(const std::string& why) {
    everLost_ = true;
    DropClient();
    sentStroke_ = ackedStroke_;
    sentEvent_ = ackedEvent_;
    strokesOut_.clear();
    eventsOut_.clear();
    stateSent_.reset();
    nextAttempt_ = Clock::now() + retry_;
    retry_ = std::min<Clock::duration>(retry_ * 2, kLongestRetry);
    if (!refusal_.empty()) SetLink(false, "broker: refused: " + refusal_ + Plain());
    else SetLink(false, "broker: retrying (" + why + ")" + Plain());
}

void Publisher::DropClient() {
    if (client_ == nullptr) return;
    mosquitto_destroy(client_);
    client_ = nullptr;
    connected_ = false;
}

bool Publisher::Publish(const char* topic, const std::string& payload, bool retain, int* mid) {
    const std::string full = base_ + topic;
    const int rc = mosquitto_publish(client_, mid, full.c_str(), static_cast<int>(payload.size()),
                                     payload.data(), 1, retain);
    if (rc == MOSQ_ERR_SUCCESS) return true;
    lostWhy_ = mosquitto_strerror(rc);
    return false;
}

void Publisher::OnConnect(mosquitto*, void* self, int rc) {
    auto* p = static_cast<Publisher*>(self);
    if (rc != 0) {
        p->refusal_ = ConnackRefusal(rc);
        p->lostWhy_ = p->refusal_;
        return;
    }
    p->connected_ = true;
    p->retry_ = kFirstRetry;
    int mid = 0;
    if (!p->Publish(kStatusTopic, StatusJson(true, WallUsNow()), true, &mid)) return;
    p->stateDue_ = true;
    p->SetLink(true, "broker: connected" + p->Plain());
}

void Publisher::OnDisconnect(mosquitto*, void* self, int rc) {
    auto* p = static_cast<Publisher*>(self);
    if (p->lostWhy_.empty()) p->lostWhy_ = rc == 0 ? "disconnected" : "the connection was lost";
}

void Publisher::OnPublish(mosquitto*, void* self, int mid) {
    auto* p = static_cast<Publisher*>(self);
    if (mid == p->goodbyeMid_) p->goodbyeAcked_ = true;
    Acked(p->strokesOut_, mid, &p->ackedStroke_);
    Acked(p->eventsOut_, mid, &p->ackedEvent_);
}

// The acknowledged position moves only over an unbroken run from the oldest message.
void Publisher::Acked(std::deque<InFlight>& out, int mid, int64_t* acked) {
    for (InFlight& m : out)
        if (m.mid == mid) m.acked = true;
    while (!out.empty() && out.front().acked) {
        *acked = out.front().upTo;
        out.pop_front();
    }
}

// A certificate the CA does not vouch for shows only in the library's log.
void Publisher::OnLog(mosquitto*, void* self, int level, const char* text) {
    auto* p = static_cast<Publisher*>(self);
    if (p->refusal_.empty()) p->refusal_ = RefusalInLog(level, text);
}

// ---- The outbox -------------------------------------------------------------------------------

void Publisher::LoadPositions() {
    sentStroke_ = ackedStroke_ = savedStroke_ = store_->Position(kStrokesSent).value_or(0);
    sentEvent_ = ackedEvent_ = savedEvent_ = store_->Position(kEventsSent).value_or(0);
}

void Publisher::OpenStore() {
    if (options_.logPath.empty() || store_ || Clock::now() < nextStoreTry_) return;
    nextStoreTry_ = Clock::now() + kStoreRetryEvery;
    eventlog::StoreError error;
    store_ = eventlog::Store::Open(options_.logPath, eventlog::Store::Access::ReadWrite, &error);
    if (!store_) return;
    LoadPositions();
    counters_ = {};  // perhaps a new file: its numbers start again
}

void Publisher::SendRecords(bool stopping) {
    if (!store_ || InFlightCount() >= kMostInFlight) return;
    const Clock::time_point now = Clock::now();
    const uint64_t commits = eventlog::CommitsWritten();
    if (!stopping && !backlog_ && commits == commitsSeen_ && now - lastRead_ < kReadEvery) return;
    commitsSeen_ = commits;
    lastRead_ = now;
    eventlog::StoreError error;
    std::vector<eventlog::Stroke> strokes;
    if (!store_->StrokesAfter(sentStroke_, kStrokesPerMessage, &strokes, &error)) {
        store_.reset();  // opened afresh later: a damaged log set aside, a remount
        return;
    }
    int mid = 0;
    if (!strokes.empty()) {
        if (!Publish(kStrokesTopic, StrokesJson(strokes), false, &mid)) return;
        strokesOut_.push_back({mid, strokes.back().seq, false});
        sentStroke_ = strokes.back().seq;
    }
    // The events fill what room the window has left; with none, they wait for the next turn.
    const int64_t room = static_cast<int64_t>(kMostInFlight) - static_cast<int64_t>(InFlightCount());
    std::vector<eventlog::Event> events;
    if (room > 0 && !store_->EventsAfter(sentEvent_, room, &events, &error)) {
        store_.reset();
        return;
    }
    for (const eventlog::Event& e : events) {
        if (!Publish(kEventsTopic, EventJson(e), false, &mid)) return;
        eventsOut_.push_back({mid, e.id, false});
        sentEvent_ = e.id;
    }
    const bool eventsLeft = room <= 0 || static_cast<int64_t>(events.size()) == room;
    backlog_ = static_cast<int64_t>(strokes.size()) == kStrokesPerMessage || eventsLeft;
    if (stopping) caughtUp_ = strokes.empty() && events.empty() && room > 0;
}

void Publisher::SendState() {
    {
        std::lock_guard lock(shared.mu);
        if (shared.stateVersion != stateVersion_) {
            stateVersion_ = shared.stateVersion;
            state_ = shared.state;
        }
    }
    if (!state_) {
        stateDue_ = false;  // sent once the program offers one
        return;
    }
    const Clock::time_point now = Clock::now();
    const bool changed = !stateSent_ || !stateSent_->SameAs(*state_);
    if (!stateDue_ && !(changed && now - stateSentAt_ >= kStateAtMostEvery) &&
        now - stateSentAt_ < kStateAtLeastEvery)
        return;
    const eventlog::Counters* counters = nullptr;
    if (store_)
        counters = &counters_.Update(*store_, state_->timeUs, options_.shiftStarts,
                                     options_.monitorStartUs);
    int mid = 0;
    if (!Publish(kStateTopic, StateJson(*state_, counters), true, &mid)) return;
    stateSent_ = state_;
    stateSentAt_ = now;
    stateDue_ = false;
}

void Publisher::SavePositions(bool now) {
    if (!store_ || (ackedStroke_ == savedStroke_ && ackedEvent_ == savedEvent_)) return;
    if (!now && Clock::now() - lastSaved_ < kSavePositionsEvery) return;
    lastSaved_ = Clock::now();
    const std::pair<std::string_view, int64_t> positions[] = {{kStrokesSent, ackedStroke_},
                                                              {kEventsSent, ackedEvent_}};
    eventlog::StoreError error;
    if (store_->SetPositions(positions, &error)) {
        savedStroke_ = ackedStroke_;
        savedEvent_ = ackedEvent_;
    }
}

// "offline" said by the monitor itself: a clean disconnect does not set off the last will.
void Publisher::Goodbye() {
    if (!Publish(kStatusTopic, StatusJson(false, WallUsNow()), true, &goodbyeMid_)) return;
    const Clock::time_point until = Clock::now() + milliseconds(options_.goodbyeMs);
    while (!goodbyeAcked_ && lostWhy_.empty() && Clock::now() < until)
        if (mosquitto_loop(client_, kLoopMs, 1) != MOSQ_ERR_SUCCESS) break;
    mosquitto_disconnect(client_);
    mosquitto_loop(client_, 0, 1);
}

void Publisher::Run() {
    std::optional<Clock::time_point> drainUntil;
    for (;;) {
        bool stop = false;
        {
            std::lock_guard lock(shared.mu);
            stop = shared.stop;
        }
        const Clock::time_point now = Clock::now();
        if (stop && !drainUntil) {
            drainUntil = now + milliseconds(options_.drainMs);
            // One more try at once for a link that is down: the broker may be back.
            if (client_ == nullptr) {
                nextAttempt_ = now;
                Connect();
            }
            stateDue_ = true;  // the last state the program offered
        }
        if (drainUntil) {
            // Without the log there is only the last state to send.
            const bool drained = connected_ && !stateDue_ &&
                                 (caughtUp_ || options_.logPath.empty()) && strokesOut_.empty() &&
                                 eventsOut_.empty();
            if (client_ == nullptr || drained || now >= *drainUntil) break;
        }
        OpenStore();
        if (client_ == nullptr && now >= nextAttempt_) Connect();
        if (client_ != nullptr) {
            const int rc = mosquitto_loop(client_, kLoopMs, 1);
            if (rc != MOSQ_ERR_SUCCESS && lostWhy_.empty())
                lostWhy_ = CallFailure(rc);
            if (connected_) {
                SendRecords(drainUntil.has_value());
                SendState();
            }
            if (!lostWhy_.empty()) Lost(lostWhy_);
        } else {
            std::unique_lock lock(shared.mu);
            shared.wake.wait_for(lock, std::min<Clock::duration>(nextAttempt_ - now, milliseconds(kLoopMs)),
                                 [] { return shared.stop; });
        }
        SavePositions(false);
    }
    if (connected_) Goodbye();
    DropClient();
    SavePositions(true);
    SetLink(false, "broker: not connected (the monitor ended)");
}

}  // namespace

void Start(const Config& config, const Options& options) {
    Stop();
    static std::once_flag libraryReady;
    std::call_once(libraryReady, [] { mosquitto_lib_init(); });
    // The positions start at the log's end as it is now when it was never published from.
    std::unique_ptr<eventlog::Store> store;
    if (!options.logPath.empty()) {
        eventlog::StoreError error;
        store = eventlog::Store::Open(options.logPath, eventlog::Store::Access::ReadWrite, &error);
        if (store && !store->Position(kStrokesSent)) {
            const std::pair<std::string_view, int64_t> positions[] = {
                {kStrokesSent, store->LastStrokeSeq()}, {kEventsSent, store->LastEventId()}};
            if (!store->SetPositions(positions, &error)) store.reset();
        }
    }
    {
        std::lock_guard lock(shared.mu);
        shared.stop = false;
        shared.state = MonitorState{};
        shared.stateVersion = 0;
        shared.link = Link{};
        shared.link.text = "broker: connecting";
        shared.link.changes = linkChanges.fetch_add(1) + 1;
    }
    auto publisher = std::make_shared<Publisher>(config, options, std::move(store));
    runner.thread = std::thread([publisher] { publisher->Run(); });
    running = true;
}

void Stop() {
    if (!running) return;
    AskToStop();
    runner.thread.join();
    running = false;
}

bool IsRunning() { return running; }

void OfferState(const MonitorState& state) {
    if (!running) return;
    std::lock_guard lock(shared.mu);
    shared.state = state;
    ++shared.stateVersion;
}

Link CurrentLink() {
    std::lock_guard lock(shared.mu);
    return shared.link;
}

uint64_t LinkChanges() { return linkChanges.load(std::memory_order_relaxed); }

}  // namespace plant
