// A programmer's error that must not pass silently: what was wrong on standard error, then the
// process stops, so that a test run fails where the fault is instead of later or not at all.
#pragma once

#include <string_view>

namespace os {

[[noreturn]] void Fatal(std::string_view message);

}  // namespace os
