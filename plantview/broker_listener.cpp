/*
 * Runs the MQTT client on one worker thread: Run pumps the library, and the library's callbacks
 * run inside that call, so the Listener's own fields need no lock. The callbacks leave the client
 * standing and note a reason in lostWhy_ or refusal_; Run acts on it once mosquitto_loop has
 * returned, drops the client and sets the next attempt. Messages go to the picture as they arrive
 * and are flushed to its database on a timer. The link's state is copied out under linkMu for
 * other threads, and the stopping flag ends the loop.
 */
#include "plantview/broker_listener.h"

#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "plant/broker_client.h"
#include "plantview/plant_picture.h"

namespace plantview {

namespace {

using Clock = std::chrono::steady_clock;

// The longest wait in one turn of the loop, so also about how late a stop, a due flush or a due
// retry is noticed.
constexpr int kLoopMs = 50;
constexpr auto kFlushEvery = std::chrono::milliseconds(250);
constexpr auto kFirstRetry = std::chrono::seconds(1);
constexpr auto kLongestRetry = std::chrono::seconds(5);
constexpr int kKeepAliveSeconds = 30;
// At most one complaint about bad messages every so often: a broken publisher must not flood
// the journal.
constexpr auto kComplainEvery = std::chrono::seconds(10);

// Wall time, for what the picture stores. Waits and retries use the steady clock, which a change
// of the system's time does not move.
int64_t WallUsNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class Listener {
public:
    // filter_ is built from config_, not from the moved-from parameter, so config_ must stay
    // declared before it. A prefix "a" gives "a/#", which matches everything below "a".
    Listener(plant::Config config, PlantPicture* picture)
        : config_(std::move(config)), picture_(picture), filter_(config_.topicPrefix + "/#") {}
    ~Listener() { Drop(); }

    void Run(const std::atomic<bool>& stop) {
        Clock::time_point nextFlush = Clock::now() + kFlushEvery;
        while (!stop.load()) {
            if (client_ == nullptr && Clock::now() >= nextAttempt_) Connect();
            if (client_ != nullptr) {
                const int rc = mosquitto_loop(client_, kLoopMs, 1);
                // A callback can ask for the end of the connection while the call itself succeeds,
                // so both are checked. The callback's reason is the more exact one and is kept.
                if (rc != MOSQ_ERR_SUCCESS || !lostWhy_.empty()) {
                    if (lostWhy_.empty())
                        lostWhy_ = plant::CallFailure(rc);
                    Lost(lostWhy_);
                }
            } else {
                // Without a client nothing else paces the loop; it would spin until the next
                // attempt is due.
                std::this_thread::sleep_for(std::chrono::milliseconds(kLoopMs));
            }
            // Runs whether connected or not, so that what came before an outage is written during
            // it.
            if (Clock::now() >= nextFlush) {
                Flush();
                nextFlush = Clock::now() + kFlushEvery;
            }
        }
        // Writes what arrived since the last timed flush.
        Flush();
        if (client_ != nullptr && connected_) {
            mosquitto_disconnect(client_);
            // One turn without waiting, to let the goodbye go out.
            mosquitto_loop(client_, 0, 1);
        }
    }

private:
    void Connect() {
        refusal_.clear();
        // A reason left from the last attempt would make Run drop the new client on its first
        // turn.
        lostWhy_.clear();
        // Not a clean session: the broker keeps what comes for us while we are away.
        client_ = mosquitto_new(config_.ClientId().c_str(), false, this);
        if (client_ == nullptr) {
            Lost("the MQTT client could not be made");
            return;
        }
        mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mosquitto_connect_callback_set(client_, &OnConnect);
        mosquitto_disconnect_callback_set(client_, &OnDisconnect);
        mosquitto_message_callback_set(client_, &OnMessage);
        mosquitto_log_callback_set(client_, &OnLog);
        refusal_ = plant::PrepareClient(client_, config_);
        if (!refusal_.empty()) {
            Lost(refusal_);
            return;
        }
        // Success means only that the attempt has begun; the broker's answer arrives in OnConnect,
        // from a later mosquitto_loop.
        const int rc = mosquitto_connect_async(client_, config_.host.c_str(), config_.Port(), kKeepAliveSeconds);
        if (rc != MOSQ_ERR_SUCCESS) Lost(plant::CallFailure(rc));
    }

    // Waits 1, 2, 4 and then 5 s between failed attempts. A refusal is retried too, but its text
    // takes precedence over the plain reason.
    void Lost(const std::string& why) {
        Drop();
        nextAttempt_ = Clock::now() + retry_;
        retry_ = std::min<Clock::duration>(retry_ * 2, kLongestRetry);
        SetLink(false, !refusal_.empty() ? "refused: " + refusal_ : "retrying (" + why + ")");
    }

    // Must not run from a callback: the library would return into a destroyed client.
    void Drop() {
        if (client_ == nullptr) return;
        mosquitto_destroy(client_);
        client_ = nullptr;
        connected_ = false;
    }

    void Flush() {
        const std::string problem = picture_->Flush(WallUsNow());
        // Prints on a change only, so a lasting failure gives one line instead of four a second.
        if (problem != lastFlushProblem_) {
            if (!problem.empty()) std::fprintf(stderr, "overtravel-plant: the database: %s\n", problem.c_str());
            else std::fprintf(stderr, "overtravel-plant: the database takes writes again\n");
            lastFlushProblem_ = problem;
        }
    }

    static void OnConnect(mosquitto* m, void* self, int rc) {
        auto* l = static_cast<Listener*>(self);
        if (rc != 0) {
            l->refusal_ = plant::ConnackRefusal(rc);
            // Setting lostWhy_ is what makes Run drop the client; refusal_ just decides the
            // wording.
            l->lostWhy_ = l->refusal_;
            return;
        }
        // Asked for on each connect, with QoS 1.
        const int sub = mosquitto_subscribe(m, nullptr, l->filter_.c_str(), 1);
        if (sub != MOSQ_ERR_SUCCESS) {
            l->lostWhy_ = mosquitto_strerror(sub);
            return;
        }
        l->connected_ = true;
        // Reset here and not in Connect, so a broker that keeps refusing still gets the longer
        // waits.
        l->retry_ = kFirstRetry;
        l->SetLink(true, "connected");
    }

    static void OnDisconnect(mosquitto*, void* self, int rc) {
        auto* l = static_cast<Listener*>(self);
        // The first reason stays: a disconnect that follows a refusal must not hide it.
        if (l->lostWhy_.empty()) l->lostWhy_ = rc == 0 ? "disconnected" : "the connection was lost";
    }

    static void OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
        auto* l = static_cast<Listener*>(self);
        const std::string_view payload(static_cast<const char*>(m->payload),
                                       m->payload != nullptr ? static_cast<size_t>(m->payloadlen) : 0);
        const std::string problem = l->picture_->Apply(m->topic, payload, m->retain, WallUsNow());
        if (problem.empty()) return;
        ++l->ignored_;
        // Counting goes on while the complaint is held back: 500 held back and then one printed
        // reads as 501.
        if (Clock::now() < l->nextComplaint_) return;
        std::fprintf(stderr, "overtravel-plant: %llu message(s) not taken; the last on %s: %s\n",
                     static_cast<unsigned long long>(l->ignored_), m->topic, problem.c_str());
        l->ignored_ = 0;
        l->nextComplaint_ = Clock::now() + kComplainEvery;
    }

    static void OnLog(mosquitto*, void* self, int level, const char* text) {
        auto* l = static_cast<Listener*>(self);
        if (l->refusal_.empty()) l->refusal_ = plant::RefusalInLog(level, text);
    }

    void SetLink(bool connected, const std::string& text);

    plant::Config config_;
    PlantPicture* picture_;
    std::string filter_;
    mosquitto* client_ = nullptr;
    bool connected_ = false;
    std::string refusal_, lostWhy_, lastFlushProblem_;
    Clock::time_point nextAttempt_{};
    Clock::duration retry_ = kFirstRetry;
    uint64_t ignored_ = 0;
    Clock::time_point nextComplaint_{};
};

// Guards link, which the worker writes and CurrentBrokerLink reads.
std::mutex linkMu;
BrokerLink link{false, "connecting"};
std::thread thread;
std::atomic<bool> stopping{false};

void Listener::SetLink(bool connected, const std::string& text) {
    {
        std::lock_guard lock(linkMu);
        // Repeated retries with the same text end here and print nothing.
        if (link.connected == connected && link.text == text) return;
        link = {connected, text};
    }
    std::fprintf(stderr, "overtravel-plant: broker %s:%d: %s\n", config_.host.c_str(), config_.Port(),
                 text.c_str());
    // Called with linkMu released, so a slow picture cannot hold up CurrentBrokerLink.
    picture_->NoteBrokerLink(connected, text);
}

}  // namespace

void StartListening(const plant::Config& broker, PlantPicture* picture) {
    static std::once_flag libraryReady;
    std::call_once(libraryReady, [] { mosquitto_lib_init(); });
    // Cleared before the thread starts, or a start after a stop would end at once. An earlier
    // thread must have been joined by then: assigning over a running std::thread ends the program.
    stopping = false;
    thread = std::thread([broker, picture] {
        Listener listener(broker, picture);
        listener.Run(stopping);
    });
}

void StopListening() {
    stopping = true;
    // Waits for the last flush. A second stop, or one without a start, does nothing.
    if (thread.joinable()) thread.join();
}

BrokerLink CurrentBrokerLink() {
    std::lock_guard lock(linkMu);
    return link;
}

}  // namespace plantview
