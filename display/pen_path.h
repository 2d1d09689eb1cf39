// A pen's path of MoveTo and LineTo calls, drawn with the same pixels as the plain calls but
// cheaper when it runs up and down one column: a long chart window puts dozens of strokes into
// every column, and those vertical steps are gathered into one fill per column.
#pragma once

#include "platform/gdi/gdi.h"

class PenPath {
public:
    // Gathers only where that is exact: a 1-pixel solid pen on a DC that maps one logical unit
    // to one pixel; anywhere else the calls go straight to the DC.
    explicit PenPath(gdi::DC& dc);
    ~PenPath() { Finish(); }
    PenPath(const PenPath&) = delete;
    PenPath& operator=(const PenPath&) = delete;

    void MoveTo(gdi::Point p);
    void LineTo(gdi::Point p);
    // Draws what is gathered and leaves the DC's current position at the pen, as the plain calls
    // would have.
    void Finish();
    bool Gathers() const { return gather_; }

private:
    void FlushColumn();

    gdi::DC& dc_;
    bool gather_ = false;
    gdi::Point pen_{};
    bool dcAtPen_ = true;  // the DC's current position is the pen's
    // The column being gathered: rows lo to hi of column x, both inclusive.
    bool column_ = false;
    int x_ = 0, lo_ = 0, hi_ = 0;
};
