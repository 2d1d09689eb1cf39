#include "platform/daq/scan.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "platform/os/clock.h"

namespace daq {
namespace {

constexpr int64_t kMicrosecondsPerSample = 1000000 / kSampleRate;

}  // namespace

Scan::Scan(Board& board, std::span<uint16_t> ring, uint64_t deliveryBlock)
    : board_(board), ring_(ring), startUs_(os::Clock::NowUs()) {
    assert(!ring_.empty());
    SetDeliveryBlock(deliveryBlock);
    if (os::Clock::Mode() == os::ClockMode::Virtual) {
        listener_ = os::Clock::Subscribe([this](int64_t, int64_t toUs) { Pump(toUs); });
    } else {
        thread_ = std::jthread([this](std::stop_token stop) { RunThread(stop); });
    }
}

Scan::~Scan() { Stop(); }

void Scan::Stop() {
    if (listener_ != 0) os::Clock::Unsubscribe(listener_);
    listener_ = 0;
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

// Between polls the board keeps the ring filling on its own (a dialog may keep the program
// from polling for seconds). A poll catches up anyway, and on an idle monitor each wake-up of
// this thread cost as much as a turn of the run loop, so it wakes once a second, within the
// ring's 1.5 s.
void Scan::RunThread(std::stop_token stop) {
    while (!stop.stop_requested()) {
        CatchUp();
        std::unique_lock lock(napping_);
        nap_.wait_for(lock, stop, std::chrono::seconds(1), [] { return false; });
    }
}

void Scan::CatchUp() {
    if (os::Clock::Mode() != os::ClockMode::Real) return;
    const std::lock_guard<std::mutex> lock(pumping_);
    Pump(os::Clock::NowUs());
}

void Scan::SetDeliveryBlock(uint64_t block) {
    block_.store(std::clamp<uint64_t>(block, 1, ring_.size()), std::memory_order_relaxed);
}

void Scan::Pump(int64_t nowUs) {
    if (frozen_.load(std::memory_order_acquire) || ended_.load(std::memory_order_relaxed)) return;
    const int64_t elapsed = std::max<int64_t>(nowUs - startUs_, 0);
    const auto due = static_cast<uint64_t>(elapsed / kMicrosecondsPerSample);
    // Each block fills the ring from the producer's position up to the ring's end at most;
    // a block that comes back short means the signal has ended. Positions are moved on rather
    // than taken modulo: a pump comes every turn, and its 64-bit divisions cost more than the
    // rest of it.
    while (produced_ < due) {
        const auto want =
            static_cast<size_t>(std::min<uint64_t>(due - produced_, ring_.size() - at_));
        const size_t got = board_.Read(ring_.subspan(at_, want));
        produced_ += got;
        at_ += got;
        if (at_ == ring_.size()) at_ = 0;
        if (got < want) {
            total_.store(produced_, std::memory_order_release);
            ended_.store(true, std::memory_order_release);
            return;
        }
        const uint64_t block = block_.load(std::memory_order_relaxed);
        if (block != blockSeen_) {
            blockSeen_ = block;
            intoBlock_ = produced_ % block;
        } else {
            intoBlock_ += got;
            if (intoBlock_ >= 2 * block) intoBlock_ %= block;
            if (intoBlock_ >= block) intoBlock_ -= block;
        }
        // Never back: a block made larger mid-scan waits for its first whole block.
        const uint64_t deliverable = produced_ - intoBlock_;
        if (deliverable > total_.load(std::memory_order_relaxed)) {
            total_.store(deliverable, std::memory_order_release);
        }
    }
}

}  // namespace daq
