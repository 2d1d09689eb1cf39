/*
 * Checks the process clock in its two modes: a virtual one that stands still until a sleep or an
 * explicit advance moves it, and a real one that follows the machine. In virtual mode a sleep
 * first hands listeners the interval it is about to add and only then moves the time. Mode, time
 * and listeners are shared by the whole process, so the fixture sets them up and clears them
 * around each of its tests.
 */
#include "platform/os/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

namespace {

class VirtualClockTest : public ::testing::Test {
protected:
    // Entering virtual mode has to start the time at zero again, as the tests expect absolute
    // readings such as 10 or 300 ms.
    void SetUp() override { os::Clock::Use(os::ClockMode::Virtual); }
    void TearDown() override {
        // The listeners hold references to locals of a test body that has already returned, so
        // they must go before anything moves the clock again.
        for (int id : ids_) os::Clock::Unsubscribe(id);
        os::Clock::Use(os::ClockMode::Real);
    }
    int Subscribe(os::ClockListener l) {
        ids_.push_back(os::Clock::Subscribe(std::move(l)));
        return ids_.back();
    }
    std::vector<int> ids_;
};

TEST_F(VirtualClockTest, StandsStillUntilSomeoneSleeps) {
    EXPECT_EQ(os::Clock::NowMs(), 0);
    EXPECT_EQ(os::Clock::NowMs(), 0);
    Sleep(10);
    EXPECT_EQ(os::Clock::NowMs(), 10);
    EXPECT_EQ(ProcessClockMs(), 10);
    Sleep(0);
    EXPECT_EQ(os::Clock::NowUs(), 10000);
}

TEST_F(VirtualClockTest, WallTimeRunsWithVirtualTimeFromItsStart) {
    const int64_t start = os::Clock::WallUs();
    Sleep(1500);
    EXPECT_EQ(os::Clock::WallUs() - start, 1'500'000);
    os::Clock::SetVirtualWallStartUs(1'800'000'000'000'000);
    // The new start applies to the time already slept as well: the 1500 ms are added to it.
    EXPECT_EQ(os::Clock::WallUs(), 1'800'000'001'500'000);
}

TEST_F(VirtualClockTest, AtAPaceItWaitsForRealTimeButCountsTheSame) {
    // Ten times real time: 300 ms of virtual time take at least 30 ms; the clock reads as ever.
    os::Clock::SetVirtualPace(10);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i) Sleep(10);
    // At a pace of 10 the 300 ms take 30 ms of real time; the check allows one millisecond less.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29));
    EXPECT_EQ(os::Clock::NowMs(), 300);
    os::Clock::SetVirtualPace(0);
    EXPECT_EQ(os::Clock::NowMs(), 300);
}

TEST_F(VirtualClockTest, ListenersProduceTheIntervalBeforeSleepReturns) {
    std::vector<std::pair<int64_t, int64_t>> seen;
    Subscribe([&](int64_t from, int64_t to) {
        seen.emplace_back(from, to);
        EXPECT_EQ(os::Clock::NowUs(), from) << "the interval belongs to this sleep";
    });
    Sleep(10);
    Sleep(5);
    os::Clock::AdvanceUs(7);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(int64_t{0}, int64_t{10000}));
    EXPECT_EQ(seen[1], std::make_pair(int64_t{10000}, int64_t{15000}));
    EXPECT_EQ(seen[2], std::make_pair(int64_t{15000}, int64_t{15007}));
}

TEST_F(VirtualClockTest, UnsubscribedListenerIsNotCalled) {
    int calls = 0;
    // Subscribed without the fixture's helper, since the test itself ends the subscription.
    const int id = os::Clock::Subscribe([&](int64_t, int64_t) { ++calls; });
    Sleep(1);
    os::Clock::Unsubscribe(id);
    Sleep(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(VirtualClockTest, ListenerThatSleepsDoesNotRecurse) {
    int calls = 0;
    Subscribe([&](int64_t, int64_t) {
        ++calls;
        Sleep(1);
    });
    Sleep(10);
    EXPECT_EQ(calls, 1);
    // 10 ms from the outer sleep and 1 ms from the one inside the listener: the nested sleep moves
    // the clock but calls no listener.
    EXPECT_EQ(os::Clock::NowMs(), 11);
}

TEST(RealClockTest, AdvancesWithTheWallClockAndIgnoresVirtualSteps) {
    os::Clock::Use(os::ClockMode::Real);
    const int64_t start = os::Clock::NowUs();
    // Five seconds that must have no effect; the upper bound below would be passed at once if they
    // counted.
    os::Clock::AdvanceUs(5'000'000);
    Sleep(20);
    const int64_t elapsed = os::Clock::NowUs() - start;
    EXPECT_GE(elapsed, 20000);
    EXPECT_LT(elapsed, 5'000'000) << "a real clock takes no virtual steps";
}

}  // namespace
