#include "platform/os/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace os {
namespace {

using Steady = std::chrono::steady_clock;

struct ClockState {
    ClockMode mode = ClockMode::Real;
    Steady::time_point realStart = Steady::now();
    int64_t virtualUs = 0;
    int64_t virtualWallStartUs = 0;
    double pace = 0;  // virtual time at most this many times real time; 0: as fast as it goes
    Steady::time_point paceStart;  // when virtual time 0 would have been at that pace
    int nextId = 1;
    std::vector<std::pair<int, ClockListener>> listeners;
    // What listeners subscribe and unsubscribe while a step runs them takes effect after the step:
    // the list is not copied on every step, and no listener is destroyed while it runs.
    std::vector<std::pair<int, ClockListener>> added;
    std::vector<int> removed;
    bool advancing = false;
};

ClockState& State() {
    static ClockState state;
    return state;
}

int64_t SystemWallUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void AdvanceVirtual(int64_t us) {
    ClockState& s = State();
    if (us <= 0) return;
    const int64_t from = s.virtualUs;
    const int64_t to = from + us;
    // A listener that sleeps would recurse into itself; its time simply adds on.
    if (!s.advancing) {
        s.advancing = true;
        for (auto& [id, listener] : s.listeners) listener(from, to);
        s.advancing = false;
        for (const int id : s.removed) Clock::Unsubscribe(id);
        s.removed.clear();
        for (auto& entry : s.added) s.listeners.push_back(std::move(entry));
        s.added.clear();
    }
    s.virtualUs += us;
    if (s.pace > 0) {
        // Behind the pace by more than a millisecond: wait for real time to catch up, in one
        // sleep rather than one for every small step.
        const auto due = s.paceStart + std::chrono::microseconds(
                                           static_cast<int64_t>(static_cast<double>(s.virtualUs) / s.pace));
        if (due - Steady::now() > std::chrono::milliseconds(1)) std::this_thread::sleep_until(due);
    }
}

}  // namespace

void Clock::Use(ClockMode mode) {
    ClockState& s = State();
    s.mode = mode;
    s.realStart = Steady::now();
    s.paceStart = s.realStart;
    s.virtualUs = 0;
    s.virtualWallStartUs = SystemWallUs();
}

ClockMode Clock::Mode() { return State().mode; }

int64_t Clock::NowUs() {
    const ClockState& s = State();
    if (s.mode == ClockMode::Virtual) return s.virtualUs;
    return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - s.realStart)
        .count();
}

int64_t Clock::WallUs() {
    const ClockState& s = State();
    if (s.mode == ClockMode::Virtual) return s.virtualWallStartUs + s.virtualUs;
    return SystemWallUs();
}

void Clock::SetVirtualWallStartUs(int64_t us) { State().virtualWallStartUs = us; }

void Clock::SetVirtualPace(double timesReal) {
    ClockState& s = State();
    s.pace = timesReal > 0 ? timesReal : 0;
    // From here on: the virtual time so far counts as already spent.
    s.paceStart = Steady::now() - std::chrono::microseconds(
                                      s.pace > 0 ? static_cast<int64_t>(static_cast<double>(s.virtualUs) / s.pace) : 0);
}

void Clock::SleepMs(int64_t ms) {
    if (ms < 0) ms = 0;
    if (State().mode == ClockMode::Virtual) {
        AdvanceVirtual(ms * 1000);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

void Clock::AdvanceUs(int64_t us) {
    if (State().mode == ClockMode::Virtual) AdvanceVirtual(us);
}

int Clock::Subscribe(ClockListener listener) {
    ClockState& s = State();
    const int id = s.nextId++;
    (s.advancing ? s.added : s.listeners).emplace_back(id, std::move(listener));
    return id;
}

void Clock::Unsubscribe(int id) {
    ClockState& s = State();
    const auto named = [id](const auto& e) { return e.first == id; };
    std::erase_if(s.added, named);
    if (s.advancing) {
        s.removed.push_back(id);
    } else {
        std::erase_if(s.listeners, named);
    }
}

}  // namespace os
