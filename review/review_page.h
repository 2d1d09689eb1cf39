// The review window's picture of an opened measurement: who measured it and when, its
// statistics, and the trend charts of all its strokes drawn by the live screen's routines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "database/records.h"
#include "platform/gdi/gdi.h"

// Draws the measurement in openedMeasurement and the stroke history with the current settings.
// Fills panelState's spec band and sets chartFullRedraw, as the live panels do. Leaves the DC's
// state as it found it.
void DrawReview(gdi::DC& dc);

// The font of the header and of the mean: "Arial", H / 22, lighter from 578 rows up.
gdi::Font ReviewHeaderFont(int32_t screenHeight);

// The texts of the page, in UTF-8. A statistic that is not shown is an empty string.
struct ReviewTexts {
    std::array<std::string, 3> header;  // "bodymaker, line", plant, date and time
    std::string mean;
    std::string maxOvertravel, minOvertravel;
    std::string maxSpeed, minSpeed;
};

ReviewTexts FormatReviewTexts(const OpenedMeasurement& m, int32_t unitsCode);

// The caption over the overtravel chart by the settings' units code: "Units:  0.001 inch",
// "Units:  mm" or "Units:  inches".
const char* UnitsCaption(int32_t unitsCode);

// The date text as the header shows it: its first 12 and last 5 characters around a space, or
// the whole text when it is shorter than 17 characters.
std::string ReviewDateText(std::string_view dateTime);
