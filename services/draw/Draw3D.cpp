/*
 * Draws bevelled indicators (square frames, rounded rectangles and ellipses) in raised, sunken,
 * etched, bump or flat looks. The public DrawBevel calls turn a system-colour value into a colour
 * and, while GDI+ is on, go through DrawIndicator. DrawIndicator uses DrawIndicatorPlus, which
 * lays gradient and solid brushes with FillRoundedPlus, or falls back to the GDI layers and frame.
 * The layer colours come from BevelColor's positions 1 to 5: the outer gradient runs from 1 to 5,
 * the inner one from 2 to 4, and 3 is the face. BevelColor builds them from the four per-channel
 * shades.
 */
#include "services/draw/Draw3D.h"

#include <gdiplus.h>

#include <algorithm>
#include <cstdlib>

#include "services/draw/UseGdiPlus.h"

namespace {

namespace gp = Gdiplus::DllExports;

// f gets each of red, green and blue in turn and must return a byte.
template <typename F>
COLORREF PerChannel(COLORREF color, F f) {
    return RGB(f(GetRValue(color)), f(GetGValue(color)), f(GetBValue(color)));
}

Gdiplus::ARGB OpaqueArgb(COLORREF color) {
    // COLORREF keeps red in its low byte, while GDI+ wants alpha on top and red at bit 16.
    // Example: RGB(255,0,0), stored as 0x0000FF, becomes 0xFFFF0000.
    return 0xFF000000u | (static_cast<Gdiplus::ARGB>(GetRValue(color)) << 16) |
           (static_cast<Gdiplus::ARGB>(GetGValue(color)) << 8) | GetBValue(color);
}

// Only equal edges count as empty, so an inverted rectangle still has area.
bool HasNoArea(const CRect& rect) { return rect.left == rect.right || rect.top == rect.bottom; }

// A colour above 0xFFFFFF names a system colour in the bevels.
COLORREF ResolveBevelColor(COLORREF color, int style) {
    if (color <= 0xFFFFFF) return color;
    // Any value above 0xFFFFFF is replaced the same way: sunken uses the highlight colour, and
    // every other style uses the button face.
    return GetSysColor(style == kStyleSunken ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
}

// The corner as a GDI+ rounded shape uses it: bounded by the rectangle, and equal sizes kept
// equal so round corners stay circular.
CSize BoundedCorner(const CRect& rect, CSize corner) {
    int w = std::min(static_cast<int>(corner.cx), rect.Width());
    int h = std::min(static_cast<int>(corner.cy), rect.Height());
    // Example: corner (10,10) in a 40x6 rectangle is first cut to (10,6), then made (6,6). Corner
    // (2000,1000) in a 60x30 rectangle becomes (60,30), because unequal sizes are cut separately.
    if (corner.cx == corner.cy) w = h = std::min(w, h);
    return CSize(w, h);
}

// Owns the one brush that a single Make call creates, and deletes it when destroyed. get() is null
// when the Make call failed.
class GpBrushHolder {
public:
    GpBrushHolder() = default;
    ~GpBrushHolder() {
        if (m_brush) gp::GdipDeleteBrush(m_brush);
    }
    GpBrushHolder(const GpBrushHolder&) = delete;
    GpBrushHolder& operator=(const GpBrushHolder&) = delete;

    Gdiplus::GpBrush* get() const { return m_brush; }
    bool MakeLinear(const Gdiplus::PointF& from, const Gdiplus::PointF& to, COLORREF c1, COLORREF c2) {
        Gdiplus::GpLineGradient* brush = nullptr;
        // With tile wrapping the gradient repeats beyond its two end points.
        if (gp::GdipCreateLineBrush(&from, &to, OpaqueArgb(c1), OpaqueArgb(c2), Gdiplus::WrapModeTile,
                                    &brush) != Gdiplus::Ok)
            return false;
        m_brush = brush;
        return brush != nullptr;
    }
    bool MakeSolid(COLORREF c) {
        Gdiplus::GpSolidFill* brush = nullptr;
        if (gp::GdipCreateSolidFill(OpaqueArgb(c), &brush) != Gdiplus::Ok) return false;
        m_brush = brush;
        return brush != nullptr;
    }

private:
    Gdiplus::GpBrush* m_brush = nullptr;
};

class GpGraphicsHolder {
public:
    // A null hdc or a failed creation leaves get() null; every caller checks it before drawing.
    explicit GpGraphicsHolder(HDC hdc) {
        if (hdc && gp::GdipCreateFromHDC(hdc, &m_graphics) != Gdiplus::Ok) m_graphics = nullptr;
    }
    ~GpGraphicsHolder() {
        if (m_graphics) gp::GdipDeleteGraphics(m_graphics);
    }
    GpGraphicsHolder(const GpGraphicsHolder&) = delete;
    GpGraphicsHolder& operator=(const GpGraphicsHolder&) = delete;

    Gdiplus::GpGraphics* get() const { return m_graphics; }

private:
    Gdiplus::GpGraphics* m_graphics = nullptr;
};

// A pen-less solid brush selected for the life of the object.
class PenlessBrush {
public:
    PenlessBrush(CDC* pDC, COLORREF color) : m_dc(pDC), m_brush(color) {
        // The null pen keeps Polygon, Ellipse and RoundRect from drawing an outline. The
        // destructor puts back the previous brush and then the previous pen.
        m_oldPen = static_cast<HPEN>(m_dc->SelectObject(GetStockObject(NULL_PEN)));
        m_oldBrush = m_dc->SelectObject(&m_brush);
    }
    ~PenlessBrush() {
        if (m_oldBrush) m_dc->SelectObject(m_oldBrush);
        if (m_oldPen) m_dc->SelectObject(m_oldPen);
    }
    PenlessBrush(const PenlessBrush&) = delete;
    PenlessBrush& operator=(const PenlessBrush&) = delete;

private:
    CDC* m_dc;
    CBrush m_brush;
    HPEN m_oldPen = nullptr;
    HBRUSH m_oldBrush = nullptr;
};

BOOL DrawIndicatorPlus(CDC* pDC, const CRect& rect, COLORREF color, int style, CSize edge, CSize corner,
                       BOOL fill) {
    // Rounding is bounded by the full rectangle, but drawing starts one pixel inside it.
    const CSize round = BoundedCorner(rect, corner);
    CRect r = rect;
    r.DeflateRect(1, 1);

    // The gradient runs across the shorter side (top to bottom on a wide shape), diagonally on a
    // near-square.
    CRect n = rect;
    // Normalising makes the width and height positive before they decide the gradient's direction.
    n.NormalizeRect();
    const double W = n.Width(), H = n.Height();
    Gdiplus::PointF from, to;
    // Example: 100x20 gives 70 > 20, so the gradient runs top to bottom. 20x100 runs left to
    // right. 50x45 passes neither test (35 and 31.5), so it runs diagonally.
    if (W * 0.7 > H) {
        // A line brush from (0,top) to (0,bottom) varies only with y, so the x of both points does
        // not matter.
        from = Gdiplus::PointF(0, static_cast<Gdiplus::REAL>(n.top));
        to = Gdiplus::PointF(0, static_cast<Gdiplus::REAL>(n.bottom));
    } else if (H * 0.7 > W) {
        from = Gdiplus::PointF(static_cast<Gdiplus::REAL>(n.left), 0);
        to = Gdiplus::PointF(static_cast<Gdiplus::REAL>(n.right), 0);
    } else {
        from = Gdiplus::PointF(static_cast<Gdiplus::REAL>(n.left), static_cast<Gdiplus::REAL>(n.top));
        to = Gdiplus::PointF(static_cast<Gdiplus::REAL>(n.right), static_cast<Gdiplus::REAL>(n.bottom));
    }

    GpBrushHolder outer, inner, face;
    if (!outer.MakeLinear(from, to, BevelColor(color, style, 1), BevelColor(color, style, 5)) ||
        !inner.MakeLinear(from, to, BevelColor(color, style, 2), BevelColor(color, style, 4)) ||
        !face.MakeSolid(BevelColor(color, style, 3)))
        return TRUE;  // a brush GDI+ would not make draws nothing rather than fail in every fill

    const bool noEdge = edge.cx == 0 && edge.cy == 0;
    // Fill without an edge draws a single rounded face in colour 3.
    if (fill && noEdge) {
        FillRoundedPlus(pDC, r, face.get(), round);
        return TRUE;
    }
    // The outer gradient goes under everything as a square-cornered rectangle.
    if (fill) FillRoundedPlus(pDC, r, outer.get(), CSize(0, 0));
    if (!noEdge) {
        CRect band = r;
        // The inner band is inset by half the edge, and the face by the whole edge. Example: edge
        // (5,5) on a 98x38 r gives a 94x34 band and an 88x28 face.
        band.DeflateRect(edge.cx / 2, edge.cy / 2);
        FillRoundedPlus(pDC, band, inner.get(), round);
        r.DeflateRect(edge.cx, edge.cy);
    }
    // Without fill, only the inner band is drawn.
    if (fill) FillRoundedPlus(pDC, r, face.get(), round);
    return TRUE;
}

// Five filled layers, each shifted by a pixel, with the face on top.
void BevelLayersGdi(CDC* pDC, const CRect& rect, COLORREF color, int style, bool ellipse, CSize corner) {
    color = ResolveBevelColor(color, style);
    // The colours of the four lower layers per style; the face goes on top.
    enum Shade { kNone, kHalf, kPlus63, kTwoThirds, kPlus15 };
    const Shade* shades;
    static const Shade raised[4] = {kHalf, kPlus63, kTwoThirds, kPlus15};
    static const Shade sunken[4] = {kPlus63, kHalf, kPlus15, kTwoThirds};
    static const Shade etched[4] = {kPlus63, kHalf, kTwoThirds, kPlus15};
    static const Shade bump[4] = {kHalf, kPlus63, kPlus15, kTwoThirds};
    static const Shade flat[4] = {kTwoThirds, kNone, kPlus15, kNone};
    switch (style) {
        case kStyleRaised:
            shades = raised;
            break;
        case kStyleSunken:
            shades = sunken;
            break;
        case kStyleEtched:
            shades = etched;
            break;
        case kStyleBump:
            shades = bump;
            break;
        default:
            shades = flat;
            break;
    }
    auto shadeColor = [color](Shade s) {
        switch (s) {
            case kHalf:
                return ColorHalf(color);
            case kPlus63:
                return ColorPlus63(color);
            case kTwoThirds:
                return ColorTwoThirds(color);
            case kPlus15:
                return ColorPlus15(color);
            default:
                return color;
        }
    };

    const LONG l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    const CRect shapes[5] = {CRect(l, t, r, b), CRect(l, t, r - 1, b - 1), CRect(l + 1, t + 1, r - 1, b - 1),
                             CRect(l + 1, t + 1, r - 2, b - 2), CRect(l + 2, t + 2, r - 2, b - 2)};
    // Ellipses ignore the corner. Rounded corners are bounded as in the GDI+ path.
    const CSize round = ellipse ? CSize(0, 0) : BoundedCorner(rect, corner);
    for (int i = 0; i < 5; ++i) {
        if (i < 4 && shades[i] == kNone) continue;
        // The fifth layer is always the face in the resolved colour.
        const COLORREF c = i < 4 ? shadeColor(shades[i]) : color;
        if (ellipse)
            FillEllipseSolid(pDC, shapes[i], c);
        else
            FillRoundRectSolid(pDC, shapes[i], c, round);
    }
}

void BevelFrameGdi(CDC* pDC, const CRect& rect, COLORREF color, int upDown, int edgeCx, int edgeCy) {
    // The high byte is masked off for the face fill only; the light and dark edge shades are built
    // from the colour as passed.
    pDC->FillSolidRect(&rect, color & 0xFFFFFF);
    // A rectangle narrower than two edges gets only the face fill.
    if (rect.Width() < 2 * edgeCx) return;
    int cy = edgeCy;
    // A short rectangle gets a thinner band. Example: height 6 with edgeCy 4 gives 6 < 8, so cy =
    // 6/2 - 1 = 2.
    if (rect.Height() < 2 * edgeCy) cy = std::abs(rect.Height()) / 2 - 1;
    const int cx = edgeCx;
    const LONG l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    const COLORREF light = ColorPlus63(color), dark = ColorHalf(color);
    // 'U' lights the top-left band and darkens the bottom-right. Any other value gives the sunken
    // look.
    const bool up = upDown == 'U';
    {
        PenlessBrush brush(pDC, up ? light : dark);
        // An L-shape along the top and left edges, whose inner corner is cut at (r-cx, t+cy) and
        // (l+cx, b-cy) to meet the other band.
        const POINT topLeft[6] = {{l, b},           {l, t},           {r, t},
                                  {r - cx, t + cy}, {l + cx, t + cy}, {l + cx, b - cy}};
        pDC->Polygon(topLeft, 6);
    }
    {
        PenlessBrush brush(pDC, up ? dark : light);
        const POINT bottomRight[6] = {{l, b},           {r, b},           {r, t},
                                      {r - cx, t + cy}, {r - cx, b - cy}, {l + cx, b - cy}};
        pDC->Polygon(bottomRight, 6);
    }
}

bool CanDraw(CDC* pDC) { return pDC && pDC->GetSafeHdc(); }

}  // namespace

// Channels above 240 saturate at 255. Example: 250 gives 255, and 100 gives 115.
COLORREF ColorPlus15(COLORREF color) {
    return PerChannel(color, [](BYTE v) { return static_cast<BYTE>(v > 240 ? 255 : v + 15); });
}

COLORREF ColorPlus63(COLORREF color) {
    // 192 is the last value that can take the full 63: 192 + 63 = 255.
    return PerChannel(color, [](BYTE v) { return static_cast<BYTE>(v > 192 ? 255 : v + 63); });
}

COLORREF ColorHalf(COLORREF color) {
    return PerChannel(color, [](BYTE v) { return static_cast<BYTE>(v / 2); });
}

COLORREF ColorTwoThirds(COLORREF color) {
    // The channel is promoted to int, so 2*v cannot overflow. Example: 200 gives 133.
    return PerChannel(color, [](BYTE v) { return static_cast<BYTE>(2 * v / 3); });
}

COLORREF BevelColor(COLORREF color, int style, int k) {
    // Position 3, the face, and any position outside 1 to 5 keep the colour as passed.
    if (k != 1 && k != 2 && k != 4 && k != 5) return color;
    switch (style) {
        // Raised is light at 1 and dark at 5, with the milder +15 and two-thirds shades at 2 and
        // 4. Sunken swaps them.
        case kStyleRaised:
            return k == 1   ? ColorPlus63(color)
                   : k == 5 ? ColorHalf(color)
                   : k == 2 ? ColorPlus15(color)
                            : ColorTwoThirds(color);
        case kStyleSunken:
            return k == 1   ? ColorHalf(color)
                   : k == 5 ? ColorPlus63(color)
                   : k == 2 ? ColorTwoThirds(color)
                            : ColorPlus15(color);
        case kStyleEtched:
            return k == 1 || k == 5 ? ColorHalf(color) : ColorTwoThirds(color);
        case kStyleBump:
            return k == 1 || k == 5 ? ColorPlus63(color) : ColorPlus15(color);
        // Flat and any unknown style give the base colour at every position, so their gradients
        // are uniform.
        default:
            return color;
    }
}

BOOL DrawIndicator(CDC* pDC, CRect rect, COLORREF color, int style, CSize edge, CSize corner, BOOL fill) {
    // Nothing to draw; GDI+ would refuse the gradient and the frame polygons would spill out.
    if (!CanDraw(pDC) || HasNoArea(rect)) return TRUE;
    // GDI+ stays in use only while gdiPlus is alive, which covers the whole DrawIndicatorPlus
    // call.
    GdiPlusInUse gdiPlus;
    if (gdiPlus.IsOn()) return DrawIndicatorPlus(pDC, rect, color, style, edge, corner, fill);
    // The GDI shapes are drawn directly: asking for GDI+ again here could bounce back and forth
    // while its start-up keeps failing.
    if (corner.cx == 0)
        BevelFrameGdi(pDC, rect, color, style == kStyleRaised ? 'U' : 'D', edge.cx, edge.cy);
    else if (corner.cx == corner.cy)
        BevelLayersGdi(pDC, rect, color, style, false, corner);
    else
        BevelLayersGdi(pDC, rect, color, style, true, corner);
    return TRUE;
}

BOOL FillRoundedPlus(CDC* pDC, const CRect& rect, Gdiplus::GpBrush* brush, CSize corner) {
    const int W = rect.Width(), H = rect.Height();
    // An empty rectangle or a null brush draws nothing.
    if (!CanDraw(pDC) || !brush || W <= 0 || H <= 0) return TRUE;
    const int w = std::min(static_cast<int>(corner.cx), W);
    const int h = std::min(static_cast<int>(corner.cy), H);
    GpGraphicsHolder graphics(pDC->GetSafeHdc());
    Gdiplus::GpGraphics* g = graphics.get();
    if (!g) return TRUE;
    const int x = rect.left, y = rect.top;
    // With no rounding, one plain rectangle is drawn and anti-aliasing is not turned on.
    if (w == 0 && h == 0) {
        gp::GdipFillRectangleI(g, brush, x, y, W, H);
        return TRUE;
    }
    using R = Gdiplus::REAL;
    gp::GdipSetSmoothingMode(g, Gdiplus::SmoothingModeAntiAlias);
    // Each pie is a quarter of a w by h ellipse in its corner box. GDI+ angles run clockwise from
    // the x axis, so 180 to 270 is the top-left quarter.
    gp::GdipFillPie(g, brush, R(x), R(y), R(w), R(h), 180, 90);
    gp::GdipFillPie(g, brush, R(x + W - w), R(y), R(w), R(h), 270, 90);
    gp::GdipFillPie(g, brush, R(x), R(y + H - h), R(w), R(h), 90, 90);
    gp::GdipFillPie(g, brush, R(x + W - w), R(y + H - h), R(w), R(h), 0, 90);
    // Two overlapping rectangles fill the cross between the pies, each grown by 2 pixels so
    // anti-aliased edges leave no gap. Example: 100x40 with corner 10x10 gives a band from y 4 of
    // height 32 and one from x 4 of width 92.
    gp::GdipFillRectangle(g, brush, R(x), R(y + h * 0.5 - 1), R(W), R(H - h + 2));
    gp::GdipFillRectangle(g, brush, R(x + w * 0.5 - 1), R(y), R(W - w + 2), R(H));
    return TRUE;
}

BOOL DrawBevelEllipse(CDC* pDC, const CRect& rect, COLORREF color, int style) {
    color = ResolveBevelColor(color, style);
    // With GDI+, corner (2000,1000) is bounded to the rectangle itself. Example: 60x30 gives four
    // quarter pies of one 60x30 ellipse, which together make the whole ellipse.
    if (IsGdiPlusOn()) return DrawIndicator(pDC, rect, color, style, CSize(5, 5), CSize(2000, 1000), TRUE);
    if (!CanDraw(pDC) || HasNoArea(rect)) return TRUE;
    BevelLayersGdi(pDC, rect, color, style, true, CSize(0, 0));
    return TRUE;
}

BOOL DrawBevelRoundRect(CDC* pDC, const CRect& rect, COLORREF color, int style, CSize corner) {
    color = ResolveBevelColor(color, style);
    // The GDI+ path always uses a 5-pixel edge.
    if (IsGdiPlusOn()) return DrawIndicator(pDC, rect, color, style, CSize(5, 5), corner, TRUE);
    if (!CanDraw(pDC) || HasNoArea(rect)) return TRUE;
    BevelLayersGdi(pDC, rect, color, style, false, corner);
    return TRUE;
}

BOOL DrawBevelFrame(CDC* pDC, const CRect& rect, COLORREF color, int upDown, int edgeCx, int edgeCy) {
    // Corner 0 makes DrawIndicator draw square shapes, and also take the frame route if GDI+
    // cannot start there.
    if (IsGdiPlusOn())
        return DrawIndicator(pDC, rect, color, upDown == 'U' ? kStyleRaised : kStyleSunken,
                             CSize(edgeCx, edgeCy), CSize(0, 0), TRUE);
    if (!CanDraw(pDC) || HasNoArea(rect)) return TRUE;
    BevelFrameGdi(pDC, rect, color, upDown, edgeCx, edgeCy);
    return TRUE;
}

BOOL FillEllipseSolid(CDC* pDC, const CRect& rect, COLORREF color) {
    // Without a device nothing is drawn. Unlike the bevel calls, an empty rectangle is still
    // passed to GDI.
    if (!CanDraw(pDC)) return TRUE;
    PenlessBrush brush(pDC, color);
    pDC->Ellipse(&rect);
    return TRUE;
}

BOOL FillRoundRectSolid(CDC* pDC, const CRect& rect, COLORREF color, CSize corner) {
    if (!CanDraw(pDC)) return TRUE;
    PenlessBrush brush(pDC, color);
    // GDI reads the corner as the width and height of the ellipse that rounds each corner.
    pDC->RoundRect(rect.left, rect.top, rect.right, rect.bottom, corner.cx, corner.cy);
    return TRUE;
}
