/*
 * Finds the calling thread's main window and its status bar, writes and paints the bar's first
 * pane, and saves and rewrites the main window's caption. The bar's handle is cached process-wide:
 * FindProgressStatusBar stores it by compare-exchange, and GetProgressStatusBar drops it once its
 * window is gone. A ProgressPane measures the pane and opens its drawing context when it is built.
 * ProgressCaption shows and restores an empty base until Keep has run.
 */
#include "services/progress/MessageDisplay.h"

#include <commctrl.h>

#include <atomic>

#include "classlib/AppCore.h"
#include "classlib/CWnd.h"
#include "services/draw/Draw3D.h"

namespace {

// Null until a search finds the bar. It is changed only by compare-exchange, so a handle another
// thread stored in the meantime is not overwritten.
std::atomic<HWND> g_statusBar{nullptr};

}  // namespace

CWnd* ProgressMainWindowObject() { return AfxGetMainWnd(); }

CWnd* ProgressMainWindow() {
    CWnd* main = ProgressMainWindowObject();
    return main && main->GetSafeHwnd() ? main : nullptr;
}

void PaintFlatFace(CDC& dc, const CRect& rect) { PaintFlatFace(dc, rect, GetSysColor(COLOR_BTNFACE)); }

void PaintFlatFace(CDC& dc, const CRect& rect, COLORREF color) {
    DrawIndicator(&dc, rect, color, 5, CSize(0, 0), CSize(0, 0), TRUE);
}

CRect PaneItemRect(HWND bar) {
    CRect r;
    ::SendMessageW(bar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(static_cast<RECT*>(&r)));
    return r;
}

// Pane 0's item rectangle; without one, the left three quarters of the bar's client area.
CRect ProgressPaneRect(HWND bar) {
    CRect r = PaneItemRect(bar);
    if (r.IsRectEmpty()) {
        ::GetClientRect(bar, &r);
        // GetClientRect starts at 0, so a client area 400 wide gives a right edge of 300, which is
        // three quarters of it.
        r.right = (r.right - r.left) * 3 / 4;
        const int inset = r.Height() > 20 ? 3 : 1;
        r.top += inset;
        r.bottom -= inset;
    }
    r.left += 1;
    r.right -= 1;
    r.bottom -= 1;
    return r;
}

void PeekQueue() {
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

// A kept handle is given up once its window is gone: the number may come back for another window.
HWND GetProgressStatusBar() {
    HWND known = g_statusBar.load();
    if (known && !::IsWindow(known)) {
        // Only the dead handle is cleared; if another thread has already stored a new bar, that
        // one stays and is answered.
        g_statusBar.compare_exchange_strong(known, nullptr);
        return g_statusBar.load();
    }
    return known;
}

HWND FindProgressStatusBar() {
    if (HWND known = GetProgressStatusBar()) return known;
    CWnd* main = ProgressMainWindow();
    if (!main) return nullptr;
    HWND found = main->GetDescendantWindow(kProgressStatusBarId);
    if (!found) return nullptr;
    HWND none = nullptr;
    // When another thread stored a bar first, its handle is answered instead of the one just
    // found.
    g_statusBar.compare_exchange_strong(none, found);
    return g_statusBar.load();
}

// ---- the caption ---------------------------------------------------------------------------

bool ProgressCaption::Keep() {
    // A second Keep leaves the first saved caption alone, so progress text already written into
    // the caption is never saved as the original.
    if (m_kept) return true;
    CWnd* main = ProgressMainWindow();
    if (!main) return false;
    main->GetWindowText(m_savedCaption);
    m_kept = true;
    return true;
}

bool ProgressCaption::Show(const CString& progress) const {
    CWnd* main = ProgressMainWindow();
    if (!main) return false;
    main->SetWindowText(m_savedCaption + progress);
    return true;
}

bool ProgressCaption::Restore() const {
    CWnd* main = ProgressMainWindow();
    if (!main) return false;
    main->SetWindowText(m_savedCaption);
    return true;
}

// ---- the status bar's first pane -----------------------------------------------------------

ProgressPane::ProgressPane(HWND bar) : m_bar(bar), m_rect(ProgressPaneRect(bar)), m_dc(bar) {}

void ProgressPane::SetText(LPCWSTR text) const {
    ::SendMessageW(m_bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text));
}

CRect ProgressPane::GetBarArea() const {
    CRect area = m_rect;
    area.left = m_rect.left + m_rect.Width() / 2;
    return area;
}

void ClearProgressPane(HWND bar, bool paintWithoutItem) {
    if (!::IsWindow(bar)) return;
    CRect pane = PaneItemRect(bar);
    if (paintWithoutItem || !pane.IsRectEmpty()) {
        pane.DeflateRect(1, 1);
        CClientDC dc(bar);
        PaintFlatFace(dc, pane);
    }
    ::InvalidateRect(bar, nullptr, TRUE);
    ::SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L""));
}
