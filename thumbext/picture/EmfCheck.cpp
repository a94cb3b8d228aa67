/*
 * Decides whether a block of bytes is an enhanced metafile whose records can be played without
 * reading outside the block or outside any record. CheckEmfBytes checks the header record's
 * signature, version, sizes, handle count and description, then walks the records by their own
 * sizes. Each type that EmfMinSize knows must be at least that long and pass EmfRecordFits. That
 * check tests counts, offsets, handle indices, brush styles, regions, texts and bitmaps against
 * the record's size and the header's handle count. The walk also counts saved states and stops at
 * the first failure with a reason, plus the type for field failures. A valid file has one header
 * first, one end record last and the header's record count.
 */
#include "thumbext/picture/EmfCheck.h"

#include "thumbext/picture/PictureBytes.h"

using namespace picture_bytes;

namespace {

// The same for a bitmap given by offsets and sizes in an EMF record of recSize bytes. An offset of
// 0 means no bitmap, which is allowed when `optional`.
bool EmfDib(const BYTE* r, u64 recSize, size_t offBmiAt, DWORD usage, bool optional, u64 lines = 0) {
    // A bitmap record holds four fields in a row at offBmiAt: header offset, header size, bits
    // offset and bits size, all measured from the record start. That is why they are checked
    // against recSize.
    const u64 offBmi = Dw(r, offBmiAt), cbBmi = Dw(r, offBmiAt + 4);
    const u64 offBits = Dw(r, offBmiAt + 8), cbBits = Dw(r, offBmiAt + 12);
    if (offBmi == 0 && optional) return true;
    // An offset under 8 would point at the record's own type and size.
    if (offBmi < 8 || !Inside(offBmi, cbBmi, recSize) || !Inside(offBits, cbBits, recSize)) return false;
    // DibFits gets the bitmap header, its size, the bits size, the colour usage and, for
    // SetDIBitsToDevice, the scan-line count.
    return DibFits(r + offBmi, cbBmi, cbBits, usage, lines);
}

// Region data (RGNDATAHEADER and its rectangles) of cb bytes at off inside the record.
bool RegionFits(const BYTE* r, u64 recSize, u64 off, u64 cb, bool emptyAllowed) {
    if (cb == 0) return emptyAllowed;
    // cb is checked to be at least 32 before cb - 32 is taken, so the subtraction cannot wrap.
    if (!Inside(off, cb, recSize) || cb < 32) return false;
    const u64 headerSize = Dw(r, off), type = Dw(r, off + 4), count = Dw(r, off + 8);
    // An RGNDATAHEADER is 32 bytes, followed by 16 bytes per rectangle. Example: cb 64 holds (64 -
    // 32) / 16 = 2 rectangles, so a count of 3 fails.
    return headerSize == 32 && type == RDH_RECTANGLES && count * 16 <= cb - 32;
}

// One text of a text record: emrtext at `at`, characters of `unit` bytes.
bool EmfTextFits(const BYTE* r, u64 recSize, size_t at, u64 unit) {
    if (!Inside(at, 40, recSize)) return false;
    // An EMRTEXT is 40 bytes, with the character count at +8, string offset at +12, options at +16
    // and spacing offset at +36. Both offsets count from the record start.
    const u64 chars = Dw(r, at + 8), offString = Dw(r, at + 12), options = Dw(r, at + 16),
              offDx = Dw(r, at + 36);
    // With no characters, neither offset is used.
    if (chars == 0) return true;
    if (!Inside(offString, chars * unit, recSize)) return false;
    // With ETO_PDY each character has an x and a y spacing, 8 bytes. Example: 10 wide characters
    // need 20 bytes of string and 40, or with ETO_PDY 80, bytes of spacing. An offDx of 0 means no
    // spacing array.
    const u64 dxUnit = (options & ETO_PDY) ? 8 : 4;
    return offDx == 0 || Inside(offDx, chars * dxUnit, recSize);
}

// Smallest size of each record type the check knows (0: not played).
u64 EmfMinSize(DWORD type) {
    // Each minimum covers the record's fixed fields, so EmfRecordFits reads them without further
    // bounds checks and subtractions such as n - 28 cannot wrap. CheckEmfBytes rejects shorter
    // records first. Types returning 0 are only stepped over by size.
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
    // A stock index is the high bit plus a stock number no greater than STOCK_LAST. Any other
    // index must be below the header's handle count.
    if (stockAllowed && (index & 0x80000000u)) return (index & 0x7FFFFFFFu) <= STOCK_LAST;
    return index < handles;
}

// The fields of one record (r, of n bytes, its size checked) against its size and the header.
// The bounds of a bitmap record are upright, or the empty mark (right and bottom one short):
// the platform's player sizes its work by them, and bounds turned inside out kept one record
// busy for seconds.
bool BoundsUpright(const BYTE* r) {
    const long long left = Lg(r, 8), top = Lg(r, 12), right = Lg(r, 16), bottom = Lg(r, 20);
    // Example: left 10 with right 9 passes as the empty mark, and right 8 fails; top and bottom
    // work the same way.
    return right >= left - 1 && bottom >= top - 1;
}

bool EmfRecordFits(const BYTE* r, u64 n, DWORD type, DWORD handles) {
    switch (type) {
        case EMR_POLYBEZIER:
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
            // The point count sits after the 28-byte fixed part: 8 bytes per POINTL, or 4 per
            // POINTS in the 16 forms. Example: n 60 holds (60 - 28) / 8 = 4 points.
            return u64{Dw(r, 24)} * 8 <= n - 28;
        case EMR_POLYBEZIER16:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16:
            return u64{Dw(r, 24)} * 4 <= n - 28;
        case EMR_POLYDRAW:
            // PolyDraw adds one type byte per point, hence 9 and 5.
            return u64{Dw(r, 24)} * 9 <= n - 28;
        case EMR_POLYDRAW16:
            return u64{Dw(r, 24)} * 5 <= n - 28;
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16: {
            const u64 polys = Dw(r, 24), points = Dw(r, 28);
            const u64 pointSize = (type == EMR_POLYPOLYLINE || type == EMR_POLYPOLYGON) ? 8 : 4;
            // One 4-byte count per polygon follows the 32-byte fixed part, then the points. This
            // bound keeps the summing loop's reads inside the record. Example: polys 2, points 5
            // with counts 2 and 3 gives a sum of 5, which passes; 3 and 3 fails.
            if (polys * 4 + points * pointSize > n - 32) return false;
            u64 sum = 0;
            for (u64 i = 0; i < polys; ++i) sum += Dw(r, 32 + i * 4);
            return sum <= points;
        }
        case EMR_EOF: {
            const u64 entries = Dw(r, 8), off = Dw(r, 12);
            // The end record's palette entries are 4 bytes each at the offset it gives.
            return entries == 0 || Inside(off, entries * 4, n);
        }
        case EMR_CREATEPEN:
        case EMR_EXTCREATEFONTINDIRECTW:
            // A creating record needs a table slot from 1 up to one below the handle count; slot 0
            // is never accepted.
            return Dw(r, 8) != 0 && Dw(r, 8) < handles;
        case EMR_CREATEBRUSHINDIRECT: {
            // Brushes given by a pointer or a handle cannot come from a file.
            const DWORD style = Dw(r, 12);
            // Only solid, null, and hatched with a hatch style up to HS_DIAGCROSS pass.
            if (style != BS_SOLID && style != BS_NULL && !(style == BS_HATCHED && Dw(r, 20) <= HS_DIAGCROSS))
                return false;
            return Dw(r, 8) != 0 && Dw(r, 8) < handles;
        }
        case EMR_SELECTOBJECT:
        case EMR_SELECTPALETTE:
            return UsedHandle(Dw(r, 8), handles, true);
        case EMR_DELETEOBJECT:
            // Deleting a stock object or slot 0 fails.
            return Dw(r, 8) != 0 && UsedHandle(Dw(r, 8), handles, false);
        case EMR_CREATEPALETTE: {
            if (Dw(r, 8) == 0 || Dw(r, 8) >= handles) return false;
            // The LOGPALETTE starts at 12 with its entry count at 14. Its 4-byte head and 4 bytes
            // per entry must fit, hence 16 + entries * 4.
            const u64 entries = Wd(r, 14);
            return 16 + entries * 4 <= n;
        }
        case EMR_SETPALETTEENTRIES:
            // Palette entries start at 20, 4 bytes each.
            return UsedHandle(Dw(r, 8), handles, false) && u64{Dw(r, 16)} * 4 <= n - 20;
        case EMR_RESIZEPALETTE:
            return UsedHandle(Dw(r, 8), handles, false) && Dw(r, 12) <= 1024;
        case EMR_GDICOMMENT:
            // The comment data starts at 12 and must fit in the rest of the record.
            return u64{Dw(r, 8)} <= n - 12;
        case EMR_FILLRGN:
            // The brush index is at 28 and the region data follows at 32, or at 40 for FrameRgn
            // after its stroke size.
            return UsedHandle(Dw(r, 28), handles, true) && RegionFits(r, n, 32, Dw(r, 24), false);
        case EMR_FRAMERGN:
            return UsedHandle(Dw(r, 28), handles, true) && RegionFits(r, n, 40, Dw(r, 24), false);
        case EMR_INVERTRGN:
        case EMR_PAINTRGN:
            return RegionFits(r, n, 28, Dw(r, 24), false);
        case EMR_EXTSELECTCLIPRGN:
            // The clip region may be empty only with RGN_COPY.
            return RegionFits(r, n, 16, Dw(r, 8), Dw(r, 12) == RGN_COPY);
        case EMR_EXTTEXTOUTW:
            return EmfTextFits(r, n, 36, 2);
        case EMR_EXTTEXTOUTA:
            return EmfTextFits(r, n, 36, 1);
        case EMR_POLYTEXTOUTW:
        case EMR_POLYTEXTOUTA: {
            const u64 count = Dw(r, 36);
            // The string count is at 36 with one 40-byte EMRTEXT each from 40. Checking count * 40
            // first keeps every EmfTextFits call inside the record; each call then checks its own
            // string and spacing.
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
            // These records have their usage at 80 and bitmap fields from 84; only BitBlt may
            // leave out its source bitmap.
            return BoundsUpright(r) && EmfDib(r, n, 84, Dw(r, 80), type == EMR_BITBLT);
        case EMR_MASKBLT:
            return BoundsUpright(r) && EmfDib(r, n, 84, Dw(r, 80), false) &&
                   EmfDib(r, n, 112, Dw(r, 108), true);
        case EMR_PLGBLT:
            return BoundsUpright(r) && EmfDib(r, n, 96, Dw(r, 92), false) &&
                   EmfDib(r, n, 124, Dw(r, 120), true);
        case EMR_SETDIBITSTODEVICE:
            // SetDIBitsToDevice passes its scan count, at 72, as the line count.
            return BoundsUpright(r) && EmfDib(r, n, 48, Dw(r, 64), false, Dw(r, 72));
        case EMR_STRETCHDIBITS:
            return BoundsUpright(r) && EmfDib(r, n, 48, Dw(r, 64), false);
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT:
            // Brush bitmaps have their usage at 12 and bitmap fields from 16.
            return Dw(r, 8) != 0 && Dw(r, 8) < handles && EmfDib(r, n, 16, Dw(r, 12), false);
        case EMR_EXTCREATEPEN: {
            if (Dw(r, 8) == 0 || Dw(r, 8) >= handles) return false;
            // Brushes given by a pointer or a handle cannot come from a file.
            const DWORD style = Dw(r, 36);
            if (style != BS_SOLID && style != BS_NULL && !(style == BS_HATCHED && Dw(r, 44) <= HS_DIAGCROSS))
                return false;
            const u64 entries = Dw(r, 48);
            // The pen's style entries are 4 bytes each from 52; its pattern bitmap, with fields
            // from 12, is optional.
            if (52 + entries * 4 > n) return false;
            return EmfDib(r, n, 12, DIB_RGB_COLORS, true);
        }
        case EMR_GRADIENTFILL: {
            const u64 vertices = Dw(r, 24), shapes = Dw(r, 28), mode = Dw(r, 32);
            // Example: 4 vertices and 2 rectangles need 4 * 16 + 2 * 2 * 4 = 80 bytes within n -
            // 36, and every index must then be below 4.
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
            // Types without a field rule pass on their size alone.
            return true;
    }
}

}  // namespace

// Played types are exactly those with a known minimum size.
bool IsPlayedEmfRecord(DWORD type) { return EmfMinSize(type) != 0; }

PictureVerdict CheckEmfBytes(const BYTE* data, size_t size) {
    // The smallest file is an 88-byte header plus a 20-byte end record.
    if (!data || size < 88 + 20) return Fail("shorter than a header and an end");
    if (Dw(data, 0) != EMR_HEADER) return Fail("no header record");
    const u64 headerSize = Dw(data, 4);
    if (Dw(data, 40) != ENHMETA_SIGNATURE) return Fail("signature");
    if (Dw(data, 44) != 0x10000) return Fail("version");
    const u64 bytes = Dw(data, 48), records = Dw(data, 52), handles = Wd(data, 56);
    // The walk is limited to the header's byte count, which may be less than size but must be a
    // multiple of 4.
    if (bytes > size || bytes % 4 != 0) return Fail("byte count against the file size");
    if (headerSize < 88 || headerSize % 4 != 0 || headerSize + 20 > bytes) return Fail("header size");
    if (handles == 0) return Fail("handle count");
    const u64 descChars = Dw(data, 60), descOff = Dw(data, 64);
    // The description is wide characters and must lie inside the header record.
    if (descChars != 0 && !Inside(descOff, descChars * 2, headerSize)) return Fail("description");
    // The pixel-format fields are checked only when the header is long enough to hold them.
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
    // Each pass advances by n, which is at least 8, so the loop ends.
    while (off < bytes) {
        if (ended) return Fail("records after the end record");
        if (!Inside(off, 8, bytes)) return Fail("record head outside the picture");
        const BYTE* r = data + off;
        const DWORD type = Dw(r, 0);
        const u64 n = Dw(r, 4);
        if (n < 8 || n % 4 != 0 || !Inside(off, n, bytes)) return Fail("record size");
        // A header is valid only at offset 0, so a second header or any other first record fails.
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
            // The count must be negative and no greater than the number saved. It is negated as
            // long long because the negated LONG minimum does not fit in LONG. Example: with 2
            // saved, -1 leaves 1, while -3, 0 or 1 fails.
            if (relative >= 0 || static_cast<u64>(-static_cast<long long>(relative)) > saved) {
                PictureVerdict v = Fail("restore of a state never saved");
                v.type = type;
                return v;
            }
            saved -= static_cast<u64>(-static_cast<long long>(relative));
        }
        // Any record after the end record fails on the next pass.
        if (type == EMR_EOF) ended = true;
        off += n;
        ++count;
    }
    if (!ended) return Fail("no end record last");
    // The header's record count must equal the number of records walked.
    if (count != records) return Fail("record count");
    return Passed(count, bytes);
}
