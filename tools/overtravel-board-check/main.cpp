// overtravel-board-check: the installer's check of the monitor's board.
//
//   overtravel-board-check --list
//   overtravel-board-check [--seconds N] [--outputs] [--config FILE]
//
// Exit codes: 0 passed, 1 no board or it cannot be used, 2 bad arguments, 3 the board ran but
// not as the monitor needs (rate, overruns, outputs).
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "board_check.h"
#include "platform/os/numeric.h"

namespace {

constexpr const char* kUsage =
    "usage: overtravel-board-check --list\n"
    "       overtravel-board-check [--seconds N] [--outputs] [--config FILE]\n";

int Usage(const std::string& problem) {
    std::fprintf(stderr, "overtravel-board-check: %s\n%s", problem.c_str(), kUsage);
    return kCheckBadArguments;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (std::ranges::any_of(args, [](std::string_view a) { return a == "--help" || a == "-h"; })) {
        std::fputs(kUsage, stdout);
        return kCheckPassed;
    }
    bool list = false;
    CheckOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--list") {
            list = true;
        } else if (a == "--outputs") {
            options.outputs = true;
        } else if (a == "--seconds") {
            if (!hasValue || !num::Parse(args[i + 1], &options.seconds) ||
                !(options.seconds >= 1 && options.seconds <= 3600)) {
                return Usage("--seconds needs a number from 1 to 3600");
            }
            ++i;
        } else if (a == "--config") {
            if (!hasValue || args[i + 1].empty()) return Usage("--config needs a file");
            options.configPath = std::string(args[i + 1]);
            ++i;
        } else {
            return Usage("unknown argument " + std::string(a));
        }
    }
    if (list) {
        if (args.size() != 1) return Usage("--list stands alone");
        return ListComediDevices(stdout);
    }
    return RunBoardCheck(options, stdout);
}
