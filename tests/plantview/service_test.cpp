// overtravel-plant as a plant runs it: the program itself between a real Mosquitto broker and a
// real HTTP client, fed by the monitor program publishing on the simulator. What the monitor
// logged is what the service serves, also when the service was down while the monitor ran.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

#include "eventlog/event_log.h"
#include "eventlog/log_export.h"
#include "eventlog/log_store.h"
#include "platform/os/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/scratch_root.h"

namespace {

using namespace std::chrono_literals;
using testsupport::Broker;
using testsupport::BrokerOptions;

// The strokes the monitor's log holds, as the API gives them.
std::vector<std::string> LoggedStrokes() {
    std::vector<std::string> texts;
    eventlog::StoreError error;
    auto store = eventlog::Store::Open(os::MapPath(eventlog::kLogFile), eventlog::Store::Access::ReadOnly, &error);
    EXPECT_TRUE(store) << error.text;
    if (!store) return texts;
    std::vector<eventlog::Stroke> strokes;
    store->StrokesAfter(0, INT64_MAX, &strokes, &error);
    for (const auto& k : strokes) texts.push_back(eventlog::StrokeJson(k));
    return texts;
}

// In the order of their numbers: runs in virtual time overlap in time.
std::vector<std::string> ServedStrokes(const std::string& body) {
    std::vector<std::pair<int64_t, std::string>> strokes;
    for (size_t at = 0; (at = body.find("{\"seq\":", at)) != std::string::npos;) {
        const size_t end = body.find('}', at);
        strokes.emplace_back(std::stoll(body.substr(at + 7)), body.substr(at, end + 1 - at));
        at = end;
    }
    std::sort(strokes.begin(), strokes.end());
    std::vector<std::string> texts;
    for (auto& [seq, text] : strokes) texts.push_back(std::move(text));
    return texts;
}

std::string Summary(const std::vector<std::string>& strokes) {
    return std::to_string(strokes.size()) + " strokes" +
           (strokes.empty() ? std::string() : ", the last " + strokes.back());
}

class PlantServiceTest : public ::testing::Test {
protected:
    // The service on a free port, its output into a file of the test's; the port it says.
    bool StartService(const Broker& broker) {
        const std::string out = (data_.path() / "service.out").string();
        const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        std::string why;
        const auto offset = std::filesystem::exists(out) ? std::filesystem::file_size(out) : 0;
        const bool started = service_.Start(
            {OVERTRAVEL_PLANT_BINARY, "--broker_host", broker.host(), "--broker_port",
             std::to_string(broker.port()), "--broker_unencrypted", "yes", "--listen", "127.0.0.1:0",
             "--data", (data_.path() / "data").string()},
            output, &why);
        ::close(output);
        EXPECT_TRUE(started) << why;
        const std::regex serving("serving http://127\\.0\\.0\\.1:([0-9]+)/");
        for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
            std::smatch m;
            const std::string said = ServiceOutput().substr(offset);
            if (std::regex_search(said, m, serving) && said.find("broker 127.0.0.1") != std::string::npos) {
                port_ = std::stoi(m[1]);
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "the service did not start:\n" << ServiceOutput();
        return false;
    }
    std::string ServiceOutput() const {
        std::ifstream in(data_.path() / "service.out");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string Get(const std::string& path) {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(10);
        auto r = c.Get(path);
        return r && r->status == 200 ? r->body : std::string();
    }
    // Waits until what the service serves of the bodymaker's strokes is all the monitor logged.
    // *served says what it served and what was logged otherwise.
    bool ServesAllLogged(std::string* served) {
        const std::vector<std::string> logged = LoggedStrokes();
        std::vector<std::string> got;
        for (auto deadline = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < deadline;) {
            got = ServedStrokes(Get("/api/bodymakers/1/strokes?from=2000-01-01Z"));
            if (!logged.empty() && got == logged) return true;
            std::this_thread::sleep_for(100ms);
        }
        *served = "served " + Summary(got) + "\nlogged " + Summary(logged);
        return false;
    }
    testsupport::ProgramResult RunMonitor(const char* seconds) {
        return testsupport::RunProgram({OVERTRAVEL_BINARY, "--run-for", seconds}, 120s);
    }

    testsupport::ScratchRoot root_;  // the monitor's
    testsupport::ScratchFolder data_;
    testsupport::Program service_;
    int port_ = 0;
};

#define START_BROKER(name, ...)                                                        \
    std::string why_##name;                                                            \
    if (!Broker::Installed(__VA_ARGS__, &why_##name)) GTEST_SKIP() << why_##name;      \
    auto name = Broker::Start(__VA_ARGS__, &why_##name);                               \
    ASSERT_TRUE(name) << why_##name

TEST_F(PlantServiceTest, WhatTheMonitorLoggedIsWhatTheServiceServesAlsoAfterItWasDown) {
    START_BROKER(broker, BrokerOptions{.persistence = true});
    root_.Write(root_.MonitorConfigFile(),
                "[plant]\nhost = " + broker->host() + "\nport = " + std::to_string(broker->port()) +
                    "\nunencrypted = yes\nplant = North\nline = L1\nbodymaker = BM1\n");
    ASSERT_TRUE(StartService(*broker));
    const auto first = RunMonitor("60");
    ASSERT_TRUE(first.ok()) << first.output;
    std::string served;
    EXPECT_TRUE(ServesAllLogged(&served)) << served;
    const std::string tile = Get("/api/bodymakers/1");
    EXPECT_NE(tile.find(R"("plant":"North","line":"L1","name":"BM1","online":false,)"), std::string::npos) << tile;
    EXPECT_NE(tile.find(R"("state":{"time":)"), std::string::npos) << tile;
    EXPECT_NE(tile.find("\"lastStroke\":" + LoggedStrokes().back()), std::string::npos) << tile;

    // The service stops; a monitor runs meanwhile; the service starts again with the picture
    // it had and what the broker kept for it.
    ASSERT_TRUE(service_.Stop(5s));
    EXPECT_EQ(service_.ExitCode(), 0) << ServiceOutput();
    const auto second = RunMonitor("30");
    ASSERT_TRUE(second.ok()) << second.output;
    ASSERT_TRUE(StartService(*broker));
    EXPECT_TRUE(ServesAllLogged(&served)) << "the strokes of the run while it was down\n" << served;
}

}  // namespace
