#include "thumbext/picture/PictureBytes.h"

namespace picture_bytes {

namespace {

// A picture larger than this many pixels is not drawn into a thumbnail.
constexpr u64 kMaxDibPixels = u64{1} << 26;

// The colour masks of a bit-fields bitmap: each one run of set bits, none sharing a bit. The
// platform shifts and scales by them; a zero mask made it write through a null pointer.
bool MasksFit(DWORD red, DWORD green, DWORD blue) {
    auto oneRun = [](DWORD m) {
        if (m == 0) return false;
        while ((m & 1) == 0) m >>= 1;
        return (m & (m + 1)) == 0;
    };
    return oneRun(red) && oneRun(green) && oneRun(blue) && (red & green) == 0 && (red & blue) == 0 &&
           (green & blue) == 0;
}

}  // namespace

bool DibFits(const BYTE* bmi, u64 cbBmi, u64 cbBits, DWORD usage, u64 lines) {
    // DIB_PAL_INDICES (2): a bitmap without colour table, as masks are recorded.
    if (cbBmi < 12 || usage > 2) return false;
    const DWORD headerSize = Dw(bmi, 0);
    u64 width, height, planes, bpp, compression = BI_RGB, clrUsed = 0, sizeImage = 0;
    u64 entry = usage == DIB_PAL_COLORS ? 2 : usage == 2 ? 0 : 4;
    if (headerSize == 12) {  // the old core head
        width = Wd(bmi, 4);
        height = Wd(bmi, 6);
        planes = Wd(bmi, 8);
        bpp = Wd(bmi, 10);
        if (usage == DIB_RGB_COLORS) entry = 3;
    } else {
        if (headerSize < 40 || headerSize > cbBmi) return false;
        const LONG w = Lg(bmi, 4), h = Lg(bmi, 8);
        if (w <= 0 || h == 0 || h == LONG(0x80000000)) return false;
        width = static_cast<u64>(w);
        height = static_cast<u64>(h < 0 ? -static_cast<long long>(h) : h);
        planes = Wd(bmi, 12);
        bpp = Wd(bmi, 14);
        compression = Dw(bmi, 16);
        sizeImage = Dw(bmi, 20);
        clrUsed = Dw(bmi, 32);
        if (h < 0 && compression != BI_RGB && compression != BI_BITFIELDS) return false;
    }
    if (width == 0 || height == 0 || planes != 1) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (width > kMaxDibPixels || height > kMaxDibPixels || width * height > kMaxDibPixels) return false;
    u64 colours = clrUsed;
    if (bpp <= 8) {
        if (clrUsed > (u64{1} << bpp)) return false;
        if (colours == 0) colours = u64{1} << bpp;
    } else if (clrUsed > 256) {
        return false;
    }
    u64 masks = 0;
    switch (compression) {
        case BI_RGB:
            break;
        case BI_RLE8:
            if (bpp != 8) return false;
            break;
        case BI_RLE4:
            if (bpp != 4) return false;
            break;
        case BI_BITFIELDS:
            if (bpp != 16 && bpp != 32) return false;
            if (headerSize == 40) masks = 12;
            break;
        default:
            return false;  // pictures in pictures (JPEG, PNG) are not drawn
    }
    if (u64{headerSize} + masks + colours * entry > cbBmi) return false;
    if (compression == BI_BITFIELDS && !MasksFit(Dw(bmi, 40), Dw(bmi, 44), Dw(bmi, 48))) return false;
    if (compression == BI_RLE8 || compression == BI_RLE4) return sizeImage != 0 && sizeImage <= cbBits;
    const u64 stride = ((width * bpp + 31) / 32) * 4;
    const u64 need = stride * (lines ? lines : height);
    return lines <= height && need <= cbBits;
}

}  // namespace picture_bytes
