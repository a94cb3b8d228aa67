/*
 * Draws icons and bitmaps fitted into a rectangle. The picture's own size is read first,
 * FitPictureToRect turns it and the scale and stretch flags into a target rectangle, and
 * DrawIconEx or StretchBitmapTo paints into that rectangle.
 */
#include "viewer/pictures/DrawInRect.h"

#include "classlib/CDC.h"
#include "classlib/Handles.h"
#include "viewer/pictures/PictureFit.h"

unsigned long long GetIconSize(HICON icon) {
    if (!icon) return 0;
    ICONINFO info = {};
    if (!GetIconInfo(icon, &info)) return 0;
    // The icon's bitmaps are copies made for the caller.
    const UniqueGdi<HBITMAP> color(info.hbmColor), mask(info.hbmMask);
    BITMAP bm = {};
    if (!color || GetObjectW(color.get(), sizeof(bm), &bm) == 0) return 0;
    // Width goes in the low 32 bits and height in the high: a 32 x 48 icon gives 48 << 32 | 32. An
    // icon with no colour bitmap gives 0.
    return static_cast<unsigned long long>(static_cast<DWORD>(bm.bmWidth)) |
           (static_cast<unsigned long long>(static_cast<DWORD>(bm.bmHeight)) << 32);
}

SIZE GetBitmapSize(HBITMAP bitmap) {
    BITMAP bm = {};
    if (!bitmap || GetObjectW(bitmap, sizeof(bm), &bm) == 0) return SIZE{0, 0};
    // A top-down bitmap stores a negative height; the size is taken as positive.
    return SIZE{bm.bmWidth, bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight};
}

BOOL DrawIconInRect(CDC* dc, int x1, int y1, int x2, int y2, HICON icon, BOOL scale, BOOL stretch) {
    if (!dc || !dc->m_hDC || !icon) return FALSE;
    const unsigned long long size = GetIconSize(icon);
    // Unpacks the width and height that GetIconSize packed; 0 x 0 when the size could not be read.
    const int w0 = static_cast<int>(size & 0xFFFFFFFFu), h0 = static_cast<int>(size >> 32);
    const RECT r = FitPictureToRect(x1, y1, x2, y2, w0, h0, scale != FALSE, stretch != FALSE);
    return DrawIconEx(dc->m_hDC, r.left, r.top, icon, r.right - r.left, r.bottom - r.top, 0, nullptr,
                      DI_NORMAL);
}

BOOL DrawBitmapInRect(CDC* dc, int x1, int y1, int x2, int y2, HBITMAP bitmap, BOOL scale, BOOL stretch) {
    if (!dc || !dc->m_hDC || !bitmap) return FALSE;
    const SIZE size = GetBitmapSize(bitmap);
    const RECT r = FitPictureToRect(x1, y1, x2, y2, size.cx, size.cy, scale != FALSE, stretch != FALSE);
    return StretchBitmapTo(dc, r.left, r.top, bitmap, r.right - r.left, r.bottom - r.top);
}

BOOL StretchBitmapTo(CDC* dc, int x, int y, HBITMAP bitmap, int width, int height) {
    if (!dc || !dc->m_hDC || !bitmap) return FALSE;
    const SIZE own = GetBitmapSize(bitmap);
    // Both 0 draw the bitmap at its own size.
    if (width == 0 && height == 0) {
        width = own.cx;
        height = own.cy;
    }
    UniqueDC memory(CreateCompatibleDC(dc->m_hDC));
    if (!memory) return FALSE;
    const HGDIOBJ old = SelectObject(memory.get(), bitmap);
    // A bitmap that cannot be selected into the memory DC is not drawn.
    if (!old || old == HGDI_ERROR) return FALSE;
    dc->SetStretchBltMode(COLORONCOLOR);
    dc->SetStretchBltMode(HALFTONE);
    // After HALFTONE is set, the brush origin must be reset as well.
    SetBrushOrgEx(dc->m_hDC, 0, 0, nullptr);
    const BOOL drawn =
        StretchBlt(dc->m_hDC, x, y, width, height, memory.get(), 0, 0, own.cx, own.cy, SRCCOPY);
    // The old bitmap goes back before the memory DC is deleted, so the caller's bitmap is not left
    // selected in it.
    SelectObject(memory.get(), old);
    return drawn;
}
