// What a test leaves for people to look at, and what it reads back from other programs.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace testsupport {

// Where tests write their images: $OVERTRAVEL_TEST_OUT (CTest sets it to build/<config>/
// test-output), else GoogleTest's temporary folder. Made when missing.
inline std::filesystem::path OutputFolder() {
    const char* out = std::getenv("OVERTRAVEL_TEST_OUT");
    std::filesystem::path folder = out != nullptr && *out != '\0'
                                       ? std::filesystem::path(out)
                                       : std::filesystem::path(testing::TempDir());
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// A file of that name in GoogleTest's temporary folder, for what a test writes only to read it
// back.
inline std::string TempFile(const std::string& name) {
    // The process in the name: test runs side by side share the temporary folder.
    return (std::filesystem::path(testing::TempDir()) / (std::to_string(::getpid()) + "-" + name))
        .string();
}

// What a shell command prints on its standard output; empty when it cannot be run.
inline std::string CommandOutput(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    if (!pipe) return out;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe.get()) != nullptr) out += buffer;
    return out;
}

}  // namespace testsupport
