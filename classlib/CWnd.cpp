#include "classlib/CWnd.h"

#include <string>

IMPLEMENT_DYNAMIC(CWnd, CObject)

CWnd::~CWnd() { CWnd::DestroyWindow(); }

BOOL CWnd::Attach(HWND hWnd) {
    if (!hWnd || m_hWnd) return FALSE;
    m_hWnd = hWnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::DestroyWindow() {
    HWND h = Detach();
    if (!h || !::IsWindow(h)) return FALSE;
    return ::DestroyWindow(h);
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
    if (!lpRect) return;
    if (!::GetWindowRect(m_hWnd, lpRect)) ::SetRectEmpty(lpRect);
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    if (!lpRect) return;
    if (!::GetClientRect(m_hWnd, lpRect)) ::SetRectEmpty(lpRect);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
    if (lpRect)
        MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
                   bRepaint);
}

BOOL CWnd::SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    return ::SetWindowPos(m_hWnd, hWndInsertAfter, x, y, cx, cy, nFlags);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const {
    if (!lpwndpl) return FALSE;
    lpwndpl->length = sizeof(WINDOWPLACEMENT);
    return ::GetWindowPlacement(m_hWnd, lpwndpl);
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) {
    if (!lpwndpl) return FALSE;
    WINDOWPLACEMENT wp = *lpwndpl;
    wp.length = sizeof(WINDOWPLACEMENT);
    return ::SetWindowPlacement(m_hWnd, &wp);
}

void CWnd::GetWindowText(CString& rString) const {
    rString.Empty();
    if (!m_hWnd) return;
    // The caption may change between the length query and the copy: ask until it fits.
    int len = ::GetWindowTextLengthW(m_hWnd);
    for (int tries = 0; tries < 4; ++tries) {
        std::wstring buf(static_cast<size_t>(len) + 2, L'\0');
        int got = ::GetWindowTextW(m_hWnd, buf.data(), len + 2);
        if (got <= len) {
            rString = CString(buf.c_str(), got);
            return;
        }
        len = got + 64;
    }
}

namespace {
struct DescendantSearch {
    int id;
    HWND found;
};

BOOL CALLBACK FindDescendant(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<DescendantSearch*>(lp);
    if (::GetDlgCtrlID(h) == s->id) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

HWND CWnd::GetDescendantWindow(int nID) const {
    if (!m_hWnd) return nullptr;
    // Direct children first, as a dialog's own controls are the usual answer.
    if (HWND h = ::GetDlgItem(m_hWnd, nID)) return h;
    DescendantSearch s{nID, nullptr};
    ::EnumChildWindows(m_hWnd, FindDescendant, reinterpret_cast<LPARAM>(&s));
    return s.found;
}
