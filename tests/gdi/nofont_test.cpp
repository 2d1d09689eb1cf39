// Without any font file, text draws nothing and measuring still gives usable sizes. This runs
// in its own binary: fontconfig reads its configuration once per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gdi/gdi.h"
#include "tests/gdi/pixels.h"

namespace gdi::test {
namespace {

class NoFonts : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::filesystem::path conf =
            std::filesystem::path(testing::TempDir()) / "gdi-no-fonts.conf";
        std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
        setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    }
};

TEST_F(NoFonts, TextDrawsNothingAndMeasuresSanely) {
    EXPECT_EQ(ResolvedFontFile(Font::System()), "");
    EXPECT_EQ(ResolvedFontFile(Font::Create(FontSpec{"Arial", 20})), "");
    Surface surface(60, 30, kWhite);
    DC dc(surface);
    dc.SetBkMode(BkMode::Opaque);
    dc.TextOut(0, 0, "Dome Overtravel");
    EXPECT_EQ(CountColor(surface, kWhite), 60 * 30);
    const TextMetrics m = dc.GetTextMetrics();
    EXPECT_EQ(m.height, 16);
    EXPECT_GT(m.aveCharWidth, 0);
    EXPECT_EQ(dc.GetTextExtent("abc").cx, 3 * m.aveCharWidth);
}

}  // namespace
}  // namespace gdi::test
