// MemoryDC: a device-independent image with a memory device context drawing into it, for one
// drawing (the list plays each picture into one, then copies it to the screen).
#pragma once

#include <windows.h>

#include <vector>

#include "classlib/CDC.h"
#include "classlib/Handles.h"

class MemoryDC {
public:
    MemoryDC() = default;
    // Releases the image.
    virtual ~MemoryDC();
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;

    // A bottom-up image of width x height (each at least 1) at the bit count, with a context
    // drawing into it; 32-bit images start opaque black, others all zero. An image already held
    // is released first. FALSE when the context or the image cannot be made.
    virtual BOOL Create(int width, int height, int bitCount);
    // Gives the image up. FALSE when there was none.
    virtual BOOL Release();
    // The memory context drawing into the image.
    virtual CDC* GetDC() { return &m_dc; }
    // The whole image fitted into rect (aspect ratio kept, centred; an empty rect: its own size
    // at 0, 0) with the raster operation. FALSE without an image.
    virtual BOOL Draw(CDC* dc, const RECT& rect, DWORD rop);
    // The image as a CF_BITMAP compatible with dc on the clipboard (which then owns it). FALSE
    // without an image or when the clipboard refuses.
    virtual BOOL CopyToClipboard(CDC* dc);
    // A query with nothing behind it in this class: always 0.
    virtual int Query() { return 0; }

    // The image's header and pixels (bottom-up rows of DibStride bytes), null without an image.
    const BITMAPINFOHEADER* GetHeader() const;
    BYTE* GetBits() const { return m_bits; }

private:
    CDC m_dc;
    UniqueGdi<HBITMAP> m_dib;
    HGDIOBJ m_oldBitmap = nullptr;
    // BITMAPINFOHEADER and room for 256 colour entries.
    std::vector<BYTE> m_header;
    BYTE* m_bits = nullptr;
};
