#include "database/delete_measurements.h"

#include <algorithm>

#include "acquisition/engine.h"
#include "acquisition/engine_screen.h"
#include "acquisition/run_loop.h"
#include "acquisition/run_state.h"
#include "acquisition/stroke_analyzer.h"
#include "eventlog/event_log.h"
#include "layout/screen_layout.h"
#include "resources/resources.h"

namespace {


// What both deletions leave behind: the run loop resumes as after a pause, and nothing judged
// before stays on screen. The gap is "not judged yet", as at start-up; with 0 a red tile would
// stay up while the gap is good.
void ResumeAfterDelete() {
    RunState& r = runState;
    ClearAlarmBanners();
    alarmState.sensorGapState = -1;
    r.stopRequested = false;
    r.closeRequested = false;
    r.redrawPending = true;
}

}  // namespace

CDeleteDlg::CDeleteDlg(CWnd* parent) : CDialog(IDD_DELETE, parent) {}

// The focus starts on "Delete all": a focused button would take Enter for itself, and Enter is
// to delete everything.
BOOL CDeleteDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    GotoDlgCtrl(GetDlgItem(IDOK));
    return FALSE;
}

const ui::MessageMap* CDeleteDlg::GetMessageMap() const {
    static const ui::MessageMap map{
        ui::OnCommand(IDC_DELETE_LAST, &CDeleteDlg::OnDeleteLast),
    };
    return &map;
}

void CDeleteDlg::OnDeleteLast() {
    deleteLastOnly = true;
    EndDialog(IDOK);
}

void DeleteLastStroke() {
    if (HistoryEmpty(strokeHistory)) return;
    StrokeHistory& h = strokeHistory;
    RunState& r = runState;
    r.pendingPeakIndex = -1;
    ResumeAfterDelete();
    h.writeIndex = SlotBefore(h.writeIndex);
    // The window never starts after its newest stroke: back to the newest strokes that fit.
    if (h.writeIndex == h.windowStart && h.windowSize < static_cast<int32_t>(HISTORY_CAPACITY)) {
        const uint32_t before = h.wrapped ? HISTORY_CAPACITY - 1 : h.writeIndex;
        const uint32_t shown = std::min(static_cast<uint32_t>(h.windowSize - 1), before);
        h.windowStart = (h.writeIndex + HISTORY_CAPACITY - shown) % HISTORY_CAPACITY;
    }
    r.strokeSeenThisTurn = false;
    r.lastOvertravel = h.overtravel[SlotBefore(h.writeIndex)];
    r.previousOvertravel = r.lastOvertravel;
    // A join of the speed line still pending would overwrite a measured speed.
    r.speedChartGap = 0;
    if (HistoryEmpty(strokeHistory)) {
        r.firstStrokePending = true;
        r.lastOvertravel = -1;
        h.windowStart = 0;
        h.windowSize = INITIAL_WINDOW_SIZE;
    }
    panelState.sensorBarLevel = 0;
    r.lastSensorVolts = -1;
    r.resetPending = 2;
}

void DeleteAllStrokes() {
    if (HistoryEmpty(strokeHistory)) return;
    runState.pendingPeakIndex = -1;
    ResetStrokeHistory();
    ResumeAfterDelete();
}

void DeleteMeasurements(CWnd* owner) {
    CDeleteDlg dlg(owner);
    if (dlg.DoModal() != IDOK) {
        strokeAnalyzer.ClearCandidate();
        return;
    }
    // Nothing recorded: nothing changes, not even the peak tracking.
    if (HistoryEmpty(strokeHistory)) return;
    // The log keeps them: only the strokes on the screen and in the next save go.
    if (dlg.deleteLastOnly) {
        DeleteLastStroke();
        eventlog::PostEvent(eventlog::EventKind::Measurements, "deleted", "the last stroke");
    } else {
        DeleteAllStrokes();
        eventlog::PostEvent(eventlog::EventKind::Measurements, "deleted", "all strokes");
    }
    Screen().EraseAlarmStrip();
    Screen().ClearCharts();
    runState.signatureAvailable = false;
    strokeAnalyzer.ClearCandidate();
}
