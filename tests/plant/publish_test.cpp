// The monitor program publishing to a real Mosquitto broker, heard by a real mosquitto_sub:
// every stroke and event of the log arrives with its values and in order, through a broker
// outage, a kill and a restart; TLS and the broker's account are checked; without [plant]
// nothing changes.
#include <gtest/gtest.h>
#include <signal.h>

#include <fcntl.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "eventlog/event_log.h"
#include "eventlog/log_export.h"
#include "eventlog/log_store.h"
#include "platform/os/paths.h"
#include "plant/messages.h"
#include "tests/support/child_process.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/scratch_root.h"

namespace {

using namespace std::chrono_literals;
using testsupport::Broker;
using testsupport::BrokerOptions;
using testsupport::Message;
using testsupport::Subscriber;

// Runs the monitor program against a real broker and compares what a subscriber heard with what
// the event log on the scratch drive holds. The tests with a broker write the configuration with
// PlantSection, have a subscriber ready before the monitor starts, and wait for SaidGoodbye after
// its run. Where the log is on, ExpectEverythingLoggedArrived then reads it back and sets it
// against the messages that Collect has taken apart. The wait has to come first, because strokes
// may still be on their way when the program has ended.
constexpr const char* kBase = "overtravel/North/L1/BM1/";

// extra goes in as it stands and ends up inside [plant], so it has to be whole lines of that
// section. A broker without TLS gets the line unencrypted = yes; with TLS the caller adds tls_ca
// through extra.
std::string PlantSection(const Broker& broker, const std::string& extra = "") {
    return "[plant]\nhost = " + broker.host() + "\nport = " + std::to_string(broker.port()) +
           "\nplant = North\nline = L1\nbodymaker = BM1\n" +
           (broker.tls() ? std::string() : "unencrypted = yes\n") + extra;
}

testsupport::ProgramResult RunMonitor(std::vector<std::string> args) {
    args.insert(args.begin(), OVERTRAVEL_BINARY);
    return testsupport::RunProgram(args, 120s);
}

// What the log holds, in the order of its numbers, as the publisher sends it.
struct Logged {
    std::vector<std::string> strokes;
    std::vector<std::string> events;
    std::string lastOvertravel;
};

// Opens the log read-only and turns each record into the complete JSON text the publisher sends,
// so comparing entries later compares their values too. If the log cannot be opened, the failure
// is recorded and the lists stay empty; a caller that needs strokes must check for that.
Logged ReadLog() {
    Logged logged;
    eventlog::StoreError error;
    auto store = eventlog::Store::Open(os::MapPath(eventlog::kLogFile),
                                       eventlog::Store::Access::ReadOnly, &error);
    EXPECT_TRUE(store) << error.text;
    if (!store) return logged;
    std::vector<eventlog::Stroke> strokes;
    store->StrokesAfter(0, INT64_MAX, &strokes, &error);
    for (const auto& k : strokes) logged.strokes.push_back(eventlog::StrokeJson(k));
    std::vector<eventlog::Event> events;
    store->EventsAfter(0, INT64_MAX, &events, &error);
    for (const auto& e : events) logged.events.push_back(plant::EventJson(e));
    if (!strokes.empty()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", double{strokes.back().overtravel});
        logged.lastOvertravel = text;
    }
    return logged;
}

// The 3 covers the two quotation marks and the colon: in {"seq":17, the key is found at 1, and 1 +
// 3 + 3 = 7 is where 17 starts. Reading stops at the first character that is no digit. A missing
// key gives -1; a key whose value is null makes stoll throw.
int64_t NumberAfter(const std::string& text, const std::string& key) {
    const size_t at = text.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::stoll(text.substr(at + key.size() + 3));
}

// What the subscriber got, each stroke and event once (a receiver drops what it has by number),
// and whether the numbers only grew but for such repeats.
struct Delivered {
    std::vector<std::string> strokes;
    std::vector<std::string> events;
    bool repeatsOnlyOfWhatCame = true;
};

// Keeps the highest number so far for strokes and for events. Arrivals 1, 2, 3, 2, 3, 4 give 1, 2,
// 3, 4, as the second 2 and 3 are found among those kept. If 5 came before 4, the late 4 would not
// be found and repeatsOnlyOfWhatCame would turn false; so would a repeat whose values had changed,
// because the whole text is compared.
Delivered Collect(const std::vector<Message>& messages) {
    Delivered d;
    int64_t lastSeq = 0, lastId = 0;
    std::vector<std::string> seen;
    for (const Message& m : messages) {
        if (m.topic == std::string(kBase) + "strokes") {
            for (size_t at = 0; (at = m.payload.find("{\"seq\":", at)) != std::string::npos;) {
                // One message can carry a batch of strokes. A stroke has no braces inside, so the
                // next closing one ends it, and the search for another goes on from there.
                const size_t end = m.payload.find('}', at);
                const std::string stroke = m.payload.substr(at, end + 1 - at);
                const int64_t seq = NumberAfter(stroke, "seq");
                if (seq > lastSeq) {
                    d.strokes.push_back(stroke);
                    lastSeq = seq;
                } else if (std::find(d.strokes.begin(), d.strokes.end(), stroke) == d.strokes.end()) {
                    d.repeatsOnlyOfWhatCame = false;
                }
                at = end;
            }
        } else if (m.topic == std::string(kBase) + "events") {
            const int64_t id = NumberAfter(m.payload, "id");
            if (id > lastId) {
                d.events.push_back(m.payload);
                lastId = id;
            } else if (std::find(d.events.begin(), d.events.end(), m.payload) == d.events.end()) {
                d.repeatsOnlyOfWhatCame = false;
            }
        }
    }
    return d;
}

bool HasStrokes(const std::vector<Message>& messages) {
    return std::any_of(messages.begin(), messages.end(),
                       [](const Message& m) { return m.topic.ends_with("/strokes"); });
}

// The orderly goodbye has a time; the broker's last will for a killed monitor is the bare status
// and does not count here. A subscriber's messages pile up, so after one goodbye this stays true,
// and a test that waits for a second one has to count.
bool SaidGoodbye(const std::vector<Message>& messages) {
    return std::any_of(messages.begin(), messages.end(), [](const Message& m) {
        return m.topic == std::string(kBase) + "status" &&
               m.payload.starts_with("{\"status\":\"offline\",\"time\":");
    });
}

// The first place where two lists differ, for a message that fits on a screen.
std::string FirstDifference(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    // For got a, b and logged a, b, c the loop stops at 2, and the text says got 2, logged 3, with
    // (nothing) on the got side. Equal lists give an empty text, which is what the callers compare
    // with.
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    if (i == got.size() && i == want.size()) return {};
    return "got " + std::to_string(got.size()) + ", logged " + std::to_string(want.size()) +
           "; first difference at " + std::to_string(i) + ":\n  got    " +
           (i < got.size() ? got[i] : "(nothing)") + "\n  logged " +
           (i < want.size() ? want[i] : "(nothing)");
}

// The broker's warnings (messages it dropped, say), for a failure's message.
std::string Warnings(const Broker& broker) {
    std::istringstream log(broker.Log());
    std::string warnings;
    // The first letter is left out so that Warning and warning both match.
    for (std::string line; std::getline(log, line);)
        if (line.find("arning") != std::string::npos || line.find("dropp") != std::string::npos)
            warnings += line + '\n';
    return warnings;
}

// Sets the complete log against all the subscriber heard, over as many runs as the test made, so
// call it only after the last goodbye has arrived. Two empty lists would compare equal, hence the
// check that strokes were logged at all.
void ExpectEverythingLoggedArrived(const Subscriber& subscriber, const Broker& broker) {
    const Logged logged = ReadLog();
    const Delivered got = Collect(subscriber.Messages());
    EXPECT_TRUE(got.repeatsOnlyOfWhatCame);
    ASSERT_FALSE(logged.strokes.empty());
    EXPECT_EQ(FirstDifference(got.strokes, logged.strokes), "")
        << "every stroke, with its values, in order\n" << Warnings(broker);
    EXPECT_EQ(FirstDifference(got.events, logged.events), "") << "every event, in order\n" << Warnings(broker);
}

class PublishTest : public ::testing::Test {
protected:
    // Null, and the test skipped, where Mosquitto is not installed.
    std::unique_ptr<Broker> StartBroker(const BrokerOptions& options = {}) {
        std::string why;
        // Null here without a recorded failure means that the broker is not installed; null from a
        // failed start comes with one. START_BROKER tells a skip from a failure by that.
        if (!Broker::Installed(options, &why)) return nullptr;
        auto broker = Broker::Start(options, &why);
        EXPECT_TRUE(broker) << why;
        return broker;
    }

    // A monitor on the machine's clock for `seconds`, its output into OutputFile().
    bool StartMonitor(testsupport::Program& monitor, const char* seconds) {
        const int output = ::open(OutputFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::string why;
        const bool started =
            monitor.Start({OVERTRAVEL_BINARY, "--run-for", seconds, "--real-time"}, output, &why);
        ::close(output);
        EXPECT_TRUE(started) << why;
        return started;
    }
    std::string OutputFile() const { return (root_.path() / "monitor.out").string(); }

    testsupport::ScratchRoot root_;
};

// A macro, because GTEST_SKIP and ASSERT_TRUE return from the function they are written in: inside
// a helper they would end the helper, and the test would go on with a null broker. It declares
// name in the test's own scope, so the broker object lives until the test ends.
#define START_BROKER(name, ...)                                                   \
    auto name = StartBroker(__VA_ARGS__);                                         \
    if (!name && !HasFailure()) GTEST_SKIP() << "Mosquitto is not installed";     \
    ASSERT_TRUE(name)

TEST_F(PublishTest, EveryStrokeAndEventOfARunArrivesAndTheLastStateAndStatusAreKept) {
    START_BROKER(broker);
    Subscriber subscriber(*broker, "overtravel/#");
    ASSERT_TRUE(subscriber.Ready(10s)) << subscriber.Output();
    root_.Write(root_.MonitorConfigFile(), PlantSection(*broker));

    const auto run = RunMonitor({"--run-for", "30"});
    ASSERT_TRUE(run.ok()) << run.output;
    EXPECT_NE(run.output.find("broker: connected, unencrypted"), std::string::npos) << run.output;
    ASSERT_TRUE(subscriber.WaitFor(SaidGoodbye, 10s)) << broker->Log();
    ExpectEverythingLoggedArrived(subscriber, *broker);

    // A subscriber that comes later gets the retained status and the state as the run ended.
    Subscriber later(*broker, std::string(kBase) + "+");
    // At least two messages are awaited, the status and the state. The retained flag marks what
    // the broker had stored before this subscriber came.
    ASSERT_TRUE(later.WaitFor([](const auto& m) { return m.size() >= 2; }, 10s));
    const Logged logged = ReadLog();
    for (const Message& m : later.Messages()) {
        EXPECT_TRUE(m.retained) << m.topic;
        if (m.topic.ends_with("/status")) {
            EXPECT_TRUE(m.payload.starts_with("{\"status\":\"offline\"")) << m.payload;
        }
        if (!m.topic.ends_with("/state")) continue;
        EXPECT_NE(m.payload.find("\"lastOvertravel\":" + logged.lastOvertravel + ","), std::string::npos)
            << m.payload;
        // The counters hold strokes under shift and today as well, and those come first in the
        // payload; the text is therefore cut at sinceStart before the search.
        EXPECT_EQ(NumberAfter(m.payload.substr(m.payload.find("\"sinceStart\"")), "strokes"),
                  static_cast<int64_t>(logged.strokes.size()))
            << "the counters as the log ended: " << m.payload;
        EXPECT_NE(m.payload.find("\"units\":{\"overtravel\":\"thou\""), std::string::npos);
    }
}

// SIGKILL gives the monitor no chance to say goodbye, so its offline status has to come from the
// broker. The log then spans two runs, and the comparison at the end holds only if the second run
// takes up at the first record that did not arrive or before it: strokes sent twice are tolerated,
// a gap is not.
TEST_F(PublishTest, AKilledMonitorIsOfflineByItsLastWillAndSendsAgainWhatWasNotAcknowledged) {
    START_BROKER(broker);
    Subscriber subscriber(*broker, "overtravel/#");
    ASSERT_TRUE(subscriber.Ready(10s)) << subscriber.Output();
    root_.Write(root_.MonitorConfigFile(), PlantSection(*broker));

    // On the machine's clock: killed after its first batch, it leaves a second's worth unsent,
    // which the next start's few seconds of goodbye easily send.
    testsupport::Program monitor;
    ASSERT_TRUE(StartMonitor(monitor, "60"));
    ASSERT_TRUE(subscriber.WaitFor(HasStrokes, 20s)) << broker->Log();
    ::kill(monitor.pid(), SIGKILL);
    monitor.Wait(5s);
    ASSERT_TRUE(subscriber.WaitFor([](const auto& messages) {
        return !messages.empty() && messages.back().topic == std::string(kBase) + "status" &&
               messages.back().payload == "{\"status\":\"offline\"}";
    }, 10s)) << "the broker's last will";

    // The next start sends what the killed one had logged but not had acknowledged.
    const auto run = RunMonitor({"--run-for", "5"});
    ASSERT_TRUE(run.ok()) << run.output;
    ASSERT_TRUE(subscriber.WaitFor(SaidGoodbye, 10s));
    ExpectEverythingLoggedArrived(subscriber, *broker);
}

TEST_F(PublishTest, NothingIsLostToABrokerOutageNorToARunWhileTheBrokerWasDown) {
    START_BROKER(broker, BrokerOptions{.persistence = true});
    // A historian's persistent session: the broker keeps what comes while it reconnects.
    Subscriber subscriber(*broker, "overtravel/#", {.clientId = "historian", .persistent = true});
    ASSERT_TRUE(subscriber.Ready(10s)) << subscriber.Output();
    root_.Write(root_.MonitorConfigFile(), PlantSection(*broker));

    // The broker goes away in the middle of a run on the machine's clock.
    testsupport::Program monitor;
    ASSERT_TRUE(StartMonitor(monitor, "12"));
    ASSERT_TRUE(subscriber.WaitFor(HasStrokes, 20s)) << broker->Log();
    ASSERT_TRUE(broker->Stop());
    // Three seconds without a broker fall inside the 12-second run, so the monitor has to notice
    // the loss, retry and catch up before it ends.
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(broker->Restart()) << broker->Log();
    EXPECT_EQ(monitor.Wait(30s), 0);
    std::ifstream in(OutputFile());
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(subscriber.WaitFor(SaidGoodbye, 15s)) << said << subscriber.Output();
    EXPECT_NE(said.find("broker: retrying ("), std::string::npos) << said;
    ExpectEverythingLoggedArrived(subscriber, *broker);

    // A whole run while the broker is down: its strokes wait in the log for the next start.
    ASSERT_TRUE(broker->Stop());
    const auto alone = RunMonitor({"--run-for", "20"});
    ASSERT_TRUE(alone.ok()) << alone.output;
    ASSERT_TRUE(broker->Restart()) << broker->Log();
    ASSERT_TRUE(subscriber.Ready(15s, 3)) << subscriber.Output();
    const auto before = subscriber.Messages();
    // An earlier run has said goodbye already, so the wait below asks for more goodbyes than there
    // were. Each message is tested alone, in a list of one.
    const size_t goodbyes = std::count_if(before.begin(), before.end(),
                                          [](const Message& m) { return SaidGoodbye({m}); });
    const auto next = RunMonitor({"--run-for", "5"});
    ASSERT_TRUE(next.ok()) << next.output;
    ASSERT_TRUE(subscriber.WaitFor([&](const auto& messages) {
        return static_cast<size_t>(std::count_if(messages.begin(), messages.end(),
                                                 [](const Message& m) { return SaidGoodbye({m}); })) > goodbyes;
    }, 15s));
    ExpectEverythingLoggedArrived(subscriber, *broker);
}

TEST_F(PublishTest, TlsChecksTheBrokerAndTheBrokerChecksTheAccount) {
    START_BROKER(broker, BrokerOptions{.tls = true, .passwords = true});
    Subscriber subscriber(*broker, "overtravel/#", {.user = "bm1", .password = "secret"});
    ASSERT_TRUE(subscriber.Ready(10s)) << subscriber.Output();
    const std::string passwordFile = (root_.path() / "broker.password").string();

    // The refused cases come first and the accepted one last, because its run also has to deliver
    // what the others logged. The newline after connected matters: an unencrypted connection is
    // announced with a comma there.
    struct Case {
        std::string ca, password, said;
    } cases[] = {
        {broker->untrustedCaFile(), "secret\n", "broker: refused: certificate not trusted"},
        {broker->caFile(), "guess\n", "broker: refused: bad user name or password"},
        {broker->caFile(), "", "broker: refused: the password file cannot be read ("},
        {broker->caFile(), "secret\n", "broker: connected\n"},
    };
    for (const Case& c : cases) {
        // No file at all where the case has no password.
        std::filesystem::remove(passwordFile);
        if (!c.password.empty()) root_.Write(passwordFile, c.password);
        root_.Write(root_.MonitorConfigFile(),
                    PlantSection(*broker, "tls_ca = " + c.ca + "\nusername = bm1\npassword_file = " +
                                              passwordFile + "\n"));
        // A refused connection must not stop the monitor: each of these runs has to end well.
        const auto run = RunMonitor({"--run-for", "5"});
        ASSERT_TRUE(run.ok()) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("unencrypted"), std::string::npos) << run.output;
        if (!c.password.empty()) {
            // The newline belongs to the file, not to the password, so it is cut off before the
            // search.
            EXPECT_EQ(run.output.find(c.password.substr(0, c.password.size() - 1)), std::string::npos)
                << "the password is never shown";
        }
    }
    ASSERT_TRUE(subscriber.WaitFor(SaidGoodbye, 10s)) << broker->Log();
    // Only the trusted run got through, and with it everything the refused runs had logged.
    const auto messages = subscriber.Messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const Message& m) { return m.payload.starts_with("{\"status\":\"online\""); }),
              1);
    ExpectEverythingLoggedArrived(subscriber, *broker);
}

TEST_F(PublishTest, WithTheLogOffOnlyTheStatusAndTheStateArePublished) {
    START_BROKER(broker);
    Subscriber subscriber(*broker, "overtravel/#");
    ASSERT_TRUE(subscriber.Ready(10s)) << subscriber.Output();
    root_.Write(root_.MonitorConfigFile(), "[log]\nenabled = no\n" + PlantSection(*broker));
    const auto run = RunMonitor({"--run-for", "5"});
    ASSERT_TRUE(run.ok()) << run.output;
    EXPECT_NE(run.output.find("the event log is off"), std::string::npos) << run.output;
    ASSERT_TRUE(subscriber.WaitFor(SaidGoodbye, 10s)) << broker->Log();
    std::vector<std::string> topics;
    for (const Message& m : subscriber.Messages()) topics.push_back(m.topic.substr(m.topic.rfind('/') + 1));
    ASSERT_GE(topics.size(), 3u);
    EXPECT_EQ(topics.front(), "status");
    EXPECT_EQ(topics.back(), "status");
    for (size_t i = 1; i + 1 < topics.size(); ++i) EXPECT_EQ(topics[i], "state") << "no strokes, no events";
    // Message 1 is the first state. Its counters come from the log, so without one they are null.
    EXPECT_NE(subscriber.Messages()[1].payload.find("\"counters\":null"), std::string::npos);
}

TEST_F(PublishTest, WithoutThePlantSectionNothingIsPublished) {
    const auto run = RunMonitor({"--run-for", "5"});
    ASSERT_TRUE(run.ok()) << run.output;
    EXPECT_EQ(run.output.find("broker"), std::string::npos) << run.output;
    eventlog::StoreError error;
    auto store = eventlog::Store::Open(os::MapPath(eventlog::kLogFile),
                                       eventlog::Store::Access::ReadOnly, &error);
    ASSERT_TRUE(store) << error.text;
    // The run did log strokes, so the missing positions below show that no publisher kept its
    // place in the log, not that there was nothing to send.
    EXPECT_GT(store->LastStrokeSeq(), 0);
    EXPECT_FALSE(store->Position("mqtt strokes"));
    EXPECT_FALSE(store->Position("mqtt events"));
}

}  // namespace
