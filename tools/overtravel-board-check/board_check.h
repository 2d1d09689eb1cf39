// The installer's board check, apart from the command line, so that tests can run it on the
// fake comedi device.
#pragma once

#include <cstdio>
#include <string>

// Exit codes that scripts can use.
inline constexpr int kCheckPassed = 0;
inline constexpr int kCheckNoBoard = 1;      // nothing found, or the board cannot be used
inline constexpr int kCheckBadArguments = 2;
inline constexpr int kCheckTrouble = 3;      // the board ran, but not as the monitor needs

// Lists /dev/comedi0 to /dev/comedi15 with their subdevices, channels and ranges.
// kCheckPassed when at least one device was there, else kCheckNoBoard.
int ListComediDevices(std::FILE* out);

struct CheckOptions {
    std::string configPath;  // a program path, as the monitor's; empty: the monitor's own file
    double seconds = 10;
    bool outputs = false;    // toggle the alarm and armed outputs
};

// Runs board 0 of the configuration as the monitor runs it for the given time, on the program's
// clock, and prints what it achieved: the rate, the rest level and its noise, the overruns and,
// when asked, each output written.
int RunBoardCheck(const CheckOptions& options, std::FILE* out);
