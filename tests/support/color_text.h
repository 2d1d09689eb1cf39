// A colour as a failure message shows it: "(236,234,214)".
#pragma once

#include <sstream>
#include <string>

#include "platform/gdi/gdi.h"

namespace testsupport {

inline std::string Describe(gdi::Color c) {
    std::ostringstream out;
    out << '(' << int{c.r} << ',' << int{c.g} << ',' << int{c.b} << ')';
    return out.str();
}

}  // namespace testsupport
