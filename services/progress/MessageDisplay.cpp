// The window side of MessageMFC: where a reporter shows itself and how it takes the display
// away again. Counting and throttling stay in Message.cpp.
#include "services/progress/MessageDisplay.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>

#include "classlib/AppCore.h"
#include "classlib/Gdi.h"
#include "services/draw/Draw3D.h"
#include "services/progress/Message.h"

namespace {

std::atomic<HWND> g_statusBar{nullptr};

// The calling thread's main window when it has a window; null on threads without a thread
// object (the shell's threads inside the extension) and before the window exists.
CWnd* MainWindowWithHandle() {
    if (!AfxGetThread()) return nullptr;
    CWnd* main = AfxGetMainWnd();
    return main && main->GetSafeHwnd() ? main : nullptr;
}

}  // namespace

void PaintFlatFace(CDC& dc, const CRect& rect) {
    DrawIndicator(&dc, rect, GetSysColor(COLOR_BTNFACE), 5, CSize(0, 0), CSize(0, 0), TRUE);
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

// Lets the system see the program answer its queue without taking anything from it.
void PeekQueue() {
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

// A kept handle is given up once its window is gone: the number may come back for another window.
HWND GetProgressStatusBar() {
    HWND known = g_statusBar.load();
    if (known && !::IsWindow(known)) {
        g_statusBar.compare_exchange_strong(known, nullptr);
        return g_statusBar.load();
    }
    return known;
}

HWND FindProgressStatusBar() {
    if (HWND known = GetProgressStatusBar()) return known;
    CWnd* main = MainWindowWithHandle();
    if (!main) return nullptr;
    HWND found = main->GetDescendantWindow(kProgressStatusBarId);
    if (!found) return nullptr;
    HWND none = nullptr;
    g_statusBar.compare_exchange_strong(none, found);
    return g_statusBar.load();
}

void MessageMFC::AttachDisplay() {
    if (FindProgressStatusBar()) return;
    KeepCaption();
}

void MessageMFC::KeepCaption() {
    if (m_captionKept) return;
    if (CWnd* main = MainWindowWithHandle()) {
        main->GetWindowText(m_savedCaption);
        m_captionKept = true;
    }
}

void MessageMFC::DetachDisplay() {
    // Only the status bar is looked for here: the caption saved at construction is the one to
    // bring back, and saving it again now would keep the progress text in it.
    HWND bar = FindProgressStatusBar();
    if (!bar) {
        // Only a caption this reporter kept is put back: a reporter that began on a status bar
        // which is gone since has nothing to restore.
        if (CWnd* main = MainWindowWithHandle(); main && m_captionKept) main->SetWindowText(m_savedCaption);
        return;
    }
    if (!::IsWindow(bar)) return;
    CRect pane = PaneItemRect(bar);
    if (!pane.IsRectEmpty()) {
        pane.DeflateRect(1, 1);
        CClientDC dc(bar);
        PaintFlatFace(dc, pane);
    }
    ::InvalidateRect(bar, nullptr, TRUE);
    ::SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L""));
}

BOOL MessageMFC::Show() {
    if (FindProgressStatusBar())
        ShowInStatusBar();
    else
        ShowInCaption();
    return TRUE;
}

BOOL MessageMFC::ShowInCaption() {
    CWnd* main = MainWindowWithHandle();
    if (!main) return FALSE;
    // A reporter that began on a status bar which is gone since keeps the caption now, before it
    // first writes into it.
    KeepCaption();
    try {
        std::wstring bar(25, L'.');
        if (m_total != 0) {
            const size_t stars = static_cast<size_t>(std::min<uint64_t>(GetAllFractionOf(25), 25));
            std::fill(bar.begin(), bar.begin() + static_cast<std::ptrdiff_t>(stars), L'*');
        }
        const std::wstring tail = L"    " + m_text + L"  " + GetAllCountText() + L"  " + bar + L"  ";
        main->SetWindowText(m_savedCaption + CString(tail));
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    PeekQueue();
    m_shown = true;
    return TRUE;
}

BOOL MessageMFC::ShowInStatusBar() {
    if (!AfxGetThread() || !AfxGetMainWnd()) return FALSE;
    HWND bar = GetProgressStatusBar();
    if (!bar) return FALSE;
    try {
        const std::wstring pane = m_text + L"  " + GetAllCountText() + L"  ";
        const CRect r = ProgressPaneRect(bar);
        CClientDC dc(bar);
        if (m_position == 0) PaintFlatFace(dc, r);
        ::SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(pane.c_str()));
        if (m_total > 2) {
            CRect area = r;
            area.left = r.left + (r.right - r.left) / 2;
            if (m_position == 0) {
                PaintFlatFace(dc, area);
            } else {
                const int top = r.top + 3, bottom = r.bottom - 4;
                const int h = bottom - top;
                const int width = std::max(0, area.Width());
                const int u = static_cast<int>(std::min<uint64_t>(
                    GetAllFractionOf(static_cast<uint64_t>(width)), static_cast<uint64_t>(width)));
                CRect done;
                if (u >= h) {
                    done.SetRect(area.left, top, area.left + u, bottom);
                } else {
                    // Too short for a rounded bar: a u x u mark, centred in the bar's height.
                    const int y = top + (h - u) / 2;
                    done.SetRect(area.left, y, area.left + u, y + u);
                }
                if (h > 0) DrawIndicator(&dc, done, m_color, 5, CSize(1, 1), CSize(100, 100), FALSE);
            }
        }
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    PeekQueue();
    m_shown = true;
    return TRUE;
}
