#include "platform/os/priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace os {

// On Linux a nice value belongs to a thread: PRIO_PROCESS with a thread's id sets it alone.
std::string SetThreadNice(int nice) {
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0) return {};
    const int e = errno;
    std::string why = "nice " + std::to_string(nice) + " refused: " + std::strerror(e);
    if (e == EACCES || e == EPERM) {
        why += " (the user needs \"nice " + std::to_string(nice) + "\" in /etc/security/limits.d)";
    }
    return why;
}

int ThreadNice() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

}  // namespace os
