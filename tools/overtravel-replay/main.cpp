// overtravel-replay: runs the measuring engine on a recording, headless and in virtual time,
// exactly as the live program runs it, and prints what happened as CSV.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "replay.h"

namespace {

constexpr const char* kUsage =
    "usage: overtravel-replay [--setup FILE] [--screen WxH] [--png FILE [--at SECONDS]] "
    "[--stats] RECORDING\n";

// A null problem prints the usage alone. The result is the exit code, so that main can return the
// call directly.
int Usage(const char* problem) {
    if (problem) std::fprintf(stderr, "overtravel-replay: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// Writes w and h only when the whole text is good; a refused one leaves them as they were.
bool ParseScreen(std::string_view text, int* w, int* h) {
    int width = 0, height = 0;
    char x = 0, extra = 0;
    const std::string s(text);
    // The last %c catches anything after the height: "1024x768" converts three items, "1024x768p"
    // four and "1024" one, and only three is accepted.
    if (std::sscanf(s.c_str(), "%d%c%d%c", &width, &x, &height, &extra) != 3) return false;
    if ((x != 'x' && x != 'X') || width < 200 || height < 200 || width > 16384 || height > 16384)
        return false;
    *w = width;
    *h = height;
    return true;
}

// How fast the replay went, on standard error so that the CSV stays as it is.
void PrintStats(const ReplayStats& stats, std::chrono::steady_clock::duration took) {
    const double seconds = std::chrono::duration<double>(took).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The signal has 10,000 samples a second, so 36,000,000 samples make 1.00 h.
    const double hours = static_cast<double>(stats.samples) / 10000 / 3600;
    // Linux gives ru_maxrss in units of 1024 bytes, so one division by 1024 yields megabytes. A
    // run too short to time prints a rate of 0 instead of dividing by zero.
    std::fprintf(stderr,
                 "overtravel-replay: %llu samples (%.2f h of signal) in %.3f s: %.1f million "
                 "samples a second, %.1f MB resident at most\n",
                 static_cast<unsigned long long>(stats.samples), hours, seconds,
                 seconds > 0 ? static_cast<double>(stats.samples) / seconds / 1e6 : 0.0,
                 static_cast<double>(usage.ru_maxrss) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    ReplayOptions options;
    bool stats = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--setup") {
            if (!hasValue) return Usage("--setup needs a file");
            options.setupFile = argv[++i];
        } else if (arg == "--screen") {
            // The value is read at i + 1 and skipped only once it has passed.
            if (!hasValue || !ParseScreen(argv[i + 1], &options.width, &options.height))
                return Usage("--screen takes WxH, each from 200 to 16384");
            ++i;
        } else if (arg == "--stats") {
            stats = true;
        } else if (arg == "--png") {
            if (!hasValue) return Usage("--png needs a file");
            options.pngFile = argv[++i];
        } else if (arg == "--at") {
            char* end = nullptr;
            options.atSeconds = hasValue ? std::strtod(argv[i + 1], &end) : -1;
            // hasValue is tested first because end is still null without a value. An end at the
            // start means no number, and one short of the terminator means leftovers, as in "5s".
            // The negated comparison also refuses NaN, and the upper bound infinity.
            if (!hasValue || end == argv[i + 1] || *end != '\0' || !(options.atSeconds >= 0) ||
                options.atSeconds > 1e6)
                return Usage("--at takes a number of seconds, 0 or more");
            ++i;
        } else if (arg.starts_with("-")) {
            return Usage(("unknown option " + std::string(arg)).c_str());
        } else if (options.recording.empty()) {
            options.recording = arg;
        } else {
            return Usage("one recording only");
        }
    }
    if (options.recording.empty()) return Usage("no recording given");
    // 0 is a valid instant, so a negative atSeconds is what stands for no --at; RunReplay then
    // captures the screen when the recording has ended.
    if (options.atSeconds >= 0 && options.pngFile.empty()) return Usage("--at goes with --png");

    std::string error;
    ReplayStats measured;
    // The engine runs on virtual time, so the real duration is taken here with a steady clock.
    const auto start = std::chrono::steady_clock::now();
    const bool ok = RunReplay(options, stdout, &error, &measured);
    // Printed before ok is looked at, so a replay that failed still gets its statistics.
    if (stats) PrintStats(measured, std::chrono::steady_clock::now() - start);
    if (!ok) {
        std::fprintf(stderr, "overtravel-replay: %s\n", error.c_str());
        // A failed replay shares exit code 2 with usage errors; the message tells them apart.
        return 2;
    }
    return 0;
}
