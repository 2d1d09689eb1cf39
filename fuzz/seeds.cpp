// fuzz_seeds DIR: writes valid files for the fuzz targets to start from, into DIR/measurement
// and DIR/settings.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/measurement_file.h"
#include "settings/settings.h"

namespace {

void Write(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The vectors grow in step, one speed for each stroke; zero strokes leave both empty and newest
// unused.
MeasurementFile Sample(size_t strokes, float newest) {
    MeasurementFile m;
    m.plant = "North";
    m.line = "L1";
    m.bodymaker = "BM1";
    m.dateTime = "05 Mar 2004, 14:30";
    for (size_t i = 0; i < strokes; ++i) {
        // newest replaces the ramp at the last index: Sample(3, 7.5f) gives 0, 1, 7.5. Longer runs
        // repeat 0 to 39.
        m.overtravel.push_back(i + 1 == strokes ? newest : static_cast<float>(i % 40));
        // Index 0 and each seventh after it carry NO_SPEED, so three strokes give NO_SPEED, 301,
        // 302.
        m.speed.push_back(i % 7 == 0 ? NO_SPEED : 300 + static_cast<int32_t>(i % 5));
    }
    m.signatureOvertravel = 3.25f;
    for (int i = 0; i < SIGNATURE_LENGTH; ++i) m.signature[i] = static_cast<uint16_t>(32768 + i);
    m.lastBaseline = 36000;
    m.lastPeak = 41000;
    m.chart = {60, -2, 360, 240, 30, 5};
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: fuzz_seeds DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // An ofstream creates no folders, so both must exist before the first Write; folders left from
    // an earlier run are fine.
    std::filesystem::create_directories(dir / "measurement");
    std::filesystem::create_directories(dir / "settings");
    MeasurementFile longNames = Sample(5, 1.0f);
    longNames.plant = std::string(60, 'P');
    MeasurementFile noSingle = Sample(0, 0.0f);
    noSingle.signatureOvertravel.reset();
    // Zero strokes appear both with and without signatureOvertravel, because the optional value is
    // independent of the stroke list.
    const MeasurementFile files[] = {Sample(3, 0.0f), Sample(3, 7.5f), Sample(0, 0.0f),
                                     noSingle,        Sample(200, 0.0f), longNames};
    int n = 0;
    for (const MeasurementFile& m : files) {
        const auto bytes = EncodeMeasurement(m);
        Write(dir / "measurement" / ("seed" + std::to_string(n++) + ".otr"), bytes.data(),
              bytes.size());
    }
    const auto setup = EncodeSettings(Settings::Defaults());
    // The shorter layouts are prefixes of the longest, so one encoded record serves all three; it
    // must hold at least 42 bytes.
    for (size_t size : {33u, 41u, 42u})
        Write(dir / "settings" / ("setup" + std::to_string(size) + ".stp"), setup.data(), size);
    return 0;
}
