#include "thumbext/picture/PictureCheck.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using u64 = unsigned long long;

DWORD Dw(const BYTE* p, size_t at) {
    DWORD v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}
WORD Wd(const BYTE* p, size_t at) {
    WORD v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}
LONG Lg(const BYTE* p, size_t at) { return static_cast<LONG>(Dw(p, at)); }

PictureVerdict Fail(const char* why) {
    PictureVerdict v;
    v.why = why;
    return v;
}

PictureVerdict Passed(u64 records, u64 bytes) {
    PictureVerdict v;
    v.ok = true;
    v.records = static_cast<size_t>(records);
    v.bytes = static_cast<size_t>(bytes);
    return v;
}

// Range [off, off + len) inside [0, size), in 64 bits so that no sum wraps.
bool Inside(u64 off, u64 len, u64 size) { return off <= size && len <= size - off; }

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

// A device-independent bitmap of a record: its info block of cbBmi bytes at bmi (inside the
// record) and its bits of cbBits bytes; lines: how many lines the bits must hold (0: all of
// them). usage: DIB_RGB_COLORS or DIB_PAL_COLORS.
bool DibFits(const BYTE* bmi, u64 cbBmi, u64 cbBits, DWORD usage, u64 lines = 0) {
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

// The same for a bitmap given by offsets and sizes in an EMF record of recSize bytes. An offset of
// 0 means no bitmap, which is allowed when `optional`.
bool EmfDib(const BYTE* r, u64 recSize, size_t offBmiAt, DWORD usage, bool optional, u64 lines = 0) {
    const u64 offBmi = Dw(r, offBmiAt), cbBmi = Dw(r, offBmiAt + 4);
    const u64 offBits = Dw(r, offBmiAt + 8), cbBits = Dw(r, offBmiAt + 12);
    if (offBmi == 0 && optional) return true;
    if (offBmi < 8 || !Inside(offBmi, cbBmi, recSize) || !Inside(offBits, cbBits, recSize)) return false;
    return DibFits(r + offBmi, cbBmi, cbBits, usage, lines);
}

// Region data (RGNDATAHEADER and its rectangles) of cb bytes at off inside the record.
bool RegionFits(const BYTE* r, u64 recSize, u64 off, u64 cb, bool emptyAllowed) {
    if (cb == 0) return emptyAllowed;
    if (!Inside(off, cb, recSize) || cb < 32) return false;
    const u64 headerSize = Dw(r, off), type = Dw(r, off + 4), count = Dw(r, off + 8);
    return headerSize == 32 && type == RDH_RECTANGLES && count * 16 <= cb - 32;
}

// One text of a text record: emrtext at `at`, characters of `unit` bytes.
bool EmfTextFits(const BYTE* r, u64 recSize, size_t at, u64 unit) {
    if (!Inside(at, 40, recSize)) return false;
    const u64 chars = Dw(r, at + 8), offString = Dw(r, at + 12), options = Dw(r, at + 16),
              offDx = Dw(r, at + 36);
    if (chars == 0) return true;
    if (!Inside(offString, chars * unit, recSize)) return false;
    const u64 dxUnit = (options & ETO_PDY) ? 8 : 4;
    return offDx == 0 || Inside(offDx, chars * dxUnit, recSize);
}

// Smallest size of each record type the check knows (0: not played).
u64 EmfMinSize(DWORD type) {
    switch (type) {
        case EMR_HEADER:
            return 88;
        case EMR_POLYBEZIER:
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
        case EMR_POLYBEZIER16:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16:
        case EMR_POLYDRAW:
        case EMR_POLYDRAW16:
        case EMR_CREATEPEN:
        case EMR_ANGLEARC:
        case EMR_INVERTRGN:
        case EMR_PAINTRGN:
            return 28;
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16:
        case EMR_SETWORLDTRANSFORM:
        case EMR_ROUNDRECT:
        case EMR_SETCOLORADJUSTMENT:
        case EMR_FILLRGN:
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT:
            return 32;
        case EMR_SETWINDOWEXTEX:
        case EMR_SETWINDOWORGEX:
        case EMR_SETVIEWPORTEXTEX:
        case EMR_SETVIEWPORTORGEX:
        case EMR_SETBRUSHORGEX:
        case EMR_OFFSETCLIPRGN:
        case EMR_MOVETOEX:
        case EMR_LINETO:
        case EMR_RESIZEPALETTE:
        case EMR_EXTSELECTCLIPRGN:
        case 120:
            return 16;
        case EMR_EOF:
        case EMR_SETPIXELV:
        case EMR_CREATEPALETTE:
        case EMR_SETPALETTEENTRIES:
            return 20;
        case EMR_SETMAPPERFLAGS:
        case EMR_SETMAPMODE:
        case EMR_SETBKMODE:
        case EMR_SETPOLYFILLMODE:
        case EMR_SETROP2:
        case EMR_SETSTRETCHBLTMODE:
        case EMR_SETTEXTALIGN:
        case EMR_SETTEXTCOLOR:
        case EMR_SETBKCOLOR:
        case EMR_RESTOREDC:
        case EMR_SELECTOBJECT:
        case EMR_DELETEOBJECT:
        case EMR_SELECTPALETTE:
        case EMR_SETARCDIRECTION:
        case EMR_SETMITERLIMIT:
        case EMR_SELECTCLIPPATH:
        case EMR_GDICOMMENT:
        case EMR_SETICMMODE:
        case EMR_SETLAYOUT:
            return 12;
        case EMR_SETMETARGN:
        case EMR_SAVEDC:
        case EMR_REALIZEPALETTE:
        case EMR_BEGINPATH:
        case EMR_ENDPATH:
        case EMR_CLOSEFIGURE:
        case EMR_FLATTENPATH:
        case EMR_WIDENPATH:
        case EMR_ABORTPATH:
            return 8;
        case EMR_EXCLUDECLIPRECT:
        case EMR_INTERSECTCLIPRECT:
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX:
        case EMR_CREATEBRUSHINDIRECT:
        case EMR_ELLIPSE:
        case EMR_RECTANGLE:
        case EMR_EXTFLOODFILL:
        case EMR_FILLPATH:
        case EMR_STROKEANDFILLPATH:
        case EMR_STROKEPATH:
            return 24;
        case EMR_MODIFYWORLDTRANSFORM:
            return 36;
        case EMR_ARC:
        case EMR_CHORD:
        case EMR_PIE:
        case EMR_ARCTO:
        case EMR_FRAMERGN:
            return 40;
        case EMR_BITBLT:
            return 100;
        case EMR_STRETCHBLT:
        case EMR_ALPHABLEND:
        case EMR_TRANSPARENTBLT:
            return 108;
        case EMR_MASKBLT:
            return 128;
        case EMR_PLGBLT:
            return 140;
        case EMR_SETDIBITSTODEVICE:
        case EMR_EXTTEXTOUTA:
        case EMR_EXTTEXTOUTW:
            return 76;
        case EMR_POLYTEXTOUTA:
        case EMR_POLYTEXTOUTW:
            return 40;
        case EMR_STRETCHDIBITS:
            return 80;
        case EMR_EXTCREATEFONTINDIRECTW:
            return 12 + sizeof(LOGFONTW);
        case EMR_EXTCREATEPEN:
            return 52;
        case EMR_GRADIENTFILL:
            return 36;
        default:
            return 0;
    }
}

// A handle index used by a record: a stock object (high bit), or a slot of the handle table.
bool UsedHandle(DWORD index, DWORD handles, bool stockAllowed) {
    if (stockAllowed && (index & 0x80000000u)) return (index & 0x7FFFFFFFu) <= STOCK_LAST;
    return index < handles;
}

// The fields of one record (r, of n bytes, its size checked) against its size and the header.
// The bounds of a bitmap record are upright, or the empty mark (right and bottom one short):
// the platform's player sizes its work by them, and bounds turned inside out kept one record
// busy for seconds.
bool BoundsUpright(const BYTE* r) {
    const long long left = Lg(r, 8), top = Lg(r, 12), right = Lg(r, 16), bottom = Lg(r, 20);
    return right >= left - 1 && bottom >= top - 1;
}

bool EmfRecordFits(const BYTE* r, u64 n, DWORD type, DWORD handles) {
    switch (type) {
        case EMR_POLYBEZIER:
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
            return u64{Dw(r, 24)} * 8 <= n - 28;
        case EMR_POLYBEZIER16:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16:
            return u64{Dw(r, 24)} * 4 <= n - 28;
        case EMR_POLYDRAW:
            return u64{Dw(r, 24)} * 9 <= n - 28;
        case EMR_POLYDRAW16:
            return u64{Dw(r, 24)} * 5 <= n - 28;
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16: {
            const u64 polys = Dw(r, 24), points = Dw(r, 28);
            const u64 pointSize = (type == EMR_POLYPOLYLINE || type == EMR_POLYPOLYGON) ? 8 : 4;
            if (polys * 4 + points * pointSize > n - 32) return false;
            u64 sum = 0;
            for (u64 i = 0; i < polys; ++i) sum += Dw(r, 32 + i * 4);
            return sum <= points;
        }
        case EMR_EOF: {
            const u64 entries = Dw(r, 8), off = Dw(r, 12);
            return entries == 0 || Inside(off, entries * 4, n);
        }
        case EMR_CREATEPEN:
        case EMR_EXTCREATEFONTINDIRECTW:
            return Dw(r, 8) != 0 && Dw(r, 8) < handles;
        case EMR_CREATEBRUSHINDIRECT: {
            // Brushes given by a pointer or a handle cannot come from a file.
            const DWORD style = Dw(r, 12);
            if (style != BS_SOLID && style != BS_NULL && !(style == BS_HATCHED && Dw(r, 20) <= HS_DIAGCROSS))
                return false;
            return Dw(r, 8) != 0 && Dw(r, 8) < handles;
        }
        case EMR_SELECTOBJECT:
        case EMR_SELECTPALETTE:
            return UsedHandle(Dw(r, 8), handles, true);
        case EMR_DELETEOBJECT:
            return Dw(r, 8) != 0 && UsedHandle(Dw(r, 8), handles, false);
        case EMR_CREATEPALETTE: {
            if (Dw(r, 8) == 0 || Dw(r, 8) >= handles) return false;
            const u64 entries = Wd(r, 14);
            return 16 + entries * 4 <= n;
        }
        case EMR_SETPALETTEENTRIES:
            return UsedHandle(Dw(r, 8), handles, false) && u64{Dw(r, 16)} * 4 <= n - 20;
        case EMR_RESIZEPALETTE:
            return UsedHandle(Dw(r, 8), handles, false) && Dw(r, 12) <= 1024;
        case EMR_GDICOMMENT:
            return u64{Dw(r, 8)} <= n - 12;
        case EMR_FILLRGN:
            return UsedHandle(Dw(r, 28), handles, true) && RegionFits(r, n, 32, Dw(r, 24), false);
        case EMR_FRAMERGN:
            return UsedHandle(Dw(r, 28), handles, true) && RegionFits(r, n, 40, Dw(r, 24), false);
        case EMR_INVERTRGN:
        case EMR_PAINTRGN:
            return RegionFits(r, n, 28, Dw(r, 24), false);
        case EMR_EXTSELECTCLIPRGN:
            return RegionFits(r, n, 16, Dw(r, 8), Dw(r, 12) == RGN_COPY);
        case EMR_EXTTEXTOUTW:
            return EmfTextFits(r, n, 36, 2);
        case EMR_EXTTEXTOUTA:
            return EmfTextFits(r, n, 36, 1);
        case EMR_POLYTEXTOUTW:
        case EMR_POLYTEXTOUTA: {
            const u64 count = Dw(r, 36);
            if (count * 40 > n - 40) return false;
            for (u64 i = 0; i < count; ++i)
                if (!EmfTextFits(r, n, static_cast<size_t>(40 + i * 40), type == EMR_POLYTEXTOUTW ? 2 : 1))
                    return false;
            return true;
        }
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_ALPHABLEND:
        case EMR_TRANSPARENTBLT:
            return BoundsUpright(r) && EmfDib(r, n, 84, Dw(r, 80), type == EMR_BITBLT);
        case EMR_MASKBLT:
            return BoundsUpright(r) && EmfDib(r, n, 84, Dw(r, 80), false) &&
                   EmfDib(r, n, 112, Dw(r, 108), true);
        case EMR_PLGBLT:
            return BoundsUpright(r) && EmfDib(r, n, 96, Dw(r, 92), false) &&
                   EmfDib(r, n, 124, Dw(r, 120), true);
        case EMR_SETDIBITSTODEVICE:
            return BoundsUpright(r) && EmfDib(r, n, 48, Dw(r, 64), false, Dw(r, 72));
        case EMR_STRETCHDIBITS:
            return BoundsUpright(r) && EmfDib(r, n, 48, Dw(r, 64), false);
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT:
            return Dw(r, 8) != 0 && Dw(r, 8) < handles && EmfDib(r, n, 16, Dw(r, 12), false);
        case EMR_EXTCREATEPEN: {
            if (Dw(r, 8) == 0 || Dw(r, 8) >= handles) return false;
            // Brushes given by a pointer or a handle cannot come from a file.
            const DWORD style = Dw(r, 36);
            if (style != BS_SOLID && style != BS_NULL && !(style == BS_HATCHED && Dw(r, 44) <= HS_DIAGCROSS))
                return false;
            const u64 entries = Dw(r, 48);
            if (52 + entries * 4 > n) return false;
            return EmfDib(r, n, 12, DIB_RGB_COLORS, true);
        }
        case EMR_GRADIENTFILL: {
            const u64 vertices = Dw(r, 24), shapes = Dw(r, 28), mode = Dw(r, 32);
            const u64 indices = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
            if (mode != GRADIENT_FILL_TRIANGLE && mode != GRADIENT_FILL_RECT_H &&
                mode != GRADIENT_FILL_RECT_V)
                return false;
            if (vertices * 16 + shapes * indices * 4 > n - 36) return false;
            const u64 at = 36 + vertices * 16;
            for (u64 i = 0; i < shapes * indices; ++i)
                if (Dw(r, static_cast<size_t>(at + i * 4)) >= vertices) return false;
            return true;
        }
        default:
            return true;
    }
}

}  // namespace

bool IsPlayedEmfRecord(DWORD type) { return EmfMinSize(type) != 0; }

PictureVerdict CheckEmfBytes(const BYTE* data, size_t size) {
    if (!data || size < 88 + 20) return Fail("shorter than a header and an end");
    if (Dw(data, 0) != EMR_HEADER) return Fail("no header record");
    const u64 headerSize = Dw(data, 4);
    if (Dw(data, 40) != ENHMETA_SIGNATURE) return Fail("signature");
    if (Dw(data, 44) != 0x10000) return Fail("version");
    const u64 bytes = Dw(data, 48), records = Dw(data, 52), handles = Wd(data, 56);
    if (bytes > size || bytes % 4 != 0) return Fail("byte count against the file size");
    if (headerSize < 88 || headerSize % 4 != 0 || headerSize + 20 > bytes) return Fail("header size");
    if (handles == 0) return Fail("handle count");
    const u64 descChars = Dw(data, 60), descOff = Dw(data, 64);
    if (descChars != 0 && !Inside(descOff, descChars * 2, headerSize)) return Fail("description");
    if (headerSize >= 100) {
        const u64 cbPixelFormat = Dw(data, 88), offPixelFormat = Dw(data, 92);
        if (cbPixelFormat != 0 && !Inside(offPixelFormat, cbPixelFormat, headerSize))
            return Fail("pixel format");
    }
    u64 count = 0;
    u64 off = 0;
    bool ended = false;
    // States saved and not yet restored: a restore goes back one to that many of them. The
    // platform's player trusts the count it is given, and a restore by the least integer read
    // through a null pointer.
    u64 saved = 0;
    while (off < bytes) {
        if (ended) return Fail("records after the end record");
        if (!Inside(off, 8, bytes)) return Fail("record head outside the picture");
        const BYTE* r = data + off;
        const DWORD type = Dw(r, 0);
        const u64 n = Dw(r, 4);
        if (n < 8 || n % 4 != 0 || !Inside(off, n, bytes)) return Fail("record size");
        if ((type == EMR_HEADER) != (off == 0)) return Fail("header record not first or not alone");
        const u64 least = EmfMinSize(type);
        if (least != 0) {
            if (n < least) return Fail("record shorter than its fields");
            if (!EmfRecordFits(r, n, type, static_cast<DWORD>(handles))) {
                PictureVerdict v = Fail("record fields");
                v.type = type;
                return v;
            }
        }
        if (type == EMR_SAVEDC) ++saved;
        if (type == EMR_RESTOREDC) {
            const LONG relative = Lg(r, 8);
            if (relative >= 0 || static_cast<u64>(-static_cast<long long>(relative)) > saved) {
                PictureVerdict v = Fail("restore of a state never saved");
                v.type = type;
                return v;
            }
            saved -= static_cast<u64>(-static_cast<long long>(relative));
        }
        if (type == EMR_EOF) ended = true;
        off += n;
        ++count;
    }
    if (!ended) return Fail("no end record last");
    if (count != records) return Fail("record count");
    return Passed(count, bytes);
}

// ---- WMF --------------------------------------------------------------------------------------

namespace {

// The smallest number of parameter words of each WMF record the check knows; -1: refused.
int WmfMinParams(WORD function) {
    switch (function) {
        case META_SAVEDC:
        case META_REALIZEPALETTE:
            return 0;
        case META_SETBKMODE:
        case META_SETMAPMODE:
        case META_SETROP2:
        case META_SETRELABS:
        case META_SETPOLYFILLMODE:
        case META_SETSTRETCHBLTMODE:
        case META_SETTEXTCHAREXTRA:
        case META_RESTOREDC:
        case META_INVERTREGION:
        case META_PAINTREGION:
        case META_SELECTCLIPREGION:
        case META_SELECTOBJECT:
        case META_SETTEXTALIGN:
        case META_SELECTPALETTE:
        case META_RESIZEPALETTE:
        case META_DELETEOBJECT:
            return 1;
        case META_SETBKCOLOR:
        case META_SETTEXTCOLOR:
        case META_SETTEXTJUSTIFICATION:
        case META_SETWINDOWORG:
        case META_SETWINDOWEXT:
        case META_SETVIEWPORTORG:
        case META_SETVIEWPORTEXT:
        case META_OFFSETWINDOWORG:
        case META_OFFSETVIEWPORTORG:
        case META_LINETO:
        case META_MOVETO:
        case META_OFFSETCLIPRGN:
        case META_FILLREGION:
        case META_SETMAPPERFLAGS:
        case META_DIBCREATEPATTERNBRUSH:
        case META_ESCAPE:
        case META_ANIMATEPALETTE:
        case META_SETPALENTRIES:
        case META_CREATEPALETTE:
            return 2;
        case META_SCALEWINDOWEXT:
        case META_SCALEVIEWPORTEXT:
        case META_EXCLUDECLIPRECT:
        case META_INTERSECTCLIPRECT:
        case META_ELLIPSE:
        case META_FLOODFILL:
        case META_RECTANGLE:
        case META_SETPIXEL:
        case META_FRAMEREGION:
        case META_EXTTEXTOUT:
        case META_CREATEBRUSHINDIRECT:
            return 4;
        case META_EXTFLOODFILL:
        case META_CREATEPENINDIRECT:
            return 5;
        case META_ROUNDRECT:
        case META_PATBLT:
            return 6;
        case META_ARC:
        case META_PIE:
        case META_CHORD:
            return 8;
        case META_CREATEFONTINDIRECT:
            return 9;
        case META_DIBBITBLT:
            return 9;
        case META_SETDIBTODEV:
            return 9;
        case META_DIBSTRETCHBLT:
            return 10;
        case META_STRETCHDIB:
            return 11;
        case META_TEXTOUT:
        case META_POLYGON:
        case META_POLYLINE:
        case META_POLYPOLYGON:
            return 1;
        default:
            return -1;
    }
}

// A packed DIB (info, colours, bits) of `avail` bytes.
bool PackedDibFits(const BYTE* dib, u64 avail, DWORD usage, u64 lines = 0) {
    if (avail < 12) return false;
    const DWORD headerSize = Dw(dib, 0);
    if (headerSize != 12 && (headerSize < 40 || headerSize > avail)) return false;
    // The info block's size is found by trying the colour table the head asks for.
    u64 bpp = headerSize == 12 ? Wd(dib, 10) : Wd(dib, 14);
    u64 clrUsed = headerSize == 12 ? 0 : Dw(dib, 32);
    u64 compression = headerSize == 12 ? BI_RGB : Dw(dib, 16);
    if (bpp > 32) return false;
    u64 colours = bpp <= 8 ? (clrUsed ? clrUsed : (u64{1} << bpp)) : clrUsed;
    if (colours > 256) return false;
    const u64 entry = usage == DIB_PAL_COLORS ? 2 : (headerSize == 12 ? 3 : 4);
    const u64 masks = (compression == BI_BITFIELDS && headerSize == 40) ? 12 : 0;
    const u64 info = headerSize + masks + colours * entry;
    if (info > avail) return false;
    return DibFits(dib, info, avail - info, usage, lines);
}

}  // namespace

bool IsPlayedWmfRecord(WORD function) { return function != META_ESCAPE && WmfMinParams(function) >= 0; }

PictureVerdict CheckWmfBytes(const BYTE* data, size_t size) {
    if (!data || size < 18 + 6) return Fail("shorter than a header and an end");
    const WORD type = Wd(data, 0), headerWords = Wd(data, 2), version = Wd(data, 4);
    if ((type != 1 && type != 2) || headerWords != 9) return Fail("header");
    if (version != 0x300 && version != 0x100) return Fail("version");
    const u64 bytes = u64{Dw(data, 6)} * 2, objects = Wd(data, 10);
    if (bytes > size || bytes < 18 + 6) return Fail("size against the file size");
    u64 off = 18, count = 0;
    bool ended = false;
    while (off < bytes) {
        if (ended) return Fail("records after the end record");
        if (!Inside(off, 6, bytes)) return Fail("record head outside the picture");
        const BYTE* r = data + off;
        const u64 words = Dw(r, 0);
        const WORD function = Wd(r, 4);
        if (words < 3 || !Inside(off, words * 2, bytes)) return Fail("record size");
        const u64 params = words - 3;
        const BYTE* p = r + 6;
        auto param = [&](u64 i) -> u64 { return Wd(p, static_cast<size_t>(i * 2)); };
        if (function == 0) {
            ended = true;
        } else {
            const int least = WmfMinParams(function);
            if (least < 0) return Fail("record the check does not know");
            if (params < static_cast<u64>(least)) return Fail("record shorter than its fields");
            bool fits = true;
            switch (function) {
                case META_SELECTOBJECT:
                case META_DELETEOBJECT:
                case META_SELECTPALETTE:
                case META_SELECTCLIPREGION:
                case META_INVERTREGION:
                case META_PAINTREGION:
                    fits = param(0) < objects;
                    break;
                case META_FILLREGION:
                case META_FRAMEREGION:
                    fits = param(0) < objects && param(1) < objects;
                    break;
                case META_POLYGON:
                case META_POLYLINE:
                    fits = 1 + 2 * param(0) <= params;
                    break;
                case META_POLYPOLYGON: {
                    const u64 polys = param(0);
                    fits = 1 + polys <= params;
                    u64 points = 0;
                    for (u64 i = 0; fits && i < polys; ++i) points += param(1 + i);
                    fits = fits && 1 + polys + 2 * points <= params;
                    break;
                }
                case META_TEXTOUT:
                    fits = 1 + (param(0) + 1) / 2 + 2 <= params;
                    break;
                case META_EXTTEXTOUT: {
                    const u64 rect = (param(3) & (ETO_OPAQUE | ETO_CLIPPED)) ? 4 : 0;
                    fits = 4 + rect + (param(2) + 1) / 2 <= params;
                    break;
                }
                case META_CREATEBRUSHINDIRECT:
                    // Brushes given by a pointer or a handle cannot come from a file.
                    fits = param(0) == BS_SOLID || param(0) == BS_NULL ||
                           (param(0) == BS_HATCHED && param(3) <= HS_DIAGCROSS);
                    break;
                case META_ESCAPE:
                    fits = 2 + (param(1) + 1) / 2 <= params;
                    break;
                case META_CREATEPALETTE:
                    fits = 2 + 2 * param(1) <= params && param(1) >= 1;
                    break;
                case META_SETPALENTRIES:
                case META_ANIMATEPALETTE:
                    fits = 2 + 2 * param(1) <= params;
                    break;
                case META_DIBBITBLT:
                    fits = words == 12 || PackedDibFits(p + 16, (params - 8) * 2, DIB_RGB_COLORS);
                    break;
                case META_DIBSTRETCHBLT:
                    fits = params > 10 && PackedDibFits(p + 20, (params - 10) * 2, DIB_RGB_COLORS);
                    break;
                case META_STRETCHDIB:
                    fits = params > 11 && param(2) <= DIB_PAL_COLORS &&
                           PackedDibFits(p + 22, (params - 11) * 2, static_cast<DWORD>(param(2)));
                    break;
                case META_SETDIBTODEV:
                    fits = params > 9 && param(0) <= DIB_PAL_COLORS &&
                           PackedDibFits(p + 18, (params - 9) * 2, static_cast<DWORD>(param(0)), param(1));
                    break;
                case META_DIBCREATEPATTERNBRUSH:
                    fits = params > 2 && param(1) <= DIB_PAL_COLORS &&
                           PackedDibFits(p + 4, (params - 2) * 2, static_cast<DWORD>(param(1)));
                    break;
                case META_CREATEFONTINDIRECT: {
                    // The face name ends inside the record.
                    const BYTE* face = p + 18;
                    const u64 room = (params - 9) * 2;
                    fits = room > 0 && std::memchr(face, 0, static_cast<size_t>(room)) != nullptr;
                    break;
                }
                default:
                    break;
            }
            if (!fits) {
                PictureVerdict v = Fail("record fields");
                v.type = function;
                return v;
            }
        }
        off += words * 2;
        ++count;
    }
    if (!ended) return Fail("no end record last");
    return Passed(count, bytes);
}

// ---- playing ----------------------------------------------------------------------------------

namespace {

// ---- reach: what one drawing call may be asked to cover --------------------------------------
// The platform draws a shape, a pen stroke or a glyph in one call, and its cost grows with the
// shape's size in device pixels, not with what is left after clipping: an ellipse two billion
// pixels wide, or a line drawn with such a pen, keeps a single call busy for minutes, which no
// budget between records can stop. So before a record draws, its coordinates, the present pen and
// (for text) the present font are mapped to the device; beyond these bounds playing ends there.
// A real picture fitted into a thumbnail stays far inside them.
constexpr double kReachPixels = 65536;  // any coordinate a shape reaches
constexpr double kPenPixels = 32768;    // the width of a stroke
constexpr double kGlyphPixels = 8192;   // the height or width of a font

// The present mapping of a context from logical to device coordinates.
struct DeviceMap {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    double Scale() const {
        return std::max(std::fabs(m11) + std::fabs(m21), std::fabs(m12) + std::fabs(m22));
    }
};

DeviceMap ReadDeviceMap(HDC dc) {
    XFORM w = {1, 0, 0, 1, 0, 0};
    GetWorldTransform(dc, &w);
    POINT wo = {}, vo = {};
    SIZE we = {1, 1}, ve = {1, 1};
    GetWindowOrgEx(dc, &wo);
    GetViewportOrgEx(dc, &vo);
    GetWindowExtEx(dc, &we);
    GetViewportExtEx(dc, &ve);
    const double sx = we.cx ? static_cast<double>(ve.cx) / we.cx : 1;
    const double sy = we.cy ? static_cast<double>(ve.cy) / we.cy : 1;
    DeviceMap m;
    m.m11 = w.eM11 * sx;
    m.m21 = w.eM21 * sx;
    m.dx = (w.eDx - wo.x) * sx + vo.x;
    m.m12 = w.eM12 * sy;
    m.m22 = w.eM22 * sy;
    m.dy = (w.eDy - wo.y) * sy + vo.y;
    return m;
}

// Where a logical rectangle's corners land on the device: an affine map takes the rectangle's
// points no further than its corners. Not `valid` when a corner lands on no number.
struct DeviceBox {
    bool valid = true;
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    double Reach() const {
        return std::max(std::max(std::fabs(left), std::fabs(right)),
                        std::max(std::fabs(top), std::fabs(bottom)));
    }
};

DeviceBox MapBox(const DeviceMap& m, double left, double top, double right, double bottom) {
    DeviceBox d;
    for (const double x : {left, right}) {
        for (const double y : {top, bottom}) {
            const double px = x * m.m11 + y * m.m21 + m.dx, py = x * m.m12 + y * m.m22 + m.dy;
            if (std::isnan(px) || std::isnan(py)) d.valid = false;
            d.left = std::min(d.left, px);
            d.top = std::min(d.top, py);
            d.right = std::max(d.right, px);
            d.bottom = std::max(d.bottom, py);
        }
    }
    return d;
}

// Logical width of the pen selected into dc (0 for a cosmetic one).
double PenWidth(HDC dc) {
    HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
    if (!pen) return 0;
    const int size = GetObjectW(pen, 0, nullptr);
    if (size == static_cast<int>(sizeof(LOGPEN))) {
        LOGPEN lp = {};
        GetObjectW(pen, sizeof lp, &lp);
        return std::fabs(static_cast<double>(lp.lopnWidth.x));
    }
    if (size < static_cast<int>(offsetof(EXTLOGPEN, elpBrushStyle))) return 0;
    std::vector<BYTE> buf(static_cast<size_t>(size));
    if (GetObjectW(pen, size, buf.data()) != size) return 0;
    EXTLOGPEN ep;
    std::memcpy(&ep, buf.data(), std::min(sizeof ep, buf.size()));
    if ((ep.elpPenStyle & PS_TYPE_MASK) == PS_COSMETIC) return 0;
    return static_cast<double>(ep.elpWidth);
}

// Logical height and width of the font selected into dc.
double FontSize(HDC dc) {
    LOGFONTW lf = {};
    HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
    if (!font || GetObjectW(font, sizeof lf, &lf) == 0) return 0;
    return std::max(std::fabs(static_cast<double>(lf.lfHeight)), std::fabs(static_cast<double>(lf.lfWidth)));
}

// What a record draws in logical coordinates: its points, through `point`. False for a record
// that draws nothing with a shape (state, objects, bitmaps, which are checked on their own).
template <typename Point>
bool EmfRecordPoints(const BYTE* r, u64 n, DWORD type, bool& text, Point point) {
    auto pointsOf = [&](u64 at, u64 count, bool small) {
        const u64 unit = small ? 4 : 8;
        for (u64 i = 0; i < count && at + (i + 1) * unit <= n; ++i) {
            const size_t p = static_cast<size_t>(at + i * unit);
            if (small)
                point(static_cast<SHORT>(Wd(r, p)), static_cast<SHORT>(Wd(r, p + 2)));
            else
                point(Lg(r, p), Lg(r, p + 4));
        }
    };
    switch (type) {
        case EMR_ELLIPSE:
        case EMR_RECTANGLE:
        case EMR_ROUNDRECT:
        case EMR_ARC:
        case EMR_ARCTO:
        case EMR_CHORD:
        case EMR_PIE:
            point(Lg(r, 8), Lg(r, 12));
            point(Lg(r, 16), Lg(r, 20));
            if (type == EMR_ROUNDRECT)
                point(static_cast<double>(Lg(r, 8)) + Lg(r, 24), Lg(r, 12) + static_cast<double>(Lg(r, 28)));
            return true;
        case EMR_ANGLEARC: {
            const double x = Lg(r, 8), y = Lg(r, 12), radius = Dw(r, 16);
            point(x - radius, y - radius);
            point(x + radius, y + radius);
            return true;
        }
        case EMR_MOVETOEX:
        case EMR_LINETO:
            point(Lg(r, 8), Lg(r, 12));
            return true;
        case EMR_POLYBEZIER:
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
        case EMR_POLYDRAW:
            pointsOf(28, Dw(r, 24), false);
            return true;
        case EMR_POLYBEZIER16:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16:
        case EMR_POLYDRAW16:
            pointsOf(28, Dw(r, 24), true);
            return true;
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16: {
            const u64 polys = Dw(r, 24);
            const bool small = type == EMR_POLYPOLYLINE16 || type == EMR_POLYPOLYGON16;
            pointsOf(32 + polys * 4, Dw(r, 28), small);
            return true;
        }
        case EMR_STROKEPATH:
        case EMR_STROKEANDFILLPATH:
        case EMR_FILLPATH:
        case EMR_FILLRGN:
        case EMR_FRAMERGN:
        case EMR_PAINTRGN:
        case EMR_INVERTRGN:
            return true;  // the shape was checked as it was made; the pen still counts
        case EMR_EXTTEXTOUTA:
        case EMR_EXTTEXTOUTW:
        case EMR_POLYTEXTOUTA:
        case EMR_POLYTEXTOUTW:
            text = true;
            if (type == EMR_EXTTEXTOUTA || type == EMR_EXTTEXTOUTW) point(Lg(r, 36), Lg(r, 40));
            return true;
        default:
            return false;
    }
}

struct PlayState {
    PlayBudget budget;
    ULONGLONG start = GetTickCount64();
    size_t played = 0;
    // Read again after any record that is not a drawing one: it may have changed the mapping,
    // the pen or the font. What only text needs is read only for text records.
    bool stale = true, textStale = true;
    DeviceMap map;
    double pen = 0, font = 0;
    // Text that lands wholly outside what the context shows is passed over (see TextOutOfSight):
    // the device box of what it shows, when it has one, whether the picture ever opened a path
    // (text drawn into a path draws nothing itself), and the present text alignment and glyph
    // size in logical units.
    bool sight = false;
    RECT seen = {};
    bool paths = false;
    UINT align = 0;
    double glyph = 0;
    bool Spent() const {
        return played >= budget.maxRecords || GetTickCount64() - start > budget.maxMilliseconds;
    }
    void Changed() { stale = textStale = true; }
    void Refresh(HDC dc) {
        if (!stale) return;
        map = ReadDeviceMap(dc);
        pen = PenWidth(dc) * map.Scale();
        stale = false;
    }
    void RefreshText(HDC dc) {
        Refresh(dc);
        if (!textStale) return;
        font = FontSize(dc) * map.Scale();
        align = GetTextAlign(dc);
        TEXTMETRICW tm = {};
        glyph = GetTextMetricsW(dc, &tm)
                    ? static_cast<double>(tm.tmHeight) + tm.tmMaxCharWidth + tm.tmOverhang
                    : -1;
        textStale = false;
    }
};

// The logical box of what a record draws, grown point by point.
struct LogicalBox {
    bool any = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    void Add(double x, double y) {
        if (!any) {
            left = right = x;
            top = bottom = y;
            any = true;
            return;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

// Whether a drawing record with this box, and the present pen and font, stays within the bounds.
// The box's corners are mapped: an affine map takes a box's points no further than its corners.
bool InReach(HDC dc, PlayState& state, const LogicalBox& box, bool text) {
    state.Refresh(dc);
    if (box.any) {
        const DeviceBox d = MapBox(state.map, box.left, box.top, box.right, box.bottom);
        if (!d.valid || !(d.Reach() <= kReachPixels)) return false;
    }
    if (!(state.pen <= kPenPixels)) return false;
    if (!text) return true;
    state.RefreshText(dc);
    return state.font <= kGlyphPixels;
}

// False when the EMF record would ask one drawing call for more than the bounds allow.
bool EmfRecordInReach(HDC dc, PlayState& state, const ENHMETARECORD* record) {
    LogicalBox box;
    bool text = false;
    if (!EmfRecordPoints(reinterpret_cast<const BYTE*>(record), record->nSize, record->iType, text,
                         [&](double x, double y) { box.Add(x, y); })) {
        state.Changed();  // it may have changed the mapping, the pen or the font
        return true;
    }
    return InReach(dc, state, box, text);
}

// What a context shows, as a box in device pixels: its clip box mapped from its present logical
// coordinates. False for a context that has none to tell (a metafile being recorded).
bool SightOf(HDC dc, RECT& seen) {
    const DWORD type = GetObjectType(dc);
    if (type != OBJ_DC && type != OBJ_MEMDC) return false;
    RECT box = {};
    const int kind = GetClipBox(dc, &box);
    if (kind == ERROR || kind == NULLREGION) return false;
    const DeviceBox d = MapBox(ReadDeviceMap(dc), box.left, box.top, box.right, box.bottom);
    if (!d.valid || !(d.Reach() < 1e9)) return false;
    seen = {static_cast<LONG>(std::floor(d.left)) - 1, static_cast<LONG>(std::floor(d.top)) - 1,
            static_cast<LONG>(std::ceil(d.right)) + 1, static_cast<LONG>(std::ceil(d.bottom)) + 1};
    return true;
}

// True when an EMF text record would draw nothing the context shows: every glyph lies within
// the text's advances plus a glyph's size around its reference point, in any alignment and
// direction, and its opaque or clip rectangle is taken in too. Such a record is not played:
// a table of ten thousand rows shows some forty of them in a thumbnail, and the glyphs of the
// rest cost seconds. Not for text that moves the current position, nor in a picture with paths.
bool TextOutOfSight(HDC dc, PlayState& state, const ENHMETARECORD* record) {
    if (!state.sight || state.paths) return false;
    if (record->iType != EMR_EXTTEXTOUTW && record->iType != EMR_EXTTEXTOUTA) return false;
    state.RefreshText(dc);
    if ((state.align & TA_UPDATECP) || !(state.glyph >= 0)) return false;
    const auto* r = reinterpret_cast<const BYTE*>(record);
    const u64 n = record->nSize;
    const double x = Lg(r, 36), y = Lg(r, 40);
    const u64 chars = Dw(r, 44), options = Dw(r, 52), offDx = Dw(r, 72);
    double advance = 0;
    if (offDx != 0) {
        const u64 unit = (options & ETO_PDY) ? 8 : 4;
        if (!Inside(offDx, chars * unit, n)) return false;
        for (u64 i = 0; i < chars * (unit / 4); ++i)
            advance += std::fabs(static_cast<double>(Lg(r, static_cast<size_t>(offDx + i * 4))));
    } else {
        advance = static_cast<double>(chars) * state.glyph;
    }
    const double reach = advance + 2 * state.glyph;
    LogicalBox box;
    box.Add(x - reach, y - reach);
    box.Add(x + reach, y + reach);
    if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
        box.Add(Lg(r, 56), Lg(r, 60));
        box.Add(Lg(r, 64), Lg(r, 68));
    }
    const DeviceBox d = MapBox(state.map, box.left, box.top, box.right, box.bottom);
    return d.valid && (d.right < state.seen.left || d.left > state.seen.right || d.bottom < state.seen.top ||
                       d.top > state.seen.bottom);
}

int CALLBACK PlayEmfRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int objects,
                           LPARAM data) {
    auto* state = reinterpret_cast<PlayState*>(data);
    if (state->Spent()) return 0;
    if (!IsPlayedEmfRecord(record->iType)) return 1;
    if (record->iType == EMR_BEGINPATH) state->paths = true;
    if (TextOutOfSight(dc, *state, record)) return 1;
    if (!EmfRecordInReach(dc, *state, record)) return 0;
    PlayEnhMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
    ++state->played;
    return 1;
}

// The same for a WMF record: parameters are 16-bit words, rectangles stored bottom-right first.
bool WmfRecordInReach(HDC dc, PlayState& state, const METARECORD* record) {
    const WORD* p = record->rdParm;
    const u64 params = record->rdSize >= 3 ? record->rdSize - 3 : 0;
    auto s = [&](u64 i) -> double { return i < params ? static_cast<SHORT>(p[i]) : 0; };
    auto w = [&](u64 i) -> u64 { return i < params ? p[i] : 0; };
    LogicalBox box;
    bool text = false;
    switch (record->rdFunction) {
        case META_RECTANGLE:
        case META_ELLIPSE:
            box.Add(s(3), s(2));
            box.Add(s(1), s(0));
            break;
        case META_ROUNDRECT:
            box.Add(s(5), s(4));
            box.Add(s(3), s(2));
            box.Add(s(5) + s(1), s(4) + s(0));
            break;
        case META_ARC:
        case META_PIE:
        case META_CHORD:
            box.Add(s(7), s(6));
            box.Add(s(5), s(4));
            break;
        case META_LINETO:
        case META_MOVETO:
            box.Add(s(1), s(0));
            break;
        case META_POLYGON:
        case META_POLYLINE:
            for (u64 i = 0; i < w(0) && 2 + 2 * i < params; ++i) box.Add(s(1 + 2 * i), s(2 + 2 * i));
            break;
        case META_POLYPOLYGON: {
            const u64 polys = w(0);
            u64 points = 0;
            for (u64 i = 0; i < polys && 1 + i < params; ++i) points += w(1 + i);
            for (u64 i = 0; i < points && 2 + polys + 2 * i < params; ++i)
                box.Add(s(1 + polys + 2 * i), s(2 + polys + 2 * i));
            break;
        }
        case META_FILLREGION:
        case META_FRAMEREGION:
        case META_PAINTREGION:
        case META_INVERTREGION:
            break;
        case META_TEXTOUT:
        case META_EXTTEXTOUT:
            text = true;
            break;
        default:
            state.Changed();
            return true;
    }
    return InReach(dc, state, box, text);
}

int CALLBACK PlayWmfRecord(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data) {
    auto* state = reinterpret_cast<PlayState*>(data);
    if (state->Spent()) return 0;
    if (!IsPlayedWmfRecord(record->rdFunction)) return 1;
    if (!WmfRecordInReach(dc, *state, record)) return 0;
    PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
    ++state->played;
    return 1;
}

}  // namespace

size_t PlayEmfWithin(HDC dc, HENHMETAFILE emf, const RECT& rect, const PlayBudget& budget) {
    if (!dc || !emf) return 0;
    PlayState state;
    state.budget = budget;
    state.sight = SightOf(dc, state.seen);
    EnumEnhMetaFile(dc, emf, &PlayEmfRecord, &state, &rect);
    return state.played;
}

size_t PlayWmfWithin(HDC dc, HMETAFILE wmf, const PlayBudget& budget) {
    if (!dc || !wmf) return 0;
    PlayState state;
    state.budget = budget;
    EnumMetaFile(dc, wmf, &PlayWmfRecord, reinterpret_cast<LPARAM>(&state));
    return state.played;
}
