#include "platform/ui/dc.h"

#include "platform/ui/internal.h"

using namespace ui::detail;

namespace {
CRect ClientRectOf(CWnd* w) {
    CRect r;
    w->GetClientRect(&r);
    return r;
}
}  // namespace

CPaintDC::CPaintDC(CWnd* wnd) : gdi::DC(wnd->ClientSurface()), wnd_(wnd) {
    ++D(wnd).liveDCs;
    wnd->BeginPaint(&m_ps);
    SetClipRect(m_ps.rcPaint.Intersect(ClientRectOf(wnd)));
}

CPaintDC::~CPaintDC() {
    --D(wnd_).liveDCs;
    wnd_->EndPaint(&m_ps);
}

CClientDC::CClientDC(CWnd* wnd) : gdi::DC(wnd->ClientSurface()), wnd_(wnd) {
    ++D(wnd).liveDCs;
    SetClipRect(ClientRectOf(wnd));
}

// What the DC drew is in the surface's dirty region; the next presentation picks it up.
CClientDC::~CClientDC() { --D(wnd_).liveDCs; }
