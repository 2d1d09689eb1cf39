// The replay itself, apart from the command line, so that tests can run it too.
#pragma once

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

// Prints the CSV rows to `out`. False, with a one-line reason, when the recording or the
// settings file cannot be read.
bool RunReplay(const ReplayOptions& options, std::FILE* out, std::string* error);
