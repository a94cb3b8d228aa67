#include "viewer/pictures/DImageS.h"

#include <utility>

#include "classlib/CDC.h"
#include "classlib/CWnd.h"
#include "viewer/pictures/DrawInRect.h"
#include "viewer/pictures/ShellPicture.h"

DImageS::~DImageS() { DImageS::Reset(); }

DImageS::DImageS(DImageS&& other) noexcept
    : m_strPath(std::move(other.m_strPath)),
      m_nWidth(std::exchange(other.m_nWidth, 0)),
      m_nHeight(std::exchange(other.m_nHeight, 0)),
      m_bitmap(std::move(other.m_bitmap)),
      m_icon(std::move(other.m_icon)) {
    other.m_strPath.Empty();
}

DImageS& DImageS::operator=(DImageS&& other) noexcept {
    if (this != &other) {
        m_strPath = std::move(other.m_strPath);
        other.m_strPath.Empty();
        m_nWidth = std::exchange(other.m_nWidth, 0);
        m_nHeight = std::exchange(other.m_nHeight, 0);
        m_bitmap = std::move(other.m_bitmap);
        m_icon = std::move(other.m_icon);
    }
    return *this;
}

BOOL DImageS::Reset() {
    m_bitmap.reset();
    m_icon.reset();
    m_strPath.Empty();
    m_nWidth = m_nHeight = 0;
    return TRUE;
}

BOOL DImageS::SetPath(const CString& path) {
    Reset();
    m_strPath = path;
    return TRUE;
}

BOOL DImageS::SetSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
    return TRUE;
}

BOOL DImageS::DrawToWindow(CWnd* window) {
    if (!window || !window->GetSafeHwnd()) return FALSE;
    RECT client = {};
    window->GetClientRect(&client);
    SetSize(client.right - client.left, client.bottom - client.top);
    CClientDC dc(window);
    return Draw(&dc, client);
}

BOOL DImageS::Draw(CDC* dc, const RECT& rect) {
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return FALSE;
    SetSize(width, height);
    if (m_strPath.IsEmpty()) return FALSE;
    if (!m_bitmap && !m_icon) {
        m_bitmap.reset(GetShellThumbnail(m_strPath, width, height));
        if (!m_bitmap) m_icon.reset(GetShellIcon(m_strPath));
    }
    if (m_bitmap)
        return DrawBitmapInRect(dc, rect.left, rect.top, rect.right, rect.bottom, m_bitmap.get(), TRUE,
                                FALSE);
    if (m_icon)
        return DrawIconInRect(dc, rect.left, rect.top, rect.right, rect.bottom, m_icon.get(), TRUE, FALSE);
    return FALSE;
}
