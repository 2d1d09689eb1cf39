// "Delete Data": dropping the newest stroke, or all of them, from the live history before a
// save. Files are never deleted.
#pragma once

#include "platform/ui/ui.h"

// Delete Measurements (140).
class CDeleteDlg : public CDialog {
public:
    explicit CDeleteDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    const ui::MessageMap* GetMessageMap() const override;

    bool deleteLastOnly = false;

private:
    void OnDeleteLast();
};

// Steps the history back over its newest stroke, with the chart window and the run state that
// follow from it. Nothing when the history is empty.
void DeleteLastStroke();
// Empties the history as at start-up.
void DeleteAllStrokes();

// The main window's "Delete Data" after its press-again guard: the dialog, the deletion and
// the screen's strip and charts erased for the run loop's full redraw.
void DeleteMeasurements(CWnd* owner);
