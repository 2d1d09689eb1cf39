// overtravel --set-pin: the PIN asked twice on a terminal and stored as a hash.
#include <signal.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/monitor_config.h"
#include "app/pin.h"
#include "eventlog/log_store.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"

namespace {

// Longer than any PIN, so that a PIN typed one digit too long is told apart from a line that
// only ends late.
constexpr size_t kMostLine = 64;
using LineBuffer = std::array<char, kMostLine>;

// ---- The terminal without echo ---------------------------------------------------------------

// What a signal handler needs to give the terminal its echo back before the process ends.
struct termios savedTerminal;
volatile sig_atomic_t terminalFd = -1;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreAndDie(int signal) {
    if (terminalFd >= 0) ::tcsetattr(terminalFd, TCSANOW, &savedTerminal);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Turns the echo off on a terminal while it lives (a newline still shows), and on again when it
// goes or a signal ends the process; does nothing for input that is no terminal.
class EchoOff {
public:
    explicit EchoOff(int fd) {
        if (!::isatty(fd)) return;
        if (::tcgetattr(fd, &savedTerminal) != 0) {
            failed_ = true;
            return;
        }
        struct sigaction restore {};
        restore.sa_handler = RestoreAndDie;
        sigemptyset(&restore.sa_mask);
        terminalFd = fd;
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &restore, &before_[i]);
        struct termios quiet = savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        failed_ = ::tcsetattr(fd, TCSAFLUSH, &quiet) != 0;
        active_ = true;
    }
    ~EchoOff() {
        if (!active_) return;
        ::tcsetattr(terminalFd, TCSAFLUSH, &savedTerminal);
        terminalFd = -1;
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &before_[i], nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

    bool failed() const { return failed_; }

private:
    bool active_ = false;
    bool failed_ = false;
    struct sigaction before_[std::size(kSignals)] {};
};

// ---- Lines ------------------------------------------------------------------------------------

enum class Line { Read, TooLong, Ended };

// Reads one line into `buffer` without its line end, a byte at a time so that nothing after
// it is taken from the input. A line longer than the buffer is read to its end and refused.
Line ReadLine(int fd, LineBuffer& buffer, size_t* length) {
    *length = 0;
    bool any = false;
    bool tooLong = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!any) return Line::Ended;
            break;
        }
        any = true;
        if (c == '\n') break;
        if (*length < buffer.size()) {
            buffer[(*length)++] = c;
        } else {
            tooLong = true;
        }
    }
    if (tooLong) return Line::TooLong;
    if (*length > 0 && buffer[*length - 1] == '\r') --*length;
    return Line::Read;
}

// Both entries are wiped however the command ends.
struct Entries {
    LineBuffer first{}, second{};
    size_t firstLength = 0, secondLength = 0;
    ~Entries() {
        sodium_memzero(first.data(), first.size());
        sodium_memzero(second.data(), second.size());
    }
    std::string_view First() const { return {first.data(), firstLength}; }
    std::string_view Second() const { return {second.data(), secondLength}; }
};

int Refuse(std::FILE* err, const char* why) {
    std::fprintf(err, "overtravel: %s; the PIN is as it was\n", why);
    return kSetPinRefused;
}

// The monitor's event log hears of it, as of every lock event, when monitor.cfg leaves the log
// on and the data root has one. One event, straight into the database: the monitor may be
// writing it meanwhile, which SQLite's locking allows.
void LogPinChange(const char* action, std::FILE* err) {
    const MonitorConfigRead read = ReadMonitorConfig(os::ConfigFilePath(kMonitorConfigName));
    if (!read.config.logEnabled) return;
    const std::string path = os::MapPath(eventlog::kLogFile);
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::path(path).parent_path(), ec)) return;
    eventlog::StoreError error;
    auto store = eventlog::Store::Open(path, eventlog::Store::Access::ReadWrite, &error);
    eventlog::Event e;
    e.timeUs = os::Clock::WallUs();
    e.kind = eventlog::EventKind::Lock;
    e.action = action;
    e.detail = "with overtravel --set-pin";
    if (!store || !store->Append({}, std::vector{e}, &error))
        std::fprintf(err, "overtravel: the event log was not told (%s)\n", error.text.c_str());
}

int Remove(std::FILE* out, std::FILE* err) {
    if (ReadPinFile().state == PinFileState::NotSet) {
        std::fputs("No PIN was set; nothing changed.\n", out);
        return kSetPinDone;
    }
    std::string error;
    if (!RemovePin(&error)) {
        std::fprintf(err, "overtravel: %s\n", error.c_str());
        return kSetPinFailed;
    }
    LogPinChange("PIN removed", err);
    std::fputs("PIN removed: Setup, Delete Data and Close open without one.\n", out);
    return kSetPinDone;
}

}  // namespace

int SetPinFromTerminal(int in, std::FILE* out, std::FILE* err) {
    const bool terminal = ::isatty(in);
    Entries entries;
    Line first, second = Line::Ended;
    {
        EchoOff quiet(in);
        if (quiet.failed()) {
            std::fputs("overtravel: cannot turn the terminal's echo off to ask for the PIN\n", err);
            return kSetPinFailed;
        }
        std::fputs("New PIN, 4 to 8 digits (Enter alone removes the PIN): ", out);
        std::fflush(out);
        first = ReadLine(in, entries.first, &entries.firstLength);
        if (!terminal) std::fputc('\n', out);
        if (first == Line::Read && IsWellFormedPin(entries.First())) {
            std::fputs("The same PIN again: ", out);
            std::fflush(out);
            second = ReadLine(in, entries.second, &entries.secondLength);
            if (!terminal) std::fputc('\n', out);
        }
    }
    if (first == Line::Ended) return Refuse(err, "no PIN was entered");
    if (first == Line::Read && entries.firstLength == 0) return Remove(out, err);
    if (first == Line::TooLong || !IsWellFormedPin(entries.First()))
        return Refuse(err, "a PIN is 4 to 8 digits, nothing else");
    if (second == Line::Ended) return Refuse(err, "the PIN was not entered again");
    if (second != Line::Read || entries.Second() != entries.First())
        return Refuse(err, "the two entries differ");
    std::string error;
    if (!StorePin(entries.First(), &error)) {
        std::fprintf(err, "overtravel: cannot set the PIN: %s\n", error.c_str());
        return kSetPinFailed;
    }
    LogPinChange("PIN set", err);
    std::fputs("PIN set: Setup, Delete Data and Close ask for it from now on.\n", out);
    return kSetPinDone;
}
