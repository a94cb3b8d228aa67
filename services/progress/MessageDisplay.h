// The window side that both progress displays share, the library's reporters (MessageMFC) and
// the viewer's messages: the calling thread's main window, its status bar (the main window's
// descendant with the class library's status-bar id), the caption a display builds on and puts
// back, and the first pane of the status bar that a display writes and clears.
#pragma once

#include <windows.h>

#include "classlib/CDC.h"
#include "classlib/CString.h"
#include "classlib/Geometry.h"

class CWnd;

// The class library's status-bar id.
const int kProgressStatusBarId = 59393;

// The calling thread's main window object: null on threads without a thread object (the shell's
// threads inside the extension).
CWnd* ProgressMainWindowObject();
// The same, only once it has a window.
CWnd* ProgressMainWindow();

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
// Paints the rectangle as a raised face in the button face colour, or in the colour given.
void PaintFlatFace(CDC& dc, const CRect& rect);
void PaintFlatFace(CDC& dc, const CRect& rect, COLORREF color);
// Lets the system see the program answer its queue without taking anything from it.
void PeekQueue();

// The main window's caption as a display found it: kept once, shown with the progress after it,
// and put back.
class ProgressCaption {
public:
    // Keeps the main window's caption unless one is kept already; false without a main window.
    bool Keep();
    bool IsKept() const { return m_kept; }
    // The kept caption (empty when none is) followed by `progress`; false without a main window.
    bool Show(const CString& progress) const;
    // Puts the kept caption (empty when none is) back; false without a main window.
    bool Restore() const;

private:
    CString m_savedCaption;
    bool m_kept = false;
};

// One display in the status bar's first pane: the pane's rectangle (ProgressPaneRect), a context
// on the bar to draw in it, and the pane's text.
class ProgressPane {
public:
    explicit ProgressPane(HWND bar);
    ProgressPane(const ProgressPane&) = delete;
    ProgressPane& operator=(const ProgressPane&) = delete;

    void SetText(LPCWSTR text) const;
    const CRect& GetRect() const { return m_rect; }
    // The right half of the pane, where the bar of the done part goes.
    CRect GetBarArea() const;
    CDC& GetDC() { return m_dc; }
    bool CanDraw() const { return m_dc.m_hDC != nullptr; }

private:
    HWND m_bar;
    CRect m_rect;
    CClientDC m_dc;
};

// Takes a display off a bar that is still a window: paints pane 0's item rectangle, one pixel in
// all round, as a flat face (a bar without an item rectangle only when `paintWithoutItem`), has the
// bar repaint itself and empties the pane's text.
void ClearProgressPane(HWND bar, bool paintWithoutItem);
