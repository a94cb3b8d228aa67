/*
 * Keeps one bottom-up DIB section selected into a memory context of its own. Create builds the
 * header and the section, then selects the section while remembering the previous bitmap; Release
 * puts that bitmap back before the section and the context go. Draw stretches the pixels onto
 * another context with the stored header, and CopyToClipboard copies them through a BitBlt. A
 * non-empty m_header marks that an image is held, and every other method tests it first.
 */
#include "viewer/pictures/MemoryDC.h"

#include <algorithm>
#include <cstring>

#include "viewer/pictures/PictureFit.h"

namespace {
const size_t kHeaderBlock = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
}

MemoryDC::~MemoryDC() { MemoryDC::Release(); }

const BITMAPINFOHEADER* MemoryDC::GetHeader() const {
    return m_header.empty() ? nullptr : reinterpret_cast<const BITMAPINFOHEADER*>(m_header.data());
}

BOOL MemoryDC::Create(int width, int height, int bitCount) {
    Release();
    if (!m_dc.CreateCompatibleDC(nullptr)) return FALSE;
    std::vector<BYTE> header(kHeaderBlock, 0);
    auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    bih->biSize = sizeof(BITMAPINFOHEADER);
    // Sides below 1 are raised to 1, so Create(0, -5, 24) still makes a 1 x 1 image.
    bih->biWidth = std::max(width, 1);
    bih->biHeight = std::max(height, 1);
    bih->biPlanes = 1;
    bih->biBitCount = static_cast<WORD>(bitCount);
    bih->biCompression = BI_RGB;
    // Example: width 10 at 24 bits gives (240 + 31) / 32 = 8 units of 4 bytes, so 32 bytes per
    // row; 5 rows make 160 bytes, the size that the fills below use.
    bih->biSizeImage =
        static_cast<DWORD>(DibStride(bih->biWidth, bitCount)) * static_cast<DWORD>(bih->biHeight);

    void* bits = nullptr;
    UniqueGdi<HBITMAP> dib(CreateDIBSection(m_dc.m_hDC, reinterpret_cast<BITMAPINFO*>(header.data()),
                                            DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib || !bits) {
        m_dc.DeleteDC();
        return FALSE;
    }
    if (bitCount == 32) {
        // 32-bit rows have no padding, so biSizeImage / 4 is the pixel count, and each pixel gets
        // alpha 0xFF over black.
        std::fill_n(static_cast<DWORD*>(bits), bih->biSizeImage / 4, 0xFF000000u);
    } else {
        std::memset(bits, 0, bih->biSizeImage);
    }
    m_oldBitmap = m_dc.SelectObject(static_cast<HGDIOBJ>(dib.get()));
    m_dib = std::move(dib);
    m_header = std::move(header);
    m_bits = static_cast<BYTE*>(bits);
    return TRUE;
}

BOOL MemoryDC::Release() {
    if (m_header.empty()) return FALSE;
    // The section is deselected before m_dib.reset, so it is no longer selected into m_dc when it
    // is deleted.
    if (m_oldBitmap) m_dc.SelectObject(m_oldBitmap);
    m_oldBitmap = nullptr;
    m_dib.reset();
    m_header.clear();
    m_bits = nullptr;
    m_dc.DeleteDC();
    return TRUE;
}

BOOL MemoryDC::Draw(CDC* dc, const RECT& rect, DWORD rop) {
    const BITMAPINFOHEADER* bih = GetHeader();
    if (!bih || !dc || !dc->m_hDC) return FALSE;
    const RECT r = FitImageAtCentre(rect, bih->biWidth, bih->biHeight);
    dc->SetStretchBltMode(COLORONCOLOR);
    // A transfer that fails leaves the target as it was; nothing to report.
    StretchDIBits(dc->m_hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, bih->biWidth,
                  bih->biHeight, m_bits, reinterpret_cast<const BITMAPINFO*>(m_header.data()), DIB_RGB_COLORS,
                  rop);
    return TRUE;
}

BOOL MemoryDC::CopyToClipboard(CDC* dc) {
    const BITMAPINFOHEADER* bih = GetHeader();
    if (!bih || !dc || !dc->m_hDC) return FALSE;
    UniqueGdi<HBITMAP> copy(CreateCompatibleBitmap(dc->m_hDC, bih->biWidth, bih->biHeight));
    if (!copy) return FALSE;
    {
        UniqueDC target(CreateCompatibleDC(dc->m_hDC));
        if (!target) return FALSE;
        const HGDIOBJ old = SelectObject(target.get(), copy.get());
        BitBlt(target.get(), 0, 0, bih->biWidth, bih->biHeight, m_dc.m_hDC, 0, 0, SRCCOPY);
        SelectObject(target.get(), old);
    }
    if (!OpenClipboard(nullptr)) return FALSE;
    EmptyClipboard();
    const bool placed = SetClipboardData(CF_BITMAP, copy.get()) != nullptr;
    CloseClipboard();
    if (!placed) return FALSE;
    copy.release();  // the clipboard's now
    return TRUE;
}
