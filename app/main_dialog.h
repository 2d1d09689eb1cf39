// The main window: a full-screen modal dialog whose first paint starts measuring. Everything
// else (buttons, later paints, every dialog) runs nested inside the run loop it enters.
#pragma once

#include <functional>
#include <optional>

#include "acquisition/run_loop.h"
#include "app/monitor_config.h"

#include "display/live_screen.h"
#include "display/state_line.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "settings/settings.h"

class CMainDlg;

// The engine's drawing, on the main window's client area for the length of a run.
class MainScreen : public LiveScreen {
public:
    explicit MainScreen(CWnd& window) : window_(window) {}
    // Draws the state line on `dc`, clear of the Reset button when that is shown.
    void DrawStateLineOn(gdi::DC& dc);
    void BeginRun() override;
    void EndRun() override;
    // Also outside a run (a dialog open, nothing measured), on a client DC of its own.
    void ShowStateLine() override;

private:
    int StateLineReserved() const;

    CWnd& window_;
    std::optional<CClientDC> dc_;
    StateLineShown stateLine_;  // what the last drawing of the state line left on the window
};

class CMainDlg : public CDialog {
public:
    explicit CMainDlg(CWnd* parent = nullptr);
    ~CMainDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    // Escape does nothing: the main window closes only by Close, the close box or Enter.
    void OnCancel() override {}
    const ui::MessageMap* GetMessageMap() const override;

    // Called when measuring has ended, after the outputs were made safe; the replay tool
    // captures the screen and quits here.
    std::function<void(RunEnd)> afterMeasuring;
    // Settings to start with instead of reading setup.stp (the replay tool's --setup).
    std::optional<Settings> settingsOverride;
    // The monitor's own options to use instead of reading monitor.cfg.
    std::optional<MonitorConfig> configOverride;
    // Whatever the file says: on for the kiosk's start (--lock), off for a headless run, which
    // nobody watches and which ends itself by the close box.
    std::optional<bool> lockOverride;
    const MonitorConfig& Config() const { return config_; }
    MainScreen& LiveView() { return screen_; }

private:
    void PlaceLayout();
    void OnPaint();
    void OnSysCommand(UINT id, LPARAM lParam);
    LRESULT OnLButtonUp(WPARAM keys, LPARAM point);
    // Not guarded: measuring goes on under it.
    void OnEvents();
    HICON OnQueryDragIcon() { return icon_; }
    void OnStart();
    void OnStop();
    void OnClose();
    void OnCloseButton();
    void OnSetup();
    void OnSignature();
    void OnDeleteData();
    void OnOpenSave();
    void StartMeasuring(gdi::DC& paintDC);
    void Measure();
    void OnResetBoard();
    void ReadConfig();
    void OpenLog();
    void StartPlant();
    void RaisePriority();
    void KeepEnterForOk();
    // The PIN of the lock, where one is set; true when the action may go on.
    bool PinAllows();
    // A guarded action's dialogs, from the press that suspended protection to their end.
    class GuardedScope;

    HICON icon_ = nullptr;
    bool firstPaint_ = false;
    MainScreen screen_;
    MonitorConfig config_;
    int64_t startedWallUs_ = 0;  // for the counters "since start"
    RunLoopState runLoop_;
};

class CAboutOvertravelDlg : public CDialog {
public:
    explicit CAboutOvertravelDlg(CWnd* parent = nullptr);
};

class CCloseDlg : public CDialog {
public:
    explicit CCloseDlg(CWnd* parent = nullptr);
};
