// In real time the board's own thread writes the ring, paced by the wall clock.
#include <gtest/gtest.h>

#include <vector>

#include "platform/daq/cbw.h"
#include "platform/daq/device.h"
#include "platform/daq/simulator.h"
#include "platform/os/clock.h"
#include "tests/support/scratch_root.h"

namespace {

constexpr int32_t kRing = 15872;

class RealTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        os::Clock::Use(os::ClockMode::Real);
        daq::ResetBoardZero();
    }
    // The board's thread must be gone before anyone touches the clock again.
    void TearDown() override { daq::ResetBoardZero(); }

    testsupport::ScratchRoot root_;
    std::vector<uint16_t> ring_ = std::vector<uint16_t>(kRing);  // outlives the scan
};

TEST_F(RealTimeTest, FiveSecondsBring50000SamplesWithinOnePercent) {
    int32_t rate = 10000;
    const int64_t startUs = os::Clock::NowUs();
    ASSERT_EQ(cbAInScan(0, 0, 0, kRing, &rate, BIP10VOLTS, ring_.data(),
                        BACKGROUND | CONTINUOUS | CONVERTDATA | BLOCKIO),
              NOERRORS);
    Sleep(5000);
    int16_t status = 0;
    int32_t count = 0, index = 0;
    ASSERT_EQ(cbGetIOStatus(0, &status, &count, &index, AIFUNCTION), NOERRORS);
    const int64_t elapsedUs = os::Clock::NowUs() - startUs;
    EXPECT_EQ(status, SCAN_RUNNING);
    // Judged against the time that really passed: a busy machine may wake the test late, but
    // the count must still follow the clock.
    EXPECT_GE(elapsedUs, 5000000);
    EXPECT_NEAR(count, static_cast<double>(elapsedUs) / 100, 500);
    // Stopped, the ring holds still for the comparison below.
    cbStopIOBackground(0, AIFUNCTION);
    ASSERT_EQ(cbGetIOStatus(0, &status, &count, &index, AIFUNCTION), NOERRORS);
    EXPECT_EQ(index, (count - 1) % kRing);

    // The same stream as in virtual time: the newest ring's worth is the simulator's output.
    auto reference = daq::Simulator::Create({}, nullptr);
    std::vector<uint16_t> stream(static_cast<size_t>(count));
    reference->Read(stream);
    for (int32_t back = 0; back < kRing; ++back) {
        const int32_t n = count - 1 - back;
        ASSERT_EQ(ring_[static_cast<size_t>(n % kRing)], stream[static_cast<size_t>(n)]) << n;
    }
}

// A dialog can keep the program from polling for seconds: the board's thread fills the ring
// meanwhile, as a real board would.
TEST_F(RealTimeTest, TheRingFillsBetweenPolls) {
    std::vector<uint16_t> ring(100000);  // ten seconds: nothing written is overwritten here
    int32_t rate = 10000;
    ASSERT_EQ(cbAInScan(0, 0, 0, static_cast<int32_t>(ring.size()), &rate, BIP10VOLTS,
                        ring.data(), BACKGROUND | CONTINUOUS | CONVERTDATA | BLOCKIO),
              NOERRORS);
    Sleep(2500);
    // Read before any poll, which would catch up by itself.
    const std::vector<uint16_t> seen(ring.begin(), ring.begin() + 10000);
    cbStopIOBackground(0, AIFUNCTION);
    auto reference = daq::Simulator::Create({}, nullptr);
    std::vector<uint16_t> stream(seen.size());
    reference->Read(stream);
    EXPECT_EQ(seen, stream) << "the first second of samples is in the ring without a poll";
}

}  // namespace
