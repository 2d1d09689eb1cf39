// Printing: the print dialog and the printer device context it hands out.
//
// The dialog lists the printers CUPS knows and a "PDF file" destination with a file name, the
// paper (A4 or Letter) and the orientation. The printer DC draws on a surface of the page's
// size at 300 dots per inch; at EndDoc that page becomes a one-page PDF, saved as the file or
// written to a temporary file that CUPS is given for the printer and that is removed again.
//
//   CPrintDialog dlg(owner);
//   if (dlg.DoModal() != IDOK) return;
//   std::unique_ptr<CPrinterDC> dc = dlg.GetPrinterDC();
//   if (dc->StartDoc(DOCINFO{"Report"}) <= 0) ...;
//   dc->StartPage();  ... draw ...  dc->EndPage();
//   if (dc->EndDoc() <= 0) ...;
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/dialog.h"

namespace ui {

inline constexpr int kPrintDpi = 300;

// A sheet, upright: its size in points (1/72 inch), as the PDF's page gives it, and in pixels
// at kPrintDpi.
struct Paper {
    std::string_view name;       // as the dialog lists it
    std::string_view cupsMedia;  // what CUPS is asked to print on
    gdi::Size points;
    gdi::Size pixels;
    friend bool operator==(const Paper&, const Paper&) = default;
};
inline constexpr Paper kPaperA4{"A4", "iso_a4_210x297mm", {595, 842}, {2480, 3508}};
inline constexpr Paper kPaperLetter{"Letter", "na_letter_8.5x11in", {612, 792}, {2550, 3300}};

enum class Orientation { Portrait, Landscape };

// The destination list's entry for the file; CUPS printer names never hold a blank.
inline constexpr std::string_view kPdfFileDestination = "PDF file";

struct PrintSetup {
    std::string printer;  // a CUPS destination; empty: the PDF file
    // The PDF file: a path of this system, or the program's "C:\..." form (see os::MapPath).
    std::string file;
    Paper paper = kPaperA4;
    Orientation orientation = Orientation::Portrait;

    // The page as it lies: the paper's size, turned for landscape.
    gdi::Size PagePoints() const;
    gdi::Size PagePixels() const;
};

// The paper a CUPS media name stands for: Letter for the letter sizes ("na_letter_8.5x11in",
// "Letter"), A4 for everything else.
Paper PaperOfMedia(std::string_view media);

struct PrinterInfo {
    std::string name;
    bool isDefault = false;
    Paper paper = kPaperA4;  // the printer's default media
};
// The destinations CUPS knows, in its order; none when the scheduler cannot be reached.
std::vector<PrinterInfo> ListPrinters();

// The print dialog's controls, with the numbers of the familiar print dialog.
inline constexpr int IDC_PRINT_PAPER = 0x0471;
inline constexpr int IDC_PRINT_PRINTER = 0x0473;
inline constexpr int IDC_PRINT_PORTRAIT = 0x0420;
inline constexpr int IDC_PRINT_LANDSCAPE = 0x0421;
inline constexpr int IDC_PRINT_FILE = 0x0480;

inline constexpr const char* kEnterFileName = "Please enter a file name for the PDF.";

}  // namespace ui

// ---- The printer DC -------------------------------------------------------------------------

struct DOCINFO {
    std::string lpszDocName;  // the PDF's title and the print job's name
};

// GetDeviceCaps indices, with their Windows values.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

inline constexpr int SP_ERROR = -1;

// A document of one page. Each call returns a positive number when it worked and SP_ERROR
// when it did not, leaving the stage unchanged unless the table says otherwise:
//
//   Stage    | Call       | Next     | Effect
//   ---------+------------+----------+------------------------------------------------------
//   Idle     | StartDoc   | Started  | the job's number; SP_ERROR (staying Idle) when the page
//            |            |          | is empty, the file's folder is missing or cannot be
//            |            |          | written, the file is a folder, or CUPS has no such printer
//   Started  | StartPage  | InPage   | the page is blank white
//   InPage   | EndPage    | Printed  |
//   Printed  | EndDoc     | Idle     | the PDF is written to the file or printed through CUPS
//            |            |          | (one copy); SP_ERROR when that fails
//   Started  | EndDoc     | Idle     | an empty document: nothing is written
//   InPage   | EndDoc     | Idle     | SP_ERROR: the page was not ended, nothing is written
//   any      | AbortDoc   | Idle     | nothing is written
// A second page is refused: StartPage in Printed returns SP_ERROR.
class CPrinterDC : public gdi::DC {
public:
    explicit CPrinterDC(ui::PrintSetup setup);
    CPrinterDC(const CPrinterDC&) = delete;
    CPrinterDC& operator=(const CPrinterDC&) = delete;

    // HORZRES and VERTRES: the printable page in pixels (the whole sheet); LOGPIXELSX and
    // LOGPIXELSY: kPrintDpi. 0 for anything else.
    int GetDeviceCaps(int index) const;

    int StartDoc(const DOCINFO& doc);
    int StartPage();
    int EndPage();
    int EndDoc();
    int AbortDoc();

    const ui::PrintSetup& Setup() const { return setup_; }

private:
    enum class Stage { Idle, Started, InPage, Printed };
    bool CanDeliver() const;
    bool Deliver() const;

    ui::PrintSetup setup_;
    std::string docName_;
    Stage stage_ = Stage::Idle;
};

// ---- The print dialog -----------------------------------------------------------------------

class CPrintDialog : public CDialog {
public:
    explicit CPrintDialog(CWnd* parent = nullptr);

    // Before DoModal, what the dialog offers: the printer (empty: CUPS's default printer, or
    // the PDF file when there is none), the file name (empty: "print.pdf" in the home folder),
    // the paper and the orientation. After IDOK, what the user chose.
    ui::PrintSetup& Setup() { return setup_; }
    const ui::PrintSetup& Setup() const { return setup_; }
    // A printer DC for the setup (what was chosen, after IDOK); the caller owns it.
    std::unique_ptr<CPrinterDC> GetPrinterDC() const;

    BOOL OnInitDialog() override;
    void OnOK() override;
    const ui::MessageMap* GetMessageMap() const override;

private:
    void OnDestinationChanged();
    bool PdfFileChosen() const;

    ui::PrintSetup setup_;
    std::vector<ui::PrinterInfo> printers_;
};
