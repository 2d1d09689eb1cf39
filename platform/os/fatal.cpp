/*
 * Prints one prefixed line, then ends through abort.
 */
#include "platform/os/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace os {

void Fatal(std::string_view message) {
    // A string_view may lack a terminating null, so its length is passed.
    std::fprintf(stderr, "overtravel: programmer error: %.*s\n", static_cast<int>(message.size()),
                 message.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace os
