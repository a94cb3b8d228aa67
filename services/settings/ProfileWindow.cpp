// The window-placement operations of Profile: a window's screen rectangle per window name and
// class, and one main frame's placement.
#include <algorithm>

#include "classlib/CWnd.h"
#include "services/settings/Profile.h"

namespace {

// Section that holds the screen rectangle of every dialog or window saved by name and class, one
// key per window.
const wchar_t kDialogSection[] = L"Position\\Dialog_2002_08";
// Section of the single main frame: its normal rectangle under kFrameRectKey plus the Iconic and
// Maximized flags.
const wchar_t kFrameSection[] = L"Position\\MainFrame";
const wchar_t kFrameRectKey[] = L"Position200208";

// Builds "Position_" + name + "_" + runtime class name; for example, name "Find" on class
// "CFindDlg" gives "Position_Find_CFindDlg". A null name leaves the middle empty, and no runtime
// class gives an empty tail. `wnd` must not be null.
CString WindowKey(CWnd* wnd, LPCWSTR name) {
    const CRuntimeClass* rc = wnd->GetRuntimeClass();
    CString cls(rc && rc->m_lpszClassName ? rc->m_lpszClassName : "");
    return CString(L"Position") + L"_" + (name ? name : L"") + L"_" + cls;
}

// When the work area cannot be read, the whole primary screen is used, starting at 0,0.
CRect WorkArea() {
    CRect work;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        work.SetRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return work;
}

}  // namespace

// A given rect is stored as it is, even for a minimized window. Otherwise the current screen
// rectangle is stored. A minimized window stores nothing and answers FALSE, so the last saved
// rectangle stays.
BOOL Profile::SaveWindowRect(CWnd* wnd, LPCWSTR name, LPCRECT rect) {
    if (!wnd || !wnd->GetSafeHwnd()) return FALSE;
    const CString key = WindowKey(wnd, name);
    if (rect) return WriteRect(kDialogSection, key, *rect);
    if (wnd->IsIconic()) return FALSE;
    CRect r;
    wnd->GetWindowRect(&r);
    return WriteRect(kDialogSection, key, r);
}

BOOL Profile::SaveWindowRectAs(LPCWSTR key, const RECT& rect) { return WriteRect(kDialogSection, key, rect); }

// Answers TRUE even when nothing moves. An all-zero stored rectangle (the read default) means
// nothing was saved.
BOOL Profile::RestoreWindowRect(CWnd* wnd, LPCWSTR name) {
    if (!wnd || !wnd->GetSafeHwnd()) return TRUE;
    CRect r = ReadRect(kDialogSection, WindowKey(wnd, name), CRect(0, 0, 0, 0));
    if (r.IsRectNull()) return TRUE;
    const CRect w = WorkArea();
    // Kept whole on the primary monitor's work area: cut to its size, then pushed inside.
    const int width = std::min(w.right - w.left, r.right - r.left);
    const int height = std::min(w.bottom - w.top, r.bottom - r.top);
    // Example: work area 0,0,1920,1040 and stored 1800,100,2200,500 give width 400. The right edge
    // is cut to 1920 and the left becomes 1520, so the window keeps its size.
    if (r.right > w.right) {
        r.right = w.right;
        r.left = r.right - width;
    }
    if (r.bottom > w.bottom) {
        r.bottom = w.bottom;
        r.top = r.bottom - height;
    }
    if (r.left < w.left) {
        r.left = w.left;
        r.right = r.left + width;
    }
    if (r.top < w.top) {
        r.top = w.top;
        r.bottom = r.top + height;
    }
    wnd->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    return TRUE;
}

// With `rect` only the rectangle is written, and the Iconic and Maximized flags keep their old
// values.
BOOL Profile::SaveFramePlacement(CWnd* frame, LPCRECT rect) {
    if (rect) {
        WriteRect(kFrameSection, kFrameRectKey, *rect);
        return TRUE;
    }
    if (!frame || !frame->GetSafeHwnd()) return FALSE;
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    if (!frame->GetWindowPlacement(&wp)) return FALSE;
    // Any show state other than normal or minimized, such as SW_SHOWMAXIMIZED, counts as
    // maximized. The normal-position rectangle is stored, so a maximized frame keeps its restored
    // size.
    PutInt(kFrameSection, L"Iconic", wp.showCmd == SW_SHOWMINIMIZED ? 1 : 0);
    PutInt(kFrameSection, L"Maximized",
           wp.showCmd != SW_SHOWNORMAL && wp.showCmd != SW_SHOWMINIMIZED ? 1 : 0);
    // A minimized frame records its flags but not its rectangle, and answers FALSE.
    if (wp.showCmd == SW_SHOWMINIMIZED) return FALSE;
    WriteRect(kFrameSection, kFrameRectKey, wp.rcNormalPosition);
    return TRUE;
}

BOOL Profile::RestoreFramePlacement(CWnd* frame) {
    const int iconic = GetInt(kFrameSection, L"Iconic", 0);
    const int maximized = GetInt(kFrameSection, L"Maximized", 0);
    CRect r = ReadRect(kFrameSection, kFrameRectKey, CRect(0, 0, 0, 0));
    const CRect work = WorkArea();
    // The clip box is the work area's size placed at 0,0, so the work area's offset is not
    // applied. Unlike RestoreWindowRect, edges are cut, not shifted: -10,20,2000,900 on 1920x1040
    // becomes 0,20,1920,900.
    const CRect w(0, 0, work.Width(), work.Height());
    if (r.IsRectNull()) {
        r = w;
    } else {
        r.left = std::max(r.left, 0L);
        r.top = std::max(r.top, 0L);
        r.right = std::min(r.right, w.right);
        r.bottom = std::min(r.bottom, w.bottom);
    }
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    // A frame saved minimized comes back restored. WPF_RESTORETOMAXIMIZED makes a restore from
    // minimized go to the maximized state.
    wp.showCmd = iconic ? SW_RESTORE : (maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    wp.flags = maximized ? WPF_RESTORETOMAXIMIZED : 0;
    wp.ptMinPosition = CPoint(0, 0);
    wp.ptMaxPosition = CPoint(-GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
    wp.rcNormalPosition = r;
    // The values are read even without a window; a null frame applies nothing and still answers
    // TRUE.
    if (frame && frame->GetSafeHwnd()) frame->SetWindowPlacement(&wp);
    return TRUE;
}
