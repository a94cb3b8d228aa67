// Where the library's progress reporters (MessageMFC) show themselves: the first pane of the
// main window's status bar, the main window's descendant with the class library's status-bar
// id, or, without one, the main window's caption.
#pragma once

#include <windows.h>

#include "classlib/Geometry.h"

class CDC;

// The class library's status-bar id.
const int kProgressStatusBarId = 59393;

// The status bar known to the process, or null. Once found it is kept while it is a window; a
// destroyed one is forgotten.
HWND GetProgressStatusBar();
// Looks the status bar up below the calling thread's main window when none is known (or the known
// one was destroyed), and answers the one known afterwards (null when there is none).
HWND FindProgressStatusBar();

// The progress pane's rectangle: pane 0's item rectangle, else the left three quarters of the
// bar's client area inset vertically by 3 (by 1 on a bar less than 21 pixels high); then one
// pixel in at the left, right and bottom.
CRect ProgressPaneRect(HWND bar);
// The pane's rectangle of the bar without its item rectangle's fall-back.
CRect PaneItemRect(HWND bar);
// Paints the rectangle as a raised face in the button face colour.
void PaintFlatFace(CDC& dc, const CRect& rect);
// Lets the system see the program answer its queue without taking anything from it.
void PeekQueue();
