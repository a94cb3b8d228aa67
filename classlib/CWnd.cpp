/*
 * Keeps a process-wide map from window handles to the objects that hold them, plus temporary
 * objects for each thread's unheld handles, and routes the messages of subclassed windows through
 * StdWndProc into each object's virtual dispatch. SubclassWindow enters the handle in the map and
 * installs StdWndProc. StdWndProc looks the object up on each message, calls WindowProc, and on
 * WM_NCDESTROY removes the map entry and calls PostNcDestroy. Detach and the destructor remove the
 * entry and put back the saved procedure. One mutex guards the permanent map; the temporary map
 * and the child lookup cache belong to each thread and take no lock.
 */
#include "classlib/CWnd.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "classlib/CMenu.h"

IMPLEMENT_DYNAMIC(CWnd, CObject)

namespace {

// Windows held by objects. A window belongs to one thread, but objects may be built on another
// one (a dialog object built before its thread runs it), so the map is process-wide.
std::mutex g_mapLock;
// A function-local static, so the map exists on first use, even before other statics are built.
std::unordered_map<HWND, CWnd*>& PermanentMap() {
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

// Temporary objects of this thread, for windows that no object holds; dropped when their
// window is gone.
std::unordered_map<HWND, std::unique_ptr<CWnd>>& TemporaryMap() {
    // Entries own their objects through unique_ptr, so erasing an entry deletes its object.
    thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> map;
    return map;
}

void MapWindow(HWND h, CWnd* p) {
    std::lock_guard<std::mutex> lock(g_mapLock);
    // A later entry for the same handle replaces the earlier one; Attach and SubclassWindow check
    // for an existing holder first.
    PermanentMap()[h] = p;
}

void UnmapWindow(HWND h, const CWnd* p) {
    std::lock_guard<std::mutex> lock(g_mapLock);
    auto it = PermanentMap().find(h);
    // Erases only when p is the mapped object, so an object that never held h, or lost it to
    // another, cannot remove the other object's entry.
    if (it != PermanentMap().end() && it->second == p) PermanentMap().erase(it);
}

// The child of `parent` with the id, as GetDlgItem finds it. A list whose items have heights of
// their own asks its parent to measure every item it adds, and the platform's search asks the
// window manager each time; the child found last is taken again while it is still that child.
HWND ChildWithId(HWND parent, int id) {
    thread_local HWND lastParent = nullptr, lastChild = nullptr;
    thread_local int lastId = 0;
    // The cached child is reused only while the live window still has this parent and id.
    if (lastChild && lastParent == parent && lastId == id && ::GetParent(lastChild) == parent &&
        ::GetDlgCtrlID(lastChild) == id)
        return lastChild;
    lastParent = parent;
    lastId = id;
    // A miss replaces the cache, even when the result is null; a null lastChild makes the next
    // call search again.
    lastChild = ::GetDlgItem(parent, id);
    return lastChild;
}

void ReportEscapedException(UINT message, const char* what) {
    wchar_t line[200];
    // Writes at most 199 characters. The terminator is set by hand because _snwprintf leaves none
    // when the text fills the count.
    _snwprintf(line, 199, L"window procedure: exception in message 0x%04X: %hs\n", message, what);
    line[199] = L'\0';
    ::OutputDebugStringW(line);
    // The same line goes to an attached debugger and to stderr.
    fputws(line, stderr);
}

}  // namespace

CWnd::~CWnd() {
    // A temporary object only borrows its window. It drops the handle and neither removes a map
    // entry nor destroys the window.
    if (m_temporary) {
        m_hWnd = nullptr;
        return;
    }
    // The derived parts are gone: give a subclassed window its own procedure back first, so
    // that the messages of its destruction do not reach this object.
    HWND h = Detach();
    // Detach has already put back the procedure and removed the map entry. If StdWndProc is still
    // reached during destruction, it finds no object and uses DefWindowProcW.
    if (h && ::IsWindow(h)) ::DestroyWindow(h);
}

BOOL CWnd::Attach(HWND hWnd) {
    // Refuses a handle that any object already holds, so one window never has two holders;
    // temporary objects are never entered in the map.
    if (!hWnd || m_hWnd || FromHandlePermanent(hWnd)) return FALSE;
    m_hWnd = hWnd;
    if (!m_temporary) MapWindow(hWnd, this);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (!h) return nullptr;
    if (m_pfnSuper) {
        // The saved procedure is put back only while StdWndProc is still the window's procedure.
        // If another procedure was installed on top, writing over it would cut that one out.
        // m_pfnSuper is dropped either way.
        if (::IsWindow(h) &&
            reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(h, GWLP_WNDPROC)) == &CWnd::StdWndProc)
            ::SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        m_pfnSuper = nullptr;
    }
    if (!m_temporary) UnmapWindow(h, this);
    m_hWnd = nullptr;
    return h;
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    if (!hWnd) return nullptr;
    std::lock_guard<std::mutex> lock(g_mapLock);
    auto it = PermanentMap().find(hWnd);
    return it == PermanentMap().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    if (!hWnd) return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd)) return p;
    auto& temps = TemporaryMap();
    // Each call first sweeps this thread's temporaries whose windows are gone and deletes their
    // objects. A pointer returned earlier for such a window is invalid after this.
    for (auto it = temps.begin(); it != temps.end();) {
        if (!::IsWindow(it->first))
            it = temps.erase(it);
        else
            ++it;
    }
    // operator[] inserts an empty slot for a new handle, which is filled below; a handle seen
    // before gets the same object back.
    auto& slot = temps[hWnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_temporary = true;
        slot->m_hWnd = hWnd;
    }
    return slot.get();
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (m_hWnd || !::IsWindow(hWnd) || FromHandlePermanent(hWnd)) return FALSE;
    m_hWnd = hWnd;
    // The handle is mapped before the procedure is swapped, so the first message StdWndProc
    // receives already finds this object.
    MapWindow(hWnd, this);
    // SetWindowLongPtrW returns the previous procedure, which DefWindowProc calls and Detach
    // restores.
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StdWndProc)));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    if (!pParent || !pParent->m_hWnd) return FALSE;
    // A missing id gives a null handle, which SubclassWindow rejects through IsWindow.
    return SubclassWindow(::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)));
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&) { return TRUE; }

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (m_hWnd) return FALSE;
    CREATESTRUCTW cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = rect.left;
    cs.y = rect.top;
    // Example: rect {10, 20, 110, 70} gives x 10, y 20, cx 100, cy 50.
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.hwndParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    // For a child window the menu slot carries the control id; other windows get no menu.
    cs.hMenu = (dwStyle & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)) : nullptr;
    cs.hInstance = ::GetModuleHandleW(nullptr);
    if (!PreCreateWindow(cs)) return FALSE;
    HWND h = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                               cs.hwndParent, cs.hMenu, cs.hInstance, nullptr);
    if (!h) return FALSE;
    // If the object cannot subclass the new window, the window is destroyed so that none is left
    // without a holder.
    if (!SubclassWindow(h)) {
        ::DestroyWindow(h);
        return FALSE;
    }
    return TRUE;
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    rString.Empty();
    if (CWnd* item = GetDlgItem(nID)) item->GetWindowText(rString);
    // With no child of that id, the string stays empty and the result is 0.
    return rString.GetLength();
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    // The answer to WM_SETICON is the icon set before, or null.
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

LRESULT CALLBACK CWnd::StdWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* self = FromHandlePermanent(hWnd);
    if (!self) return ::DefWindowProcW(hWnd, message, wParam, lParam);
    // The current message is saved and restored around the handler. A handler can send messages to
    // its own window, which reenters here and overwrites m_current; restoring it lets Default see
    // the outer message again.
    const CurrentMessage saved = self->m_current;
    self->m_current = {message, wParam, lParam};
    LRESULT result = 0;
    // Exceptions are caught so that none unwinds through the platform's frames; the message then
    // answers 0.
    try {
        result = self->WindowProc(message, wParam, lParam);
    } catch (const std::exception& e) {
        ReportEscapedException(message, e.what());
    } catch (...) {
        ReportEscapedException(message, "unknown");
    }
    // If the handler detached the object or destroyed it (the destructor removes the map entry),
    // self is not touched again.
    if (FromHandlePermanent(hWnd) != self) return result;  // the object let the window go
    self->m_current = saved;
    if (message == WM_NCDESTROY) {
        // The window is gone: the object holds nothing any more.
        self->m_pfnSuper = nullptr;
        UnmapWindow(hWnd, self);
        self->m_hWnd = nullptr;
        // PostNcDestroy runs last, after the object has let go of the handle, the map entry and
        // the saved procedure.
        self->PostNcDestroy();
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Messages that OnWndMsg declines get the window's default processing.
    if (OnWndMsg(message, wParam, lParam, &result)) return result;
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A subclassed window's messages go to its previous procedure; all others get the platform
    // default.
    if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Outside any message m_current holds zeros, so Default then sends message 0.
LRESULT CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT r = 0;
    switch (message) {
        case WM_COMMAND:
            // A FALSE from OnCommand leaves the whole message unhandled, so WindowProc gives it
            // default processing.
            if (!OnCommand(wParam, lParam)) return FALSE;
            break;
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_COMPAREITEM:
        case WM_DELETEITEM: {
            // Hand the message to the control object it concerns; menus and controls without an
            // object get the default processing.
            HWND item = nullptr;
            if (message == WM_DRAWITEM) {
                auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
                if (dis && dis->CtlType != ODT_MENU) item = dis->hwndItem;
            } else if (message == WM_MEASUREITEM) {
                auto* mis = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
                // MEASUREITEMSTRUCT carries only the control id, so the child is looked up by id.
                if (mis && mis->CtlType != ODT_MENU) item = ChildWithId(m_hWnd, static_cast<int>(mis->CtlID));
            } else if (message == WM_COMPAREITEM) {
                auto* cis = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
                if (cis) item = cis->hwndItem;
            } else {
                auto* del = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam);
                if (del) item = del->hwndItem;
            }
            // A null item gives a null child, and the message gets default processing.
            CWnd* child = FromHandlePermanent(item);
            if (!child || !child->OnChildNotify(message, wParam, lParam, &r)) return FALSE;
            break;
        }
        case WM_CREATE:
            // OnCreate's result becomes the answer to WM_CREATE; -1 makes the platform stop the
            // creation.
            r = OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam));
            break;
        case WM_DESTROY:
            OnDestroy();
            break;
        case WM_PAINT:
            OnPaint();
            break;
        case WM_SIZE:
            // The size words are cast through short so that they stay signed.
            OnSize(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)),
                   static_cast<short>(HIWORD(lParam)));
            break;
        case WM_SYSCOMMAND:
            OnSysCommand(static_cast<UINT>(wParam), lParam);
            break;
        case WM_QUERYDRAGICON:
            r = reinterpret_cast<LRESULT>(OnQueryDragIcon());
            break;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            break;
        default:
            return FALSE;
    }
    // Handlers that return nothing leave the answer at 0.
    if (pResult) *pResult = r;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }
int CWnd::OnCreate(LPCREATESTRUCTW) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnDropFiles(HDROP) { Default(); }

BOOL CWnd::DestroyWindow() {
    HWND h = m_hWnd;
    if (!h) return FALSE;
    // A handle that is no longer a window is only forgotten.
    if (!::IsWindow(h)) {
        Detach();
        return FALSE;
    }
    // A subclassed window sees its own destruction (WM_DESTROY handlers run); WM_NCDESTROY then
    // releases it from this object.
    BOOL ok = ::DestroyWindow(h);
    // For a subclassed window, WM_NCDESTROY has already cleared m_hWnd. So Detach here runs only
    // for an attached window, whose messages never reach the object.
    if (m_hWnd == h) Detach();
    return ok;
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
    if (!lpRect) return;
    // On failure the rectangle is set to zeros rather than left as it was.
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
    // The platform requires length to be set before the call.
    lpwndpl->length = sizeof(WINDOWPLACEMENT);
    return ::GetWindowPlacement(m_hWnd, lpwndpl);
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) {
    if (!lpwndpl) return FALSE;
    // A copy, so the caller's constant structure is not written when length is set.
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
        // The buffer holds len+1 characters plus a terminator, and GetWindowTextW copies at most
        // len+1. So got > len means the caption grew and may have been cut. Example: len 5 gives a
        // buffer of 7; got 6 retries with len 70.
        int got = ::GetWindowTextW(m_hWnd, buf.data(), len + 2);
        if (got <= len) {
            rString = CString(buf.c_str(), got);
            return;
        }
        // After four tries without a fit, rString stays empty.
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
    // Returning FALSE stops EnumChildWindows at the first match; the enumeration visits
    // descendants at every depth.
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
