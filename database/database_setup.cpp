/*
 * Runs the dialog that shows and extends a three-level tree of folders: plants under a root, lines
 * under a plant, bodymakers under a line. The selected plant and line are kept as names, and the
 * folder paths are put together from them on each use. A change at one level therefore refills the
 * lists below it, from the top down. Two flags record that there is no plant or no line, and the
 * lower lists and the add buttons stop on them. Each add reads the boxes, makes its folders,
 * clears the typed input and fills the lists again.
 */
#include "database/database_setup.h"

#include <algorithm>

#include "database/folders.h"
#include "resources/resources.h"

const char* const kRefusedFolderName =
    "This name cannot be used for a folder.\n\nA name must not be empty, \".\" or \"..\", must "
    "not hold / or \\ or control characters, and must not be longer than 200 characters.";

namespace {

// A remembered name selected in a filled list, ignoring letter case; otherwise the first entry,
// whose text becomes the remembered name. The list is not empty.
void SelectRemembered(CListBox& list, CString& remembered) {
    // The -1 starts the search at the top of the list; a negative result means the name is not
    // there.
    int at = list.FindStringExact(-1, remembered);
    if (at < 0) {
        at = 0;
        // The remembered name has to follow the selection, because the folder paths are built from
        // it and not from the list.
        list.GetText(0, remembered);
    }
    list.SetCurSel(at);
}

}  // namespace

void ListDatabaseFolders(std::string_view folder, CListBox& list) {
    list.ResetContent();
    for (const std::string& name : ListDatabaseFolderNames(folder)) list.AddString(name);
}

void ListDatabaseFolders(std::string_view folder, CComboBox& combo) {
    combo.ResetContent();
    for (const std::string& name : ListDatabaseFolderNames(folder)) combo.AddString(name);
}

CDatabaseSetupDlg::CDatabaseSetupDlg(CString rootFolder, CString from, CString to, CWnd* parent)
    : CDialog(IDD_DATABASE_SETUP, parent),
      root(std::move(rootFolder)),
      fromPrefix(std::move(from)),
      toPrefix(std::move(to)) {}

CListBox& CDatabaseSetupDlg::Plants() const { return *GetDlgItemAs<CListBox>(IDC_PLANT_LIST); }
CListBox& CDatabaseSetupDlg::Lines() const { return *GetDlgItemAs<CListBox>(IDC_LINE_LIST); }
CListBox& CDatabaseSetupDlg::Bodymakers() const {
    return *GetDlgItemAs<CListBox>(IDC_BODYMAKER_LIST);
}

// Holds good only once FillPlants has matched `selectedPlant` to an entry; with no plants the name
// may be stale, which is why callers check `noPlants` first.
CString CDatabaseSetupDlg::PlantFolder() const { return DatabasePath(root, selectedPlant); }
CString CDatabaseSetupDlg::LineFolder() const {
    return DatabasePath(PlantFolder(), selectedLine);
}

// The fills depend on each other in this order: each uses the name and the flag that the one
// before it has set.
BOOL CDatabaseSetupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    FillPlants();
    FillLines();
    FillBodymakers();
    return TRUE;
}

void CDatabaseSetupDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // This order decides which boxes are still taken when a number is refused.
    DDX_Text(pDX, IDC_FROM_NUMBER, fromNumber);
    DDX_Text(pDX, IDC_TO_NUMBER, toNumber);
    DDX_Text(pDX, IDC_FROM_PREFIX, fromPrefix);
    DDX_Text(pDX, IDC_TO_PREFIX, toPrefix);
    DDX_Text(pDX, IDC_LINE_NAME, lineName);
    DDX_Text(pDX, IDC_PLANT_NAME, plantName);
}

const ui::MessageMap* CDatabaseSetupDlg::GetMessageMap() const {
    static const ui::MessageMap map{
        ui::OnNotify(IDC_PLANT_LIST, LBN_SELCHANGE, &CDatabaseSetupDlg::OnPlantChanged),
        ui::OnNotify(IDC_LINE_LIST, LBN_SELCHANGE, &CDatabaseSetupDlg::OnLineChanged),
        ui::OnNotify(IDC_FROM_PREFIX, EN_CHANGE, &CDatabaseSetupDlg::OnFromPrefixChanged),
        ui::OnCommand(IDC_ADD_PLANT, &CDatabaseSetupDlg::OnAddPlant),
        ui::OnCommand(IDC_ADD_LINE, &CDatabaseSetupDlg::OnAddLine),
        ui::OnCommand(IDC_ADD_BODYMAKERS, &CDatabaseSetupDlg::OnAddBodymakers),
        ui::OnCommand(IDC_DATABASE_HELP, &CDatabaseSetupDlg::OnHelp),
        ui::OnCommand(IDC_KEYBOARD, &CDatabaseSetupDlg::OnKeyboard),
    };
    return &map;
}

void CDatabaseSetupDlg::FillPlants() {
    CListBox& plants = Plants();
    ListDatabaseFolders(root, plants);
    if (plants.GetCount() == 0) {
        noPlants = true;
        // Set here as well, since without a plant there can be no line; `selectedPlant` is left as
        // it was.
        noLines = true;
        return;
    }
    SelectRemembered(plants, selectedPlant);
    noPlants = false;
}

void CDatabaseSetupDlg::FillLines() {
    CListBox& lines = Lines();
    lines.ResetContent();
    // The list is already empty by now, so no lines of an earlier plant stay on show.
    if (noPlants) {
        noLines = true;
        return;
    }
    ListDatabaseFolders(PlantFolder(), lines);
    noLines = lines.GetCount() == 0;
    if (!noLines) SelectRemembered(lines, selectedLine);
}

void CDatabaseSetupDlg::FillBodymakers() {
    CListBox& bodymakers = Bodymakers();
    bodymakers.ResetContent();
    // Without a line, LineFolder would build its path from a name that matches nothing in the
    // list.
    if (noLines) return;
    ListDatabaseFolders(LineFolder(), bodymakers);
}

void CDatabaseSetupDlg::OnPlantChanged() {
    const int at = Plants().GetCurSel();
    if (at >= 0) {
        Plants().GetText(at, selectedPlant);
        // The remembered line belonged to the plant just left. With it cleared, FillLines settles
        // on the new plant's first line.
        selectedLine.Empty();
    }
    FillLines();
    FillBodymakers();
}

void CDatabaseSetupDlg::OnLineChanged() {
    const int at = Lines().GetCurSel();
    if (at >= 0) Lines().GetText(at, selectedLine);
    FillBodymakers();
}

void CDatabaseSetupDlg::OnFromPrefixChanged() {
    // All boxes are read first because the second UpdateData writes all of them back and would
    // otherwise undo what was typed elsewhere.
    UpdateData(TRUE);
    toPrefix = fromPrefix;
    UpdateData(FALSE);
}

// A refused number has had its message; the ADD goes on with the values held from before.
void CDatabaseSetupDlg::OnAddPlant() {
    UpdateData(TRUE);
    if (plantName.IsEmpty()) return;
    const AddFolderResult added = AddDatabaseFolder(root, plantName);
    if (added.outcome == AddFolder::Refused) {
        AfxMessageBox(kRefusedFolderName, MB_ICONEXCLAMATION);
        return;
    }
    // A folder that could not be made leaves the typed name, which the list then does not find.
    selectedPlant = added.outcome == AddFolder::Failed ? plantName : CString(added.name);
    plantName.Empty();
    UpdateData(FALSE);
    FillPlants();
    FillLines();
    FillBodymakers();
}

void CDatabaseSetupDlg::OnAddLine() {
    UpdateData(TRUE);
    // Without a plant there is no folder to put the line in, so nothing happens.
    if (lineName.IsEmpty() || noPlants) return;
    const AddFolderResult added = AddDatabaseFolder(PlantFolder(), lineName);
    if (added.outcome == AddFolder::Refused) {
        AfxMessageBox(kRefusedFolderName, MB_ICONEXCLAMATION);
        return;
    }
    selectedLine = added.outcome == AddFolder::Failed ? lineName : CString(added.name);
    lineName.Empty();
    UpdateData(FALSE);
    FillLines();
    if (!noLines) FillBodymakers();
}

void CDatabaseSetupDlg::OnAddBodymakers() {
    UpdateData(TRUE);
    // A 0 counts as not filled in; that, a reversed range or a missing line ends the add without a
    // message.
    if (fromNumber == 0 || fromNumber > toNumber || noLines) return;
    const uint64_t first = fromNumber;
    // From 3 to 7 makes five folders, 3 to 7 inclusive; a longer range is cut to the limit. The
    // 64-bit type keeps the sum, and the loop's last step past `last`, from wrapping at the end of
    // a 32-bit range.
    const uint64_t last = std::min<uint64_t>(toNumber, first + kMaxBodymakersPerAdd - 1);
    // Every name is checked before any folder is made, so a refused prefix creates nothing.
    for (const uint64_t n : {first, last}) {
        // The first and last name stand for all: those between differ only in their digits and are
        // no longer than the last.
        const std::string name = std::string(fromPrefix) + std::to_string(n);
        // A name that would come back altered is refused too, so the folders carry exactly the
        // prefix and number typed.
        if (FolderNameFromTyped(name) != name) {
            AfxMessageBox(kRefusedFolderName, MB_ICONEXCLAMATION);
            return;
        }
    }
    const CString folder = LineFolder();
    for (uint64_t n = first; n <= last; ++n) {
        AddDatabaseFolder(folder, std::string(fromPrefix) + std::to_string(n));
    }
    // Zero numbers make a second press of the button do nothing until a new range is typed; the
    // prefixes stay.
    fromNumber = 0;
    toNumber = 0;
    UpdateData(FALSE);
    FillBodymakers();
}

void CDatabaseSetupDlg::OnHelp() {
    CDatabaseHelpDlg help(this);
    help.DoModal();
}

void CDatabaseSetupDlg::OnKeyboard() {
    ShellExecute(this, "open", "C:\\Windows\\System32\\osk.exe", nullptr, nullptr,
                 SW_SHOWNORMAL);
}

CDatabaseHelpDlg::CDatabaseHelpDlg(CWnd* parent) : CDialog(IDD_DATABASE_HELP, parent) {}
