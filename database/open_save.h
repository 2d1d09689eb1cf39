// Saving the live measurement into the folder database and opening a saved one for review:
// the Open / Save dialog and what its buttons run.
#pragma once

#include <optional>
#include <vector>

#include "platform/os/files.h"
#include "platform/ui/ui.h"

// The review window that an opened measurement is shown in. The database knows it only by
// this hook, which the program sets at start-up (the review window itself opens measurements).
using ReviewWindowFn = void (*)(CWnd* owner);
void SetReviewWindow(ReviewWindowFn show);

// The main window's "Open/Save" after its press-again guard: dialog 144, then reviewMode off.
void RunOpenSave(CWnd* owner);

// Lets the user choose a bodymaker folder and write the live chart window there. Returns
// true when dialog 144 should close (saved, nothing to save); false keeps it open.
bool SaveMeasurement(CWnd* owner);

// Lets the user choose a saved measurement, loads it in place of the live history, shows it
// in the review window and, when that closes, puts the live chart settings back and starts a
// fresh history. The live history is kept when nothing was loaded.
void OpenMeasurement(CWnd* owner);

// Creates the database root (and its parents) and shows Database Setup over `owner`.
void RunDatabaseSetup(CWnd* owner);

// ---- Dialogs ----------------------------------------------------------------------------------

// "Open / Save" (144).
class COpenSaveDlg : public CDialog {
public:
    explicit COpenSaveDlg(CWnd* parent = nullptr);
    const ui::MessageMap* GetMessageMap() const override;

private:
    void OnOpen();
    void OnSave();
    void OnDatabaseSetup();
};

// The plant, line and bodymaker choosers shared by Save (145) and Open (147). Each list holds
// the folders and the blank entry " ", which stands for nothing chosen.
class CFolderChoiceDlg : public CDialog {
public:
    CString plant, line, bodymaker;
    bool selectionChanged = false;

    BOOL OnInitDialog() override;
    const ui::MessageMap* GetMessageMap() const override;
    void FillPlantList();
    void FillLineList();
    void FillBodymakerList();

protected:
    CFolderChoiceDlg(int templateId, CWnd* parent);
    static const ui::MessageMap* FolderChoiceMap();
    // A new bodymaker folder is chosen (COpenDlg lists its files).
    virtual void FolderChosen() {}
    // The user's pick in a folder combo becomes `text`; nothing when the combo has none.
    void TakeChoice(int comboId, CString& text);
    void OnPlantChanged();
    void OnLineChanged();
    void OnBodymakerChanged();
    CComboBox& Combo(int id) const;
};

class CSaveDlg : public CFolderChoiceDlg {
public:
    explicit CSaveDlg(CWnd* parent = nullptr);
};

class COpenDlg : public CFolderChoiceDlg {
public:
    explicit COpenDlg(CWnd* parent = nullptr);
    const ui::MessageMap* GetMessageMap() const override;
    BOOL OnInitDialog() override;

    struct FileEntry {
        std::optional<os::FileTime> modified;  // none: the file vanished while it was listed
        int index = 0;                         // in the name-sorted list
    };
    CString fileName;
    std::vector<FileEntry> entries;  // newest first
    void FillDateTimeList();

protected:
    void FolderChosen() override { FillDateTimeList(); }

private:
    void OnDateTimeChanged();
};

// "Error" (146): a folder that could not be opened.
class CSaveErrorDlg : public CDialog {
public:
    explicit CSaveErrorDlg(CWnd* parent = nullptr);
};

// The messages of the save and open paths.
extern const char* const kSaveFailed;
extern const char* const kFileCannotBeOpened;
extern const char* const kFileDamaged;
