// overtravel-export --log: the monitor's event log as JSON, or one of its tables as CSV.
#pragma once

#include <cstdio>
#include <string_view>
#include <vector>

// The arguments without the program name, --log among them. Exit codes as RunExport's: 0
// done, 1 the log cannot be read or the output written, 2 a usage error.
int RunLogExport(const std::vector<std::string_view>& args, std::FILE* out, std::FILE* err);
