/*
 * Walks a Windows metafile body record by record before it is played, and returns a verdict.
 * CheckWmfBytes checks the 18-byte header, then each record's size against the picture's size,
 * then each function against WmfMinParams, the table of the least parameter words it needs. Last
 * it checks the fields whose values set a length or an object index, using PackedDibFits for the
 * bitmaps some records carry. A function missing from that table refuses the whole picture, so the
 * table and the field switch must change together. The walk needs an end record (function 0) as
 * the last one.
 */
#include "thumbext/picture/WmfCheck.h"

#include "thumbext/picture/PictureBytes.h"

using namespace picture_bytes;

namespace {

// The smallest number of parameter words of each WMF record the check knows; -1: refused.
int WmfMinParams(WORD function) {
    // A parameter is one 16-bit word after the record's 6-byte head. The counts cover the fixed
    // fields only; for records whose length follows from a count (text, polygons, palettes,
    // bitmaps), CheckWmfBytes holds the rest to that count.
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
        // These four keep a count in their first word, so one word is the least; the count is then
        // checked against the record's length.
        case META_TEXTOUT:
        case META_POLYGON:
        case META_POLYLINE:
        case META_POLYPOLYGON:
            return 1;
        // Any function not listed makes CheckWmfBytes refuse the picture, even one a player would
        // accept.
        default:
            return -1;
    }
}

// A packed DIB (info, colours, bits) of `avail` bytes.
bool PackedDibFits(const BYTE* dib, u64 avail, DWORD usage, u64 lines = 0) {
    // A 12-byte header is the core form; any other header must be at least 40 bytes and must fit
    // in avail.
    if (avail < 12) return false;
    const DWORD headerSize = Dw(dib, 0);
    if (headerSize != 12 && (headerSize < 40 || headerSize > avail)) return false;
    // The info block's size is found by trying the colour table the head asks for.
    u64 bpp = headerSize == 12 ? Wd(dib, 10) : Wd(dib, 14);
    u64 clrUsed = headerSize == 12 ? 0 : Dw(dib, 32);
    u64 compression = headerSize == 12 ? BI_RGB : Dw(dib, 16);
    if (bpp > 32) return false;
    // Depths up to 8 take the colours used, or 2^bpp when that is zero; deeper ones take only the
    // colours used. A 40-byte header at 8 bits with none given has 256 entries of 4 bytes, so info
    // = 40 + 1024 = 1064; with DIB_PAL_COLORS each entry is a 2-byte index and info = 552. A core
    // header at 4 bits gives 12 + 16 x 3 = 60.
    u64 colours = bpp <= 8 ? (clrUsed ? clrUsed : (u64{1} << bpp)) : clrUsed;
    if (colours > 256) return false;
    const u64 entry = usage == DIB_PAL_COLORS ? 2 : (headerSize == 12 ? 3 : 4);
    // Three 4-byte colour masks follow a 40-byte header with BI_BITFIELDS; larger headers hold
    // their masks inside the header.
    const u64 masks = (compression == BI_BITFIELDS && headerSize == 40) ? 12 : 0;
    const u64 info = headerSize + masks + colours * entry;
    if (info > avail) return false;
    // The bits are judged against what is left after the info block, and `lines` is passed on for
    // the record that gives a line count.
    return DibFits(dib, info, avail - info, usage, lines);
}

}  // namespace

// Every function the check knows, except escapes: META_ESCAPE passes the check but is not counted
// among the played records.
bool IsPlayedWmfRecord(WORD function) { return function != META_ESCAPE && WmfMinParams(function) >= 0; }

PictureVerdict CheckWmfBytes(const BYTE* data, size_t size) {
    // 18 bytes of header and a 6-byte end record make the smallest picture that can pass.
    if (!data || size < 18 + 6) return Fail("shorter than a header and an end");
    const WORD type = Wd(data, 0), headerWords = Wd(data, 2), version = Wd(data, 4);
    // The type must be 1 or 2 and the header must be nine words long.
    if ((type != 1 && type != 2) || headerWords != 9) return Fail("header");
    if (version != 0x300 && version != 0x100) return Fail("version");
    // The picture's size is kept in words, so it is doubled. It may be smaller than the buffer but
    // never larger, and buffer bytes past it are not walked. `objects` bounds every object index
    // checked below.
    const u64 bytes = u64{Dw(data, 6)} * 2, objects = Wd(data, 10);
    if (bytes > size || bytes < 18 + 6) return Fail("size against the file size");
    u64 off = 18, count = 0;
    bool ended = false;
    // Each pass takes the record at off, starting right after the 18-byte header and moving by the
    // record's own length.
    while (off < bytes) {
        // Anything after the end record refuses the picture, so the end must come last.
        if (ended) return Fail("records after the end record");
        if (!Inside(off, 6, bytes)) return Fail("record head outside the picture");
        const BYTE* r = data + off;
        const u64 words = Dw(r, 0);
        const WORD function = Wd(r, 4);
        // A record is at least its 3-word head, and all words * 2 bytes of it must lie inside the
        // picture; held in 64 bits, the doubling cannot wrap.
        if (words < 3 || !Inside(off, words * 2, bytes)) return Fail("record size");
        const u64 params = words - 3;
        const BYTE* p = r + 6;
        // i counts parameter words after the 6-byte head, so param(1) is the third and fourth
        // bytes after it.
        auto param = [&](u64 i) -> u64 { return Wd(p, static_cast<size_t>(i * 2)); };
        if (function == 0) {
            ended = true;
        } else {
            // The least count is checked before any param(i) below is read, which keeps those
            // fixed-field reads inside the record.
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
                    // The object index must be below the header's object count.
                    fits = param(0) < objects;
                    break;
                case META_FILLREGION:
                case META_FRAMEREGION:
                    fits = param(0) < objects && param(1) < objects;
                    break;
                case META_POLYGON:
                case META_POLYLINE:
                    // A count word, then two words per point: 5 points need 1 + 10 = 11 words.
                    fits = 1 + 2 * param(0) <= params;
                    break;
                case META_POLYPOLYGON: {
                    const u64 polys = param(0);
                    // After the polygon count come one count per polygon, then all the points. For
                    // 2 polygons of 3 and 4 points: 1 + 2 + 2 x 7 = 17 words. The count words are
                    // checked first, so the sum reads only words inside the record.
                    fits = 1 + polys <= params;
                    u64 points = 0;
                    for (u64 i = 0; fits && i < polys; ++i) points += param(1 + i);
                    fits = fits && 1 + polys + 2 * points <= params;
                    break;
                }
                case META_TEXTOUT:
                    // A byte count, the string padded to whole words, then two coordinates: 5
                    // bytes need 1 + 3 + 2 = 6 words.
                    fits = 1 + (param(0) + 1) / 2 + 2 <= params;
                    break;
                case META_EXTTEXTOUT: {
                    // Four fixed words, the third the byte count and the fourth the options; a
                    // clipped or opaque call adds a 4-word rectangle before the string. With 5
                    // bytes and ETO_CLIPPED: 4 + 4 + 3 = 11 words.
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
                    // The second word is the data's byte count, and the data follows padded to
                    // whole words.
                    fits = 2 + (param(1) + 1) / 2 <= params;
                    break;
                case META_CREATEPALETTE:
                    // The second word counts 2-word entries after two fixed words: 4 entries need
                    // 10 words, and a palette with no entries is refused.
                    fits = 2 + 2 * param(1) <= params && param(1) >= 1;
                    break;
                case META_SETPALENTRIES:
                case META_ANIMATEPALETTE:
                    fits = 2 + 2 * param(1) <= params;
                    break;
                case META_DIBBITBLT:
                    // The DIB starts after eight fixed words; a record of exactly 12 words is
                    // passed without the bitmap check.
                    fits = words == 12 || PackedDibFits(p + 16, (params - 8) * 2, DIB_RGB_COLORS);
                    break;
                case META_DIBSTRETCHBLT:
                    // Ten fixed words, then a DIB of at least one word.
                    fits = params > 10 && PackedDibFits(p + 20, (params - 10) * 2, DIB_RGB_COLORS);
                    break;
                case META_STRETCHDIB:
                    // The usage word must not exceed DIB_PAL_COLORS; it sets the colour entry size
                    // the DIB is measured with.
                    fits = params > 11 && param(2) <= DIB_PAL_COLORS &&
                           PackedDibFits(p + 22, (params - 11) * 2, static_cast<DWORD>(param(2)));
                    break;
                case META_SETDIBTODEV:
                    fits = params > 9 && param(0) <= DIB_PAL_COLORS &&
                           PackedDibFits(p + 18, (params - 9) * 2, static_cast<DWORD>(param(0)), param(1));
                    break;
                case META_DIBCREATEPATTERNBRUSH:
                    // Two words precede the DIB, the second being its usage.
                    fits = params > 2 && param(1) <= DIB_PAL_COLORS &&
                           PackedDibFits(p + 4, (params - 2) * 2, static_cast<DWORD>(param(1)));
                    break;
                case META_CREATEFONTINDIRECT: {
                    // The face name ends inside the record.
                    const BYTE* face = p + 18;
                    // The face name follows nine fixed words; the record is refused when nothing
                    // is left or no zero byte ends the name within it.
                    const u64 room = (params - 9) * 2;
                    fits = room > 0 && std::memchr(face, 0, static_cast<size_t>(room)) != nullptr;
                    break;
                }
                default:
                    break;
            }
            if (!fits) {
                // The verdict also carries the function of the refused record.
                PictureVerdict v = Fail("record fields");
                v.type = function;
                return v;
            }
        }
        off += words * 2;
        // count includes the end record.
        ++count;
    }
    // Reached when the picture's size runs out before any end record.
    if (!ended) return Fail("no end record last");
    return Passed(count, bytes);
}
