// Any bytes as a measurement file: the reader must stay inside them, and a file it accepts
// must load into the live records and write back to a file that reads the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "acquisition/run_state.h"
#include "database/display_text.h"
#include "database/measurement_file.h"
#include "database/measurement_io.h"
#include "database/records.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    backupOnOpen = size % 2 == 0;
    const LoadResult result = LoadMeasurementBytes(bytes);
    const auto m = DecodeMeasurement(bytes);
    Check((result == LoadResult::Loaded) == m.has_value());
    if (!m) return 0;

    Check(IsValidUtf8(DisplayText(m->plant)) && IsValidUtf8(DisplayText(m->dateTime)));
    Check(openedMeasurement.strokeCount == m->overtravel.size());
    Check(strokeHistory.wrapped || strokeHistory.writeIndex == m->overtravel.size());
    // Written again, the record reads back the same, field for field.
    const auto again = DecodeMeasurement(EncodeMeasurement(*m));
    Check(again.has_value() && again->plant == m->plant && again->dateTime == m->dateTime);
    Check(again->overtravel.size() == m->overtravel.size() && again->speed == m->speed);
    for (size_t i = 0; i < m->overtravel.size(); ++i)
        Check(SameBits(again->overtravel[i], m->overtravel[i]));
    Check(again->signature == m->signature && again->chart == m->chart);
    return 0;
}
