// Device contexts on a window's client area. Both draw into the window's retained surface;
// the screen shows the result at its next presentation.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/ui/winapi.h"

// Between BeginPaint and EndPaint: clipped to the update region (erased first when asked).
class CPaintDC : public gdi::DC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    PAINTSTRUCT m_ps;

private:
    CWnd* wnd_;
};

// The whole client area, for drawing outside WM_PAINT. It may live as long as its window.
class CClientDC : public gdi::DC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC();
    CClientDC(const CClientDC&) = delete;
    CClientDC& operator=(const CClientDC&) = delete;

private:
    CWnd* wnd_;
};
