/*
 * Writes a GDI bitmap handle to disk and picks the format from the target path. A name ending in
 * .png, in any letter case, goes through the GDI+ PNG encoder. Any other name becomes an
 * uncompressed 24-bit .bmp that is assembled by hand. SaveBitmap is the only entry point, and each
 * writer returns false at its first failed step.
 */
#include "tools/shellhost/BitmapFile.h"

#include <gdiplus.h>

#include <cwctype>
#include <vector>

#include "classlib/Handles.h"

namespace shellhost {

namespace {

// Compares the last wcslen(tail) characters ignoring case; a string shorter than the tail never
// matches.
bool EndsWithNoCase(const std::wstring& s, const wchar_t* tail) {
    size_t n = wcslen(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (towlower(s[s.size() - n + i]) != towlower(tail[i])) return false;
    return true;
}

bool SaveBmp(HBITMAP bmp, const std::wstring& path) {
    BITMAP bm{};
    if (!GetObjectW(bmp, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof(bih);
    bih.biWidth = bm.bmWidth;
    bih.biHeight = bm.bmHeight;  // bottom-up, as .bmp files usually are
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    bih.biCompression = BI_RGB;
    // Each row is padded to a multiple of four bytes, so a width of 5 gives 15 bytes of pixels,
    // rounded up to 16.
    const DWORD stride = ((bm.bmWidth * 3 + 3) / 4) * 4;
    bih.biSizeImage = stride * bm.bmHeight;
    std::vector<BYTE> bits(bih.biSizeImage);
    // GetDIBits converts the bitmap into the 24-bit layout described by bih through a screen DC;
    // getting fewer than all rows back counts as failure.
    const int lines = GetDIBits(UniqueWindowDC::Client(nullptr).get(), bmp, 0, bm.bmHeight, bits.data(),
                                reinterpret_cast<BITMAPINFO*>(&bih), DIB_RGB_COLORS);
    if (lines != bm.bmHeight) return false;
    BITMAPFILEHEADER bfh{};
    bfh.bfType = 0x4D42;
    bfh.bfOffBits = sizeof(bfh) + sizeof(bih);
    bfh.bfSize = bfh.bfOffBits + bih.biSizeImage;
    const UniqueFile f(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return false;
    DWORD w1 = 0, w2 = 0, w3 = 0;
    // The chain stops at the first failed write, and only the pixel write's byte count is checked
    // against the expected size.
    return WriteFile(f.get(), &bfh, sizeof(bfh), &w1, nullptr) &&
           WriteFile(f.get(), &bih, sizeof(bih), &w2, nullptr) &&
           WriteFile(f.get(), bits.data(), bih.biSizeImage, &w3, nullptr) && w3 == bih.biSizeImage;
}

bool SavePng(HBITMAP bmp, const std::wstring& path) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // GDI+ is started and shut down around each save, so the caller never needs to hold a GDI+
    // session.
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
    bool ok = false;
    {
        Gdiplus::GpBitmap* image = nullptr;
        if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bmp, nullptr, &image) == Gdiplus::Ok) {
            // The PNG encoder's class id.
            const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
            ok = Gdiplus::DllExports::GdipSaveImageToFile(image, path.c_str(), &png, nullptr) == Gdiplus::Ok;
            // The image is disposed while GDI+ is still running, before GdiplusShutdown below.
            Gdiplus::DllExports::GdipDisposeImage(image);
        }
    }
    Gdiplus::GdiplusShutdown(token);
    return ok;
}

}  // namespace

bool SaveBitmap(HBITMAP bmp, const std::wstring& path) {
    if (EndsWithNoCase(path, L".png")) return SavePng(bmp, path);
    return SaveBmp(bmp, path);
}

}  // namespace shellhost
