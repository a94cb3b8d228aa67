// 3-D drawing of frames, bars, lamps and faces: raised, sunken, etched or bumped, with GDI+
// gradients when GDI+ may be used (services/draw/UseGdiPlus.h) and plain GDI bevels otherwise.
//
// Styles use the numbers of the platform's edge types: 5 raised, 6 etched, 9 bump, 10 sunken;
// any other draws flat. Edge size: width of the bevel band. Corner size: the corner ellipse of
// a rounded shape as in a GDI rounded rectangle; (0, 0) means square corners. Colours are
// COLORREF values; each derived colour is worked out per channel.
#pragma once

#include <windows.h>

#include "classlib/Gdi.h"

namespace Gdiplus {
class GpBrush;
}

enum Draw3DStyle : int {
    kStyleRaised = 5,
    kStyleEtched = 6,
    kStyleBump = 9,
    kStyleSunken = 10,
};

// v + 15 per channel, 255 when v > 240.
COLORREF ColorPlus15(COLORREF color);
// v + 63 per channel, 255 when v > 192.
COLORREF ColorPlus63(COLORREF color);
// v / 2 per channel.
COLORREF ColorHalf(COLORREF color);
// 2 v / 3 per channel.
COLORREF ColorTwoThirds(COLORREF color);
// The colour of bevel layer k: 1 outer start, 5 outer end, 2 inner start, 4 inner end, 3 face
// (any other k: the colour itself).
COLORREF BevelColor(COLORREF color, int style, int k);

// The one entry point for all callers. With GDI+: an outer gradient band (fill only), an inner
// gradient band of the edge size and a face (fill only), on the rectangle less one pixel, the
// gradient running across the shorter side (diagonally on a near-square). Without
// GDI+: the polygon frame for square corners, the rounded bevel for equal corner sizes, else the
// elliptic bevel. A rectangle without area is not drawn at all. TRUE.
BOOL DrawIndicator(CDC* pDC, CRect rect, COLORREF color, int style, CSize edge, CSize corner, BOOL fill);

// Fills the rectangle with a GDI+ brush, with anti-aliased rounded corners of the corner size
// (bounded by the rectangle); square corners fill on whole pixels. Nothing for a rectangle
// without area or when GDI+ gives no graphics for the context. TRUE.
BOOL FillRoundedPlus(CDC* pDC, const CRect& rect, Gdiplus::GpBrush* brush, CSize corner);

// GDI fall-backs. A colour above 0xFFFFFF stands for a system colour (the highlight for sunken,
// else the button face) in the two bevels. Each draws through DrawIndicator when GDI+ is on.
// Five filled layers, ellipses or rounded rectangles, with the face on top.
BOOL DrawBevelEllipse(CDC* pDC, const CRect& rect, COLORREF color, int style);
BOOL DrawBevelRoundRect(CDC* pDC, const CRect& rect, COLORREF color, int style, CSize corner);
// A face with a light and a dark polygon band; upDown 'U' is raised, 'D' (or any other) sunken.
BOOL DrawBevelFrame(CDC* pDC, const CRect& rect, COLORREF color, int upDown, int edgeCx, int edgeCy);

// Pen-less solid fills.
BOOL FillEllipseSolid(CDC* pDC, const CRect& rect, COLORREF color);
BOOL FillRoundRectSolid(CDC* pDC, const CRect& rect, COLORREF color, CSize corner);
