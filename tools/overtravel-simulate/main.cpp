// overtravel-simulate: writes a recording of a simulator scenario.
//
//   overtravel-simulate [--seed N] [--sensitivity V/mm] SCENARIO SECONDS FILE
//   overtravel-simulate --list
//   overtravel-simulate --help
//
// FILE ends in .u16 (raw codes) or .wav (16-bit PCM). Exit codes: 0 done, 1 the file could not
// be written, 2 bad arguments.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/daq/recording.h"
#include "platform/daq/scenario.h"
#include "platform/daq/simulator.h"
#include "platform/os/numeric.h"

namespace {

constexpr const char* kUsage =
    "usage: overtravel-simulate [--seed N] [--sensitivity V/mm] SCENARIO SECONDS FILE.u16|.wav\n"
    "       overtravel-simulate --list\n";

// On the --list path only `list` is set. On the other path ParseArguments has made sure that
// `samples` is at least 1 and that `file` has a known extension.
struct Request {
    bool list = false;
    daq::SimulatorOptions options;
    uint64_t samples = 0;
    std::string file;
};

// Reads the arguments; on a problem, says what is wrong and returns nothing.
std::optional<Request> ParseArguments(const std::vector<std::string_view>& args) {
    Request r;
    std::vector<std::string_view> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // Guards args[i + 1] below: an option that comes last has no value and is reported as
        // needing a number.
        const bool hasValue = i + 1 < args.size();
        if (a == "--list") {
            r.list = true;
        } else if (a == "--seed" || a == "--sensitivity") {
            const bool ok =
                hasValue && (a == "--seed" ? num::Parse(args[i + 1], &r.options.seed)
                                           : num::Parse(args[i + 1], &r.options.sensitivity));
            if (!ok) {
                std::fprintf(stderr, "overtravel-simulate: %.*s needs a number\n",
                             static_cast<int>(a.size()), a.data());
                return std::nullopt;
            }
            // Steps over the value just read. Without this, the 7 of "--seed 7" would be taken as
            // the scenario name.
            ++i;
        } else if (a.starts_with("--")) {
            std::fprintf(stderr, "overtravel-simulate: unknown option %.*s\n",
                         static_cast<int>(a.size()), a.data());
            return std::nullopt;
        } else {
            // A single dash does not make an option, so a SECONDS of -5 lands here and is turned
            // down by the range check below.
            positional.push_back(a);
        }
    }
    if (r.list) {
        if (!positional.empty()) return std::nullopt;
        return r;
    }
    // No reason is printed for a wrong count; main follows every empty result with the usage text.
    if (positional.size() != 3) return std::nullopt;
    r.options.scenario = std::string(positional[0]);
    if (!daq::FindScenario(r.options.scenario)) {
        std::fprintf(stderr, "overtravel-simulate: unknown scenario %s (see --list)\n",
                     r.options.scenario.c_str());
        return std::nullopt;
    }
    double seconds = 0;
    // The cast keeps the division in floating point, so a fraction of a second in the limit is not
    // cut off.
    const double most = static_cast<double>(daq::kMaxRecordingSamples) / daq::kSampleRate;
    // Written as !(x >= 1) so that NaN is refused too: it would pass a plain x < 1. Infinity fails
    // the upper limit. Both must be gone before llround, which has no defined result for them.
    if (!num::Parse(positional[1], &seconds) || !(seconds * daq::kSampleRate >= 1) ||
        seconds > most) {
        std::fprintf(stderr, "overtravel-simulate: SECONDS must be a number from 0.0001 to %.0f\n",
                     most);
        return std::nullopt;
    }
    // Rounds to the nearest sample: at 10000 samples a second, 0.00016 s is 1.6 and gives 2.
    r.samples = static_cast<uint64_t>(std::llround(seconds * daq::kSampleRate));
    r.file = std::string(positional[2]);
    if (!daq::RecordingFormatOf(r.file)) {
        std::fprintf(stderr, "overtravel-simulate: FILE must end in .u16 or .wav\n");
        return std::nullopt;
    }
    return r;
}

void List() {
    size_t width = 0;
    for (const daq::Scenario& s : daq::Scenarios()) width = std::max(width, s.name.size());
    for (const daq::Scenario& s : daq::Scenarios()) {
        // The precision arguments bound each read by the view's size, as a string_view need not
        // end in a null character. printf takes them as int, hence the casts.
        std::printf("%-*.*s  %.*s\n", static_cast<int>(width), static_cast<int>(s.name.size()),
                    s.name.data(), static_cast<int>(s.description.size()), s.description.data());
    }
}

// Returns the exit code: 2 when the simulator refuses the options, 1 when opening, appending or
// closing fails.
int Simulate(const Request& r) {
    std::string error;
    auto simulator = daq::Simulator::Create(r.options, &error);
    if (!simulator) {
        std::fprintf(stderr, "overtravel-simulate: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    daq::RecordingWriter writer;
    // One second of samples at a time, so memory use does not grow with the length of the
    // recording.
    std::vector<uint16_t> block(daq::kSampleRate);
    bool ok = writer.Open(r.file, &error);
    for (uint64_t done = 0; ok && done < r.samples; done += block.size()) {
        // Shrinks only for the last block. With 25000 samples and blocks of 10000 the sizes are
        // 10000, 10000 and 5000, and `done` ends at exactly 25000.
        block.resize(static_cast<size_t>(std::min<uint64_t>(block.size(), r.samples - done)));
        simulator->Read(block);
        ok = writer.Append(block, &error);
    }
    // After an earlier failure Close is not called, so `error` still holds the first reason. A
    // failing Close counts as a failed write.
    if (!ok || !writer.Close(&error)) {
        std::fprintf(stderr, "overtravel-simulate: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto isHelp = [](std::string_view a) { return a == "--help" || a == "-h"; };
    // Looked for before parsing, so that help wins even when other arguments are wrong, as in
    // "--seed --help".
    if (std::ranges::any_of(args, isHelp)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::optional<Request> request = ParseArguments(args);
    if (!request) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (request->list) {
        List();
        return 0;
    }
    return Simulate(*request);
}
