/*
 * Implements the check list box on top of each row's item data. Check state and disabled flag are
 * read back with LB_GETITEMDATA and stored with SetItemData, and every change repaints only that
 * row's rectangle. DrawItem paints each row from those bits and from the window's enabled state.
 * MeasureItem takes the row height from the list's font. OnWndMsg turns a left click inside a
 * row's box, or the space key on the caret row, into Toggle. Toggle applies the style's cycle,
 * stores the new state and notifies the parent.
 */
#include "classlib/CCheckListBox.h"

#include <algorithm>

#include "classlib/CDC.h"
#include "classlib/CString.h"

IMPLEMENT_DYNAMIC(CCheckListBox, CListBox)

namespace {

// Item data: bits 0-1 the check state, bit 2 set for a disabled row (a new row is 0: unchecked
// and enabled).
const DWORD_PTR kCheckMask = 3;
// Bit 2 lies outside kCheckMask, so SetCheck keeps a row's disabled flag and Enable keeps its
// check state.
const DWORD_PTR kDisabled = 4;

}  // namespace

DWORD_PTR CCheckListBox::RowBits(int nIndex) const {
    const LRESULT data = SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(nIndex));
    // A failed lookup reads as 0, which means unchecked and enabled.
    return data == LB_ERR ? 0 : static_cast<DWORD_PTR>(data);
}

int CCheckListBox::GetCheck(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) return 0;
    return static_cast<int>(RowBits(nIndex) & kCheckMask);
}

void CCheckListBox::SetCheck(int nIndex, int nCheck) {
    // Missing rows and values outside 0 to 2 leave the row unchanged.
    if (nIndex < 0 || nIndex >= GetCount() || nCheck < 0 || nCheck > 2) return;
    const DWORD_PTR bits = (RowBits(nIndex) & ~kCheckMask) | static_cast<DWORD_PTR>(nCheck);
    SetItemData(nIndex, bits);
    RECT r{};
    // The background is not erased because DrawItem fills the whole row itself.
    if (GetItemRect(nIndex, &r) != LB_ERR) ::InvalidateRect(m_hWnd, &r, FALSE);
}

BOOL CCheckListBox::IsEnabled(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
    return (RowBits(nIndex) & kDisabled) == 0;
}

void CCheckListBox::Enable(int nIndex, BOOL bEnabled) {
    if (nIndex < 0 || nIndex >= GetCount()) return;
    DWORD_PTR bits = RowBits(nIndex);
    bits = bEnabled ? (bits & ~kDisabled) : (bits | kDisabled);
    SetItemData(nIndex, bits);
    RECT r{};
    if (GetItemRect(nIndex, &r) != LB_ERR) ::InvalidateRect(m_hWnd, &r, FALSE);
}

RECT CCheckListBox::CheckBoxRect(const RECT& rcItem) {
    // A square as high as the row less a pixel above and below, at most 13 pixels (the platform's
    // check mark size), centred on the row's height at its left.
    const int rowHeight = rcItem.bottom - rcItem.top;
    // Examples: a 20-pixel row gives side 13 with the box 3 pixels down; a 10-pixel row gives side
    // 8 with the box 1 pixel down.
    const int side = std::clamp(rowHeight - 2, 1, 13);
    RECT box;
    box.left = rcItem.left + 1;
    box.top = rcItem.top + (rowHeight - side) / 2;
    box.right = box.left + side;
    box.bottom = box.top + side;
    return box;
}

void CCheckListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
    // There is no row to draw for itemID -1.
    if (!dis || dis->itemID == static_cast<UINT>(-1)) return;
    const int index = static_cast<int>(dis->itemID);
    // A disabled list greys every row, the same way a disabled row is greyed.
    const bool enabled = IsEnabled(index) && ::IsWindowEnabled(m_hWnd);
    const int check = GetCheck(index);
    const RECT box = CheckBoxRect(dis->rcItem);

    RECT textRect = dis->rcItem;
    textRect.left = box.right + 2;
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    // The box stands on the window's background; the text part shows the selection.
    RECT boxArea = dis->rcItem;
    boxArea.right = textRect.left;
    ::FillRect(dis->hDC, &boxArea, ::GetSysColorBrush(COLOR_WINDOW));
    ::FillRect(dis->hDC, &textRect, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));

    UINT state = DFCS_FLAT;
    // State 2 is drawn as the three-state button, checked; states 0 and 1 use the plain check box.
    if (check == 2)
        state |= DFCS_BUTTON3STATE | DFCS_CHECKED;
    else
        state |= DFCS_BUTTONCHECK | (check == 1 ? DFCS_CHECKED : 0);
    if (!enabled) state |= DFCS_INACTIVE;
    RECT frame = box;
    ::DrawFrameControl(dis->hDC, &frame, DFC_BUTTON, state);

    CString text;
    GetText(index, text);
    const int oldMode = ::SetBkMode(dis->hDC, TRANSPARENT);
    const COLORREF colour = !enabled   ? ::GetSysColor(COLOR_GRAYTEXT)
                            : selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT)
                                       : ::GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF oldColour = ::SetTextColor(dis->hDC, colour);
    ::DrawTextW(dis->hDC, text.GetString(), text.GetLength(), &textRect,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    ::SetTextColor(dis->hDC, oldColour);
    ::SetBkMode(dis->hDC, oldMode);
    if (dis->itemState & ODS_FOCUS) ::DrawFocusRect(dis->hDC, &textRect);
}

void CCheckListBox::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    if (!mis) return;
    // The list's font height, and never less than the check box.
    int height = 16;
    if (m_hWnd) {
        CClientDC dc(this);
        if (dc.GetSafeHdc()) {
            // The list's own font is selected so the metrics match the drawn text, and the old
            // font is put back afterwards.
            const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
            TEXTMETRICW tm{};
            if (::GetTextMetricsW(dc, &tm)) height = std::max<int>(tm.tmHeight, 15);
            ::SelectObject(dc, old);
        }
    }
    mis->itemHeight = static_cast<UINT>(height);
}

void CCheckListBox::Toggle(int nIndex) {
    if (!IsEnabled(nIndex) || !::IsWindowEnabled(m_hWnd)) return;
    // With BS_CHECKBOX or BS_3STATE, user input neither changes the state nor notifies the parent.
    if (m_nStyle != BS_AUTOCHECKBOX && m_nStyle != BS_AUTO3STATE) return;
    const int now = GetCheck(nIndex);
    int next = now == 1 ? 0 : 1;
    // Auto three-state cycles 0, 1, 2, 0; for example, 2 becomes (2+1)%3 = 0.
    if (m_nStyle == BS_AUTO3STATE) next = (now + 1) % 3;
    SetCheck(nIndex, next);
    const HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CLBN_CHKCHANGE),
                       reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL CCheckListBox::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const LRESULT hit = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
        // The low word is the nearest row and the high word is non-zero when the point lies
        // outside the client area, so only a real hit is tested against the box.
        const int index = static_cast<int>(LOWORD(hit));
        if (HIWORD(hit) == 0 && index < GetCount()) {
            RECT item{};
            GetItemRect(index, &item);
            const RECT box = CheckBoxRect(item);
            if (::PtInRect(&box, pt)) Toggle(index);
        }
    } else if ((message == WM_KEYDOWN && wParam == VK_SPACE)) {
        const int index = static_cast<int>(SendMessage(LB_GETCARETINDEX));
        if (index >= 0 && index < GetCount()) Toggle(index);
        if (pResult) *pResult = 0;
        // The space key is consumed here, so the list never sees this key down.
        return TRUE;
    } else if (message == WM_CHAR && wParam == L' ') {
        // The space was handled as a key; the list's own search must not take it too.
        if (pResult) *pResult = 0;
        return TRUE;
    }
    // Clicks, inside or outside a box, still reach the list's own handling, so a toggling click
    // also selects its row.
    return CListBox::OnWndMsg(message, wParam, lParam, pResult);
}
