// CPoint, CSize and CRect: the class library's value types over POINT, SIZE and RECT. They can be
// passed wherever the platform wants a POINT*, SIZE* or RECT*. Arithmetic is plain int arithmetic.
#pragma once

#include <windows.h>

// Adds only constructors and operators to SIZE, so its layout stays that of SIZE.
class CSize : public tagSIZE {
public:
    CSize() {
        cx = 0;
        cy = 0;
    }
    CSize(int x, int y) {
        cx = x;
        cy = y;
    }
    // Implicit, so every operator taking SIZE also accepts a CSize.
    CSize(SIZE s) {
        cx = s.cx;
        cy = s.cy;
    }

    friend bool operator==(const CSize& a, const CSize& b) { return a.cx == b.cx && a.cy == b.cy; }
    friend bool operator!=(const CSize& a, const CSize& b) { return !(a == b); }
    CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
    CSize& operator+=(SIZE s) {
        cx += s.cx;
        cy += s.cy;
        return *this;
    }
    CSize& operator-=(SIZE s) {
        cx -= s.cx;
        cy -= s.cy;
        return *this;
    }
};

class CPoint : public tagPOINT {
public:
    CPoint() {
        x = 0;
        y = 0;
    }
    CPoint(int initX, int initY) {
        x = initX;
        y = initY;
    }
    CPoint(POINT p) {
        x = p.x;
        y = p.y;
    }
    // Takes cx and cy as x and y: CPoint(CSize(3, 4)) is (3, 4).
    CPoint(SIZE s) {
        x = s.cx;
        y = s.cy;
    }

    void Offset(int dx, int dy) {
        x += dx;
        y += dy;
    }
    void Offset(POINT p) { Offset(p.x, p.y); }
    void Offset(SIZE s) { Offset(s.cx, s.cy); }
    void SetPoint(int X, int Y) {
        x = X;
        y = Y;
    }

    friend bool operator==(const CPoint& a, const CPoint& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const CPoint& a, const CPoint& b) { return !(a == b); }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    // The difference of two points is a size: (5, 7) - (2, 3) gives CSize(3, 4), and adding it
    // back to (2, 3) gives (5, 7).
    CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
    CPoint& operator+=(SIZE s) {
        Offset(s);
        return *this;
    }
    CPoint& operator-=(SIZE s) {
        x -= s.cx;
        y -= s.cy;
        return *this;
    }
    CPoint& operator+=(POINT p) {
        Offset(p);
        return *this;
    }
    CPoint& operator-=(POINT p) {
        x -= p.x;
        y -= p.y;
        return *this;
    }
};

// Edges are stored as given and never reordered, so a rectangle can be inverted until
// NormalizeRect is called.
class CRect : public tagRECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    CRect(const RECT& r) {
        left = r.left;
        top = r.top;
        right = r.right;
        bottom = r.bottom;
    }
    // A null pointer gives the all-zero rectangle.
    CRect(LPCRECT r) {
        if (r)
            *this = CRect(*r);
        else
            left = top = right = bottom = 0;
    }
    // The size is added to the top-left: (10, 20) with size (30, 40) gives (10, 20, 40, 60).
    CRect(POINT topLeft, SIZE size) : CRect(topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy) {}
    CRect(POINT topLeft, POINT bottomRight) : CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y) {}

    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Negative for an inverted rectangle.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division truncates toward zero: (0, 0, 5, 5) centres on (2, 2).
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    // Empty: no area (width or height 0 or less). Null: all four edges 0.
    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Half-open: the left and top edges lie inside, the right and bottom ones outside. In (0, 0,
    // 10, 10), (0, 0) is inside and (10, 5) is not.
    BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    void SetRect(int l, int t, int r, int b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRectEmpty() { left = top = right = bottom = 0; }
    void CopyRect(LPCRECT r) {
        if (r) *this = CRect(*r);
    }
    // FALSE for a null pointer. Edges are compared exactly, so an inverted rectangle differs from
    // its normalized form.
    BOOL EqualRect(LPCRECT r) const { return r && *this == CRect(*r); }

    void OffsetRect(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    // Keeps width and height: (10, 10, 30, 40) moved to (0, 0) becomes (0, 0, 20, 30).
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    void MoveToX(int x) {
        // right is shifted before left is overwritten, because the shift needs the old left.
        right += x - left;
        left = x;
    }
    void MoveToY(int y) {
        bottom += y - top;
        top = y;
    }
    // Each side moves outward: (10, 10, 20, 20) inflated by 2, 3 becomes (8, 7, 22, 23). Negative
    // amounts shrink the rectangle, which is how DeflateRect works.
    void InflateRect(int dx, int dy) {
        left -= dx;
        top -= dy;
        right += dx;
        bottom += dy;
    }
    void InflateRect(int l, int t, int r, int b) {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    // Swaps each inverted pair of edges, so afterwards Width and Height are never negative.
    void NormalizeRect() {
        if (left > right) {
            int t = left;
            left = right;
            right = t;
        }
        if (top > bottom) {
            int t = top;
            top = bottom;
            bottom = t;
        }
    }
    // Like the platform's IntersectRect / UnionRect: FALSE (and an all-zero rectangle) when empty.
    BOOL IntersectRect(LPCRECT a, LPCRECT b) { return ::IntersectRect(this, a, b); }
    // The platform's union ignores an empty input, so the result is the other rectangle alone.
    BOOL UnionRect(LPCRECT a, LPCRECT b) { return ::UnionRect(this, a, b); }

    friend bool operator==(const CRect& a, const CRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    friend bool operator!=(const CRect& a, const CRect& b) { return !(a == b); }
    // Intersects in place. When the two do not overlap, the rectangle becomes all zeros.
    CRect& operator&=(const RECT& r) {
        IntersectRect(this, &r);
        return *this;
    }
    CRect& operator|=(const RECT& r) {
        UnionRect(this, &r);
        return *this;
    }
    // The result is built in a fresh CRect, leaving *this unchanged.
    CRect operator&(const RECT& r) const {
        CRect x;
        x.IntersectRect(this, &r);
        return x;
    }
    CRect operator|(const RECT& r) const {
        CRect x;
        x.UnionRect(this, &r);
        return x;
    }
};
