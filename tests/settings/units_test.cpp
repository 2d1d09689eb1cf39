// Lengths as the Setup dialog shows and reads them.
#include <gtest/gtest.h>

#include "settings/units.h"

namespace {

// Typed text is truncated to whole thou, so a quotient that lands a hair under the integer would
// come back one short; walking each value in all three units catches such a case.
TEST(Units, EveryLengthFromMinus200To1000ComesBackThroughItsText) {
    for (LengthUnit unit : {LengthUnit::Thou, LengthUnit::Mm, LengthUnit::Inch}) {
        for (int32_t thou = -200; thou <= 1000; ++thou) {
            const std::string text = FormatLength(thou, unit);
            // The first mismatch ends the test, and the message gives its text and unit.
            ASSERT_EQ(ParseLength(text, unit), thou) << text << " in unit " << int(unit);
        }
    }
}

// One thou is shown as 0.025 mm here, so 60 thou reads 60 x 0.025 = 1.500, and three decimals hold
// any multiple of 0.025 exactly.
TEST(Units, LengthsAreShownInTheUnitOfTheDialog) {
    struct Case { int32_t thou; LengthUnit unit; const char* text; };
    const Case cases[] = {
        {60, LengthUnit::Mm, "1.500"},   {30, LengthUnit::Mm, "0.750"},
        {5, LengthUnit::Mm, "0.125"},    {2, LengthUnit::Mm, "0.050"},
        {-2, LengthUnit::Mm, "-0.050"},  {60, LengthUnit::Inch, "0.060"},
        {-2, LengthUnit::Inch, "-0.002"}, {60, LengthUnit::Thou, "60"},
        {-2, LengthUnit::Thou, "-2"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatLength(c.thou, c.unit), c.text) << c.thou;
}

TEST(Units, TypedLengthsAreTruncatedAndHeld) {
    struct Case { const char* text; LengthUnit unit; int32_t thou; };
    // Millimetres are divided by 0.025 and cut toward zero: 0.77 / 0.025 = 30.8 gives 30. A huge
    // finite number is held at the limit with its sign, but inf and nan count as no number and
    // give 0.
    const Case cases[] = {
        {"0.77", LengthUnit::Mm, 30},       // 30.8 truncated, not rounded
        {"0.750", LengthUnit::Mm, 30},
        {"-0.77", LengthUnit::Mm, -30},     // toward zero
        {"0.251", LengthUnit::Inch, 251},   // single precision would give 250
        {"  31abc", LengthUnit::Thou, 31},  // read as far as it is numeric
        {"+7", LengthUnit::Thou, 7},
        {"12.9", LengthUnit::Thou, 12},
        {"abc", LengthUnit::Thou, 0},
        {"", LengthUnit::Mm, 0},
        {"1.5mm", LengthUnit::Mm, 60},
        {"99999999999999", LengthUnit::Thou, TYPED_LENGTH_LIMIT},
        {"-99999999999999", LengthUnit::Thou, -TYPED_LENGTH_LIMIT},
        {"1e300", LengthUnit::Mm, TYPED_LENGTH_LIMIT},
        {"-1e300", LengthUnit::Inch, -TYPED_LENGTH_LIMIT},
        {"inf", LengthUnit::Mm, 0},
        {"nan", LengthUnit::Inch, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseLength(c.text, c.unit), c.thou) << c.text;
}

TEST(Units, CodesOtherThanThouAndMillimetresAreInches) {
    EXPECT_EQ(LengthUnitOf(0), LengthUnit::Thou);
    EXPECT_EQ(LengthUnitOf(1), LengthUnit::Mm);
    for (int32_t code : {2, 3, -1, 1000}) EXPECT_EQ(LengthUnitOf(code), LengthUnit::Inch);
}

}  // namespace
