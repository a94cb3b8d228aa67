/*
 * Wraps an HMENU: an object that created or attached a menu destroys it on destruction, while
 * FromHandle hands out per-thread wrappers flagged m_temporary that never do. The item calls pass
 * m_hMenu to the matching Win32 function.
 */
#include "classlib/CMenu.h"

#include <memory>
#include <string>
#include <unordered_map>

IMPLEMENT_DYNAMIC(CMenu, CObject)

CMenu::~CMenu() {
    if (!m_temporary) DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (!hMenu) return nullptr;
    // Each handle gets one wrapper per thread. Entries whose menu no longer exists are swept out
    // on every call, before the lookup, so the map does not keep wrappers of destroyed menus.
    thread_local std::unordered_map<HMENU, std::unique_ptr<CMenu>> temps;
    for (auto it = temps.begin(); it != temps.end();) {
        if (!::IsMenu(it->first))
            it = temps.erase(it);
        else
            ++it;
    }
    auto& slot = temps[hMenu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_temporary = true;
        slot->m_hMenu = hMenu;
    }
    return slot.get();
}

BOOL CMenu::CreatePopupMenu() {
    if (m_hMenu) return FALSE;
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::Attach(HMENU hMenu) {
    if (!hMenu || m_hMenu) return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::DestroyMenu() {
    HMENU h = Detach();
    return h && ::IsMenu(h) ? ::DestroyMenu(h) : FALSE;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCWSTR lpszNewItem) {
    return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    rString.Empty();
    // Asks for the length first with a null buffer, then reads into a buffer one longer for the
    // terminator. A failed second read leaves the string empty.
    int len = ::GetMenuStringW(m_hMenu, nIDItem, nullptr, 0, nFlags);
    if (len <= 0) return 0;
    std::wstring buf(static_cast<size_t>(len) + 1, L'\0');
    int got = ::GetMenuStringW(m_hMenu, nIDItem, buf.data(), len + 1, nFlags);
    rString = CString(buf.c_str(), got > 0 ? got : 0);
    return rString.GetLength();
}
