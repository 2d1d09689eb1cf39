/*
 * Keeps one process-wide table of strings by id, which RegisterString fills and LoadString reads,
 * and formats text in the printf manner.
 */
#include "platform/ui/cstring.h"

#include <cstdio>
#include <map>
#include <vector>

namespace {
std::map<unsigned, std::string>& StringTable() {
    // Built on first use, so strings can be registered even while other globals are being
    // constructed.
    static std::map<unsigned, std::string> table;
    return table;
}
}  // namespace

void ui::RegisterString(unsigned id, std::string text) { StringTable()[id] = std::move(text); }

int CString::LoadString(unsigned id) {
    auto it = StringTable().find(id);
    s_ = it == StringTable().end() ? std::string() : it->second;
    return it == StringTable().end() ? 0 : 1;
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measuring uses up an argument list, hence the copy.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        s_.clear();
    } else {
        // One extra byte for the terminator, which the assign leaves out.
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        s_.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(args);
}
