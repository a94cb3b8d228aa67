// CMenu: a menu handle with the few operations the programs use on their system menus.
// A menu that the object created or took with Attach is destroyed with it; the temporary objects
// that FromHandle gives (a window's system menu) never destroy theirs.
#pragma once

#include <windows.h>

#include "classlib/CObject.h"
#include "classlib/CString.h"

class CMenu : public CObject {
    DECLARE_DYNAMIC(CMenu)

public:
    CMenu() = default;
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;

    // A temporary object of the calling thread for a menu; null for a null handle.
    static CMenu* FromHandle(HMENU hMenu);

    BOOL CreatePopupMenu();
    BOOL Attach(HMENU hMenu);
    HMENU Detach();
    BOOL DestroyMenu();
    HMENU GetSafeHmenu() const { return m_hMenu; }

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCWSTR lpszNewItem = nullptr);
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;

private:
    bool m_temporary = false;
};
