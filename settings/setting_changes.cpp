/*
 * Compares two settings records field by field and lists the differences as a name, the old text
 * and the new text. Each value is turned into display text first and the texts are compared, so
 * equal records give an empty list and a difference too small for the text gives no entry.
 */
#include "settings/setting_changes.h"

#include <cstdio>

namespace {

std::string Thou(int32_t v) { return std::to_string(v) + " thou"; }
std::string Cpm(int32_t v) { return std::to_string(v) + " cpm"; }
std::string OnOff(uint8_t v) { return v ? "on" : "off"; }
// Codes other than thou and mm read as "inch", so a change between two such codes is not listed.
std::string Unit(int32_t v) {
    if (v == UNITS_THOU) return "thou";
    if (v == UNITS_MM) return "mm";
    return "inch";
}
// Three decimals set what counts as a change: 2.6001 and 2.6004 both give "2.600 V/mm".
std::string VoltsPerMm(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f V/mm", double{v});
    return text;
}

}  // namespace

std::vector<SettingChange> SettingChanges(const Settings& a, const Settings& b) {
    std::vector<SettingChange> changes;
    const auto add = [&changes](const char* name, std::string before, std::string after) {
        if (before != after) changes.push_back({name, std::move(before), std::move(after)});
    };
    add("chart range max", Thou(a.graphRangeMax), Thou(b.graphRangeMax));
    add("chart range min", Thou(a.graphRangeMin), Thou(b.graphRangeMin));
    add("spec top limit", Thou(a.specTopLimit), Thou(b.specTopLimit));
    add("spec low limit", Thou(a.specLowLimit), Thou(b.specLowLimit));
    add("double dome sensitivity", Thou(a.doubleDomeSensitivity), Thou(b.doubleDomeSensitivity));
    // The stored number is one more than the strokes shown: 500 is listed as "499".
    add("strokes shown", std::to_string(a.maxStrokes - 1), std::to_string(b.maxStrokes - 1));
    add("speed max", Cpm(a.speedMax), Cpm(b.speedMax));
    add("speed min", Cpm(a.speedMin), Cpm(b.speedMin));
    add("units", Unit(a.units), Unit(b.units));
    add("sensor sensitivity", VoltsPerMm(a.sensitivity), VoltsPerMm(b.sensitivity));
    add("bodymaker protection", OnOff(a.protectionEnabled), OnOff(b.protectionEnabled));
    add("show zero overtravel", OnOff(a.showZeroOvertravel), OnOff(b.showZeroOvertravel));
    return changes;
}
