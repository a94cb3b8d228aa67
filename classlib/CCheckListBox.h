// CCheckListBox: an owner-drawn list box (fixed rows with strings) whose rows carry a check box.
// Each row keeps a check state (0 unchecked, 1 checked, 2 indeterminate) and an enabled flag; the
// box is drawn with the platform's frame-control check box (the three-state form for 2), and a
// disabled row is drawn greyed. The user toggles an enabled row by a click in its box or by the
// space key; with the default style (BS_AUTOCHECKBOX) a toggle gives 0 after 1 and 1 otherwise,
// so only the program sets the indeterminate state. A toggle tells the parent with WM_COMMAND
// (CLBN_CHKCHANGE). The state lives in each row's item data, so it moves with its row.
#pragma once

#include <windows.h>

#include "classlib/Controls.h"

// Notification sent to the parent when the user toggled a row.
#define CLBN_CHKCHANGE 40

class CCheckListBox : public CListBox {
    DECLARE_DYNAMIC(CCheckListBox)

public:
    // BS_AUTOCHECKBOX (the default), BS_CHECKBOX (the program toggles), BS_AUTO3STATE or BS_3STATE.
    void SetCheckStyle(UINT nStyle) { m_nStyle = nStyle; }
    UINT GetCheckStyle() const { return m_nStyle; }

    // 0 for a row that does not exist.
    int GetCheck(int nIndex) const;
    void SetCheck(int nIndex, int nCheck);
    // FALSE for a row that does not exist.
    BOOL IsEnabled(int nIndex) const;
    void Enable(int nIndex, BOOL bEnabled = TRUE);

    // The check box of a row whose rectangle is rcItem.
    static RECT CheckBoxRect(const RECT& rcItem);

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    // The user's toggle of row nIndex, when it is enabled.
    void Toggle(int nIndex);
    DWORD_PTR RowBits(int nIndex) const;

    UINT m_nStyle = BS_AUTOCHECKBOX;
};
