// The printed page of an opened measurement: printed through the print dialog into a PDF file,
// rendered by poppler and checked where the page's parts lie, scaled to the paper; printing
// twice, a measurement without speeds, Letter in landscape; the review's Print button, the
// dialog, the job's failures and the printer DC's stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "acquisition/constants.h"
#include "platform/ui/system.h"
#include "resources/resources.h"
#include "review/review_window.h"
#include "tests/review/print_fixture.h"

namespace print_test {
namespace {

// ---- Through the dialog into a PDF file ---------------------------------------------------

class Print : public PrintFixture {
protected:
    void SetUp() override {
        PrintFixture::SetUp();
        if (!HaveTool("pdftoppm") || !HaveTool("pdfinfo"))
            GTEST_SKIP() << "poppler-utils (see scripts/install-deps.sh) is not installed";
    }

    // Prints through the dialog into `file` (the offered name when empty), with the paper and
    // orientation given (left as offered when empty), and returns the file printed.
    fs::path PrintToFile(const fs::path& file = {}, const std::string& paper = {},
                         bool landscape = false) {
        Script s;
        s.Wait(20);
        Choose(s, ui::IDC_PRINT_PRINTER, std::string(ui::kPdfFileDestination));
        if (!file.empty()) Retype(s, ui::IDC_PRINT_FILE, file.string());
        if (!paper.empty()) Choose(s, ui::IDC_PRINT_PAPER, paper);
        if (landscape) s.Click(ui::IDC_PRINT_LANDSCAPE);
        s.Click(IDOK);
        PrintMeasurement(nullptr);
        const fs::path printed = file.empty() ? DefaultFile() : file;
        EXPECT_TRUE(fs::exists(printed)) << printed;
        return printed;
    }

    // Keeps the rendering in the test output when the test failed.
    void KeepOnFailure(const gdi::Surface& page, const std::string& name) {
        if (HasFailure()) Keep(page, name);
    }
};

// A box drawn with the 1-unit frame pen from logical row t to row b, crossed down a device
// column inside it from two rows above it to two rows below: white, the outline, `inside`,
// the outline, white.
std::string BoxColumn(const PageMap& m, int t, int b, char inside) {
    const int pen = m.Pen();
    return Runs({{'w', 2}, {'#', pen}, {inside, m.Y(b) - pen - (m.Y(t) + pen)}, {'#', pen},
                 {'w', 2}});
}

// The "Max" and "Min" boxes of a statistics column, the box left edge at logical x, crossed
// just inside that edge.
std::string StatisticsColumn(const gdi::Surface& page, const PageMap& m, int x) {
    return ColumnLetters(page, m.X(x) + m.Pen() + 1, m.Y(644) - 2, m.Y(707) + 2);
}

std::string ExpectedStatisticsColumn(const PageMap& m) {
    const int pen = m.Pen();
    return Runs({{'w', 2}, {'#', pen}, {'p', m.Y(672) - pen - (m.Y(644) + pen)}, {'#', pen},
                 {'w', m.Y(679) - m.Y(672)}, {'#', pen},
                 {'p', m.Y(707) - pen - (m.Y(679) + pen)}, {'#', pen}, {'w', 2}});
}

// The ink of one colour in a band of logical rows [top, bottom) and columns [left, right).
gdi::Rect Ink(const gdi::Surface& page, const PageMap& m, char letter, int left, int top,
              int right, int bottom) {
    return InkBox(page, {m.X(left), m.Y(top), m.X(right), m.Y(bottom)}, letter);
}

int Centre(const gdi::Rect& r) { return (r.left + r.right) / 2; }

TEST_F(Print, OnePageWithTitleHeaderChartsAndStatisticsWhereThePagePutsThem) {
    const fs::path file = PrintToFile();
    const std::string info = CommandOutput("pdfinfo " + Quoted(file));
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           MyPrintJob\n"), std::string::npos) << info;

    const gdi::Surface page = Render(file, ui::kPaperA4.pixels);
    ASSERT_EQ(page.Width(), 2480);
    const PageMap m = PageMap::Of({2480, 3508});
    ASSERT_EQ(m.Pen(), 3);  // 3.7 pixels a unit
    const int slack = 2 * m.Pen();  // centring rounds; ink lies inside a glyph's advance

    // The title, underlined, and the header: frame-coloured lines centred on x 290.
    const gdi::Rect title = Ink(page, m, '#', 0, 0, 607, 20);
    EXPECT_NEAR(Centre(title), m.X(290), slack);
    EXPECT_GE(title.top, m.Y(0));
    // A row inside the underline, clear of its blended edges.
    EXPECT_EQ(RowLetters(page, title.bottom - 2, title.left, title.right),
              std::string(static_cast<size_t>(title.Width()), '#'))
        << "an underline closes the title";
    for (const int row : {40, 61, 82}) {
        SCOPED_TRACE(row);
        const gdi::Rect line = Ink(page, m, '#', 0, row, 607, row + 20);
        EXPECT_FALSE(line.IsEmpty());
        EXPECT_NEAR(Centre(line), m.X(290), slack);
    }

    // The mean: a panel box (180, 145)-(400, 175), its text centred on 290.
    EXPECT_TRUE(AwayFromEdges(
        ColumnLetters(page, m.X(180) + m.Pen() + 1, m.Y(145) - 2, m.Y(175) + 2),
        BoxColumn(m, 145, 175, 'p')));
    EXPECT_NEAR(Centre(Ink(page, m, 'v', 181, 146, 399, 174)), m.X(290), slack);

    // Both charts: frames (48, 230)-(553, 410) and (48, 460)-(553, 550) crossed between the
    // frame and the first grid line; the spec band of 5 to 30 thou in the overtravel chart.
    const double zero = screenLayout.zeroOffset, span = settings.graphRangeMax - zero;
    const int bandTop = 410 - static_cast<int>(180 * (settings.specTopLimit - zero) / span);
    const int bandBottom = 410 - static_cast<int>(180 * (settings.specLowLimit - zero) / span);
    const int pen = m.Pen(), x = m.X(49) + 1;
    EXPECT_TRUE(AwayFromEdges(
        ColumnLetters(page, x, m.Y(230) - 2, m.Y(410) + 2),
        Runs({{'w', 2}, {'#', pen}, {'p', m.Y(bandTop) - m.Y(230) - pen},
              {'g', m.Y(bandBottom + 1) - 1 - m.Y(bandTop)},
              {'p', m.Y(410) - pen - (m.Y(bandBottom + 1) - 1)}, {'#', pen}, {'w', 2}})));
    EXPECT_TRUE(AwayFromEdges(ColumnLetters(page, x, m.Y(460) - 2, m.Y(550) + 2),
                              BoxColumn(m, 460, 550, 'p')));
    // The traces: the overtravel across the whole chart, the speed over most of its own.
    EXPECT_GT(CountLetters(page, {m.X(50), m.Y(231), m.X(551), m.Y(409)}, 't'), m.X(550) - m.X(50));
    EXPECT_GT(CountLetters(page, {m.X(50), m.Y(461), m.X(551), m.Y(549)}, 't'), m.X(500) - m.X(50));
    EXPECT_NEAR(Centre(Ink(page, m, 'a', 200, 575, 400, 589)), m.X(300), slack) << "Stroke";

    // The statistics: two columns of Max and Min boxes under their headings, values centred.
    EXPECT_TRUE(AwayFromEdges(StatisticsColumn(page, m, 175), ExpectedStatisticsColumn(m)));
    EXPECT_TRUE(AwayFromEdges(StatisticsColumn(page, m, 365), ExpectedStatisticsColumn(m)));
    EXPECT_NEAR(Centre(Ink(page, m, '#', 100, 622, 300, 636)), m.X(212), slack);
    EXPECT_NEAR(Centre(Ink(page, m, '#', 310, 622, 500, 636)), m.X(402), slack);
    for (const int row : {650, 685}) {
        SCOPED_TRACE(row);
        EXPECT_LE(Ink(page, m, '#', 100, row, 174, row + 14).right, m.X(170) + 1) << "Max, Min";
        EXPECT_NEAR(Centre(Ink(page, m, 'v', 176, row, 249, row + 14)), m.X(212), slack);
        EXPECT_NEAR(Centre(Ink(page, m, 'v', 366, row, 439, row + 14)), m.X(402), slack);
    }
    // Nothing below the statistics.
    EXPECT_TRUE(Ink(page, m, '#', 0, 710, 607, 760).IsEmpty());
    Keep(page, "print-a4.png");  // for a person to look at
}

TEST_F(Print, PrintingTwiceGivesTheSamePage) {
    const fs::path first = PrintToFile(root_.path() / "first.pdf");
    const fs::path second = PrintToFile(root_.path() / "second.pdf");
    EXPECT_FALSE(printing);
    const std::string a = ReadAll(first);
    EXPECT_GT(a.size(), size_t{1000});
    EXPECT_TRUE(a == ReadAll(second)) << "the two files differ";
}

TEST_F(Print, WithoutSpeedsTheSpeedBoxesStayEmpty) {
    MeasurementFile m = review_test::SimulatedMeasurement(200);
    for (int32_t& speed : m.speed) speed = NO_SPEED;
    review_test::Open(m);
    const gdi::Surface page = Render(PrintToFile(), ui::kPaperA4.pixels);
    const PageMap map = PageMap::Of({2480, 3508});
    EXPECT_TRUE(AwayFromEdges(StatisticsColumn(page, map, 365), ExpectedStatisticsColumn(map)));
    for (const int row : {644, 679}) {
        const gdi::Rect inside{map.X(365) + map.Pen() + 1, map.Y(row) + map.Pen() + 1,
                               map.X(440) - map.Pen() - 1, map.Y(row + 28) - map.Pen() - 1};
        EXPECT_EQ(CountLetters(page, inside, 'p'), inside.Width() * inside.Height()) << row;
    }
    EXPECT_FALSE(Ink(page, map, 'v', 176, 650, 249, 664).IsEmpty()) << "the overtravel is shown";
    EXPECT_EQ(CountLetters(page, {map.X(50), map.Y(461), map.X(551), map.Y(549)}, 't'), 0)
        << "no speed trace";
    // The mean without "at ... cpm": a short text in the middle of its box.
    const gdi::Rect mean = Ink(page, map, 'v', 181, 146, 399, 174);
    EXPECT_NEAR(Centre(mean), map.X(290), 2 * map.Pen());
    EXPECT_LT(mean.Width(), map.X(280) - map.X(180));
    KeepOnFailure(page, "print-no-speeds.png");
}

// Scaled by its height, a landscape page keeps the "Min" boxes, which end on row 707.
TEST_F(Print, LetterInLandscapeKeepsTheLastRowOnThePage) {
    const fs::path file = PrintToFile(root_.path() / "landscape.pdf", "Letter", true);
    const std::string info = CommandOutput("pdfinfo " + Quoted(file));
    EXPECT_NE(info.find("Page size:       792 x 612 pts"), std::string::npos) << info;
    const gdi::Surface page = Render(file, {3300, 2550});
    ASSERT_EQ(page.Height(), 2550);
    const PageMap m = PageMap::Of({3300, 2550});
    EXPECT_EQ(m.num, 2320) << "91 % of the height";
    EXPECT_LT(m.Y(707) + 2, page.Height());
    EXPECT_TRUE(AwayFromEdges(StatisticsColumn(page, m, 175), ExpectedStatisticsColumn(m)));
    EXPECT_NEAR(Centre(Ink(page, m, '#', 0, 0, 607, 20)), m.X(290), 2 * m.Pen());
    KeepOnFailure(page, "print-letter-landscape.png");
}

// ---- The review window's Print ------------------------------------------------------------

TEST_F(PrintFixture, TheReviewsPrintButtonPrintsThePageAndTheReviewComesBack) {
    RegisterResources();
    SetReviewPrint(&PrintMeasurement);
    gdi::Surface before(0, 0), after(0, 0);
    CWnd* owner = nullptr;
    CReviewDlg review;
    Script s;
    int buttonsTop = 0;
    s.Wait(50).Do([&] {
        before = ui::CaptureScreen();
        CRect open;
        review.GetDlgItem(IDOK)->GetWindowRect(&open);
        buttonsTop = open.top;
    });
    s.Click(IDC_REVIEW_PRINT).Wait(20);
    s.Do([&] { owner = ui::test::ActiveWindow()->GetParent(); });
    Choose(s, ui::IDC_PRINT_PRINTER, std::string(ui::kPdfFileDestination));
    s.Click(IDOK).Wait(50).Do([&] { after = ui::CaptureScreen(); }).Click(IDCANCEL);
    review.DoModal();
    SetReviewPrint(nullptr);
    EXPECT_EQ(owner, &review) << "the dialog is the review's";
    EXPECT_TRUE(fs::exists(DefaultFile()));
    // The page above the buttons (whose default outline follows the focus to Print).
    ASSERT_EQ(before.Width(), after.Width());
    const size_t above = static_cast<size_t>(buttonsTop) * static_cast<size_t>(before.Width());
    ASSERT_GT(above, size_t{0});
    EXPECT_TRUE(std::equal(before.Pixels().begin(), before.Pixels().begin() + above,
                           after.Pixels().begin()))
        << "the review is drawn again where the dialog was";
}

// ---- The dialog and the job's failures ----------------------------------------------------

TEST_F(PrintFixture, TheDialogOffersThePdfFileInTheCorvaneFolder) {
    std::string offered;
    bool fileBoxOpen = false;
    Script s;
    s.Wait(20);
    Choose(s, ui::IDC_PRINT_PRINTER, std::string(ui::kPdfFileDestination));
    s.Do([&] {
        CString text;
        ui::test::ActiveWindow()->GetDlgItemText(ui::IDC_PRINT_FILE, text);
        offered = text.str();
        fileBoxOpen = ui::test::Control(ui::IDC_PRINT_FILE)->IsWindowEnabled();
        EXPECT_TRUE(ui::test::SaveScreen("print-dialog.png"));
    }).Click(IDCANCEL);
    PrintMeasurement(nullptr);
    EXPECT_EQ(offered, DefaultFile().string());
    EXPECT_TRUE(fileBoxOpen);
    EXPECT_FALSE(fs::exists(DefaultFile())) << "cancel prints nothing";
    EXPECT_EQ(ui::test::ActiveWindow(), nullptr) << "and says nothing";
}

TEST_F(PrintFixture, AnEmptyFileNameIsAskedForAgain) {
    std::string message;
    bool stillOpen = false;
    Script s;
    s.Wait(20);
    Choose(s, ui::IDC_PRINT_PRINTER, std::string(ui::kPdfFileDestination));
    Retype(s, ui::IDC_PRINT_FILE, "  ");
    s.Click(IDOK).Wait(20).Do([&] { message = ui::test::ActiveMessage(); }).PressKey(VK_RETURN);
    s.Wait(20).Do([&] { stillOpen = ui::test::Control(ui::IDC_PRINT_FILE) != nullptr; });
    s.Click(IDCANCEL);
    PrintMeasurement(nullptr);
    EXPECT_EQ(message, ui::kEnterFileName);
    EXPECT_TRUE(stillOpen);
}

TEST_F(PrintFixture, AFileThatCannotBeWrittenIsReportedAndNothingIsLeft) {
    const fs::path file = root_.path() / "no such folder" / "page.pdf";
    std::string message;
    Script s;
    s.Wait(20);
    Choose(s, ui::IDC_PRINT_PRINTER, std::string(ui::kPdfFileDestination));
    Retype(s, ui::IDC_PRINT_FILE, file.string());
    s.Click(IDOK).Wait(20).Do([&] { message = ui::test::ActiveMessage(); }).PressKey(VK_RETURN);
    PrintMeasurement(nullptr);
    EXPECT_EQ(message, kPageNotPrinted);
    EXPECT_FALSE(fs::exists(file.parent_path()));
    EXPECT_FALSE(printing);
}

// Jobs that cannot start: nothing is drawn or written and `printing` is never left set.
TEST_F(PrintFixture, AJobThatCannotStartPrintsNothing) {
    const fs::path file = root_.path() / "refused.pdf";
    struct Case { const char* why; ui::PrintSetup setup; };
    const ui::Paper noArea{"None", "", {0, 0}, {0, 0}};
    const Case cases[] = {
        {"no printable area", {"", file.string(), noArea, ui::Orientation::Portrait}},
        {"no such printer", {"overtravel-no-such-printer", "", ui::kPaperA4, {}}},
        {"a folder for a file", {"", root_.path().string(), ui::kPaperA4, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CPrinterDC dc(c.setup);
        EXPECT_FALSE(PrintPage(dc));
        EXPECT_FALSE(printing);
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST(PaperOfMedia, LetterSizesAreLetterAndEverythingElseA4) {
    struct Case { const char* media; ui::Paper paper; };
    const Case cases[] = {{"iso_a4_210x297mm", ui::kPaperA4}, {"A4", ui::kPaperA4},
                          {"na_letter_8.5x11in", ui::kPaperLetter},
                          {"Letter", ui::kPaperLetter}, {"na_legal_8.5x14in", ui::kPaperA4},
                          {"", ui::kPaperA4}};
    for (const Case& c : cases) EXPECT_EQ(ui::PaperOfMedia(c.media).name, c.paper.name) << c.media;
}

// ---- The printer DC's stages --------------------------------------------------------------

TEST_F(PrintFixture, ThePrinterDcPrintsOnePageAndOnlyWhenItIsEnded) {
    const fs::path file = root_.path() / "stages.pdf";
    const ui::PrintSetup setup{"", file.string(), ui::kPaperLetter, ui::Orientation::Landscape};
    using Call = int (CPrinterDC::*)();
    const auto start = [](CPrinterDC& dc) { return dc.StartDoc(DOCINFO{"Stages"}); };
    struct Case { const char* name; std::initializer_list<Call> calls; int last; bool written; };
    const Case cases[] = {
        {"a page", {&CPrinterDC::StartPage, &CPrinterDC::EndPage, &CPrinterDC::EndDoc}, 1, true},
        {"no page", {&CPrinterDC::EndDoc}, 1, false},
        {"page not ended", {&CPrinterDC::StartPage, &CPrinterDC::EndDoc}, SP_ERROR, false},
        {"aborted", {&CPrinterDC::StartPage, &CPrinterDC::EndPage, &CPrinterDC::AbortDoc}, 1,
         false},
        {"a second page",
         {&CPrinterDC::StartPage, &CPrinterDC::EndPage, &CPrinterDC::StartPage}, SP_ERROR,
         false},
        {"no page started", {&CPrinterDC::EndPage}, SP_ERROR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        CPrinterDC dc(setup);
        EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 3300);
        EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 2550);
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 300);
        EXPECT_GT(start(dc), 0);
        EXPECT_EQ(start(dc), SP_ERROR) << "one document at a time";
        int last = 0;
        for (const Call call : c.calls) last = (dc.*call)();
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(fs::exists(file), c.written);
    }
    EXPECT_EQ(CPrinterDC(setup).StartPage(), SP_ERROR) << "no page outside a document";
}

}  // namespace
}  // namespace print_test
