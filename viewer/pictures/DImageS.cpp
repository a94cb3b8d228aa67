/*
 * Keeps a document's path and draws it fitted into a rectangle. The shell thumbnail is loaded on
 * the first draw, with the shell icon as the fallback. The record owns the loaded handles and
 * frees them in Reset, which SetPath and the destructor call.
 */
#include "viewer/pictures/DImageS.h"

#include <utility>

#include "classlib/CDC.h"
#include "classlib/CWnd.h"
#include "viewer/pictures/DrawInRect.h"
#include "viewer/pictures/ShellPicture.h"

DImageS::~DImageS() { DImageS::Reset(); }

DImageS::DImageS(DImageS&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_width(std::exchange(other.m_width, 0)),
      m_height(std::exchange(other.m_height, 0)),
      m_bitmap(std::move(other.m_bitmap)),
      m_icon(std::move(other.m_icon)) {
    // Emptied explicitly, so the source holds no path whatever the string's move left in it.
    other.m_path.Empty();
}

DImageS& DImageS::operator=(DImageS&& other) noexcept {
    if (this != &other) {
        m_path = std::move(other.m_path);
        other.m_path.Empty();
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_bitmap = std::move(other.m_bitmap);
        m_icon = std::move(other.m_icon);
    }
    return *this;
}

BOOL DImageS::Reset() {
    m_bitmap.reset();
    m_icon.reset();
    m_path.Empty();
    m_width = m_height = 0;
    return TRUE;
}

BOOL DImageS::SetPath(const CString& path) {
    Reset();
    m_path = path;
    return TRUE;
}

BOOL DImageS::SetSize(int width, int height) {
    m_width = width;
    m_height = height;
    return TRUE;
}

BOOL DImageS::DrawToWindow(CWnd* window) {
    if (!window || !window->GetSafeHwnd()) return FALSE;
    RECT client = {};
    window->GetClientRect(&client);
    // Draw sets the size from the rectangle again; both set the same client size.
    SetSize(client.right - client.left, client.bottom - client.top);
    CClientDC dc(window);
    return Draw(&dc, client);
}

BOOL DImageS::Draw(CDC* dc, const RECT& rect) {
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return FALSE;
    SetSize(width, height);
    if (m_path.IsEmpty()) return FALSE;
    if (!m_bitmap && !m_icon) {
        // The thumbnail is requested at the first draw's size and kept; later draws at another
        // size scale it rather than ask the shell again.
        m_bitmap.reset(GetShellThumbnail(m_path, width, height));
        if (!m_bitmap) m_icon.reset(GetShellIcon(m_path));
    }
    if (m_bitmap)
        return DrawBitmapInRect(dc, rect.left, rect.top, rect.right, rect.bottom, m_bitmap.get(), TRUE,
                                FALSE);
    if (m_icon)
        return DrawIconInRect(dc, rect.left, rect.top, rect.right, rect.bottom, m_icon.get(), TRUE, FALSE);
    return FALSE;
}
