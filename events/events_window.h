// The Events window: the log's counters, its events newest first with filters, the rest voltage
// of this shift and "Export CSV", full-screen over the main window like the review.
//
// It is modeless: the main window's run loop goes on pumping its messages, so measuring, the
// alarms and the protection outputs carry on while it is open. Its export dialog is modeless
// too (the Events window is disabled meanwhile), and the files are written on a thread of their
// own, so that nothing on the run loop's thread waits for a disk.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "events/events_data.h"
#include "events/events_export.h"
#include "events/events_page.h"
#include "platform/ui/dialog.h"

using EventsWindowSource = events::Source;

class CEventsExportDlg;
struct EventsExportJob;

class CEventsDlg : public CDialog {
public:
    CEventsDlg(CWnd* owner, EventsWindowSource source);
    ~CEventsDlg() override;

    BOOL OnInitDialog() override;
    // Enter does nothing: one key must not start an export or end the window.
    void OnOK() override {}
    // "Close", Escape and the close box.
    void OnCancel() override;
    const ui::MessageMap* GetMessageMap() const override;

    // What the window shows, for its tests.
    const events::Snapshot& Shown() const { return snapshot_; }
    const events::View& CurrentView() const { return view_; }
    int FirstRow() const { return first_; }
    const std::string& Status() const { return status_; }
    bool Exporting() const;
    // The folders the export offers; tests set their own before pressing "Export CSV".
    events::FolderRoots folderRoots = events::SystemFolderRoots();

private:
    void PlaceLayout();
    void OnPaint();
    void OnPeriod();
    void OnGroups();
    void OnNewer();
    void OnOlder();
    void OnExport();
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    // Reads the log again for the current view and draws the page.
    void Reload();
    void ScrollTo(int first);
    // The page again, outside WM_PAINT: marked on the surface, presented with the next frame.
    void Redraw();
    void ExportChosen(std::optional<events::Period> period, std::string folder);
    void WatchExport();

    EventsWindowSource source_;
    events::PageLayout layout_;
    events::View view_;
    events::Snapshot snapshot_;
    int first_ = 0;
    std::string status_;
    std::unique_ptr<CEventsExportDlg> exportDlg_;
    std::shared_ptr<EventsExportJob> job_;
    // Cleared when the window goes, so that an action scheduled meanwhile does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Shows the Events window over `owner` (the main window) and returns at once; the window lives
// until it is closed. A window already open is brought up to date instead.
void ShowEventsWindow(CWnd* owner, const EventsWindowSource& source);
// The open Events window, or null.
CEventsDlg* OpenEventsWindow();
