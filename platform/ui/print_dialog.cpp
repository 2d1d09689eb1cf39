// The print dialog: a destination (a CUPS printer or a PDF file with its name), the paper and
// the orientation. The file name box is open only while the PDF file is the destination;
// choosing a printer offers that printer's own paper.
#include <algorithm>

#include "platform/os/paths.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_box.h"
#include "platform/ui/print.h"

namespace {

using ui::Kind;

constexpr const char* kDefaultFile = "C:\\print.pdf";  // the home folder
// The paper box is filled in this order and its row numbers index this array, so the two must stay
// in step. The first entry is also the fallback.
constexpr ui::Paper kPapers[] = {ui::kPaperA4, ui::kPaperLetter};

// Set like the program's own dialogs, in 14-point type: on a touch screen it has to be as large.
ui::DialogTemplate PrintTemplate() {
    ui::DialogTemplate t;
    t.caption = "Print";
    t.font = "MS Sans Serif";
    t.pointSize = 14;
    t.cx = 232;
    t.cy = 136;
    t.systemMenu = false;
    // The group flag on Portrait starts the radio group and the one on Print ends it, so the two
    // orientations form a group of their own.
    t.controls = {
        {IDC_STATIC, Kind::GroupBox, "Printer", 7, 4, 218, 62},
        {IDC_STATIC, Kind::Label, "Name:", 14, 21, 40, 8},
        {ui::IDC_PRINT_PRINTER, Kind::ComboBox, "", 58, 19, 160, 90},
        {IDC_STATIC, Kind::Label, "File name:", 14, 43, 40, 8},
        {ui::IDC_PRINT_FILE, Kind::Edit, "", 58, 41, 160, 13},
        {IDC_STATIC, Kind::GroupBox, "Paper", 7, 72, 108, 38},
        {IDC_STATIC, Kind::Label, "Size:", 14, 90, 22, 8},
        {ui::IDC_PRINT_PAPER, Kind::ComboBox, "", 38, 88, 70, 40},
        {IDC_STATIC, Kind::GroupBox, "Orientation", 122, 72, 103, 38},
        {ui::IDC_PRINT_PORTRAIT, Kind::RadioButton, "Portrait", 130, 84, 80, 10, ui::kGroup},
        {ui::IDC_PRINT_LANDSCAPE, Kind::RadioButton, "Landscape", 130, 96, 80, 10},
        {IDOK, Kind::DefPushButton, "Print", 117, 116, 50, 14, ui::kGroup},
        {IDCANCEL, Kind::PushButton, "Cancel", 175, 116, 50, 14},
    };
    return t;
}

// Papers match only when all their fields are equal; one that is not in the list selects row 0,
// A4.
int IndexOfPaper(const ui::Paper& paper) {
    for (size_t i = 0; i < std::size(kPapers); ++i) {
        if (kPapers[i] == paper) return static_cast<int>(i);
    }
    return 0;
}

}  // namespace

CPrintDialog::CPrintDialog(CWnd* parent) : CDialog(PrintTemplate(), parent) {}

const ui::MessageMap* CPrintDialog::GetMessageMap() const {
    static const ui::MessageMap map{
        ui::OnNotify(ui::IDC_PRINT_PRINTER, CBN_SELCHANGE, &CPrintDialog::OnDestinationChanged),
    };
    return &map;
}

BOOL CPrintDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    printers_ = ui::ListPrinters();
    auto* destinations = GetDlgItemAs<CComboBox>(ui::IDC_PRINT_PRINTER);
    // Row i must stay printers_[i], with the file entry after the last printer: two printers take
    // rows 0 and 1 and the file row 2. PdfFileChosen and OnOK rely on this, so the box must not be
    // sorted.
    for (const ui::PrinterInfo& p : printers_) destinations->AddString(p.name);
    const int file = destinations->AddString(ui::kPdfFileDestination);
    // The printer asked for, else CUPS's default one, else the file.
    int chosen = setup_.printer.empty() ? -1 : destinations->FindStringExact(-1, setup_.printer);
    // Runs only when no printer was asked for or the one asked for is not in the list; it stops at
    // the first default.
    for (size_t i = 0; chosen < 0 && i < printers_.size(); ++i) {
        if (printers_[i].isDefault) chosen = static_cast<int>(i);
    }
    destinations->SetCurSel(chosen < 0 ? file : chosen);

    SetDlgItemText(ui::IDC_PRINT_FILE, os::MapPath(setup_.file.empty() ? kDefaultFile
                                                                       : setup_.file));
    auto* papers = GetDlgItemAs<CComboBox>(ui::IDC_PRINT_PAPER);
    for (const ui::Paper& p : kPapers) papers->AddString(p.name);
    // The setup's paper is shown at first, even when the selected printer has another default;
    // only a later change of destination offers the printer's paper.
    papers->SetCurSel(IndexOfPaper(setup_.paper));
    CheckRadioButton(ui::IDC_PRINT_PORTRAIT, ui::IDC_PRINT_LANDSCAPE,
                     setup_.orientation == ui::Orientation::Portrait ? ui::IDC_PRINT_PORTRAIT
                                                                     : ui::IDC_PRINT_LANDSCAPE);
    // This must come after the destination is selected, because PdfFileChosen reads the combo box.
    GetDlgItem(ui::IDC_PRINT_FILE)->EnableWindow(PdfFileChosen() ? TRUE : FALSE);
    return TRUE;
}

bool CPrintDialog::PdfFileChosen() const {
    const int sel = GetDlgItemAs<CComboBox>(ui::IDC_PRINT_PRINTER)->GetCurSel();
    // No selection counts as the file too, so whenever this returns false the selection is a valid
    // index into printers_.
    return sel < 0 || sel >= static_cast<int>(printers_.size());
}

void CPrintDialog::OnDestinationChanged() {
    const bool file = PdfFileChosen();
    GetDlgItem(ui::IDC_PRINT_FILE)->EnableWindow(file ? TRUE : FALSE);
    // The file has no paper of its own, so the current choice stays.
    if (file) return;
    const int sel = GetDlgItemAs<CComboBox>(ui::IDC_PRINT_PRINTER)->GetCurSel();
    GetDlgItemAs<CComboBox>(ui::IDC_PRINT_PAPER)
        ->SetCurSel(IndexOfPaper(printers_[static_cast<size_t>(sel)].paper));
}

void CPrintDialog::OnOK() {
    CString file;
    GetDlgItemText(ui::IDC_PRINT_FILE, file);
    const bool toFile = PdfFileChosen();
    // An empty name and one of blanks alone are both refused. The check comes before setup_ is
    // written, so a refusal leaves the setup as it was and the dialog open.
    if (toFile && file.str().find_first_not_of(' ') == std::string::npos) {
        ::MessageBox(this, ui::kEnterFileName, "Print", MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem(ui::IDC_PRINT_FILE));
        return;
    }
    const int sel = GetDlgItemAs<CComboBox>(ui::IDC_PRINT_PRINTER)->GetCurSel();
    // An empty printer name is how the setup says PDF file; CPrinterDC tests exactly that when it
    // checks and delivers the job.
    setup_.printer = toFile ? std::string() : printers_[static_cast<size_t>(sel)].name;
    // With a printer chosen, the earlier file name stays in the setup.
    if (toFile) setup_.file = file.str();
    const int paper = GetDlgItemAs<CComboBox>(ui::IDC_PRINT_PAPER)->GetCurSel();
    // A selection of -1 is clamped to 0 and so becomes A4.
    setup_.paper = kPapers[std::clamp(paper, 0, static_cast<int>(std::size(kPapers)) - 1)];
    setup_.orientation = IsDlgButtonChecked(ui::IDC_PRINT_LANDSCAPE) == BST_CHECKED
                             ? ui::Orientation::Landscape
                             : ui::Orientation::Portrait;
    // Comes last, so that setup_ is complete before the dialog ends with IDOK.
    EndDialog(IDOK);
}

std::unique_ptr<CPrinterDC> CPrintDialog::GetPrinterDC() const {
    // The DC gets its own copy of the setup and sizes its page from it at once, so later changes
    // to the dialog's setup do not reach it.
    return std::make_unique<CPrinterDC>(setup_);
}
