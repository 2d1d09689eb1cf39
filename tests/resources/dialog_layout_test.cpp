// Every dialog template laid out as the dialogs are built, at the font they are drawn with:
// each caption must fit the place the painter gives it, and each dialog the smallest screen.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/print.h"
#include "platform/ui/style.h"
#include "platform/ui/test_driver.h"
#include "resources/resources.h"

namespace gdi {
void PrintTo(const Size& s, std::ostream* os) { *os << s.cx << "x" << s.cy; }
}  // namespace gdi

namespace {

using ui::Kind;

// The smallest screen the monitor runs on.
constexpr gdi::Size kSmallestScreen{1024, 768};

gdi::Size LinesSize(const gdi::DC& dc, const std::vector<std::string>& lines) {
    int width = 0;
    for (const std::string& l : lines) width = std::max(width, dc.GetTextExtent(l).cx);
    return {width, dc.GetTextMetrics().height * static_cast<int>(lines.size())};
}

std::string Describe(const ui::DialogTemplate& t, const ui::ControlTemplate& c,
                     const std::string& what) {
    std::ostringstream out;
    out << "dialog " << t.id << " \"" << t.caption << "\", control " << c.id << " \"" << c.text
        << "\": " << what;
    return out.str();
}

std::string Needs(gdi::Size needs, const gdi::Rect& area) {
    std::ostringstream out;
    out << "needs " << needs.cx << "x" << needs.cy << " px, has " << area.Width() << "x"
        << area.Height();
    return out.str();
}

// What does not fit in one template, one line per control.
std::vector<std::string> Misfits(const ui::DialogTemplate& t) {
    const gdi::Font font = ui::DialogFont(t.font, t.pointSize);
    const gdi::Size base = ui::DialogBaseUnits(font);
    gdi::Surface probe(1, 1);
    gdi::DC dc(probe);
    dc.SelectFont(font);
    const CRect client = ui::DialogUnitsToPixels({0, 0, t.cx, t.cy}, base);
    std::vector<std::string> out;
    for (const ui::ControlTemplate& c : t.controls) {
        const CRect px = ui::DialogUnitsToPixels({c.x, c.y, c.x + c.cx, c.y + c.cy}, base);
        if (c.kind != Kind::Icon && c.kind != Kind::ComboBox && !client.Covers(px)) {
            out.push_back(Describe(t, c, "lies outside the dialog"));
        }
        const std::string text = ui::style::StripMnemonic(c.text);
        if (text.empty()) continue;
        const gdi::Rect r{0, 0, px.Width(), px.Height()};
        const bool multiLine = (c.flags & ui::kMultiLine) != 0;
        gdi::Rect area;
        bool wraps = false;
        switch (c.kind) {
            case Kind::Label:
                area = r;
                wraps = true;  // a static breaks its text at blanks, whatever its height
                break;
            case Kind::PushButton:
            case Kind::DefPushButton:
                // Any push button takes the default outline while it has the focus.
                area = ui::style::PushButtonTextArea(r, true);
                wraps = multiLine;
                break;
            case Kind::CheckBox:
            case Kind::RadioButton:
                area = ui::style::CheckTextArea(dc, r);
                wraps = multiLine;
                break;
            case Kind::GroupBox: {
                // The title and its gaps stand between the frame's corners.
                const gdi::Rect title =
                    ui::style::GroupTitleRect(dc, r, text, (c.flags & ui::kCenter) != 0);
                if (title.left < r.left + 2 || title.right > r.right - 2) {
                    out.push_back(Describe(t, c, "the title needs " +
                                                     std::to_string(title.Width()) + " px, has " +
                                                     std::to_string(r.Width() - 4)));
                }
                continue;
            }
            default: continue;
        }
        const auto lines = wraps ? ui::style::WrapText(dc, text, area.Width())
                                 : std::vector<std::string>{text};
        const gdi::Size needs = LinesSize(dc, lines);
        if (needs.cx > area.Width() || needs.cy > area.Height()) {
            const int oneLine = dc.GetTextExtent(text).cx;
            out.push_back(Describe(t, c, Needs(needs, area) + " (in one line " +
                                             std::to_string(oneLine) + " px)"));
        }
    }
    const gdi::Size window{client.Width() + 2 * GetSystemMetrics(SM_CXDLGFRAME),
                           client.Height() + GetSystemMetrics(SM_CYCAPTION) +
                               2 * GetSystemMetrics(SM_CYDLGFRAME)};
    if (window.cx > kSmallestScreen.cx || window.cy > kSmallestScreen.cy) {
        std::ostringstream why;
        why << "dialog " << t.id << " \"" << t.caption << "\" is " << window.cx << "x"
            << window.cy << " px, larger than the screen";
        out.push_back(why.str());
    }
    return out;
}

// The check itself: each kind of caption is caught when its control is too small for it, and
// passes once the control is large enough.
TEST(DialogLayout, ACaptionTooLargeForItsControlIsReportedForEveryKind) {
    struct Case { Kind kind; uint32_t flags; const char* text; int height, small, large; };
    const Case cases[] = {
        {Kind::Label, 0, "Lines at selected Plant", 8, 60, 80},  // one line
        {Kind::Label, ui::kRight, "Three words wrapped", 17, 25, 40},  // two lines
        {Kind::Label, 0, "Overlong", 24, 15, 40},  // a word that cannot break
        {Kind::PushButton, 0, "Keyboard", 14, 30, 50},
        {Kind::DefPushButton, ui::kMultiLine, "Sensor Sensitivity", 17, 30, 60},
        {Kind::CheckBox, 0, "Enable Bodymaker Protection", 10, 90, 130},
        {Kind::RadioButton, 0, "thou (0.001 inch)", 10, 50, 80},
        {Kind::GroupBox, ui::kCenter, "Add Bodymakers", 40, 40, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const int width : {c.small, c.large}) {
            ui::DialogTemplate t;
            t.id = 1;
            t.cx = 200;
            t.cy = 60;
            t.font = "MS Sans Serif";
            t.pointSize = 14;
            t.controls = {{IDC_STATIC, c.kind, c.text, 4, 4, width, c.height, c.flags}};
            EXPECT_EQ(Misfits(t).size(), width == c.small ? 1u : 0u) << width;
        }
    }
}

TEST(DialogLayout, EveryCaptionFitsItsControlAndEveryDialogTheScreen) {
    RegisterResources();
    const std::vector<int> ids = ui::DialogTemplateIds();
    ASSERT_FALSE(ids.empty());
    std::vector<ui::DialogTemplate> templates;
    for (int id : ids) templates.push_back(*ui::FindDialogTemplate(id));
    templates.push_back(CPrintDialog().Template());
    std::vector<std::string> misfits;
    for (const ui::DialogTemplate& t : templates) {
        for (std::string& m : Misfits(t)) misfits.push_back(std::move(m));
    }
    std::ostringstream report;
    for (const std::string& m : misfits) report << "\n  " << m;
    EXPECT_TRUE(misfits.empty()) << misfits.size() << " do not fit:" << report.str();
}

// On a touch screen the print dialog must be as large as the rest: its buttons and text the size
// of the program's own dialogs' at the same dialog units.
TEST(DialogLayout, ThePrintDialogIsScaledLikeTheProgramsDialogsOnAFullHdScreen) {
    RegisterResources();
    ui::test::Session session({1920, 1080});
    CDialog help(IDD_DATABASE_HELP);  // its OK button is 50 x 14 units, as Print and Cancel
    CPrintDialog print;
    ASSERT_TRUE(help.Create());
    ASSERT_TRUE(print.Create());
    const auto size = [](const CDialog& dlg, int id) {
        CRect r;
        dlg.GetDlgItem(id)->GetWindowRect(&r);
        return gdi::Size{r.Width(), r.Height()};
    };
    const auto cell = [](const CWnd& w) {
        gdi::Surface probe(1, 1);
        gdi::DC dc(probe);
        dc.SelectFont(w.GetFont());
        return dc.GetTextMetrics().height;
    };
    // The same dialog units make the same pixels; a control's edges are each rounded, so its
    // size may differ by a pixel with where it stands.
    const auto pixels = [](const CDialog& dlg) {
        CRect units{0, 0, 400, 400};
        dlg.MapDialogRect(&units);
        return gdi::Size{units.Width(), units.Height()};
    };
    EXPECT_EQ(pixels(print), pixels(help));
    const gdi::Size button = size(help, IDOK);
    for (const int id : {IDOK, IDCANCEL}) {
        EXPECT_NEAR(size(print, id).cx, button.cx, 1) << id;
        EXPECT_NEAR(size(print, id).cy, button.cy, 1) << id;
    }
    EXPECT_EQ(cell(*print.GetDlgItem(IDOK)), cell(*help.GetDlgItem(IDOK)));
    EXPECT_GE(cell(*print.GetDlgItem(IDOK)), 19) << "a 14-point face at 96 pixels an inch";
    print.DestroyWindow();
    help.DestroyWindow();
}

}  // namespace
