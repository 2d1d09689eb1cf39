// Child processes of a test: a piece of the test run in a child with a bound on its real time,
// and other programs (a broker, its clients, openssl) started, watched and stopped.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// Another program as a child: standard input from /dev/null, standard output and error into
// one descriptor of the caller's, and none of this process's other descriptors. The child gets
// SIGKILL when the thread that started it ends, so that a test that crashes or is killed by
// CTest leaves no server running: start it from the thread that outlives it (the test's own).
// Destroying it stops the program.
class Program {
public:
    Program() = default;
    ~Program() { Stop(std::chrono::seconds(2)); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // False, with *why, when it could not be started. argv[0] is the program's path.
    bool Start(const std::vector<std::string>& argv, int output, std::string* why) {
        if (Running()) {
            *why = "already running";
            return false;
        }
        if (argv.empty() || ::access(argv[0].c_str(), X_OK) != 0) {
            *why = (argv.empty() ? std::string("no program") : argv[0]) + " cannot be run: " +
                   std::strerror(errno);
            return false;
        }
        // Everything the child touches is made before the fork: between fork and exec it may
        // only make system calls, since other threads may hold the allocator's lock.
        std::vector<std::string> args = argv;
        std::vector<char*> pointers;
        for (std::string& arg : args) pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        const long open_max = ::sysconf(_SC_OPEN_MAX);
        const int last_fd = open_max > 0 && open_max < (1 << 20) ? static_cast<int>(open_max) : 1024;
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) {
            *why = std::string("fork: ") + std::strerror(errno);
            return false;
        }
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            sigset_t none;
            ::sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            const int input = ::open("/dev/null", O_RDONLY);
            if (input < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0)
                ::_exit(127);
            if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
                for (int fd = 3; fd < last_fd; ++fd) ::close(fd);
            ::execv(pointers[0], pointers.data());
            ::_exit(127);
        }
        pid_ = pid;
        status_.reset();
        return true;
    }

    // The process number while it runs or is not yet reaped; -1 once reaped or never started.
    pid_t pid() const { return pid_; }

    bool Running() {
        Reap(WNOHANG);
        return pid_ > 0;
    }

    // Its exit code once it has ended, waiting up to `limit`; nullopt while it still runs, when
    // a signal ended it, or when it never started.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (Running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return ExitCode();
    }

    // The exit code of the run that ended last; nullopt when a signal ended it.
    std::optional<int> ExitCode() const {
        if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
        return WEXITSTATUS(*status_);
    }

    // SIGTERM, and SIGKILL when it has not ended `grace` later. True when it was running and
    // ended on the SIGTERM.
    bool Stop(std::chrono::milliseconds grace) {
        if (!Running()) return false;
        ::kill(pid_, SIGTERM);
        Wait(grace);
        if (pid_ <= 0) return true;
        ::kill(pid_, SIGKILL);
        Reap(0);
        return false;
    }

private:
    void Reap(int flags) {
        if (pid_ <= 0) return;
        int status = 0;
        pid_t done;
        do {
            done = ::waitpid(pid_, &status, flags);
        } while (done < 0 && errno == EINTR);
        if (done == pid_) {
            status_ = status;
            pid_ = -1;
        } else if (done < 0) {
            pid_ = -1;  // not ours to wait for any more
        }
    }

    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct ProgramResult {
    std::optional<int> exitCode;  // nullopt: not started, still running at the limit, or a signal
    std::string output;           // standard output and error together
    bool ok() const { return exitCode == 0; }
};

// Runs a program to its end, killing it at `limit`.
inline ProgramResult RunProgram(const std::vector<std::string>& argv,
                                std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    ProgramResult result;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        result.output = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    Program program;
    std::string why;
    const bool started = program.Start(argv, ends[1], &why);
    ::close(ends[1]);
    if (!started) {
        ::close(ends[0]);
        result.output = why;
        return result;
    }
    // Read until the end of the output, which a program that ends reaches at once.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd readable{ends[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        result.output.append(buffer, static_cast<size_t>(got));
    }
    ::close(ends[0]);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    result.exitCode = program.Wait(std::max(left, std::chrono::milliseconds(0)));
    if (program.Running()) {
        program.Stop(std::chrono::milliseconds(0));
        result.exitCode.reset();
        result.output += "\n[killed after " + std::to_string(limit.count()) + " ms]";
    }
    return result;
}

}  // namespace testsupport
