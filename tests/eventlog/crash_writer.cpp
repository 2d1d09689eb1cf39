// A monitor's log under load, to be killed: posts strokes at about 10000 a second and, every
// 20 ms, waits for them to be committed and says so on standard output ("committed SEQ":
// every stroke up to SEQ is in the database). Usage: crash_writer DATABASE
#include <chrono>
#include <cstdio>
#include <thread>

#include "eventlog/event_log.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    eventlog::Options options;
    options.commitIntervalMs = 5;
    eventlog::Open(argv[1], options);
    int64_t t = 1'797'487'200'000'000;
    for (int round = 0;; ++round) {
        for (int i = 0; i < 10; ++i) {
            eventlog::Stroke s;
            s.timeUs = t += 6000;
            s.overtravel = 15;
            s.speed = 300;
            s.restVolts = 2;
            const int64_t seq = eventlog::PostStroke(s);
            if (round == 0 && i == 0) {
                std::printf("started %lld\n", static_cast<long long>(seq));
                std::fflush(stdout);
            }
        }
        if (round % 20 == 19) {
            const int64_t posted = eventlog::LastStrokeSeq();
            if (eventlog::Flush()) std::printf("committed %lld\n", static_cast<long long>(posted));
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
