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

// The whole command: arguments without the program name. Returns the exit code: 0 done,
// 1 the file is missing or damaged, 2 a usage error.
int RunExport(const std::vector<std::string_view>& args, std::FILE* out, std::FILE* err);
