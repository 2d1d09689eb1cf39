// Database Setup (149): creating plants, lines and bodymakers, with its help box (150), and
// the listing of database folders into the program's list controls.
#pragma once

#include <string_view>

#include "platform/ui/ui.h"

// Fills a list with the folders of `folder` that the database shows (ListDatabaseFolderNames),
// after emptying it. A folder that cannot be searched leaves it empty.
void ListDatabaseFolders(std::string_view folder, CListBox& list);
void ListDatabaseFolders(std::string_view folder, CComboBox& combo);

class CDatabaseSetupDlg : public CDialog {
public:
    CDatabaseSetupDlg(CString root, CString fromPrefix, CString toPrefix, CWnd* parent = nullptr);

    CString root;
    CString selectedPlant, selectedLine;
    CString plantName, lineName;
    CString fromPrefix, toPrefix;
    UINT fromNumber = 0, toNumber = 0;
    bool noPlants = false, noLines = false;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    const ui::MessageMap* GetMessageMap() const override;

    // The three steps that fill the lists.
    void FillPlants();
    void FillLines();
    void FillBodymakers();

private:
    CListBox& Plants() const;
    CListBox& Lines() const;
    CListBox& Bodymakers() const;
    CString PlantFolder() const;
    CString LineFolder() const;

    void OnPlantChanged();
    void OnLineChanged();
    void OnFromPrefixChanged();
    void OnAddPlant();
    void OnAddLine();
    void OnAddBodymakers();
    void OnHelp();
    void OnKeyboard();
};

class CDatabaseHelpDlg : public CDialog {
public:
    explicit CDatabaseHelpDlg(CWnd* parent = nullptr);
};

// The message shown when a typed name cannot become a folder.
extern const char* const kRefusedFolderName;
