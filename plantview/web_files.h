// The page's files, built into the program so that the service serves them itself.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace plantview {

struct WebFile {
    std::string_view name;  // "index.html"
    std::string_view contentType;
    std::string_view bytes;
};

std::span<const WebFile> WebFiles();

}  // namespace plantview
