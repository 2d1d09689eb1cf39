// A continuous scan: the board writing its samples around the caller's ring.
//
// Single producer, single consumer, no locks. The producer writes samples into the ring and
// then publishes the total written with a release store; the reader loads it with acquire, so
// every sample up to the newest one it reports is in the ring. Count and index both derive
// from that one total, so they always agree.
//
// Time drives the producer through one function, Pump(now): it writes every sample whose
// moment has come, sample n at 100 us x n after the start, counted in whole samples from the
// clock (never from accumulated fractions, which would drift). In real time a thread of the
// board pumps every second and every status poll catches up to the present first; in virtual
// time a clock listener pumps at the end of each step, so the samples of a Sleep are in the
// ring before it returns.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <span>
#include <thread>

#include "platform/daq/board.h"

namespace daq {

class Scan final : public RingScan {
public:
    // Starts at once, at the clock's present moment, in the clock's present mode. The board
    // and the ring must outlive the scan; nothing else may read the board meanwhile.
    Scan(Board& board, std::span<uint16_t> ring, uint64_t deliveryBlock = 1);
    ~Scan() override;
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    // Samples written so far (acquire: they are all in the ring).
    uint64_t Total() const override { return total_.load(std::memory_order_acquire); }
    // The board's signal ended (a recording played once): the scan is over.
    bool Ended() const override { return ended_.load(std::memory_order_acquire); }

    // Publishes the samples `block` at a time, as a board that moves its data in blocks does
    // (at most one ring). 1, the default, publishes each sample as soon as it is due. The
    // last samples of a signal that ends are published whatever their number.
    void SetDeliveryBlock(uint64_t block) override;

    // Stops the producer and waits for it: after this the total is final. The destructor stops
    // it too.
    void Stop() override;

    // Real time: writes every sample due by now before returning, as a poll of a USB board
    // fetches the transfer in flight. The board's own thread only needs to keep up between
    // polls, so it can sleep long, and a poll never sees data older than the present.
    void CatchUp() override;

    // From now on nothing more arrives, while the scan still counts as running: a stalled
    // transfer, or a board pulled off its cable. Only a new scan starts the flow again.
    void Freeze() override { frozen_.store(true, std::memory_order_release); }
    // The transfers resume: what fell due meanwhile arrives at the next pump.
    void Thaw() override { frozen_.store(false, std::memory_order_release); }
    bool Frozen() const { return frozen_.load(std::memory_order_acquire); }

private:
    void Pump(int64_t nowUs);
    void RunThread(std::stop_token stop);

    Board& board_;
    std::span<uint16_t> ring_;
    const int64_t startUs_;
    uint64_t produced_ = 0;  // the producer's own count; total_ publishes it
    size_t at_ = 0;          // its ring position, produced_ mod the ring size
    uint64_t blockSeen_ = 0;  // the delivery block the producer last used
    uint64_t intoBlock_ = 0;  // produced_ mod blockSeen_
    std::atomic<uint64_t> total_{0};
    std::atomic<bool> ended_{false};
    std::atomic<bool> frozen_{false};
    std::atomic<uint64_t> block_{1};
    std::mutex pumping_;  // the board's thread and CatchUp take turns at producing
    std::mutex napping_;  // for the thread's wait, which a stop ends at once
    std::condition_variable_any nap_;
    int listener_ = 0;
    std::jthread thread_;  // last: it stops and joins before the rest goes
};

}  // namespace daq
