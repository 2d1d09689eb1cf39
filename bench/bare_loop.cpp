// The reference for the monitor's idle cost and its alarm tail: a loop that does nothing but
// sleep 10 ms a turn, as the monitor's run loop does between polls. Prints the turns' lengths;
// the processor time is counted from outside (scripts/measure-monitor.sh).
//   build/release/bench/bare-loop [SECONDS]   (default 30)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 30;
    std::vector<double> turns;
    const double end = NowMs() + seconds * 1e3;
    for (double last = NowMs(); last < end;) {
        const timespec ten{0, 10'000'000};
        nanosleep(&ten, nullptr);
        const double now = NowMs();
        turns.push_back(now - last);
        last = now;
    }
    std::sort(turns.begin(), turns.end());
    auto at = [&](double p) {
        return turns[std::min(turns.size() - 1, static_cast<size_t>(p * static_cast<double>(turns.size())))];
    };
    std::printf("bare loop turns: %zu, ms: min %.2f  median %.2f  p99 %.2f  max %.2f\n",
                turns.size(), turns.front(), at(0.5), at(0.99), turns.back());
    return 0;
}
