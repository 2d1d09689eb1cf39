/*
 * Runs the Events window and its export dialog. Opening the window or changing a toggle reads a
 * new snapshot through Reload, while scrolling moves over the one already read and repaints. An
 * export starts with the dialog, whose choice comes back through a callback, and then runs on a
 * thread of its own; the window polls it from the message pump and shows its sentence. Callbacks
 * can fire after the window is gone, so they hold a share of the flag `alive_` and test it before
 * they touch the window. One window exists at a time, owned by `openWindow`.
 */
#include "events/events_window.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "eventlog/event_log.h"
#include "layout/screen_layout.h"
#include "platform/os/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/message_map.h"
#include "platform/ui/message_queue.h"
#include "resources/resources.h"

namespace {

using events::Period;

// What the monitor logged a moment ago should show; the log's writer commits about once a
// second, so this waits for it, but never long.
constexpr int64_t kFlushTimeoutMs = 300;
// In microseconds, unlike the timeout above: a tenth of a second between looks at a running
// export.
constexpr int64_t kExportPollUs = 100'000;

// Indexed by the value of Period, and CheckedPeriod casts the index back, so the order here has to
// follow the enum.
constexpr int kPeriodIds[events::kPeriods] = {IDC_EVENTS_SHIFT, IDC_EVENTS_TODAY,
                                              IDC_EVENTS_WEEK, IDC_EVENTS_ALL};
// The index is the group's bit number in View::groups, so the order has to follow KindGroup.
constexpr int kGroupIds[events::kKindGroups] = {IDC_EVENTS_ALARMS, IDC_EVENTS_MACHINE,
                                                IDC_EVENTS_OPERATOR, IDC_EVENTS_LOG};

// Owns the window from ShowEventsWindow until shortly after it was closed. In between the object
// can exist without a created window, which is why its users test IsCreated as well.
std::unique_ptr<CEventsDlg> openWindow;

void Move(CWnd* w, const gdi::Rect& r) {
    if (w != nullptr) w->MoveWindow(r.left, r.top, r.Width(), r.Height());
}

// The first checked button wins; `fallback` answers when none is checked.
Period CheckedPeriod(const CWnd& dlg, Period fallback) {
    for (int i = 0; i < events::kPeriods; ++i)
        if (dlg.IsDlgButtonChecked(kPeriodIds[i]) == BST_CHECKED) return static_cast<Period>(i);
    return fallback;
}

// Runs `action` from the message pump as soon as nothing else waits.
void Soon(std::function<void()> action) { ui::ScheduleAtUs(os::Clock::NowUs(), std::move(action)); }

}  // namespace

// ---- The export's own thread ------------------------------------------------------------------

// One export in flight. It outlives a window closed meanwhile: the last owner joins it.
struct EventsExportJob {
    std::thread thread;
    // Set by the worker after `result` is complete. The window reads `result` only once this is
    // true, and the atomic makes the finished result visible to its thread, so no lock is needed.
    std::atomic<bool> done{false};
    events::ExportResult result;

    ~EventsExportJob() {
        // Destroying a std::thread that is still joinable ends the program. The join also keeps
        // `result` in place until the worker has finished writing to it.
        if (thread.joinable()) thread.join();
    }
};

namespace {
// The export last started, kept until the next one so that closing the window never waits.
std::shared_ptr<EventsExportJob> lastJob;
}  // namespace

// ---- The export dialog ------------------------------------------------------------------------

// The period and the folder, asked in a window over the Events window; `done` gets the choice,
// or nothing when it was cancelled.
class CEventsExportDlg : public CDialog {
public:
    using Done = std::function<void(std::optional<Period>, std::string)>;
    CEventsExportDlg(CWnd* owner, Period period, std::vector<events::ExportFolder> folders,
                     gdi::Size screen, Done done)
        : CDialog(IDD_EVENTS_EXPORT, owner), period_(period), folders_(std::move(folders)),
          screen_(screen), done_(std::move(done)) {}

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        PlaceLayout();
        CheckRadioButton(IDC_EVENTS_SHIFT, IDC_EVENTS_ALL, kPeriodIds[static_cast<int>(period_)]);
        auto* list = GetDlgItemAs<CListBox>(IDC_EXPORT_FOLDERS);
        // Added in the order of `folders_`, because OnOK uses the selected row as an index into
        // that vector.
        for (const events::ExportFolder& f : folders_) list->AddString(f.label);
        if (folders_.empty()) {
            SetDlgItemText(IDC_EXPORT_FOLDER_LABEL, "There is no folder to write into.");
            GetDlgItem(IDOK)->EnableWindow(FALSE);
        } else {
            list->SetCurSel(0);
        }
        return TRUE;
    }
    void OnOK() override {
        const int chosen = GetDlgItemAs<CListBox>(IDC_EXPORT_FOLDERS)->GetCurSel();
        // Without a selection the index is negative: the press is ignored and the dialog stays
        // open.
        if (chosen < 0 || chosen >= static_cast<int>(folders_.size())) return;
        Finish(CheckedPeriod(*this, period_), folders_[static_cast<size_t>(chosen)].path);
    }
    void OnCancel() override { Finish(std::nullopt, {}); }

private:
    // Every control at least as large as the main window's buttons, whatever the screen.
    void PlaceLayout() {
        // `screen_` is the client size of the Events window, so the fractions here match the ones
        // its own buttons are sized with.
        const int W = screen_.cx, H = screen_.cy;
        CRect outer, client;
        GetWindowRect(&outer);
        GetClientRect(&client);
        const int cw = Frac(0.62, W), ch = Frac(0.60, H);
        // Outer less client size is what frame and caption take. Adding it makes the client area
        // come out at cw by ch.
        MoveWindow(0, 0, cw + outer.Width() - client.Width(), ch + outer.Height() - client.Height());
        CenterWindow();
        const int bw = Frac(0.12, W), bh = Frac(0.06, H), x0 = Frac(0.03, W);
        const int text = std::max(12, H / 34);
        const gdi::Font font = gdi::Font::Create({"Arial", text, gdi::FW_NORMAL});
        for (int id : {IDC_EXPORT_PERIOD_LABEL, IDC_EXPORT_FOLDER_LABEL, IDC_EXPORT_FOLDERS})
            GetDlgItem(id)->SetFont(font);
        for (int id : kPeriodIds) GetDlgItem(id)->SetFont(font);
        GetDlgItem(IDC_EXPORT_PERIOD_LABEL)->MoveWindow(x0, Frac(0.015, H), cw - 2 * x0, text + 4);
        // Steps of 0.145 with buttons 0.12 wide: the fourth ends at 0.03 + 3 * 0.145 + 0.12 =
        // 0.585 of W, within the dialog's 0.62.
        for (int i = 0; i < events::kPeriods; ++i)
            GetDlgItem(kPeriodIds[i])->MoveWindow(x0 + i * Frac(0.145, W), Frac(0.06, H), bw, bh);
        GetDlgItem(IDC_EXPORT_FOLDER_LABEL)->MoveWindow(x0, Frac(0.14, H), cw - 2 * x0, text + 4);
        GetDlgItem(IDC_EXPORT_FOLDERS)->MoveWindow(x0, Frac(0.18, H), cw - 2 * x0, Frac(0.30, H));
        GetDlgItem(IDOK)->MoveWindow(cw / 2 - bw - Frac(0.02, W), Frac(0.51, H), bw, bh);
        GetDlgItem(IDCANCEL)->MoveWindow(cw / 2 + Frac(0.02, W), Frac(0.51, H), bw, bh);
    }
    void Finish(std::optional<Period> period, std::string folder) {
        // The callback is moved out first, so that the call below does not lean on a member after
        // the window was destroyed. The owner must not delete this dialog from inside the
        // callback, as this method is still running; ExportChosen defers that.
        Done done = std::move(done_);
        DestroyWindow();
        if (done) done(period, std::move(folder));
    }

    Period period_;
    std::vector<events::ExportFolder> folders_;
    gdi::Size screen_;
    Done done_;
};

// ---- The Events window ------------------------------------------------------------------------

CEventsDlg::CEventsDlg(CWnd* owner, EventsWindowSource source)
    : CDialog(IDD_EVENTS, owner), source_(std::move(source)) {}

// Callbacks hold their own share of the flag, so they can still read it after this object is gone.
CEventsDlg::~CEventsDlg() { *alive_ = false; }

const ui::MessageMap* CEventsDlg::GetMessageMap() const {
    // Built once, on first use, and shared by all instances. The four period toggles go to one
    // handler and the four group toggles to another; both read the buttons' state instead of
    // asking which one was pressed.
    static const ui::MessageMap map{
        ui::OnMessage(WM_PAINT, &CEventsDlg::OnPaint),
        ui::OnMessage(WM_MOUSEWHEEL, &CEventsDlg::OnMouseWheel),
        ui::OnCommand(IDC_EVENTS_SHIFT, &CEventsDlg::OnPeriod),
        ui::OnCommand(IDC_EVENTS_TODAY, &CEventsDlg::OnPeriod),
        ui::OnCommand(IDC_EVENTS_WEEK, &CEventsDlg::OnPeriod),
        ui::OnCommand(IDC_EVENTS_ALL, &CEventsDlg::OnPeriod),
        ui::OnCommand(IDC_EVENTS_ALARMS, &CEventsDlg::OnGroups),
        ui::OnCommand(IDC_EVENTS_MACHINE, &CEventsDlg::OnGroups),
        ui::OnCommand(IDC_EVENTS_OPERATOR, &CEventsDlg::OnGroups),
        ui::OnCommand(IDC_EVENTS_LOG, &CEventsDlg::OnGroups),
        ui::OnCommand(IDC_EVENTS_NEWER, &CEventsDlg::OnNewer),
        ui::OnCommand(IDC_EVENTS_OLDER, &CEventsDlg::OnOlder),
        ui::OnCommand(IDC_EVENTS_EXPORT, &CEventsDlg::OnExport),
    };
    return &map;
}

BOOL CEventsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The layout comes before Reload, which takes the chart's width and the number of list rows
    // from it. The checks set next have to match what `view_` starts with, since Reload reads
    // `view_` and not the buttons.
    PlaceLayout();
    CheckRadioButton(IDC_EVENTS_SHIFT, IDC_EVENTS_ALL, IDC_EVENTS_SHIFT);
    for (int id : kGroupIds) GetDlgItemAs<CButton>(id)->SetCheck(BST_CHECKED);
    if (eventlog::IsOpen()) eventlog::Flush(kFlushTimeoutMs);
    // Taken over before Reload, which asks Exporting() whether the export button may be enabled.
    // An export started from a window closed since is picked up here and watched again.
    job_ = lastJob;
    Reload();
    if (Exporting()) WatchExport();
    return TRUE;
}

// Over the whole main window, caption and frame included, as the review stands; without a main
// window it takes the screen.
void CEventsDlg::PlaceLayout() {
    CRect outer{0, 0, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYMAXIMIZED)};
    CWnd* main = AfxGetMainWnd();
    // A minimised main window has no useful rectangle, so it counts as none and the system metrics
    // stay.
    if (main && main != this && main->IsCreated() && !main->IsIconic()) main->GetWindowRect(&outer);
    SetWindowPos(&wndTopMost, outer.left, outer.top, outer.Width(), outer.Height(), SWP_SHOWWINDOW);
    CRect client;
    GetClientRect(&client);
    layout_ = events::MakePageLayout(client.Width(), client.Height());
    // The toggles in the page's own font: they are read from where the list is read.
    const gdi::Font font = events::PageTextFont(layout_);
    for (int i = 0; i < events::kPeriods; ++i) {
        GetDlgItem(kPeriodIds[i])->SetFont(font);
        Move(GetDlgItem(kPeriodIds[i]), layout_.periods[i]);
    }
    for (int i = 0; i < events::kKindGroups; ++i) {
        GetDlgItem(kGroupIds[i])->SetFont(font);
        Move(GetDlgItem(kGroupIds[i]), layout_.groups[i]);
    }
    Move(GetDlgItem(IDC_EVENTS_NEWER), layout_.newer);
    Move(GetDlgItem(IDC_EVENTS_OLDER), layout_.older);
    Move(GetDlgItem(IDC_EVENTS_EXPORT), layout_.exportButton);
    Move(GetDlgItem(IDCANCEL), layout_.closeButton);
}

void CEventsDlg::Reload() {
    // One bucket for every two pixels of the width DrawTrend plots over, which is the frame's less
    // 3: a chart 410 pixels wide gives 407 / 2 = 203.
    const int buckets = std::max(1, (layout_.trend.Width() - 3) / 2);
    snapshot_ = events::ReadSnapshot(source_, view_, os::Clock::WallUs(), buckets);
    first_ = 0;
    const bool readable = snapshot_.problem.empty();
    for (int id : kPeriodIds) GetDlgItem(id)->EnableWindow(readable);
    for (int id : kGroupIds) GetDlgItem(id)->EnableWindow(readable);
    // The export button has a second condition: a reload during an export must not enable it
    // early. WatchExport enables it when the export ends.
    GetDlgItem(IDC_EVENTS_EXPORT)->EnableWindow(readable && !Exporting());
    ScrollTo(0);
}

void CEventsDlg::ScrollTo(int first) {
    const int count = static_cast<int>(snapshot_.events.size());
    const int rows = events::ListRows(layout_);
    // The last page stays full: 25 events in 9 rows allow at most 16 as the first. A list shorter
    // than the page is held at 0. Callers may therefore pass any position, even a negative one.
    first_ = std::clamp(first, 0, std::max(0, count - rows));
    GetDlgItem(IDC_EVENTS_NEWER)->EnableWindow(first_ > 0);
    GetDlgItem(IDC_EVENTS_OLDER)->EnableWindow(first_ + rows < count);
    Redraw();
}

void CEventsDlg::OnPaint() {
    CPaintDC dc(this);
    events::DrawEventsPage(dc, layout_, {&snapshot_, first_, status_});
}

void CEventsDlg::Redraw() {
    // Paints straight away instead of waiting for WM_PAINT, with the same state OnPaint uses, so
    // both give the same picture.
    if (!IsWindowVisible()) return;
    CClientDC dc(this);
    events::DrawEventsPage(dc, layout_, {&snapshot_, first_, status_});
}

void CEventsDlg::OnCancel() {
    EndDialog(IDCANCEL);
    *alive_ = false;
    // The flag is cleared before this, so that a callback running from now on leaves the window
    // alone. The object itself lives until the posted action frees it; that action tests IsCreated
    // again, because a new window may have taken its place in `openWindow` by then.
    DestroyWindow();
    // Not from inside its own handler: the window is let go once this message is done.
    if (openWindow.get() == this) Soon([] {
            if (openWindow && !openWindow->IsCreated()) openWindow.reset();
        });
}

void CEventsDlg::OnPeriod() {
    view_.period = CheckedPeriod(*this, view_.period);
    Reload();
}

void CEventsDlg::OnGroups() {
    // Rebuilt from nothing at each press: Alarms and Operator checked give bits 0 and 2, so 5.
    // With none checked it is 0.
    view_.groups = 0;
    for (int g = 0; g < events::kKindGroups; ++g)
        if (IsDlgButtonChecked(kGroupIds[g]) == BST_CHECKED) view_.groups |= 1u << g;
    Reload();
}

// A page at a time, one row kept from the page before so the eye finds its place.
void CEventsDlg::OnNewer() { ScrollTo(first_ - std::max(1, events::ListRows(layout_) - 1)); }
void CEventsDlg::OnOlder() { ScrollTo(first_ + std::max(1, events::ListRows(layout_) - 1)); }

LRESULT CEventsDlg::OnMouseWheel(WPARAM wParam, LPARAM) {
    // The high word is signed, and the cast to short keeps the sign. One notch is 120: a value of
    // -240 gives -2 and moves the list 6 rows towards older events.
    const int notches = static_cast<short>(HIWORD(wParam)) / 120;
    ScrollTo(first_ - 3 * notches);
    return 0;
}

bool CEventsDlg::Exporting() const { return job_ && !job_->done; }

void CEventsDlg::OnExport() {
    // `exportDlg_` stays set until its deferred release, so a second press cannot replace a dialog
    // that is still in use.
    if (Exporting() || exportDlg_) return;
    CRect client;
    GetClientRect(&client);
    // Disabling this window makes the dialog modal in effect. Each way out has to enable it again:
    // ExportChosen does after a choice or a cancel, the branch below when the dialog could not be
    // created.
    EnableWindow(FALSE);
    exportDlg_ = std::make_unique<CEventsExportDlg>(
        this, view_.period, events::ExportFolders(folderRoots),
        gdi::Size{client.Width(), client.Height()},
        [this, alive = alive_](std::optional<Period> period, std::string folder) {
            if (*alive) ExportChosen(period, std::move(folder));
        });
    if (!exportDlg_->Create(this)) {
        EnableWindow(TRUE);
        exportDlg_.reset();
        status_ = "The export could not be started.";
        Redraw();
    }
}

void CEventsDlg::ExportChosen(std::optional<Period> period, std::string folder) {
    EnableWindow(TRUE);
    SetFocus();
    // This runs inside the dialog's own Finish, so the dialog is deleted later from the message
    // pump.
    Soon([alive = std::weak_ptr<bool>(alive_), this] {
        if (auto a = alive.lock(); a && *a) exportDlg_.reset();
    });
    if (!period) return;
    // The range ends now and not at the snapshot's time, so the export can hold events newer than
    // those listed.
    const int64_t now = os::Clock::WallUs();
    const events::TimeRange range = events::PeriodRange(*period, now, source_.shiftStarts);
    auto job = std::make_shared<EventsExportJob>();
    EventsExportJob* raw = job.get();
    // The previous job is joined here, when it is long done: only one runs at a time.
    lastJob = job;
    job_ = job;
    status_ = "Writing the CSV files to " + folder + " ...";
    GetDlgItem(IDC_EVENTS_EXPORT)->EnableWindow(FALSE);
    Redraw();
    // The thread gets a plain pointer, because a shared one could make it the last owner and have
    // it join itself. The other captures are copies, so the worker touches nothing of the window,
    // which may close meanwhile.
    raw->thread = std::thread([raw, path = source_.databasePath, range, folder] {
        raw->result = events::WriteExport(path, range.fromUs, range.toUs, folder);
        raw->done = true;
    });
    WatchExport();
}

void CEventsDlg::WatchExport() {
    ui::ScheduleAtUs(os::Clock::NowUs() + kExportPollUs, [this, alive = alive_] {
        // Each round schedules the next, so the chain ends by itself when the window has closed or
        // the export is done.
        if (!*alive) return;
        if (Exporting()) {
            WatchExport();
            return;
        }
        status_ = job_->result.sentence;
        GetDlgItem(IDC_EVENTS_EXPORT)->EnableWindow(snapshot_.problem.empty());
        Redraw();
    });
}

// ---- Opening ------------------------------------------------------------------------------------

void ShowEventsWindow(CWnd* owner, const EventsWindowSource& source) {
    // An open window is only raised: it keeps its view, and `source` is not used.
    if (openWindow && openWindow->IsCreated()) {
        openWindow->SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        openWindow->SetFocus();
        return;
    }
    // Also frees a window that was closed but not yet released by its posted action.
    openWindow = std::make_unique<CEventsDlg>(owner, source);
    if (!openWindow->Create(owner)) openWindow.reset();
}

// Gives null for a window that is closed but not yet freed. Ownership stays here, so callers
// should not keep the pointer.
CEventsDlg* OpenEventsWindow() {
    return openWindow && openWindow->IsCreated() ? openWindow.get() : nullptr;
}
