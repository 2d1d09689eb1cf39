// The replay itself, apart from the command line, so that tests can run it too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct ReplayOptions {
    std::string recording;
    std::string setupFile;  // empty: the default settings
    int width = 1024;
    int height = 768;
    std::string pngFile;    // also render the main window into this PNG
    double atSeconds = -1;  // the instant of the picture; the end of the recording when < 0
};

// What a replay measured of itself.
struct ReplayStats {
    uint64_t samples = 0;  // played through the engine
};

// Prints the CSV rows to `out`. False, with a one-line reason, when the recording or the
// settings file cannot be read (also when the recording cannot be read to its end: the rows printed
// are then those of the samples before).
bool RunReplay(const ReplayOptions& options, std::FILE* out, std::string* error,
               ReplayStats* stats = nullptr);
