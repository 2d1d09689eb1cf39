// The text format of our own configuration files: one "key = value" a line, "#" starts a
// comment, blank lines are ignored, and "[name]" opens a section where the file has them.
// A UTF-8 byte-order mark at the start (Windows editors write one) is skipped.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace os {

struct KeyValue {
    int line = 0;
    std::string_view section;  // empty before the first section
    std::string_view key;
    std::string_view value;
};

// Returns an empty string, or what is wrong with the line.
using KeyValueSink = std::function<std::string(const KeyValue&)>;

enum class Sections { Refused, Allowed };

// Hands every key to `sink` in file order. False, with "line N: ..." in *error, at the first
// problem: a line that is neither, a section where none are allowed, or the sink's complaint.
bool ParseKeyValues(std::string_view text, Sections sections, const KeyValueSink& sink,
                    std::string* error);

}  // namespace os
