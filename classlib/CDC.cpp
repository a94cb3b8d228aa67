/*
 * Implements the device context wrapper with two handles: an output context (m_hDC) for drawing
 * and an attribute context (m_hAttribDC) for queries. Attach sets both to the same handle, while
 * CMetaFileDC's Attach leaves the attribute context empty. State setters go through OnBoth so both
 * contexts change together, queries go through Measure, and drawing goes to m_hDC alone. A call
 * whose context is missing does nothing or answers a failure value. The derived classes pair the
 * context's life with a window (GetDC or GetWindowDC with ReleaseDC, BeginPaint with EndPaint) or
 * with a metafile recording, which is closed and deleted if the caller never closes it.
 */
#include "classlib/CDC.h"

#include "classlib/Handles.h"

IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CMetaFileDC, CDC)

namespace {
// The context to measure on: the attribute context, else the output context.
inline HDC Measure(const CDC* dc) { return dc->m_hAttribDC ? dc->m_hAttribDC : dc->m_hDC; }

// Runs a state change on the output context when it is a different handle, and on the attribute
// context (else the output context), answering what the latter answered.
template <class F>
auto OnBoth(const CDC* dc, F f) {
    // When both are the same handle, the change is made only once, on the attribute context. With
    // an output context and no attribute context, only m_hDC changes and its answer is returned.
    if (dc->m_hDC && dc->m_hDC != dc->m_hAttribDC) {
        auto r = f(dc->m_hDC);
        if (!dc->m_hAttribDC) return r;
    }
    // With neither context, the lambda receives null and answers its own failure value.
    return f(dc->m_hAttribDC);
}
}  // namespace

// The window contexts below detach in their own destructors, which run first, so this DeleteDC
// then finds nothing and their handles are released instead.
CDC::~CDC() { DeleteDC(); }

BOOL CDC::Attach(HDC hDC) {
    // A null handle, or a second one while one is attached, is refused.
    if (!hDC || m_hDC) return FALSE;
    m_hDC = hDC;
    m_hAttribDC = hDC;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::DeleteDC() {
    // The object is emptied before deleting, so it is empty even if deleting fails.
    HDC h = Detach();
    return h ? ::DeleteDC(h) : FALSE;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    if (m_hDC) return FALSE;
    // A null pDC gives a memory context compatible with the screen.
    HDC h = ::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr);
    return h ? Attach(h) : FALSE;
}

int CDC::SaveDC() {
    // Answers the attribute context's save level, or the output context's level when there is no
    // attribute context, or 0 when either save failed.
    int r = 0;
    if (m_hAttribDC) r = ::SaveDC(m_hAttribDC);
    if (m_hDC && m_hDC != m_hAttribDC) {
        int o = ::SaveDC(m_hDC);
        if (!m_hAttribDC)
            r = o;
        else if (o == 0)
            r = 0;
    }
    return r;
}

BOOL CDC::RestoreDC(int nSavedDC) {
    BOOL ok = TRUE;
    // Both restores are attempted even if the first fails; with no context at all, FALSE is
    // answered.
    if (m_hDC && m_hDC != m_hAttribDC) ok = ::RestoreDC(m_hDC, nSavedDC);
    if (m_hAttribDC) ok = ::RestoreDC(m_hAttribDC, nSavedDC) && ok;
    return ok && (m_hDC || m_hAttribDC);
}

HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) {
    if (!hObject) return nullptr;
    // A null object is refused before either context is touched.
    return OnBoth(this, [&](HDC h) { return h ? ::SelectObject(h, hObject) : HGDIOBJ(nullptr); });
}

// These overloads pass the wrapper's handle on and cast the previous object back to the same
// handle type.
HFONT CDC::SelectObject(CFont* pFont) { return pFont ? SelectObject(static_cast<HFONT>(*pFont)) : nullptr; }
HPEN CDC::SelectObject(CPen* pPen) { return pPen ? SelectObject(static_cast<HPEN>(*pPen)) : nullptr; }
HBRUSH CDC::SelectObject(CBrush* pBrush) {
    return pBrush ? SelectObject(static_cast<HBRUSH>(*pBrush)) : nullptr;
}
HBITMAP CDC::SelectObject(CBitmap* pBitmap) {
    return pBitmap ? SelectObject(static_cast<HBITMAP>(*pBitmap)) : nullptr;
}
HFONT CDC::SelectObject(HFONT hFont) { return static_cast<HFONT>(SelectObject(static_cast<HGDIOBJ>(hFont))); }
HPEN CDC::SelectObject(HPEN hPen) { return static_cast<HPEN>(SelectObject(static_cast<HGDIOBJ>(hPen))); }
HBRUSH CDC::SelectObject(HBRUSH hBrush) {
    return static_cast<HBRUSH>(SelectObject(static_cast<HGDIOBJ>(hBrush)));
}
HBITMAP CDC::SelectObject(HBITMAP hBitmap) {
    return static_cast<HBITMAP>(SelectObject(static_cast<HGDIOBJ>(hBitmap)));
}

HGDIOBJ CDC::SelectStockObject(int nIndex) {
    // An unknown stock index gives a null handle, so nothing is selected.
    HGDIOBJ h = ::GetStockObject(nIndex);
    return h ? SelectObject(h) : nullptr;
}

HGDIOBJ CDC::GetCurrentObject(UINT uObjectType) const {
    HDC h = Measure(this);
    return h ? ::GetCurrentObject(h, uObjectType) : nullptr;
}

int CDC::SetMapMode(int nMapMode) {
    return OnBoth(this, [&](HDC h) { return h ? ::SetMapMode(h, nMapMode) : 0; });
}
int CDC::GetMapMode() const { return Measure(this) ? ::GetMapMode(Measure(this)) : 0; }

COLORREF CDC::SetTextColor(COLORREF crColor) {
    return OnBoth(this, [&](HDC h) { return h ? ::SetTextColor(h, crColor) : CLR_INVALID; });
}
COLORREF CDC::GetTextColor() const { return Measure(this) ? ::GetTextColor(Measure(this)) : CLR_INVALID; }

COLORREF CDC::SetBkColor(COLORREF crColor) {
    return OnBoth(this, [&](HDC h) { return h ? ::SetBkColor(h, crColor) : CLR_INVALID; });
}
COLORREF CDC::GetBkColor() const { return Measure(this) ? ::GetBkColor(Measure(this)) : CLR_INVALID; }

int CDC::SetBkMode(int nBkMode) {
    return OnBoth(this, [&](HDC h) { return h ? ::SetBkMode(h, nBkMode) : 0; });
}
int CDC::GetBkMode() const { return Measure(this) ? ::GetBkMode(Measure(this)) : 0; }

UINT CDC::SetTextAlign(UINT nFlags) {
    return OnBoth(this, [&](HDC h) { return h ? ::SetTextAlign(h, nFlags) : GDI_ERROR; });
}

int CDC::SetStretchBltMode(int nStretchMode) {
    return OnBoth(this, [&](HDC h) { return h ? ::SetStretchBltMode(h, nStretchMode) : 0; });
}

int CDC::SetROP2(int nDrawMode) {
    return OnBoth(this, [&](HDC h) { return h ? ::SetROP2(h, nDrawMode) : 0; });
}

// The window and viewport setters answer the previous value from the attribute context, or from
// the output context when that is the only one; the value is {0,0} when the call fails.
CPoint CDC::SetWindowOrg(int x, int y) {
    return OnBoth(this, [&](HDC h) {
        POINT p{0, 0};
        if (h) ::SetWindowOrgEx(h, x, y, &p);
        return CPoint(p);
    });
}

CSize CDC::SetWindowExt(int cx, int cy) {
    return OnBoth(this, [&](HDC h) {
        SIZE s{0, 0};
        if (h) ::SetWindowExtEx(h, cx, cy, &s);
        return CSize(s);
    });
}

CPoint CDC::SetViewportOrg(int x, int y) {
    return OnBoth(this, [&](HDC h) {
        POINT p{0, 0};
        if (h) ::SetViewportOrgEx(h, x, y, &p);
        return CPoint(p);
    });
}

CSize CDC::SetViewportExt(int cx, int cy) {
    return OnBoth(this, [&](HDC h) {
        SIZE s{0, 0};
        if (h) ::SetViewportExtEx(h, cx, cy, &s);
        return CSize(s);
    });
}

// The getters read through Measure and answer zeros when there is no context.
CPoint CDC::GetWindowOrg() const {
    POINT p{0, 0};
    if (Measure(this)) ::GetWindowOrgEx(Measure(this), &p);
    return CPoint(p);
}

CSize CDC::GetWindowExt() const {
    SIZE s{0, 0};
    if (Measure(this)) ::GetWindowExtEx(Measure(this), &s);
    return CSize(s);
}

CPoint CDC::GetViewportOrg() const {
    POINT p{0, 0};
    if (Measure(this)) ::GetViewportOrgEx(Measure(this), &p);
    return CPoint(p);
}

CSize CDC::GetViewportExt() const {
    SIZE s{0, 0};
    if (Measure(this)) ::GetViewportExtEx(Measure(this), &s);
    return CSize(s);
}

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) {
    return OnBoth(this, [&](HDC h) { return h ? ::IntersectClipRect(h, x1, y1, x2, y2) : ERROR; });
}

int CDC::IntersectClipRect(LPCRECT r) {
    return r ? IntersectClipRect(r->left, r->top, r->right, r->bottom) : ERROR;
}

int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) {
    return OnBoth(this, [&](HDC h) { return h ? ::ExcludeClipRect(h, x1, y1, x2, y2) : ERROR; });
}

int CDC::ExcludeClipRect(LPCRECT r) {
    return r ? ExcludeClipRect(r->left, r->top, r->right, r->bottom) : ERROR;
}

int CDC::SelectClipRgn(HRGN hRgn) {
    return OnBoth(this, [&](HDC h) { return h ? ::SelectClipRgn(h, hRgn) : ERROR; });
}

int CDC::GetClipBox(LPRECT lpRect) const {
    if (!lpRect) return ERROR;
    // Unlike the other queries, the clip box is read from the output context only.
    return m_hDC ? ::GetClipBox(m_hDC, lpRect) : ERROR;
}

int CDC::GetDeviceCaps(int nIndex) const {
    return Measure(this) ? ::GetDeviceCaps(Measure(this), nIndex) : 0;
}

CSize CDC::GetTextExtent(LPCWSTR lpszString, int nCount) const {
    SIZE s{0, 0};
    // An empty or null text is not measured, and the extent stays 0 by 0.
    if (lpszString && nCount > 0 && Measure(this))
        ::GetTextExtentPoint32W(Measure(this), lpszString, nCount, &s);
    return CSize(s);
}

CSize CDC::GetTextExtent(const CString& str) const { return GetTextExtent(str.GetString(), str.GetLength()); }

CSize CDC::GetOutputTextExtent(const CString& str) const {
    SIZE s{0, 0};
    // This measures on the output context; the result differs from GetTextExtent only when a
    // separate attribute context is set.
    if (m_hDC && str.GetLength() > 0) ::GetTextExtentPoint32W(m_hDC, str.GetString(), str.GetLength(), &s);
    return CSize(s);
}

BOOL CDC::GetTextMetrics(LPTEXTMETRICW lpMetrics) const {
    return lpMetrics && Measure(this) && ::GetTextMetricsW(Measure(this), lpMetrics);
}

int CDC::GetTextFace(CString& rString) const {
    rString.Empty();
    if (!Measure(this)) return 0;
    // The buffer is one unit longer than the length passed, so it stays terminated even when the
    // call fills it.
    wchar_t face[LF_FACESIZE + 1] = {};
    int n = ::GetTextFaceW(Measure(this), LF_FACESIZE, face);
    rString = face;
    return n;
}

BOOL CDC::DPtoLP(LPPOINT lpPoints, int nCount) const {
    return lpPoints && Measure(this) && ::DPtoLP(Measure(this), lpPoints, nCount);
}

BOOL CDC::LPtoDP(LPPOINT lpPoints, int nCount) const {
    return lpPoints && Measure(this) && ::LPtoDP(Measure(this), lpPoints, nCount);
}

BOOL CDC::TextOut(int x, int y, LPCWSTR lpszString, int nCount) {
    // A negative count is refused; a count of 0 still reaches TextOutW but draws nothing.
    return m_hDC && lpszString && nCount >= 0 && ::TextOutW(m_hDC, x, y, lpszString, nCount);
}

BOOL CDC::TextOut(int x, int y, const CString& str) {
    return TextOut(x, y, str.GetString(), str.GetLength());
}

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCWSTR lpszString, UINT nCount,
                     const INT* lpDxWidths) {
    return m_hDC && ::ExtTextOutW(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
}

int CDC::DrawText(LPCWSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
    // A count of -1 is passed through, which tells DrawTextW the text is terminated.
    if (!m_hDC || !lpszString || !lpRect) return 0;
    return ::DrawTextW(m_hDC, lpszString, nCount, lpRect, nFormat);
}

int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
    return DrawText(str.GetString(), str.GetLength(), lpRect, nFormat);
}

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
    if (pBrush) FillRect(lpRect, static_cast<HBRUSH>(*pBrush));
}

void CDC::FillRect(LPCRECT lpRect, HBRUSH hBrush) {
    if (m_hDC && lpRect && hBrush) ::FillRect(m_hDC, lpRect, hBrush);
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
    if (!m_hDC || !lpRect) return;
    // An opaque ExtTextOut with no text fills the rectangle with the background colour, which is
    // set for this call and then put back.
    COLORREF old = ::SetBkColor(m_hDC, clr);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
    if (old != CLR_INVALID) ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, clr);
}

void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) {
    if (m_hDC && lpRect && pBrush && pBrush->m_hObject) ::FrameRect(m_hDC, lpRect, *pBrush);
}

void CDC::InvertRect(LPCRECT lpRect) {
    if (m_hDC && lpRect) ::InvertRect(m_hDC, lpRect);
}

void CDC::DrawFocusRect(LPCRECT lpRect) {
    if (m_hDC && lpRect) ::DrawFocusRect(m_hDC, lpRect);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    if (lpRect)
        Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
                   clrTopLeft, clrBottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    // Top and left edges stop one pixel short, so the bottom-right colour owns both far corners.
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    // Example with x=0, y=0, cx=10, cy=5: the top row covers x 0 to 8, the left column covers y 0
    // to 3, the right column at x 9 covers all 5 rows, and the bottom row at y 4 covers all 10
    // columns.
    FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

BOOL CDC::DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) {
    return m_hDC && lpRect && ::DrawEdge(m_hDC, lpRect, nEdge, nFlags);
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return m_hDC && ::Rectangle(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Rectangle(LPCRECT r) { return r && Rectangle(r->left, r->top, r->right, r->bottom); }
BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) { return m_hDC && ::Ellipse(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Ellipse(LPCRECT r) { return r && Ellipse(r->left, r->top, r->right, r->bottom); }

BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    return m_hDC && ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3);
}

BOOL CDC::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return m_hDC && ::Pie(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}

BOOL CDC::Polygon(const POINT* lpPoints, int nCount) {
    return m_hDC && lpPoints && nCount > 0 && ::Polygon(m_hDC, lpPoints, nCount);
}

BOOL CDC::Polyline(const POINT* lpPoints, int nCount) {
    return m_hDC && lpPoints && nCount > 0 && ::Polyline(m_hDC, lpPoints, nCount);
}

CPoint CDC::MoveTo(int x, int y) {
    return OnBoth(this, [&](HDC h) {
        POINT p{0, 0};
        if (h) ::MoveToEx(h, x, y, &p);
        return CPoint(p);
    });
}

BOOL CDC::LineTo(int x, int y) {
    // When the attribute context is separate, it is moved to the line's end point, so its current
    // position matches the output context.
    if (m_hAttribDC && m_hAttribDC != m_hDC) ::MoveToEx(m_hAttribDC, x, y, nullptr);
    return m_hDC && ::LineTo(m_hDC, x, y);
}

COLORREF CDC::SetPixel(int x, int y, COLORREF crColor) {
    return m_hDC ? ::SetPixel(m_hDC, x, y, crColor) : static_cast<COLORREF>(-1);
}

COLORREF CDC::GetPixel(int x, int y) const { return m_hDC ? ::GetPixel(m_hDC, x, y) : CLR_INVALID; }

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) {
    return m_hDC && ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop);
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
    return m_hDC &&
           ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop) {
    return m_hDC && ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc,
                                 nSrcWidth, nSrcHeight, dwRop);
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return m_hDC && hIcon && ::DrawIcon(m_hDC, x, y, hIcon); }

BOOL CDC::PlayMetaFile(HMETAFILE hMF) { return m_hDC && hMF && ::PlayMetaFile(m_hDC, hMF); }

BOOL CDC::PlayMetaFile(HENHMETAFILE hEnhMetaFile, LPCRECT lpBounds) {
    return m_hDC && hEnhMetaFile && lpBounds && ::PlayEnhMetaFile(m_hDC, hEnhMetaFile, lpBounds);
}

// --- window contexts

CClientDC::CClientDC(CWnd* pWnd) : CClientDC(pWnd ? pWnd->m_hWnd : static_cast<HWND>(nullptr)) {}

CClientDC::CClientDC(HWND hWnd) : m_hWnd(hWnd) {
    // A failed GetDC leaves the object empty, and drawing then does nothing. A null window gets
    // the screen's context.
    if (HDC h = ::GetDC(hWnd)) Attach(h);
}

CClientDC::~CClientDC() {
    // The handle is detached before ReleaseDC, the call that matches GetDC, so the base destructor
    // does not also delete it.
    if (HDC h = Detach()) ::ReleaseDC(m_hWnd, h);
}

CWindowDC::CWindowDC(CWnd* pWnd) : CWindowDC(pWnd ? pWnd->m_hWnd : static_cast<HWND>(nullptr)) {}

CWindowDC::CWindowDC(HWND hWnd) : m_hWnd(hWnd) {
    if (HDC h = ::GetWindowDC(hWnd)) Attach(h);
}

CWindowDC::~CWindowDC() {
    if (HDC h = Detach()) ::ReleaseDC(m_hWnd, h);
}

CPaintDC::CPaintDC(CWnd* pWnd) : CPaintDC(pWnd ? pWnd->m_hWnd : static_cast<HWND>(nullptr)) {}

CPaintDC::CPaintDC(HWND hWnd) : m_hWnd(hWnd) {
    // With a null window, BeginPaint is skipped, and the destructor then skips EndPaint because
    // nothing is attached.
    if (!hWnd) return;
    if (HDC h = ::BeginPaint(hWnd, &m_ps)) Attach(h);
}

CPaintDC::~CPaintDC() {
    if (Detach()) ::EndPaint(m_hWnd, &m_ps);
}

// --- metafile recording

CMetaFileDC::~CMetaFileDC() {
    if (!m_hDC) return;
    // A recording that was never closed is closed here. The enhanced kind goes into a UniqueEmf
    // that leaves scope at once; the older kind goes to DeleteMetaFile.
    if (::GetObjectType(m_hDC) == OBJ_ENHMETADC) {
        UniqueEmf dropped(CloseEnhanced());
    } else {
        if (HMETAFILE h = Close()) ::DeleteMetaFile(h);
    }
    // A handle of neither metafile type is only detached, so the base destructor does not delete
    // it.
    Detach();
}

BOOL CMetaFileDC::Attach(HDC hDC) {
    if (!hDC || m_hDC) return FALSE;
    m_hDC = hDC;
    // The attribute context stays empty, so queries through Measure use the metafile context until
    // SetAttribDC sets another.
    m_hAttribDC = nullptr;
    return TRUE;
}

BOOL CMetaFileDC::Create(LPCWSTR lpszFilename) {
    if (m_hDC) return FALSE;
    HDC h = ::CreateMetaFileW(lpszFilename);
    return h ? Attach(h) : FALSE;
}

BOOL CMetaFileDC::CreateEnhanced(CDC* pDCRef, LPCWSTR lpszFileName, LPCRECT lpBounds,
                                 LPCWSTR lpszDescription) {
    if (m_hDC) return FALSE;
    // The reference context is the caller's attribute context, else its output context; null makes
    // the call use the screen.
    HDC ref = pDCRef ? Measure(pDCRef) : nullptr;
    HDC h = ::CreateEnhMetaFileW(ref, lpszFileName, lpBounds, lpszDescription);
    if (!h || !Attach(h)) return FALSE;
    // The caller's attribute context then serves queries made through this object.
    if (pDCRef) SetAttribDC(pDCRef->m_hAttribDC);
    return TRUE;
}

HMETAFILE CMetaFileDC::Close() {
    // Close refuses an enhanced recording and CloseEnhanced refuses the older kind, so each handle
    // is closed by the matching call, and the object is emptied only on a match.
    if (!m_hDC || ::GetObjectType(m_hDC) != OBJ_METADC) return nullptr;
    HMETAFILE h = ::CloseMetaFile(m_hDC);
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return h;
}

HENHMETAFILE CMetaFileDC::CloseEnhanced() {
    if (!m_hDC || ::GetObjectType(m_hDC) != OBJ_ENHMETADC) return nullptr;
    HENHMETAFILE h = ::CloseEnhMetaFile(m_hDC);
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return h;
}
