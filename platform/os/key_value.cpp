/*
 * Walks a text once and pushes each pair to a callback instead of storing it, which leaves the
 * meaning of keys and values to the caller. A section header only changes the name passed along
 * with later pairs, and the first problem ends the walk. Section, key and value are views into the
 * caller's text, so a sink must copy what has to outlive it.
 */
#include "platform/os/key_value.h"

#include <cctype>

namespace os {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool IsSectionName(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    }
    return true;
}

}  // namespace

bool ParseKeyValues(std::string_view text, Sections sections, const KeyValueSink& sink,
                    std::string* error) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::string_view section;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        // The comment goes before anything else is looked at, so a value cannot contain '#'. Trim
        // also removes the '\r' of a Windows line end.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        std::string problem;
        if (line.front() == '[') {
            // A header without its ']' becomes an empty name, which IsSectionName refuses. A lone
            // "[" takes that way too, so the size minus 2 never wraps.
            const std::string_view name =
                line.back() == ']' ? Trim(line.substr(1, line.size() - 2)) : std::string_view();
            if (sections == Sections::Refused) {
                problem = "this file has no sections";
            } else if (!IsSectionName(name)) {
                problem = "expected \"[section]\" with a name of letters, digits, - or _";
            } else {
                section = name;
            }
        } else if (const size_t eq = line.find('='); eq == std::string_view::npos) {
            problem = "expected \"key = value\"";
        } else {
            // The first '=' divides the line: "a = b=c" has the value "b=c". An empty key or value
            // reaches the sink as it is.
            problem = sink(KeyValue{lineNumber, section, Trim(line.substr(0, eq)),
                                    Trim(line.substr(eq + 1))});
        }
        if (!problem.empty()) {
            *error = "line " + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
    }
    return true;
}

}  // namespace os
