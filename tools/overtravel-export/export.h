// overtravel-export: a measurement file or a settings file as one JSON object, or a
// measurement's strokes as CSV.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "database/measurement_file.h"
#include "settings/settings.h"

// The shortest decimal text that reads back to the same single; JSON has no NaN or infinity,
// so `json` prints those as null.
std::string FloatText(float v, bool json);
std::string JsonString(std::string_view bytes);

std::string MeasurementJson(const MeasurementFile& m);
std::string SettingsJson(const Settings& s);
// "stroke,overtravel,speed" and one line a stroke, numbered from 1, oldest first.
std::string MeasurementCsv(const MeasurementFile& m);

// The whole command: arguments without the program name. A name ending in ".stp" is a settings
// file, read as the monitor reads setup.stp; ".otr" is a measurement; any other name is told by
// its layout. Returns the exit code: 0 done (also when a settings file gave the defaults in
// whole or in part, which standard error says), 1 the file is missing, damaged or not a regular
// file, 2 a usage error (--csv on a settings file included).
int RunExport(const std::vector<std::string_view>& args, std::FILE* out, std::FILE* err);
