// A white 32-bit device-independent image with a device context, for sampling what drawing
// functions put where, and a solid-coloured icon and bitmap to draw into it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "classlib/CDC.h"
#include "classlib/Handles.h"

namespace canvas {

inline const COLORREF kWhite = RGB(255, 255, 255);

inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::string Show(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// A memory DC holds a top-down 32-bit DIB section. bits_ points at its pixels, so reads and fills
// go straight to memory. dc_ wraps the same DC for the class library's drawing calls.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height), memory_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;  // top-down: row y at y
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        dib_.reset(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        bits_ = static_cast<DWORD*>(bits);
        // old_ keeps the DC's original bitmap, so the destructor can put it back before dib_ is
        // deleted. A selected bitmap cannot be deleted.
        old_ = SelectObject(memory_.get(), dib_.get());
        Fill(kWhite);
        dc_.emplace(memory_.get());
    }
    ~Canvas() {
        // The wrapper goes first, then the original bitmap is reselected. Members then release the
        // DIB before the DC.
        dc_.reset();
        SelectObject(memory_.get(), old_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    CDC* dc() { return &*dc_; }
    HDC hdc() const { return memory_.get(); }
    void Fill(COLORREF c) {
        // Waits for batched GDI drawing to reach the bits before they are overwritten or read.
        GdiFlush();
        for (int i = 0; i < width_ * height_; ++i)
            bits_[i] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    COLORREF At(int x, int y) const {
        GdiFlush();
        // Rows are top-down, so row y starts at y × width_. Coordinates are not checked, and the
        // caller keeps them within the canvas.
        const DWORD p = bits_[y * width_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // The smallest rectangle holding every pixel that is not white (empty when none).
    RECT Painted() const {
        GdiFlush();
        // The bounds start inverted, so the first painted pixel sets all four. right and bottom
        // are exclusive: a single pixel at (3,4) gives {3,4,4,5}.
        RECT r = {width_, height_, 0, 0};
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (At(x, y) != kWhite) {
                    if (x < r.left) r.left = x;
                    if (y < r.top) r.top = y;
                    if (x + 1 > r.right) r.right = x + 1;
                    if (y + 1 > r.bottom) r.bottom = y + 1;
                }
        // right stays 0 only when no pixel was painted.
        if (r.right == 0) r = RECT{0, 0, 0, 0};
        return r;
    }

private:
    int width_, height_;
    UniqueDC memory_;
    UniqueGdi<HBITMAP> dib_;
    DWORD* bits_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::optional<CBorrowedDC> dc_;
};

// A 32-bit bitmap of one colour.
inline HBITMAP SolidBitmap(int width, int height, COLORREF c) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* p = static_cast<DWORD*>(bits);
    for (int i = 0; i < width * height; ++i)
        p[i] = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    return b;
}

// An opaque square icon of one colour.
inline HICON SolidIcon(int side, COLORREF c) {
    UniqueGdi<HBITMAP> color(SolidBitmap(side, side, c));
    // An all-zero AND mask makes every pixel of the icon show its colour.
    UniqueGdi<HBITMAP> mask(CreateBitmap(side, side, 1, 1, nullptr));  // all 0: opaque
    ICONINFO ii = {};
    ii.fIcon = TRUE;
    ii.hbmColor = color.get();
    ii.hbmMask = mask.get();
    return CreateIconIndirect(&ii);
}

}  // namespace canvas
