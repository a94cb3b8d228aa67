/*
 * Wraps the standard controls by sending their messages through CWnd::SendMessage, and gives list
 * boxes an owner-draw path. The parent's OnWndMsg hands the four owner-draw messages to
 * CListBox::OnChildNotify, which calls the virtual DrawItem, MeasureItem, CompareItem or
 * DeleteItem.
 */
#include "classlib/Controls.h"

#include <string>

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
    // EM_SCROLLCARET brings the caret into view unless bNoScroll is set.
    if (!bNoScroll) SendMessage(EM_SCROLLCARET);
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // Goes through CreateEx, so the list box is mapped to this object and its parent can hand it
    // owner-draw messages.
    return CreateEx(0, L"LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

int CListBox::AddString(LPCWSTR lpszItem) {
    return static_cast<int>(
        SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem ? lpszItem : L"")));
}

int CListBox::InsertString(int nIndex, LPCWSTR lpszItem) {
    return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(nIndex),
                                        reinterpret_cast<LPARAM>(lpszItem ? lpszItem : L"")));
}

void CListBox::GetText(int nIndex, CString& rString) const {
    rString.Empty();
    int len = GetTextLen(nIndex);
    if (len == LB_ERR || len < 0) return;
    // One extra character for the terminator that LB_GETTEXT writes.
    std::wstring buf(static_cast<size_t>(len) + 1, L'\0');
    int got = static_cast<int>(
        SendMessage(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buf.data())));
    if (got == LB_ERR || got < 0) return;
    // The copy is capped at len characters even if LB_GETTEXT reports more.
    rString = CString(buf.c_str(), got < len ? got : len);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* pResult) {
    // Draw, measure and delete answer TRUE. A compare answers with CompareItem's result, which is
    // 0 (equal) in the base form.
    LRESULT r = TRUE;
    switch (message) {
        case WM_DRAWITEM:
            DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            break;
        case WM_MEASUREITEM:
            MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
            break;
        case WM_COMPAREITEM:
            r = CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
            break;
        case WM_DELETEITEM:
            DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
            break;
        default:
            return FALSE;
    }
    if (pResult) *pResult = r;
    return TRUE;
}
