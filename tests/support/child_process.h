// Runs a piece of a test in a child process with a bound on its real time, so that a call that
// would block for ever (opening a FIFO, say) fails the test instead of stalling the run.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

namespace testsupport {

// The child's exit code (`body`'s result), or nullopt when it did not end within `limit` (it is
// then killed) or died of a signal.
inline std::optional<int> RunInChild(const std::function<int()>& body,
                                     std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) ::_exit(body());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

}  // namespace testsupport
