// The program's one time source: milliseconds since start and Sleep, in real or virtual time.
//
// Real time reads a monotonic wall clock and Sleep really sleeps. Virtual time stands still
// until someone sleeps: Sleep(n) moves the clock forward by exactly n ms and, before it
// returns, lets every subscriber produce what belongs to that interval (the simulated board
// writes its samples, for instance). Virtual time is kept in microseconds so that code which
// polls without sleeping can be charged a small, fixed cost per poll and still make progress.
#pragma once

#include <cstdint>
#include <functional>

namespace os {

enum class ClockMode { Real, Virtual };

// Called in virtual time for each step the clock takes, with the interval [fromUs, toUs).
using ClockListener = std::function<void(int64_t fromUs, int64_t toUs)>;

class Clock {
public:
    // Switches the process to the given mode and restarts it at 0. Subscriptions are kept.
    static void Use(ClockMode mode);
    static ClockMode Mode();

    static int64_t NowUs();
    static int64_t NowMs() { return NowUs() / 1000; }

    // Wall-clock time, microseconds since 1970 (UTC), for time stamps a user reads. Real: the
    // system's clock. Virtual: the wall time at the switch to virtual time (or the one set
    // below) plus NowUs, so that a run in virtual time stamps its events as it runs.
    static int64_t WallUs();
    static void SetVirtualWallStartUs(int64_t us);
    // Virtual time runs at most `timesReal` times as fast as real time (a demonstration, or a
    // test that watches a monitor from outside); 0, the default, as fast as the machine goes.
    static void SetVirtualPace(double timesReal);

    // Real: sleeps. Virtual: advances by exactly ms and runs the listeners first.
    static void SleepMs(int64_t ms);
    // Virtual only: advances by us (a real clock ignores it). For polls that model the time a
    // real call takes.
    static void AdvanceUs(int64_t us);

    // Returns an id for Unsubscribe. Listeners run only in virtual time, in subscription order.
    static int Subscribe(ClockListener listener);
    static void Unsubscribe(int id);
};

}  // namespace os

// The familiar names the program calls.
inline void Sleep(uint32_t ms) { os::Clock::SleepMs(ms); }
// Milliseconds since the program started: the run loop's press-again timing uses it.
inline int64_t ProcessClockMs() { return os::Clock::NowMs(); }
