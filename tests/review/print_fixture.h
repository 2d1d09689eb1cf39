// Printing an opened measurement in the offscreen window system, and reading what was printed
// back: PDF files rendered by poppler's pdftoppm, their pixels named by the page's colours.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "acquisition/run_state.h"
#include "app/process_records.h"
#include "database/records.h"
#include "display/charts.h"
#include "display/palette.h"
#include "layout/screen_layout.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/ui/print.h"
#include "platform/ui/test_driver.h"
#include "review/print_page.h"
#include "settings/settings.h"
#include "tests/review/review_fixture.h"
#include "tests/support/driving.h"
#include "tests/support/output.h"
#include "tests/support/scratch_root.h"

namespace print_test {

namespace fs = std::filesystem;
using testsupport::Choose;
using ui::test::Script;

// What a shell command printed on its standard output.
using testsupport::CommandOutput;

inline bool HaveTool(const std::string& name) {
    return !CommandOutput("command -v " + name + " 2>/dev/null").empty();
}

// In single quotes for the shell; the scratch folders hold none.
inline std::string Quoted(const fs::path& p) {
    std::string out = "'";
    out += p.string();
    out += '\'';
    return out;
}

inline std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A binary PPM (P6, 8 bits) as a surface; empty when it is no such file.
inline gdi::Surface ReadPpm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    if (!in || magic != "P6" || maxValue != 255 || width <= 0 || height <= 0)
        return gdi::Surface(0, 0);
    gdi::Surface s(width, height);
    std::string row(static_cast<size_t>(width) * 3, '\0');
    for (int y = 0; y < height && in.read(row.data(), static_cast<std::streamsize>(row.size()));
         ++y) {
        for (int x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(row.data()) + 3 * x;
            s.SetPixel(x, y, gdi::Color{p[0], p[1], p[2]});
        }
    }
    return s;
}

// The first page of a PDF rendered by pdftoppm at `pixels`, the printed page's own size, so
// that one pixel of the rendering is one pixel of the page. Empty when it cannot be rendered.
inline gdi::Surface Render(const fs::path& pdf, gdi::Size pixels) {
    const fs::path out = pdf.parent_path() / (pdf.stem().string() + "-rendered");
    const std::string command = "pdftoppm -f 1 -l 1 -singlefile -scale-to-x " +
                                std::to_string(pixels.cx) + " -scale-to-y " +
                                std::to_string(pixels.cy) + " " + Quoted(pdf) + " " +
                                Quoted(out) + " 2>&1";
    CommandOutput(command);
    gdi::Surface page = ReadPpm(out.string() + ".ppm");
    std::error_code ignored;
    fs::remove(out.string() + ".ppm", ignored);
    return page;
}

// One letter a pixel of the printed page: 'w' white paper, '#' frame, 'p' panel, 'g' the
// limits' band, 'a' axis, 't' trace, 'v' value text, '?' anything else. The page reaches the renderer
// as an image that it resamples, which moves colours by a few levels, and more on the edges of
// shapes; a colour counts within 24 levels on each channel.
inline char Letter(gdi::Color c) {
    struct Named { gdi::Color colour; char letter; };
    constexpr Named kNames[] = {{colWhite, 'w'}, {colFrame, '#'},    {colPrintPanel, 'p'},
                                {colPrintBand, 'g'}, {colAxis, 'a'}, {colTrace, 't'},
                                {colValueText, 'v'}};
    for (const Named& n : kNames) {
        if (std::abs(c.r - n.colour.r) <= 24 && std::abs(c.g - n.colour.g) <= 24 &&
            std::abs(c.b - n.colour.b) <= 24)
            return n.letter;
    }
    return '?';
}

// Where a logical point of the page lands: origin at 1/16 and 1/12 of the page, 91 % of the
// page for 607 x 710 units, the smaller scale on both axes. Written out here rather than
// taken from the DC, so that the mapping itself is checked.
struct PageMap {
    int64_t originX = 0, originY = 0, num = 1, den = 1;

    static PageMap Of(gdi::Size page) {
        const int64_t vx = static_cast<int64_t>(0.91 * page.cx);
        const int64_t vy = static_cast<int64_t>(0.91 * page.cy);
        PageMap m{page.cx / 16, page.cy / 12, vx, 607};
        if (vx * 710 > vy * 607) {
            m.num = vy;
            m.den = 710;
        }
        return m;
    }
    int X(int x) const { return static_cast<int>(originX + x * num / den); }
    int Y(int y) const { return static_cast<int>(originY + y * num / den); }
    // Device pixels of a 1-unit pen.
    int Pen() const { return static_cast<int>(num / den); }
};

// Letters of device row y, columns x0 to x1 - 1, and of device column x, rows y0 to y1 - 1.
inline std::string RowLetters(const gdi::Surface& s, int y, int x0, int x1) {
    std::string out;
    for (int x = x0; x < x1; ++x) out += Letter(s.Pixel(x, y));
    return out;
}

inline std::string ColumnLetters(const gdi::Surface& s, int x, int y0, int y1) {
    std::string out;
    for (int y = y0; y < y1; ++y) out += Letter(s.Pixel(x, y));
    return out;
}

// Letters read off a rendering against those the page drew, except beside an edge: the
// renderer resamples the page's image, which may blend an edge pixel or move an edge by one.
inline testing::AssertionResult AwayFromEdges(const std::string& got, const std::string& want) {
    if (got.size() != want.size()) {
        return testing::AssertionFailure() << got.size() << " letters, want " << want.size()
                                           << "\n   got " << got << "\n  want " << want;
    }
    for (size_t i = 0; i < want.size(); ++i) {
        const bool edge = (i > 0 && want[i - 1] != want[i]) ||
                          (i + 1 < want.size() && want[i + 1] != want[i]);
        if (!edge && got[i] != want[i]) {
            return testing::AssertionFailure() << "letter " << i << " is '" << got[i]
                                               << "'\n   got " << got << "\n  want " << want;
        }
    }
    return testing::AssertionSuccess();
}

// Runs of letters, as Runs({{'w', 2}, {'#', 3}}) gives "ww###".
inline std::string Runs(std::initializer_list<std::pair<char, int>> runs) {
    std::string out;
    for (const auto& [letter, count] : runs)
        out.append(static_cast<size_t>(std::max(count, 0)), letter);
    return out;
}

// The smallest rectangle of pixels with that letter inside r; empty when there are none.
inline gdi::Rect InkBox(const gdi::Surface& s, const gdi::Rect& r, char letter) {
    gdi::Rect ink{r.right, r.bottom, r.left, r.top};
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (Letter(s.Pixel(x, y)) != letter) continue;
            ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                   std::max(ink.bottom, y + 1)};
        }
    }
    return ink.IsEmpty() ? gdi::Rect{} : ink;
}

inline int CountLetters(const gdi::Surface& s, const gdi::Rect& r, char letter) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) n += Letter(s.Pixel(x, y)) == letter;
    }
    return n;
}

// The records as the open path leaves them, a scratch drive with its "C:\Corvane" folder, and
// the window system; the print dialog is driven by scripts.
class PrintFixture : public testing::Test {
protected:
    void SetUp() override {
        ResetProcessRecords();
        settings = Settings::Defaults();
        ComputeScreenLayout(1024, 768);
        ComputeZeroOffset(settings.graphRangeMax);
        review_test::Open(review_test::SimulatedMeasurement(400));
        fs::create_directories(root_.path() / "Corvane");
    }

    // The PDF file the dialog offers.
    fs::path DefaultFile() const { return root_.path() / "Corvane" / "MyPrintJob.pdf"; }

    static Script& Retype(Script& s, int id, const std::string& text) {
        return testsupport::Retype(s, id, text);
    }

    // Saves a rendering next to the test output, for a person to look at.
    static void Keep(const gdi::Surface& page, const std::string& name) {
        EXPECT_TRUE(page.WritePng(ui::test::OutputPath(name)));
    }

    testsupport::ScratchRoot root_;
    ui::test::Session session_{{1024, 768}};
    CWinApp app_{"Corvane"};
};

}  // namespace print_test
