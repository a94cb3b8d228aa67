#include "thumbext/picture/PicturePlay.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "thumbext/picture/EmfCheck.h"
#include "thumbext/picture/PictureBytes.h"
#include "thumbext/picture/WmfCheck.h"

using namespace picture_bytes;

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
