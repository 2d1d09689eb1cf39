#include "app/main_dialog.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "acquisition/engine.h"
#include "acquisition/hardware_dialogs.h"
#include "acquisition/machine_state.h"
#include "acquisition/run_loop.h"
#include "acquisition/run_state.h"
#include "app/pin.h"
#include "app/plant_link.h"
#include "database/delete_measurements.h"
#include "database/open_save.h"
#include "review/print_page.h"
#include "review/review_window.h"
#include "signature/signature_window.h"
#include "display/palette.h"
#include "display/panels.h"
#include "layout/screen_layout.h"
#include "display/state_line.h"
#include "display/tiles.h"
#include "eventlog/event_log.h"
#include "events/events_window.h"
#include "platform/daq/cbw.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/os/priority.h"
#include "platform/ui/message_map.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/ui.h"
#include "plant/publisher.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "setup/setup_apply.h"

// ---- The run's drawing context ------------------------------------------------------------

void MainScreen::BeginRun() {
    dc_.emplace(&window_);
    dc_->SetTextColor(colValueText);
    dc_->SetBkMode(gdi::BkMode::Transparent);
    dc_->SetTextAlign(gdi::TextAlign::Left);
    dc_->SelectBrush(brushDialogFace);
    SetDC(&*dc_);
}

void MainScreen::EndRun() {
    SetDC(nullptr);
    dc_.reset();
}

int MainScreen::StateLineReserved() const {
    const CWnd* reset = window_.GetDlgItem(IDC_RESET_BOARD);
    if (reset == nullptr || !reset->IsWindowVisible()) return 0;
    CRect r;
    reset->GetWindowRect(&r);
    return r.Width() + 8;
}

void MainScreen::DrawStateLineOn(gdi::DC& dc) {
    stateLine_ = DrawStateLine(dc, MakeStateLineText(machineStatus), StateLineReserved());
}

// Each stroke changes the line's count: only its detail is drawn again.
void MainScreen::ShowStateLine() {
    const auto update = [&](gdi::DC& dc) {
        stateLine_ = UpdateStateLine(dc, stateLine_, MakeStateLineText(machineStatus),
                                     StateLineReserved());
    };
    if (DC() != nullptr) {
        update(*DC());
    } else if (window_.IsWindowVisible()) {
        CClientDC dc(&window_);
        update(dc);
    }
}

// ---- Guarded actions ----------------------------------------------------------------------

// From the press that suspended protection to the end of the action's dialogs: the state line
// says so, and in lock mode (or when configured) the dialogs cancel themselves from the top
// after the set time without a touch, so that measuring and protection come back.
class CMainDlg::GuardedScope {
public:
    GuardedScope(const CMainDlg& main, const char* dialog)
        : alive_(std::make_shared<bool>(true)), dialog_(dialog) {
        eventlog::PostEvent(eventlog::EventKind::Dialog, "opened", dialog_);
        if (settings.protectionEnabled)
            eventlog::PostEvent(eventlog::EventKind::Protection, "suspended", dialog_);
        NoteProtectionSuspended(true);
        const int minutes = main.config_.DialogTimeoutMinutes();
        if (minutes > 0) Watch(alive_, &main, os::Clock::NowUs(), minutes * 60'000'000LL);
    }
    ~GuardedScope() {
        *alive_ = false;
        eventlog::PostEvent(eventlog::EventKind::Dialog, "closed", dialog_);
        NoteProtectionSuspended(false);
    }
    GuardedScope(const GuardedScope&) = delete;
    GuardedScope& operator=(const GuardedScope&) = delete;

private:
    static void Watch(std::shared_ptr<bool> alive, const CWnd* main, int64_t openedUs,
                      int64_t limitUs) {
        ui::ScheduleAtUs(os::Clock::NowUs() + 1'000'000, [=] {
            if (!*alive) return;
            const int64_t touched = std::max(openedUs, ui::LastInputUs());
            if (os::Clock::NowUs() - touched >= limitUs) {
                CWnd* top = CWnd::GetActiveWindow();
                if (top != nullptr && top != main) top->PostMessage(WM_CLOSE);
            }
            Watch(alive, main, openedUs, limitUs);
        });
    }

    std::shared_ptr<bool> alive_;
    const char* dialog_;
};

// ---- Dialog boxes of the main window ------------------------------------------------------

CAboutOvertravelDlg::CAboutOvertravelDlg(CWnd* parent) : CDialog(IDD_ABOUT_OVERTRAVEL, parent) {}
CCloseDlg::CCloseDlg(CWnd* parent) : CDialog(IDD_CLOSE, parent) {}

// ---- Start-up -----------------------------------------------------------------------------

CMainDlg::CMainDlg(CWnd* parent) : CDialog(IDD_MAIN, parent), screen_(*this) {
    icon_ = LoadIcon(IDI_MAIN);
    SetScreen(&screen_);
}

CMainDlg::~CMainDlg() {
    if (eventlog::IsOpen()) {
        eventlog::PostEvent(eventlog::EventKind::Measuring, "monitor ended");
        eventlog::Close();
    }
    // After the log: its last records are then in the database for the publisher to send.
    if (plant::IsRunning()) {
        plant::OfferState(CurrentMonitorState());
        plant::Stop();
    }
    SetScreen(nullptr);
}

const ui::MessageMap* CMainDlg::GetMessageMap() const {
    static const ui::MessageMap map{
        ui::OnSysCommand(&CMainDlg::OnSysCommand),
        ui::OnMessage(WM_LBUTTONUP, &CMainDlg::OnLButtonUp),
        ui::OnMessage(WM_PAINT, &CMainDlg::OnPaint),
        ui::OnQueryDragIcon(&CMainDlg::OnQueryDragIcon),
        ui::OnCommand(IDC_START, &CMainDlg::OnStart),
        ui::OnCommand(IDC_STOP, &CMainDlg::OnStop),
        ui::OnMessage(WM_CLOSE, &CMainDlg::OnClose),
        ui::OnCommand(IDC_SETUP, &CMainDlg::OnSetup),
        ui::OnCommand(IDC_CLOSE, &CMainDlg::OnCloseButton),
        ui::OnCommand(IDC_SIGNATURE, &CMainDlg::OnSignature),
        ui::OnCommand(IDC_DELETE_DATA, &CMainDlg::OnDeleteData),
        ui::OnCommand(IDC_OPEN_SAVE, &CMainDlg::OnOpenSave),
        ui::OnCommand(IDC_RESET_BOARD, &CMainDlg::OnResetBoard),
    };
    return &map;
}

BOOL CMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetReviewWindow(&ShowReviewWindow);
    SetReviewSignatureWindow(&ShowSignatureWindow);
    SetReviewPrint(&PrintMeasurement);
    CString about;
    if (about.LoadString(IDS_ABOUTBOX) && !about.IsEmpty()) {
        CMenu* menu = GetSystemMenu(FALSE);
        menu->AppendMenu(MF_SEPARATOR);
        CString events;
        if (events.LoadString(IDS_EVENTS) && !events.IsEmpty())
            menu->AppendMenu(MF_STRING, IDM_EVENTS, events);
        menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
    SetIcon(icon_, TRUE);
    SetIcon(icon_, FALSE);
    PlaceLayout();
    ReadConfig();

    if (settingsOverride) {
        settings = *settingsOverride;
    } else {
        LoadSettings();
    }
    StartUpRecords();
    firstPaint_ = true;
    return TRUE;
}

void CMainDlg::ReadConfig() {
    machineStatus = MachineStatus{};
    MonitorConfigRead read;
    if (configOverride) {
        read.config = *configOverride;
    } else {
        read = ReadMonitorConfig(os::ConfigFilePath(kMonitorConfigName));
    }
    config_ = read.config;
    if (lockOverride) config_.lock = *lockOverride;
    machineStatus.dialogTimeoutMinutes = config_.DialogTimeoutMinutes();
    machineStatus.notMeasuringWhy = "starting";
    startedWallUs_ = os::Clock::WallUs();
    StartPlant();
    OpenLog();
    if (config_.raisedPriority) RaisePriority();
    if (!read.problem.empty()) {
        std::fprintf(stderr, "overtravel: %s; the monitor runs with the defaults\n",
                     read.problem.c_str());
        // The screen has room for the file's name; standard error has its whole path.
        machineStatus.configProblem = std::string(kMonitorConfigName) + " " + read.reason;
        eventlog::PostEvent(eventlog::EventKind::Config, "refused", read.problem);
    }
    if (config_.lock) eventlog::PostEvent(eventlog::EventKind::Lock, "locked", "the kiosk's lock is on");
}

// The log lives in the data root, which the program claimed before the window opened; a test
// that drives the window has none yet.
void CMainDlg::OpenLog() {
    if (!config_.logEnabled) return;
    const std::string path = os::MapPath(eventlog::kLogFile);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    eventlog::Open(path, config_.log);
    eventlog::PostEvent(eventlog::EventKind::Measuring, "monitor started");
}

// After the log's writer and the publisher started, which keep the normal priority; the board's
// thread, started later, takes the raised one over. A refusal leaves the loop as it was.
void CMainDlg::RaisePriority() {
    const std::string refused = os::SetThreadNice(kRaisedNice);
    if (refused.empty()) return;
    std::fprintf(stderr, "overtravel: the run loop keeps the normal priority: %s\n",
                 refused.c_str());
    eventlog::PostEvent(eventlog::EventKind::Config, "priority refused", refused);
}

// Before the log opens: a log never published from is then published from its end as it was
// before this run, this run's first records included.
void CMainDlg::StartPlant() {
    if (!config_.plant) return;
    plant::Options options;
    if (config_.logEnabled) {
        options.logPath = os::MapPath(eventlog::kLogFile);
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(options.logPath).parent_path(),
                                            ignored);
    } else {
        std::fprintf(stderr, "overtravel: the event log is off: only the status and the state "
                             "go to the plant's broker, not the strokes and events\n");
    }
    options.shiftStarts = config_.shiftStarts;
    options.monitorStartUs = startedWallUs_;
    plant::Start(*config_.plant, options);
    KeepPlantInformed();
}

// Full screen on top; the layout follows the client area, the buttons along the bottom.
void CMainDlg::PlaceLayout() {
    const int w = GetSystemMetrics(SM_CXFULLSCREEN);
    const int h = GetSystemMetrics(SM_CYMAXIMIZED);
    SetWindowPos(&wndTopMost, 0, 0, w, h, SWP_SHOWWINDOW);
    CRect client;
    GetClientRect(&client);
    const int W = client.Width();
    const int H = client.Height();
    ComputeScreenLayout(W, H);
    const int buttons[kButtonRowSlots] = {IDC_OPEN_SAVE, IDC_DELETE_DATA, IDC_SIGNATURE,
                                          IDC_SETUP, IDC_CLOSE};
    for (int slot = 0; slot < kButtonRowSlots; ++slot) {
        CWnd* b = GetDlgItem(buttons[slot]);
        if (!b) continue;
        const ButtonPlace p = ButtonRowPlace(slot, W, H);
        b->MoveWindow(p.left, p.top, p.width, p.height);
        b->ShowWindow(SW_SHOW);
    }
}

// ---- Painting -----------------------------------------------------------------------------

void CMainDlg::OnPaint() {
    CPaintDC dc(this);
    if (IsIconic()) {
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(static_cast<gdi::DC*>(&dc)), 0);
        CRect client;
        GetClientRect(&client);
        const int x = (client.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
        DrawIcon(dc, x, y, icon_);
    } else {
        dc.SelectBrush(brushBackground);
        dc.SelectPen(penNull);
        dc.Rectangle(0, 0, screenLayout.screenWidth, screenLayout.screenHeight);
        screen_.DrawStateLineOn(dc);
    }
    if (firstPaint_) StartMeasuring(dc);
}

void CMainDlg::StartMeasuring(gdi::DC& paintDC) {
    PrepareTiles(paintDC);
    FirstPaintRecords();
    DrawPanels(paintDC);
    // Cleared first: every later paint is dispatched from inside the run loop.
    firstPaint_ = false;
    Measure();
}

void CMainDlg::Measure() {
    GetDlgItem(IDC_RESET_BOARD)->ShowWindow(SW_HIDE);
    const RunEnd end = RunAcquisition(this, runLoop_);
    MakeOutputsSafe();
    // The pump took the quit message; post it again so that every loop unwinds and the process
    // ends with code 0.
    if (end == RunEnd::Quit) PostQuitMessage(0);
    if (end == RunEnd::NoBoard || end == RunEnd::ScanEnded) {
        // Nothing is measured: the state line says why and offers to try again.
        const gdi::Rect line = StateLineRect();
        const int h = line.Height() - 8;
        CWnd* reset = GetDlgItem(IDC_RESET_BOARD);
        reset->MoveWindow(line.right - 4 - 3 * h, line.top + 4, 3 * h, h);
        reset->ShowWindow(SW_SHOW);
        screen_.ShowStateLine();
    }
    if (afterMeasuring) afterMeasuring(end);
}

// As "Reset" in "Hardware not detected": the board's reset scan, its configuration read again,
// and measuring started anew, without restarting the program.
void CMainDlg::OnResetBoard() {
    KeepEnterForOk();
    eventlog::PostEvent(eventlog::EventKind::Board, "reset", "by the operator");
    ResetBoard();
    Invalidate();
    Measure();
}

// ---- Commands -----------------------------------------------------------------------------

void CMainDlg::OnSysCommand(UINT id, LPARAM lParam) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutOvertravelDlg about(this);
        about.DoModal();
    } else if ((id & 0xFFF0) == IDM_EVENTS) {
        OnEvents();
    } else {
        DefWindowProc(WM_SYSCOMMAND, id, lParam);
    }
}

LRESULT CMainDlg::OnLButtonUp(WPARAM, LPARAM point) {
    const ButtonPlace caption =
        AlarmCaptionPlace(screenLayout.screenWidth, screenLayout.screenHeight);
    const int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
    if (x >= caption.left && x < caption.left + caption.width && y >= caption.top &&
        y < caption.top + caption.height)
        OnEvents();
    return 0;
}

void CMainDlg::OnEvents() {
    KeepEnterForOk();
    // The log's own file while it is not open (yet, or it failed): what it holds still shows.
    std::string path;
    if (config_.logEnabled) {
        path = eventlog::OpenPath();
        if (path.empty()) path = os::MapPath(eventlog::kLogFile);
    }
    ShowEventsWindow(this, {path, config_.shiftStarts, startedWallUs_});
}

void CMainDlg::OnStart() { RunAcquisition(this, runLoop_); }

void CMainDlg::OnStop() { runState.stopRequested = true; }

// Enter. In lock mode it does nothing: one key must not end the kiosk.
void CMainDlg::OnOK() {
    if (config_.lock) return;
    runState.closeRequested = true;
    CDialog::OnOK();
}

// The close box, Alt+F4 and the system menu's Close: no confirmation, no press-again rule,
// except in lock mode, where they take the Close button's way.
void CMainDlg::OnClose() {
    if (config_.lock) {
        OnCloseButton();
        return;
    }
    SetOutputBit(PROTECTION_ARMED_BIT, 0);
    SetOutputBit(ALARM_OUTPUT_BIT, 1);
    cbStopIOBackground(0, AIFUNCTION);
    runState.closeRequested = true;
    EndDialog(IDCANCEL);
}

void CMainDlg::OnCloseButton() {
    KeepEnterForOk();
    if (!ConfirmGuardedAction(true)) return;
    {
        const GuardedScope guarded(*this, "Close");
        CCloseDlg confirm(this);
        if (PinAllows() && confirm.DoModal() != IDCANCEL) {
            cbStopIOBackground(0, AIFUNCTION);
            SetOutputBit(PROTECTION_ARMED_BIT, 0);
            runState.closeRequested = true;
            EndDialog(IDCANCEL);
        }
    }
    strokeAnalyzer.ClearCandidate();
}

void CMainDlg::OnSetup() {
    KeepEnterForOk();
    if (!ConfirmGuardedAction(true)) return;
    {
        const GuardedScope guarded(*this, "Setup");
        if (PinAllows()) {
            CClientDC dc(this);
            RunMainSetup(this, dc);
        }
    }
    strokeAnalyzer.ClearCandidate();
}

void CMainDlg::OnSignature() {
    KeepEnterForOk();
    if (!ConfirmGuardedAction(true)) return;
    {
        const GuardedScope guarded(*this, "Signature");
        ShowSignatureWindow(this);
    }
    strokeAnalyzer.ClearCandidate();
}

// The pending signature stays: deleting strokes is no reason to capture one.
void CMainDlg::OnDeleteData() {
    KeepEnterForOk();
    if (!ConfirmGuardedAction(false)) return;
    const GuardedScope guarded(*this, "Delete Data");
    if (!PinAllows()) return;
    DeleteMeasurements(this);
}

// Like the other guarded buttons it forgets the candidate stroke afterwards: the dialogs may
// have kept the run loop away for longer than the ring holds.
void CMainDlg::OnOpenSave() {
    KeepEnterForOk();
    if (!ConfirmGuardedAction(true)) return;
    {
        const GuardedScope guarded(*this, "Open/Save");
        RunOpenSave(this);
    }
    strokeAnalyzer.ClearCandidate();
}

// A tapped button keeps the focus, and Enter would press it again; on the main window Enter is
// the hidden OK's, so the window takes the focus back.
void CMainDlg::KeepEnterForOk() { SetFocus(); }

// Only the lock asks: without it everything behaves as it always has.
bool CMainDlg::PinAllows() {
    if (!config_.lock) return true;
    const PinCheck check = AskForPin(this);
    return check == PinCheck::NotSet || check == PinCheck::Right;
}
