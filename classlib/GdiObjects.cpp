/*
 * Wraps GDI handles in objects that own them. Each Create or Load call passes the new handle to
 * Hold, which leaves the previous handle in place when creation failed and otherwise deletes it
 * before taking the new one. Stock and system-colour handles carry a flag, so DeleteObject, move
 * assignment and the destructor leave them alone. CFont turns point sizes into logical heights
 * through a device context, and both CFont and CBitmap borrow the screen's client context when
 * none is given. The Get readers all go through GetObject, which answers 0 for an empty object.
 */
#include "classlib/GdiObjects.h"

#include <cstdlib>
#include <cwchar>

#include "classlib/AppCore.h"
#include "classlib/CDC.h"
#include "classlib/Handles.h"

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)

CGdiObject& CGdiObject::operator=(CGdiObject&& o) noexcept {
    // On self-move, DeleteObject would destroy the handle about to be taken, so the guard skips
    // it. The source is left empty and non-stock, so its destructor deletes nothing.
    if (this != &o) {
        DeleteObject();
        m_hObject = o.m_hObject;
        m_stock = o.m_stock;
        o.m_hObject = nullptr;
        o.m_stock = false;
    }
    return *this;
}

BOOL CGdiObject::Hold(HGDIOBJ hObject, bool stock) {
    // A failed creation passes null here, so the object keeps its previous handle and the caller
    // gets FALSE.
    if (!hObject) return FALSE;
    DeleteObject();
    m_hObject = hObject;
    m_stock = stock;
    return TRUE;
}

// Attached handles are held as owned and are deleted later, even a stock one. CreateStockObject is
// the way to hold a stock handle without deleting it.
BOOL CGdiObject::Attach(HGDIOBJ hObject) { return Hold(hObject); }

// The caller now has to delete the returned handle. The result is null when nothing was held.
HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    m_stock = false;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    HGDIOBJ h = m_hObject;
    bool stock = m_stock;
    // The members are cleared before the platform call, so the object is empty whatever the
    // outcome. A stock handle answers TRUE without being deleted.
    m_hObject = nullptr;
    m_stock = false;
    if (!h) return FALSE;
    return stock ? TRUE : ::DeleteObject(h);
}

// GetStockObject answers null for an unknown index, and Hold turns that into FALSE.
BOOL CGdiObject::CreateStockObject(int nIndex) { return Hold(::GetStockObject(nIndex), true); }

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
    return m_hObject ? ::GetObjectW(m_hObject, nCount, lpObject) : 0;
}

// --- CFont

BOOL CFont::CreateFontIndirect(const LOGFONTW* lpLogFont) {
    return lpLogFont && Hold(::CreateFontIndirectW(lpLogFont));
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision,
                       BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily, LPCWSTR lpszFacename) {
    return Hold(::CreateFontW(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline,
                              cStrikeOut, nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily,
                              lpszFacename));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCWSTR lpszFaceName, CDC* pDC) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = nPointSize;
    // lf was zero-filled and at most LF_FACESIZE-1 characters are copied, so the last element
    // stays the terminator.
    if (lpszFaceName) wcsncpy(lf.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTW* lpLogFont, CDC* pDC) {
    if (!lpLogFont) return FALSE;
    HDC hdc = nullptr;
    UniqueWindowDC screen;
    // Prefers pDC's attribute context, then its output context, and otherwise borrows the screen's
    // client context, which `screen` gives back on return.
    if (pDC) hdc = pDC->m_hAttribDC ? pDC->m_hAttribDC : pDC->m_hDC;
    if (!hdc) {
        screen = UniqueWindowDC::Client(nullptr);
        hdc = screen.get();
    }
    // FALSE when not even the screen context could be had.
    if (!hdc) return FALSE;
    LOGFONTW lf = *lpLogFont;
    // Tenths of a point to device pixels (truncating, 720 tenths to the inch), then to the
    // context's logical units: a mapping mode other than MM_TEXT gets the height it expects.
    POINT pt{0,
             static_cast<LONG>(static_cast<long long>(::GetDeviceCaps(hdc, LOGPIXELSY)) * lf.lfHeight / 720)};
    // The origin is converted as well and subtracted, which cancels window and viewport offsets.
    // The absolute value covers mapping modes whose y axis points up. At 96 pixels per inch,
    // lfHeight 120 gives 96*120/720 = 16 pixels; MM_TEXT keeps 16, and lfHeight becomes -16.
    POINT org{0, 0};
    ::DPtoLP(hdc, &pt, 1);
    ::DPtoLP(hdc, &org, 1);
    long long h = static_cast<long long>(pt.y) - org.y;
    // A negative lfHeight asks the font mapper to match character height rather than cell height.
    lf.lfHeight = -static_cast<LONG>(h < 0 ? -h : h);
    return CreateFontIndirect(&lf);
}

// Answers the bytes written, or 0 when no font is held.
int CFont::GetLogFont(LOGFONTW* pLogFont) const { return GetObject(sizeof(LOGFONTW), pLogFont); }

// --- CBrush

BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Hold(::CreateSolidBrush(crColor)); }

BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor) {
    return Hold(::CreateHatchBrush(nIndex, crColor));
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lpLogBrush) {
    return lpLogBrush && Hold(::CreateBrushIndirect(lpLogBrush));
}

// A null bitmap gives FALSE without touching the brush already held.
BOOL CBrush::CreatePatternBrush(HBITMAP hBitmap) { return hBitmap && Hold(::CreatePatternBrush(hBitmap)); }

// Brushes from GetSysColorBrush belong to the system, so this one is held as stock and never
// deleted.
BOOL CBrush::CreateSysColorBrush(int nIndex) { return Hold(::GetSysColorBrush(nIndex), true); }

int CBrush::GetLogBrush(LOGBRUSH* pLogBrush) const { return GetObject(sizeof(LOGBRUSH), pLogBrush); }

// --- CPen

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    return Hold(::CreatePen(nPenStyle, nWidth, crColor));
}

BOOL CPen::CreatePenIndirect(const LOGPEN* lpLogPen) {
    return lpLogPen && Hold(::CreatePenIndirect(lpLogPen));
}

int CPen::GetLogPen(LOGPEN* pLogPen) const { return GetObject(sizeof(LOGPEN), pLogPen); }

// --- CBitmap

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
    return Hold(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}

BOOL CBitmap::CreateBitmapIndirect(const BITMAP* lpBitmap) {
    return lpBitmap && Hold(::CreateBitmapIndirect(lpBitmap));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    // Only the output context is used here, unlike CreatePointFontIndirect. A null pDC, or one
    // without an output context, falls back to the screen.
    HDC hdc = pDC ? pDC->m_hDC : nullptr;
    if (hdc) return Hold(::CreateCompatibleBitmap(hdc, nWidth, nHeight));
    const UniqueWindowDC screen = UniqueWindowDC::Client(nullptr);
    if (!screen) return FALSE;
    return Hold(::CreateCompatibleBitmap(screen.get(), nWidth, nHeight));
}

BOOL CBitmap::LoadBitmap(UINT nIDResource) {
    // Loads from the module that AfxGetResourceHandle answers.
    return Hold(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource)));
}

BOOL CBitmap::LoadOEMBitmap(UINT nIDBitmap) {
    // A null module selects the system's predefined OEM bitmaps, so nIDBitmap is one of the OBM_
    // values.
    return Hold(::LoadBitmapW(nullptr, MAKEINTRESOURCEW(nIDBitmap)));
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }
