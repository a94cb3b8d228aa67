// DImageS: the picture record of one document in the viewer's list: its path and, once drawn,
// the shell's thumbnail of it or else its shell icon. The record owns the bitmap and the icon;
// it can be moved (into the list's array) but not copied, since two copies would free one handle
// twice.
#pragma once

#include <windows.h>

#include "classlib/CString.h"
#include "classlib/Handles.h"

class CDC;
class CWnd;

class DImageS {
public:
    DImageS() = default;
    explicit DImageS(const CString& path) { m_path = path; }
    // Frees the bitmap and the icon.
    virtual ~DImageS();
    DImageS(const DImageS&) = delete;
    DImageS& operator=(const DImageS&) = delete;
    // The target takes over path, size, bitmap and icon; the source is left empty.
    DImageS(DImageS&& other) noexcept;
    DImageS& operator=(DImageS&& other) noexcept;

    // Frees the bitmap and the icon and empties the path; size 0 x 0. TRUE.
    virtual BOOL Reset();
    // Reset, then the path. TRUE.
    virtual BOOL SetPath(const CString& path);
    virtual BOOL SetSize(int width, int height);
    virtual CString GetPath() const { return m_path; }
    virtual SIZE GetSize() const { return SIZE{m_width, m_height}; }
    // Draws over the window's whole client area (the size becomes the client size). FALSE for
    // a null window or one without a handle.
    virtual BOOL DrawToWindow(CWnd* window);
    // Draws the picture fitted into rect. The first draw asks the shell for a thumbnail of the
    // rectangle's size (else the icon) and keeps it. FALSE for an empty rectangle or path, or
    // when the shell gave nothing.
    virtual BOOL Draw(CDC* dc, const RECT& rect);

    // What the record holds (still owned by it).
    HBITMAP GetBitmap() const { return m_bitmap.get(); }
    HICON GetIcon() const { return m_icon.get(); }

private:
    CString m_path;
    int m_width = 0;
    int m_height = 0;
    UniqueGdi<HBITMAP> m_bitmap;
    UniqueIcon m_icon;
};
