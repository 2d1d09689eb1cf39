// PDF output, read back twice: by taking the file apart here (the cross-reference table, the
// page and the inflated image against the surface) and by poppler's pdfinfo, a real reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>

#include "platform/gdi/gdi.h"
#include "tests/gdi/pixels.h"
#include "tests/support/inflate.h"
#include "tests/support/output.h"

namespace gdi::test {
namespace {

namespace fs = std::filesystem;
using testsupport::CommandOutput;
using testsupport::TempFile;

std::string ReadAll(const std::string& path) {
    // Binary mode keeps the bytes as written, which the offsets in the cross-reference table
    // depend on. A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The surface as the R, G, B bytes a PDF image of it holds.
std::string RgbBytes(const Surface& s) {
    std::string out;
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) {
            const Color c = s.Pixel(x, y);
            // Three bytes a pixel, rows from the top and with no padding between them, which is
            // the layout the inflated image is compared with.
            out += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
        }
    }
    return out;
}

// The body of object n, found through the cross-reference table as a reader finds it.
std::string ObjectAt(const std::string& pdf, int n) {
    // Searches from the end, as the pointer to the table stands in the file's trailer. The 10
    // below is the length of "startxref\n".
    const size_t startxref = pdf.rfind("startxref\n");
    if (startxref == std::string::npos) return {};
    const size_t xref = std::stoul(pdf.substr(startxref + 10));
    if (pdf.compare(xref, 5, "xref\n") != 0) return {};
    // Each entry is 20 bytes; the table's own header line is "0 <count>\n".
    const size_t table = pdf.find('\n', xref + 5) + 1;
    // Entry 0 heads the list of free objects, so entry n belongs to object n. Its first 10
    // characters are the byte offset, padded with zeros.
    const size_t offset = std::stoul(pdf.substr(table + 20 * static_cast<size_t>(n), 10));
    const std::string head = std::to_string(n) + " 0 obj\n";
    // Checks that the offset leads exactly to this object; an entry that is off by even one byte
    // gives an empty string, which then fails the caller's comparison.
    if (pdf.compare(offset, head.size(), head) != 0) return {};
    const size_t end = pdf.find("\nendobj", offset);
    // Leaves out both the "n 0 obj" line and the closing "endobj", so short objects can be
    // compared as whole strings.
    return pdf.substr(offset + head.size(), end - offset - head.size());
}

std::string StreamData(const std::string& object) {
    const std::smatch m = [&] {
        std::smatch found;
        // Expects /Length to be the last key of the dictionary, right before the stream. The match
        // holds iterators into object, which outlives it.
        std::regex_search(object, found, std::regex("/Length (\\d+) >>\nstream\n"));
        return found;
    }();
    if (m.empty()) return {};
    // Takes exactly the stated number of bytes, since compressed data may contain any sequence,
    // including one that looks like an end marker.
    return object.substr(static_cast<size_t>(m.position(0) + m.length(0)), std::stoul(m[1]));
}

Surface Sample() {
    // An odd width gives rows of 111 bytes, so padding to a multiple of 4 would shift the image.
    // Red follows x and green follows y, which exposes swapped axes, mirrored rows or reordered
    // channels.
    Surface s(37, 23, kWhite);
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x)
            s.SetPixel(x, y, Color{uint8_t(x * 7), uint8_t(255 - y * 11), uint8_t(x ^ y)});
    }
    return s;
}

TEST(Pdf, OnePageShowsTheWholeSurfaceAsOneImage) {
    const Surface s = Sample();
    const std::string path = TempFile("gdi-sample.pdf");
    ASSERT_TRUE(s.WritePdf(path, Size{612, 792}, "MyPrintJob"));
    const std::string pdf = ReadAll(path);
    EXPECT_EQ(pdf.substr(0, 9), "%PDF-1.4\n");
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    EXPECT_EQ(ObjectAt(pdf, 2), "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    EXPECT_NE(ObjectAt(pdf, 3).find("/MediaBox [0 0 612 792]"), std::string::npos);
    const std::string image = ObjectAt(pdf, 4);
    EXPECT_NE(image.find("/Subtype /Image /Width 37 /Height 23 /ColorSpace /DeviceRGB "
                         "/BitsPerComponent 8 /Filter /FlateDecode"),
              std::string::npos)
        << image.substr(0, 200);
    // Compared with == inside EXPECT_TRUE so that a failure does not print 2553 bytes of binary
    // data.
    EXPECT_TRUE(testsupport::Inflate(StreamData(image), testsupport::Packing::Zlib) == RgbBytes(s))
        << "the image is not the surface";
    // PDF draws an image in a unit square, so this matrix stretches it to the full 612 by 792
    // points of the page.
    EXPECT_EQ(StreamData(ObjectAt(pdf, 5)), "q 612 0 0 792 0 0 cm /Page Do Q");
    EXPECT_EQ(ObjectAt(pdf, 6), "<< /Title (MyPrintJob) >>");
    std::remove(path.c_str());
}

TEST(Pdf, TheSameSurfaceGivesTheSameBytes) {
    Surface page(2480, 3508, kWhite);
    DC dc(page);
    dc.SelectBrush(Brush::Solid(kBlue));
    dc.Rectangle(100, 200, 900, 700);
    const std::string a = TempFile("gdi-a.pdf"), b = TempFile("gdi-b.pdf");
    ASSERT_TRUE(page.WritePdf(a, Size{595, 842}, "MyPrintJob"));
    ASSERT_TRUE(page.WritePdf(b, Size{595, 842}, "MyPrintJob"));
    const std::string first = ReadAll(a);
    // A time stamp or random identifier in the file would break this equality.
    EXPECT_TRUE(first == ReadAll(b));
    // The uncompressed image alone would take 2480 * 3508 * 3 bytes, about 26 million.
    EXPECT_LT(first.size(), size_t{200000}) << "a mostly blank page compresses";
    std::remove(a.c_str());
    std::remove(b.c_str());
}

TEST(Pdf, TitlesOutsidePrintableAsciiAreEscapedOrUtf16) {
    const Surface s(2, 2, kWhite);
    const std::string path = TempFile("gdi-title.pdf");
    ASSERT_TRUE(s.WritePdf(path, Size{10, 10}, "a(b)\\c"));
    // The title is a(b)\c. Parentheses delimit a PDF string and the backslash escapes, so all
    // three characters get a backslash in front.
    EXPECT_EQ(ObjectAt(ReadAll(path), 6), "<< /Title (a\\(b\\)\\\\c) >>");
    ASSERT_TRUE(s.WritePdf(path, Size{10, 10}, "\xC3\xA9t\xC3\xA9"));  // "été"
    // A title outside ASCII is written as hexadecimal UTF-16, big-endian: the byte order mark
    // FEFF, then 00E9, 0074 and 00E9.
    EXPECT_EQ(ObjectAt(ReadAll(path), 6), "<< /Title <FEFF00E9007400E9> >>");
    ASSERT_TRUE(s.WritePdf(path, Size{10, 10}));
    const std::string untitled = ReadAll(path);
    // Without a title, the information object is left out altogether and not written with an empty
    // string.
    EXPECT_EQ(untitled.find("/Info"), std::string::npos);
    EXPECT_EQ(untitled.find("/Title"), std::string::npos);
    std::remove(path.c_str());
}

TEST(Pdf, FailuresReturnFalseAndLeaveNoFile) {
    const Surface ok(4, 4), empty(0, 5);
    const std::string path = TempFile("gdi-refused.pdf");
    // Clears a file left by an earlier run, which would otherwise make the existence check below
    // fail.
    std::remove(path.c_str());
    EXPECT_FALSE(empty.WritePdf(path, Size{595, 842}));
    EXPECT_FALSE(ok.WritePdf(path, Size{0, 842}));
    EXPECT_FALSE(ok.WritePdf(path, Size{595, -1}));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(ok.WritePdf(TempFile("no-such-folder/page.pdf"), Size{595, 842}));
    EXPECT_FALSE(ok.WritePdf(testing::TempDir(), Size{595, 842})) << "a folder is no file";
}

// ---- A real reader --------------------------------------------------------------------------

TEST(Pdf, PopplerReadsOnePageOfThePaperSize) {
    // The shell prints nothing when the tool is not found, and GTEST_SKIP then leaves the test
    // before a file is written.
    if (CommandOutput("command -v pdfinfo").empty())
        GTEST_SKIP() << "pdfinfo (poppler-utils, see scripts/install-deps.sh) is not installed";
    const std::string path = TempFile("gdi-letter.pdf");
    ASSERT_TRUE(Sample().WritePdf(path, Size{612, 792}, "MyPrintJob"));
    // Error output is merged in, because poppler's "Syntax" complaints have to be visible to the
    // last check.
    const std::string info = CommandOutput("pdfinfo '" + path + "' 2>&1");
    EXPECT_NE(info.find("Title:           MyPrintJob\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info;
    EXPECT_EQ(info.find("Syntax"), std::string::npos) << "poppler complained: " << info;
    std::remove(path.c_str());
}

}  // namespace
}  // namespace gdi::test
