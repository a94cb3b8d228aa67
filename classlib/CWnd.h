// CWnd: the class library's window object: its handle, rectangles, placement, caption, children,
// and the message dispatch of the windows that the programs build on it.
// A CWnd owns the window it holds: destroying the object destroys a window still attached to it.
// Dialogs and controls derive from it.
//
// Message dispatch: a window that an object subclasses (SubclassWindow, dialogs, controls bound
// by data exchange) sends every message to WindowProc, which gives it to OnWndMsg. OnWndMsg calls
// the virtual handler of the messages the programs handle (OnPaint, OnSize, ...); each handler's
// base form is the window's default processing (Default). Commands go to OnCommand, where a class
// looks its notifications up in its own table (CommandEntry, DispatchCommand) and hands the rest to
// its base. Owner-draw messages are handed back to the control object that they concern
// (OnChildNotify). No C++ exception leaves a window procedure: one that reaches it is reported and
// the message answers 0.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "classlib/CObject.h"
#include "classlib/CString.h"

class CMenu;

class CWnd : public CObject {
    DECLARE_DYNAMIC(CWnd)

public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    // Callers check a CWnd pointer for null themselves; the handle may be null.
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // Takes ownership of an existing window (FALSE when one is already held or h is null) and
    // enters it in the handle map; its messages do not pass through the object.
    BOOL Attach(HWND hWnd);
    // Gives the window back to the caller without destroying it (a subclassed window gets its
    // own window procedure back).
    HWND Detach();
    // Destroys the held window (when it is one) and forgets the handle.
    virtual BOOL DestroyWindow();

    // The object that holds a window (Attach, SubclassWindow), or null.
    static CWnd* FromHandlePermanent(HWND hWnd);
    // The object that holds a window, else a temporary object of the calling thread that does not
    // own the window and lives until the window is gone; null for a null handle.
    static CWnd* FromHandle(HWND hWnd);

    // Routes the window's messages through this object (FALSE when the object already holds a
    // window, the handle is not a window, or another object holds it).
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow() { return Detach(); }

    // Creates a window of a registered class; PreCreateWindow may change the styles first.
    BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID);
    virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);

    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
    void SetDlgItemText(int nID, LPCWSTR lpszString) { ::SetDlgItemTextW(m_hWnd, nID, lpszString); }
    int GetDlgItemText(int nID, CString& rString) const;
    UINT IsDlgButtonChecked(int nID) const { return ::IsDlgButtonChecked(m_hWnd, nID); }
    void CheckDlgButton(int nID, UINT nCheck) { ::CheckDlgButton(m_hWnd, nID, nCheck); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
    void SetRedraw(BOOL bRedraw = TRUE) { SendMessage(WM_SETREDRAW, bRedraw); }
    void DragAcceptFiles(BOOL bAccept = TRUE) { ::DragAcceptFiles(m_hWnd, bAccept); }
    // The window's system menu (a temporary object), or null when it has none.
    CMenu* GetSystemMenu(BOOL bRevert) const;

    // Message processing.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // TRUE when the message was handled; *pResult is then its answer.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // WM_COMMAND; TRUE when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // An owner-draw message (WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM, WM_DELETEITEM) that the
    // parent hands to the control it concerns; TRUE when handled.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // The window's own processing of a message (the procedure it had before subclassing).
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Default processing of the message being handled.
    LRESULT Default();

    // Handlers; the base forms give the message its default processing.
    virtual int OnCreate(LPCREATESTRUCTW lpCreateStruct);
    virtual void OnDestroy();
    virtual void OnPaint();
    virtual void OnSize(UINT nType, int cx, int cy);
    virtual void OnSysCommand(UINT nID, LPARAM lParam);
    virtual HCURSOR OnQueryDragIcon();
    virtual void OnDropFiles(HDROP hDropInfo);
    // Called after the window is gone (WM_NCDESTROY); the object no longer holds it.
    virtual void PostNcDestroy() {}

    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    void GetWindowRect(LPRECT lpRect) const;
    void GetClientRect(LPRECT lpRect) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl);
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }

    void SetWindowText(LPCWSTR lpszString) { ::SetWindowTextW(m_hWnd, lpszString); }
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }

    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    // The first window below this one, at any depth, whose control id is nID; null when none.
    HWND GetDescendantWindow(int nID) const;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }

    // The window procedure of every window that an object subclasses.
    static LRESULT CALLBACK StdWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    WNDPROC m_pfnSuper = nullptr;  // the window's own procedure, while subclassed

private:
    struct CurrentMessage {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    CurrentMessage m_current;
    bool m_temporary = false;  // made by FromHandle: never owns the window
};

// One row of a class's command table: the notification code (BN_CLICKED, LBN_SELCHANGE, ...), the
// control id and the member that handles it.
template <class T>
struct CommandEntry {
    UINT code;
    UINT id;
    void (T::*handler)();
};

// Runs the handler of a WM_COMMAND from the table; FALSE when the table has no row for it.
template <class T, size_t N>
BOOL DispatchCommand(T* self, const CommandEntry<T> (&table)[N], WPARAM wParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    for (const CommandEntry<T>& e : table)
        if (e.id == id && e.code == code) {
            (self->*e.handler)();
            return TRUE;
        }
    return FALSE;
}
