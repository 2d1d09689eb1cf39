/*
 * Runs the Open / Save dialogs. Both paths start with a folder choice in three cascading lists,
 * plant, line and bodymaker, which is remembered in lastSelection and resolved to a database
 * folder. A save then writes the live window there under a name made from the bodymaker and the
 * time. An open loads the chosen file over the live history, runs the review window, and
 * afterwards restores the chart settings and empties the history.
 */
#include "database/open_save.h"

#include <algorithm>

#include "acquisition/engine.h"
#include "acquisition/engine_screen.h"
#include "acquisition/run_state.h"
#include "database/database_setup.h"
#include "database/folders.h"
#include "database/measurement_io.h"
#include "database/records.h"
#include "eventlog/event_log.h"
#include "platform/os/fatal.h"
#include "platform/os/paths.h"
#include "resources/resources.h"
#include "settings/settings.h"

const char* const kSaveFailed =
    "Error. The measurement could not be saved.\n\nCheck that the disk is not full and that the "
    "bodymaker folder can be written.";
const char* const kFileCannotBeOpened = "Error. The measurement file could not be opened.";
const char* const kFileDamaged =
    "Error. The measurement file is damaged and cannot be opened.";

namespace {

ReviewWindowFn reviewWindow = nullptr;

constexpr std::string_view kBlank = " ";

// The current directory, put back when the scope ends.
class CurrentDirectoryKept {
public:
    CurrentDirectoryKept() : saved_(os::GetCurrentDirectory()) {}
    ~CurrentDirectoryKept() {
        if (!saved_.empty()) os::SetCurrentDirectory(saved_);
    }
    CurrentDirectoryKept(const CurrentDirectoryKept&) = delete;
    CurrentDirectoryKept& operator=(const CurrentDirectoryKept&) = delete;

private:
    std::string saved_;
};

void Remember(const CFolderChoiceDlg& dlg) {
    lastSelection.plant = dlg.plant.str();
    lastSelection.line = dlg.line.str();
    lastSelection.bodymaker = dlg.bodymaker.str();
}

// The bodymaker folder the Save or Open dialog chose, remembered for the next time; the "Error"
// dialog when it cannot be used.
std::optional<std::string> ChosenFolder(CWnd* owner, const CFolderChoiceDlg& dlg) {
    // Done before the folder is resolved, so the choice is kept even when it cannot be used. It
    // must also precede the write, because CaptureMeasurementInto takes the file's plant, line and
    // bodymaker from lastSelection.
    Remember(dlg);
    std::optional<std::string> folder =
        ResolveDatabaseFolder({dlg.plant, dlg.line, dlg.bodymaker});
    if (!folder) {
        CSaveErrorDlg error(owner);
        error.DoModal();
    }
    return folder;
}

bool StartsWithDot(const std::string& name) { return !name.empty() && name.front() == '.'; }

// "name.otr" without its ".otr" (in any letter case).
std::string WithoutExtension(const std::string& name) {
    return name.size() >= 4 ? name.substr(0, name.size() - 4) : name;
}

}  // namespace

void SetReviewWindow(ReviewWindowFn show) { reviewWindow = show; }

// ---- Open / Save ------------------------------------------------------------------------------

COpenSaveDlg::COpenSaveDlg(CWnd* parent) : CDialog(IDD_OPEN_SAVE, parent) {}

const ui::MessageMap* COpenSaveDlg::GetMessageMap() const {
    static const ui::MessageMap map{
        ui::OnCommand(IDC_OPEN, &COpenSaveDlg::OnOpen),
        ui::OnCommand(IDC_SAVE, &COpenSaveDlg::OnSave),
        ui::OnCommand(IDC_DATABASE_SETUP, &COpenSaveDlg::OnDatabaseSetup),
    };
    return &map;
}

void COpenSaveDlg::OnOpen() {
    // Must be set before the load: ApplyMeasurement tests it to back up the live chart settings,
    // which RestoreLiveSettings puts back after the review.
    backupOnOpen = true;
    OpenMeasurement(this);
    EndDialog(IDOK);
}

void COpenSaveDlg::OnSave() {
    // A cancelled or failed save leaves this dialog open for another try, while OnOpen closes it
    // whatever the outcome.
    if (SaveMeasurement(this)) EndDialog(IDOK);
}

void COpenSaveDlg::OnDatabaseSetup() { RunDatabaseSetup(this); }

void RunOpenSave(CWnd* owner) {
    COpenSaveDlg dlg(owner);
    dlg.DoModal();
    reviewMode = false;
}

void RunDatabaseSetup(CWnd* owner) {
    CreateDatabaseRoot();
    CDatabaseSetupDlg dlg(kDatabaseRoot, "BM", "BM", owner);
    dlg.DoModal();
}

bool SaveMeasurement(CWnd* owner) {
    // No folder dialog appears for an empty history; true lets Open / Save close though nothing
    // was written.
    if (HistoryEmpty(strokeHistory)) return true;
    CSaveDlg dlg(owner);
    if (dlg.DoModal() != IDOK) return false;
    const std::optional<std::string> folder = ChosenFolder(owner, dlg);
    if (!folder) return false;
    // The name and the date text inside come from one reading of the clock.
    const SaveInstant when = SaveInstantNow();
    const std::string path =
        DatabasePath(*folder, MeasurementFileName(dlg.bodymaker.str(), when));
    using eventlog::EventKind;
    if (!WriteMeasurement(path, when)) {
        eventlog::PostEvent(EventKind::Measurements, "not saved", path);
        AfxMessageBox(kSaveFailed, MB_ICONEXCLAMATION);
        return false;
    }
    eventlog::PostEvent(EventKind::Measurements, "saved", path);
    return true;
}

void OpenMeasurement(CWnd* owner) {
    COpenDlg dlg(owner);
    if (dlg.DoModal() != IDOK) return;
    const std::optional<std::string> folder = ChosenFolder(owner, dlg);
    if (!folder) return;
    // Nothing is opened, and so nothing is thrown away, unless a measurement was loaded.
    if (dlg.fileName.IsEmpty()) return;
    int64_t size = 0;
    const std::string path = DatabasePath(*folder, dlg.fileName);
    using eventlog::EventKind;
    // Only Loaded goes on past the switch; the other results return with the live history still in
    // place.
    switch (LoadMeasurement(path, &size)) {
        case LoadResult::Loaded: break;
        case LoadResult::CannotOpen:
            eventlog::PostEvent(EventKind::Measurements, "cannot be opened", path);
            AfxMessageBox(kFileCannotBeOpened, MB_ICONEXCLAMATION);
            return;
        case LoadResult::Damaged:
            eventlog::PostEvent(EventKind::Measurements, "damaged", path);
            AfxMessageBox(kFileDamaged, MB_ICONEXCLAMATION);
            return;
    }
    eventlog::PostEvent(EventKind::Measurements, "opened", path);
    // ApplyMeasurement has already filled the texts and statistics; the name and size have to come
    // from this caller.
    openedMeasurement.fileName = dlg.fileName.str();
    openedMeasurement.fileSize = size;
    {
        // The review's Setup rewrites the file by its name in the bodymaker folder.
        const CurrentDirectoryKept kept;
        os::SetCurrentDirectory(*folder);
        // The database cannot link the review; the main window names it at its start.
        if (!reviewWindow) os::Fatal("Open/Save has no review window (SetReviewWindow)");
        // Has to return only when the review is closed, because the next lines discard the
        // measurement it shows.
        reviewWindow(owner);
    }
    RestoreLiveSettings();
    // The load overwrote the live strokes, so they cannot be brought back; the history starts
    // empty instead of continuing the file's strokes.
    ResetStrokeHistory();
    alarmState.sensorGapState = -1;
    // The emptied history took the banners' flags; their pictures go too.
    Screen().EraseAlarmStrip();
    runState.redrawPending = true;
}

// ---- Choosing a folder ------------------------------------------------------------------------

namespace {

// With OnlyBlank nothing is selected and the text is unchanged: the caller must select the blank
// entry or fall back.
enum class Fill { Matched, TookFirst, OnlyBlank };

// Lists the folders of the chosen parent (none when it is blank or missing) and the blank
// entry, then selects `text` ignoring case, else the first folder (whose name `text` takes).
Fill FillLevel(CComboBox& combo, const std::optional<std::string>& parent, CString& text) {
    combo.ResetContent();
    if (parent) ListDatabaseFolders(*parent, combo);
    combo.AddString(kBlank);
    // A blank text matches the blank entry, so it stays blank even when folders exist, whereas an
    // emptied text goes on to take the first folder.
    const int at = combo.FindStringExact(-1, text);
    if (at >= 0) {
        combo.SetCurSel(at);
        return Fill::Matched;
    }
    if (combo.GetCount() >= 2) {
        // Entry 1 is the first folder only if the list sorts the blank entry, added last, to index
        // 0. A count of 2 means there is at least one folder.
        combo.SetCurSel(1);
        combo.GetLBText(1, text);
        return Fill::TookFirst;
    }
    return Fill::OnlyBlank;
}

void SelectBlank(CComboBox& combo, CString& text) {
    combo.SetCurSel(combo.FindStringExact(-1, kBlank));
    text = CString(kBlank);
}

}  // namespace

CFolderChoiceDlg::CFolderChoiceDlg(int templateId, CWnd* parent)
    : CDialog(templateId, parent),
      plant(lastSelection.plant),
      line(lastSelection.line),
      bodymaker(lastSelection.bodymaker) {}

CComboBox& CFolderChoiceDlg::Combo(int id) const { return *GetDlgItemAs<CComboBox>(id); }

BOOL CFolderChoiceDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    selectionChanged = false;
    // Filled from the top down, since each list resolves its parent folder from the texts above
    // it, and filling a list may change its text.
    FillPlantList();
    FillLineList();
    FillBodymakerList();
    return TRUE;
}

void CFolderChoiceDlg::FillPlantList() {
    CComboBox& combo = Combo(IDC_PLANT_COMBO);
    if (FillLevel(combo, std::string(kDatabaseRoot), plant) == Fill::OnlyBlank) {
        SelectBlank(combo, plant);
    }
}

// A remembered choice that no longer leads anywhere makes a freshly opened dialog fall back to
// all blanks; after the user's own picks the blank entry is simply selected.
void CFolderChoiceDlg::FillLineList() {
    CComboBox& combo = Combo(IDC_LINE_COMBO);
    if (FillLevel(combo, ResolveDatabaseFolder({plant}), line) != Fill::OnlyBlank) return;
    if (plant.str() == kBlank || selectionChanged) {
        SelectBlank(combo, line);
        return;
    }
    // The recursion ends after one step: the plant list now matches the blank entry, so the second
    // call stops at the test above at the latest.
    plant = CString(kBlank);
    FillPlantList();
    FillLineList();
}

void CFolderChoiceDlg::FillBodymakerList() {
    CComboBox& combo = Combo(IDC_BODYMAKER_COMBO);
    if (FillLevel(combo, ResolveDatabaseFolder({plant, line}), bodymaker) != Fill::OnlyBlank) {
        return;
    }
    if (plant.str() != kBlank && !selectionChanged) {
        plant = CString(kBlank);
        FillPlantList();
        FillLineList();
        FillBodymakerList();
    } else if (line.str() == kBlank || selectionChanged) {
        SelectBlank(combo, bodymaker);
    } else {
        line = CString(kBlank);
        FillLineList();
        FillBodymakerList();
    }
}

void CFolderChoiceDlg::TakeChoice(int comboId, CString& text) {
    CComboBox& combo = Combo(comboId);
    // GetCurSel is negative when nothing is selected; the text and the flag then stay as they
    // were.
    if (const int at = combo.GetCurSel(); at >= 0) {
        combo.GetLBText(at, text);
        // Stops the fill methods from blanking a plant or line the user has just picked.
        selectionChanged = true;
    }
}

void CFolderChoiceDlg::OnPlantChanged() {
    TakeChoice(IDC_PLANT_COMBO, plant);
    // Emptied, not set to the blank entry: FillLevel finds no match for an empty text and takes
    // the first folder of the new parent.
    line.Empty();
    bodymaker.Empty();
    FillLineList();
    FillBodymakerList();
    // Comes last, because COpenDlg reads all three texts to list the files.
    FolderChosen();
}

void CFolderChoiceDlg::OnLineChanged() {
    TakeChoice(IDC_LINE_COMBO, line);
    bodymaker.Empty();
    FillBodymakerList();
    FolderChosen();
}

void CFolderChoiceDlg::OnBodymakerChanged() {
    TakeChoice(IDC_BODYMAKER_COMBO, bodymaker);
    FolderChosen();
}

const ui::MessageMap* CFolderChoiceDlg::FolderChoiceMap() {
    static const ui::MessageMap map{
        ui::OnNotify(IDC_PLANT_COMBO, CBN_SELCHANGE, &CFolderChoiceDlg::OnPlantChanged),
        ui::OnNotify(IDC_LINE_COMBO, CBN_SELCHANGE, &CFolderChoiceDlg::OnLineChanged),
        ui::OnNotify(IDC_BODYMAKER_COMBO, CBN_SELCHANGE, &CFolderChoiceDlg::OnBodymakerChanged),
    };
    return &map;
}

const ui::MessageMap* CFolderChoiceDlg::GetMessageMap() const { return FolderChoiceMap(); }

CSaveDlg::CSaveDlg(CWnd* parent) : CFolderChoiceDlg(IDD_SAVE, parent) {}

COpenDlg::COpenDlg(CWnd* parent) : CFolderChoiceDlg(IDD_OPEN, parent) {}

const ui::MessageMap* COpenDlg::GetMessageMap() const {
    static const ui::MessageMap map{
        FolderChoiceMap(),
        {ui::OnNotify(IDC_DATE_TIME_COMBO, CBN_SELCHANGE, &COpenDlg::OnDateTimeChanged)},
    };
    return &map;
}

BOOL COpenDlg::OnInitDialog() {
    // The base call settles the three folder texts that FillDateTimeList resolves.
    CFolderChoiceDlg::OnInitDialog();
    FillDateTimeList();
    return TRUE;
}

// Fills two lists: one shows the dates, the other holds the file names. The entries vector joins
// them: row r of the visible list is entries[r], whose index is the position of the name in the
// other list. The visible rows must therefore stay in the order they are added.
void COpenDlg::FillDateTimeList() {
    CComboBox& visible = Combo(IDC_DATE_TIME_COMBO);
    CComboBox& names = Combo(IDC_FILE_NAMES_COMBO);
    visible.ResetContent();
    names.ResetContent();
    entries.clear();
    const std::optional<std::string> folder = ResolveDatabaseFolder({plant, line, bodymaker});
    if (folder) {
        if (const auto found = os::FindFiles(DatabasePath(*folder, "*.otr"))) {
            for (const os::FindData& f : *found) {
                // Only regular files: opening a FIFO named like a measurement would wait
                // for a writer for ever.
                constexpr uint32_t kNotPlain =
                    os::FILE_ATTRIBUTE_DIRECTORY | os::FILE_ATTRIBUTE_DEVICE |
                    os::FILE_ATTRIBUTE_REPARSE_POINT | os::FILE_ATTRIBUTE_HIDDEN;
                if ((f.attributes & kNotPlain) != 0 || StartsWithDot(f.name)) continue;
                names.AddString(f.name);
            }
        }
    }
    // A second pass, because a sorted list can shift earlier names as more are added; the indexes
    // are final only when all names are in.
    const int count = names.GetCount();
    for (int i = 0; i < count; ++i) {
        CString name;
        names.GetLBText(i, name);
        entries.push_back({os::GetFileModifiedTime(DatabasePath(*folder, name)), i});
    }
    // Newest first; equal times by the later name; a file gone meanwhile last.
    std::sort(entries.begin(), entries.end(), [](const FileEntry& a, const FileEntry& b) {
        if (a.modified.has_value() != b.modified.has_value()) return a.modified.has_value();
        // Here both have a time or neither has. Two missing times compare equal, so the
        // dereference is reached only when both exist.
        if (a.modified != b.modified) return *a.modified > *b.modified;
        // With times 10:00, 11:00 and 10:00 at indexes 0, 1 and 2, the order becomes 1, 2, 0.
        return a.index > b.index;
    });
    for (const FileEntry& e : entries) {
        CString name;
        names.GetLBText(e.index, name);
        const std::optional<std::string> date = DateTextFromFileName(name);
        visible.AddString(date ? *date : WithoutExtension(name.str()));
    }
    visible.SetCurSel(0);
    // Stays empty when no file was found, which makes OpenMeasurement return before loading.
    fileName.Empty();
    if (!entries.empty()) names.GetLBText(entries.front().index, fileName);
}

void COpenDlg::OnDateTimeChanged() {
    const int at = Combo(IDC_DATE_TIME_COMBO).GetCurSel();
    // No selection gives a negative row, and a folder without files leaves entries empty; fileName
    // then keeps its value.
    if (at < 0 || at >= static_cast<int>(entries.size())) return;
    Combo(IDC_FILE_NAMES_COMBO).GetLBText(entries[static_cast<size_t>(at)].index, fileName);
}

CSaveErrorDlg::CSaveErrorDlg(CWnd* parent) : CDialog(IDD_SAVE_ERROR, parent) {}
