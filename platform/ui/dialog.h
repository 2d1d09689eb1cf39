// Dialogs: templates as data in dialog units, CDialog with modal runs as nested message loops,
// keyboard navigation, the default button and data exchange.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/wnd.h"

class CDataExchange;

namespace ui {

enum class Kind {
    PushButton,
    DefPushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Label,
    Edit,
    ListBox,
    ComboBox,
    Icon
};

// Control flags of a template. Controls are visible and enabled unless flagged.
enum Flag : uint32_t {
    kHidden = 1u << 0,
    kDisabled = 1u << 1,
    kReadOnly = 1u << 2,     // edit
    kCenter = 1u << 3,       // edit and label text; a group box's title
    kRight = 1u << 4,        // edit and label text
    kMultiLine = 1u << 5,    // buttons and check boxes break their text into lines
    kSort = 1u << 6,         // list and combo boxes
    kGroup = 1u << 7,        // starts a group (radio buttons, arrow keys)
    kNoSelection = 1u << 8,  // list box
    kNotify = 1u << 9,       // list box: LBN_SELCHANGE
    kNoTabStop = 1u << 10,
    kTabStop = 1u << 11,
};

struct ControlTemplate {
    int id = IDC_STATIC;
    Kind kind = Kind::Label;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units; a combo box's cy includes its list
    uint32_t flags = 0;
    int icon = 0;  // Kind::Icon: the icon id
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    int cx = 0, cy = 0;  // dialog units of the client area
    std::string font = "MS Sans Serif";
    int pointSize = 8;       // points at 96 pixels per inch
    bool systemMenu = true;  // the caption's icon menu and close box
    std::vector<ControlTemplate> controls;
};

// Templates the program's resources register by id.
void RegisterDialogTemplate(DialogTemplate t);
const DialogTemplate* FindDialogTemplate(int id);
// The ids of every registered template, in increasing order.
std::vector<int> DialogTemplateIds();

// The dialog font of a template: its face at the point size, as an em height in pixels.
gdi::Font DialogFont(std::string_view face, int pointSize);
// Pixels per 4 horizontal and per 8 vertical dialog units: the font's average character width
// and its cell height.
gdi::Size DialogBaseUnits(const gdi::Font& font);
// Dialog units to pixels, each edge rounded as Windows's MulDiv rounds.
CRect DialogUnitsToPixels(const CRect& du, gdi::Size base);

}  // namespace ui

class CDialog : public CWnd {
public:
    explicit CDialog(int templateId, CWnd* parent = nullptr);
    explicit CDialog(ui::DialogTemplate t, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog in a nested message loop with its owner disabled, and returns the value
    // given to EndDialog (-1 when the dialog could not be made or WM_QUIT ended the loop).
    virtual INT_PTR DoModal();
    // A modeless dialog: made, initialised and shown; the caller pumps messages.
    BOOL Create(CWnd* parent = nullptr);
    void EndDialog(int result);
    bool IsEnded() const { return ended_; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange*) {}
    // TRUE: controls to members, with validation; FALSE: members to controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    BOOL IsDialogMessage(MSG* msg);
    void NextDlgCtrl();
    void PrevDlgCtrl();
    void GotoDlgCtrl(CWnd* control);
    // The button Enter presses: the focused push button, else the default one.
    int GetDefID() const;
    void MapDialogRect(CRect* rect) const;
    const ui::DialogTemplate& Template() const { return template_; }
    // Redraws the push buttons after the focus moved (the default outline follows it).
    void RefreshDefaultButton();

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    gdi::Color BackgroundColor() const override;

    CWnd* m_pParentWnd = nullptr;

private:
    bool Build(CWnd* owner);
    void CreateControl(const ui::ControlTemplate& c, gdi::Size base);
    void RunModalLoop();
    std::vector<CWnd*> TabStops() const;
    void MoveInGroup(int direction);

    ui::DialogTemplate template_;
    bool haveTemplate_ = false;
    std::vector<std::unique_ptr<CWnd>> controls_;
    bool ended_ = false;
    int result_ = -1;
    int defId_ = IDOK;
    gdi::Size base_{};
};
