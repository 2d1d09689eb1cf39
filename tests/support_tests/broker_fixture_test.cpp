// The broker fixture against the real Mosquitto: each option reaches the broker, mosquitto_sub's
// lines come back as the messages that were sent, and a subscriber keeps collecting through a
// broker restart.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/mosquitto_broker.h"

namespace {

using namespace std::chrono_literals;
using testsupport::Broker;
using testsupport::BrokerOptions;
using testsupport::Message;
using testsupport::Publish;
using testsupport::PublishOptions;
using testsupport::Subscriber;
using Messages = std::vector<Message>;

// Each wait ends as soon as its condition holds; this is only the bound.
constexpr auto kWait = 10s;

// The count is captured by value, so the condition outlives this call. It holds for more messages
// than asked too; the exact comparison of Messages() after each wait is what catches an extra one.
auto AtLeast(size_t count) {
    return [count](const Messages& messages) { return messages.size() >= count; };
}

// Signal 0 delivers nothing and only checks that the process exists. ESRCH is required because
// kill also fails, with EPERM, for a live process of another user. A child that has ended but was
// not waited for still exists here, so this also shows that it was reaped.
bool Gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

class BrokerFixture : public ::testing::Test {
protected:
    // Leaves broker_ null when the test was skipped (no Mosquitto) or failed.
    void StartBroker(const BrokerOptions& options) {
        std::string why;
        // The skip, like the ASSERT below, returns from this helper only and not from the test
        // body. That is why each test looks at broker_ right after the call.
        if (!Broker::Installed(options, &why)) GTEST_SKIP() << why;
        broker_ = Broker::Start(options, &why);
        ASSERT_TRUE(broker_) << why;
    }

    // Outlives the subscribers that are locals of a test body, since the fixture is destroyed
    // after the body ends.
    std::unique_ptr<Broker> broker_;
};

TEST_F(BrokerFixture, SubscriberGetsTopicPayloadAndRetainFlagOfWhatItsFilterTakes) {
    StartBroker({});
    if (!broker_) return;
    // Quotes, a non-ASCII letter and a backslash followed by t (two characters, not a tab) must
    // all come back unchanged, as must the space in the topic.
    const std::string state = "{\"state\": \"running\", \"station\": \"dôme\", \"tab\": \"a\\tb\"}";
    // Sent before the subscriber exists, so it can arrive only as the retained copy, with the flag
    // true. The stroke message below is delivered live and has the flag false.
    const auto retained = Publish(*broker_, "overtravel/bm 1/state", state, {.retain = true});
    ASSERT_TRUE(retained.ok()) << retained.output;

    Subscriber subscriber(*broker_, "overtravel/#");
    // The messages below are not retained: sent before the subscription stands, they would be
    // lost.
    ASSERT_TRUE(subscriber.Ready(kWait)) << subscriber.Output();
    ASSERT_TRUE(Publish(*broker_, "other/bm1", "{}").ok());
    ASSERT_TRUE(Publish(*broker_, "overtravel/bm1/stroke", "").ok());
    ASSERT_TRUE(subscriber.WaitFor(AtLeast(2), kWait)) << subscriber.Output();

    // other/bm1 went first: had the filter let it through, it would be in between.
    EXPECT_EQ(subscriber.Messages(), (Messages{{"overtravel/bm 1/state", state, true},
                                               {"overtravel/bm1/stroke", "", false}}));
}

TEST_F(BrokerFixture, PasswordsLetOnlyTheAccountIn) {
    StartBroker({.passwords = true, .user = "bm1", .password = "secret"});
    if (!broker_) return;
    Subscriber subscriber(*broker_, "overtravel/#", {.user = "bm1", .password = "secret"});
    ASSERT_TRUE(subscriber.Ready(kWait)) << subscriber.Output();

    // The topic names the row in a failure and identifies its message at the subscriber. "Secret"
    // differs from the right password only in case. The accepted row comes last, so its arrival
    // ends the wait after the refused ones have had their turn.
    const struct {
        const char* topic;
        const char* user;
        const char* password;
        bool accepted;
    } cases[] = {
        {"overtravel/wrong-password", "bm1", "Secret", false},
        {"overtravel/unknown-user", "bm2", "secret", false},
        {"overtravel/anonymous", "", "", false},
        {"overtravel/the-account", "bm1", "secret", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        const auto result = Publish(*broker_, c.topic, "{}", {.user = c.user, .password = c.password});
        EXPECT_EQ(result.ok(), c.accepted) << result.output;
        // A refusal has to be an exit with an error. Without this check, a publisher that hung
        // could pass for one that was refused.
        EXPECT_TRUE(result.exitCode.has_value()) << "mosquitto_pub did not end: " << result.output;
    }
    ASSERT_TRUE(subscriber.WaitFor(AtLeast(1), kWait)) << subscriber.Output();
    EXPECT_EQ(subscriber.Messages(), (Messages{{"overtravel/the-account", "{}", false}}));
}

TEST_F(BrokerFixture, AclFileLimitsWhatClientsMayPublish) {
    // Rules with no user line above them apply to anonymous clients, which both the subscriber and
    // the publishers are here. They may read everything under overtravel/ but write only below
    // overtravel/plant/.
    StartBroker({.acl = "topic read overtravel/#\ntopic write overtravel/plant/#\n"});
    if (!broker_) return;
    Subscriber subscriber(*broker_, "overtravel/#");
    ASSERT_TRUE(subscriber.Ready(kWait)) << subscriber.Output();

    // The broker drops a publication that the ACL denies, and still acknowledges it.
    ASSERT_TRUE(Publish(*broker_, "overtravel/other", "denied").ok());
    // Goes second, so that the wait for one message ends only after the denied one would have
    // shown up. The exit code cannot tell the two apart.
    ASSERT_TRUE(Publish(*broker_, "overtravel/plant/a", "allowed").ok());
    ASSERT_TRUE(subscriber.WaitFor(AtLeast(1), kWait)) << subscriber.Output();
    EXPECT_EQ(subscriber.Messages(), (Messages{{"overtravel/plant/a", "allowed", false}}))
        << broker_->Log();
}

TEST_F(BrokerFixture, TlsListenerIsTrustedThroughItsCaByBothItsNames) {
    StartBroker({.tls = true});
    if (!broker_) return;
    Subscriber subscriber(*broker_, "overtravel/#");
    ASSERT_TRUE(subscriber.Ready(kWait)) << subscriber.Output();

    // A client compares the host it connects to with the names in the certificate, so the address
    // and localhost each need a row. The last row differs from the first only in its CA file,
    // which pins the refusal on the CA.
    const struct {
        const char* topic;
        std::string host;
        std::string cafile;
        bool accepted;
    } cases[] = {
        {"overtravel/by-address", "127.0.0.1", broker_->caFile(), true},
        {"overtravel/by-name", "localhost", broker_->caFile(), true},
        {"overtravel/untrusted", "127.0.0.1", broker_->untrustedCaFile(), false},
    };
    Messages expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        const auto result = Publish(*broker_, c.topic, "{}", {.host = c.host, .cafile = c.cafile});
        EXPECT_EQ(result.ok(), c.accepted) << result.output;
        if (c.accepted) expected.push_back({c.topic, "{}", false});
    }
    ASSERT_TRUE(subscriber.WaitFor(AtLeast(expected.size()), kWait)) << subscriber.Output();
    EXPECT_EQ(subscriber.Messages(), expected);
}

TEST_F(BrokerFixture, RestartKeepsQueuedMessagesAndSubscribersReconnect) {
    StartBroker({.persistence = true});
    if (!broker_) return;
    Subscriber staying(*broker_, "overtravel/#", {.clientId = "staying", .persistent = true});
    {
        // Lives just long enough to subscribe. The broker keeps the session under the client id
        // "away" and queues for it what is published after this scope ends.
        Subscriber away(*broker_, "overtravel/#", {.clientId = "away", .persistent = true});
        ASSERT_TRUE(away.Ready(kWait)) << away.Output();
    }
    ASSERT_TRUE(staying.Ready(kWait)) << staying.Output();
    ASSERT_TRUE(Publish(*broker_, "overtravel/queued", "1").ok());
    ASSERT_TRUE(staying.WaitFor(AtLeast(1), kWait)) << staying.Output();

    ASSERT_TRUE(broker_->Stop()) << broker_->Log();
    ASSERT_TRUE(broker_->Restart()) << broker_->Log();
    // The 2 asks for the second subscription, the one made after the restart; the first was
    // already seen above and would end the wait at once.
    ASSERT_TRUE(staying.Ready(kWait, 2)) << staying.Output();
    ASSERT_TRUE(Publish(*broker_, "overtravel/after", "2").ok());

    // "away" had its first message queued before the restart and its second after.
    Subscriber back(*broker_, "overtravel/#", {.clientId = "away", .persistent = true});
    const Messages both = {{"overtravel/queued", "1", false}, {"overtravel/after", "2", false}};
    ASSERT_TRUE(back.WaitFor(AtLeast(2), kWait)) << back.Output() << broker_->Log();
    EXPECT_EQ(back.Messages(), both);
    // The same subscriber process spans the restart: it holds one message from each side of it,
    // and "queued" must not be delivered to it again.
    ASSERT_TRUE(staying.WaitFor(AtLeast(2), kWait)) << staying.Output();
    EXPECT_EQ(staying.Messages(), both);
}

TEST_F(BrokerFixture, RestartFailsWhileAnotherProgramHoldsThePort) {
    StartBroker({});
    if (!broker_) return;
    ASSERT_TRUE(broker_->Stop()) << broker_->Log();
    // Close-on-exec keeps the socket out of programs started by Restart. An inherited copy would
    // go on holding the port after the close below.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = testsupport::mosquitto_detail::Loopback(broker_->port());
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);

    EXPECT_FALSE(broker_->Restart());
    EXPECT_NE(broker_->Log().find("Address already in use"), std::string::npos) << broker_->Log();
    ::close(holder);
    // A failed Restart must leave the Broker usable, so the same object starts once the port is
    // free.
    EXPECT_TRUE(broker_->Restart()) << broker_->Log();
}

TEST_F(BrokerFixture, DestroyingBrokerAndSubscriberLeavesNoProcessAndNoFolder) {
    StartBroker({.tls = true, .passwords = true, .persistence = true});
    if (!broker_) return;
    auto subscriber = std::make_unique<Subscriber>(
        *broker_, "overtravel/#", Subscriber::Options{.user = "bm1", .password = "secret"});
    ASSERT_TRUE(subscriber->Ready(kWait)) << subscriber->Output() << broker_->Log();
    // Process ids and folder are copied now because the objects that know them are destroyed
    // before the checks.
    const pid_t broker_pid = broker_->pid();
    const pid_t subscriber_pid = subscriber->pid();
    const std::filesystem::path folder = broker_->folder();
    // Gone needs a positive id: kill takes 0 or a negative number as a process group, which would
    // answer for other processes.
    ASSERT_GT(broker_pid, 0);
    ASSERT_GT(subscriber_pid, 0);

    // The subscriber goes first, while the broker it is connected to still runs.
    subscriber.reset();
    broker_.reset();
    EXPECT_TRUE(Gone(subscriber_pid));
    EXPECT_TRUE(Gone(broker_pid));
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// Not a BrokerFixture test: the path does not exist on purpose, so it needs no Mosquitto and is
// not skipped without one.
TEST(BrokerFixtureWithoutMosquitto, SaysWhichProgramIsMissing) {
    BrokerOptions options;
    options.program = "/nonexistent/mosquitto";
    std::string why;
    EXPECT_FALSE(Broker::Installed(options, &why));
    EXPECT_NE(why.find("/nonexistent/mosquitto"), std::string::npos) << why;
    // Emptied so that the text left by Installed cannot satisfy the check on Start.
    why.clear();
    EXPECT_EQ(Broker::Start(options, &why), nullptr);
    EXPECT_NE(why.find("/nonexistent/mosquitto"), std::string::npos) << why;
}

}  // namespace
