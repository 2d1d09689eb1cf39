// The printed page of an opened measurement, and the review window's Print: the print dialog,
// then one page on the chosen printer or into a PDF file.
#pragma once

#include "platform/gdi/gdi.h"

class CWnd;
class CPrinterDC;

// The print job's name, which CUPS and the PDF's title show.
inline constexpr const char* kPrintJobName = "MyPrintJob";
// What the dialog offers when the page goes into a PDF file.
inline constexpr const char* kPrintFile = "C:\\Corvane\\MyPrintJob.pdf";
// Told to the user when the job could not be started or finished.
inline constexpr const char* kPageNotPrinted =
    "The page could not be printed. Check the printer or the file name and try again.";

// The logical page that the printable area is scaled to. It is taller than the page's last
// row (the "Min" boxes end at 707) so that a landscape page, scaled by its height, keeps it.
inline constexpr gdi::Size kPrintWindowExt{607, 710};

// Draws the page in logical units on a DC that is already mapped, with `printing` set: title,
// who and when, the mean, both charts with their spec band, and the statistics under them.
// Reads openedMeasurement, the settings and the stroke history; sets chartFullRedraw, as the
// review does. Leaves the DC's state as it found it.
void DrawPrintPage(gdi::DC& dc);

// The job on a printer DC: document kPrintJobName, one page mapped isotropically (origin at
// 1/16 of the width and 1/12 of the height, 91 % of each for kPrintWindowExt) and drawn.
// False when it could not be started or finished; nothing half-printed is sent then.
bool PrintPage(CPrinterDC& dc);

// The Print button: the print dialog owned by `owner`, then PrintPage on what was chosen, and a
// message box when that fails. Cancel does nothing.
void PrintMeasurement(CWnd* owner);
