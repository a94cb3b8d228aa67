// The class library's device contexts. A CDC carries two handles: the output context m_hDC, which
// every drawing call goes to, and the attribute context m_hAttribDC, on which it measures (text
// extents and metrics, device capabilities, coordinate conversion). Calls that change drawing
// state (objects, colours, modes, mapping, clipping) go to both, so measuring sees what drawing
// uses. Usually both are one handle; a metafile recording has no attribute context of its own
// and can be given a window's context to measure on. Where no attribute context is set, measuring
// falls back to the output context.
//
// A CDC owns its output context (DeleteDC at destruction), never the attribute context unless it
// is the same handle. CClientDC, CWindowDC and CPaintDC release the window's context instead;
// CBorrowedDC wraps a handle that belongs to someone else; CMetaFileDC closes an unfinished
// recording and deletes the picture handle.
#pragma once

#include <windows.h>

#include <cstddef>

#include "classlib/CObject.h"
#include "classlib/CString.h"
#include "classlib/CWnd.h"
#include "classlib/GdiObjects.h"
#include "classlib/Geometry.h"

class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)

public:
    CDC() = default;
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;        // output context
    HDC m_hAttribDC = nullptr;  // attribute context; may be null

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    // Takes ownership of hDC as output and attribute context (FALSE for null or when one is held).
    virtual BOOL Attach(HDC hDC);
    // Hands the output context back without deleting it; both handles are cleared.
    virtual HDC Detach();
    // Deletes the output context (DeleteDC); FALSE when none was held.
    BOOL DeleteDC();
    virtual void SetAttribDC(HDC hDC) { m_hAttribDC = hDC; }
    virtual void SetOutputDC(HDC hDC) { m_hDC = hDC; }
    virtual void ReleaseAttribDC() { m_hAttribDC = nullptr; }
    virtual void ReleaseOutputDC() { m_hDC = nullptr; }

    // A memory context compatible with pDC's output context (the screen when pDC is null).
    BOOL CreateCompatibleDC(CDC* pDC);

    int SaveDC();
    BOOL RestoreDC(int nSavedDC);

    // Selection: into both contexts; the answer is the object that was selected before (in the
    // attribute context when there is one), to be selected back when done.
    HFONT SelectObject(CFont* pFont);
    HPEN SelectObject(CPen* pPen);
    HBRUSH SelectObject(CBrush* pBrush);
    HBITMAP SelectObject(CBitmap* pBitmap);
    HFONT SelectObject(HFONT hFont);
    HPEN SelectObject(HPEN hPen);
    HBRUSH SelectObject(HBRUSH hBrush);
    HBITMAP SelectObject(HBITMAP hBitmap);
    HGDIOBJ SelectObject(HGDIOBJ hObject);
    HGDIOBJ SelectStockObject(int nIndex);
    // The object of the given type (OBJ_FONT, OBJ_PEN, ...) selected in the attribute context.
    HGDIOBJ GetCurrentObject(UINT uObjectType) const;

    // Drawing state, set on both contexts; the answer is the previous value.
    int SetMapMode(int nMapMode);
    int GetMapMode() const;
    COLORREF SetTextColor(COLORREF crColor);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF crColor);
    COLORREF GetBkColor() const;
    int SetBkMode(int nBkMode);
    int GetBkMode() const;
    UINT SetTextAlign(UINT nFlags);
    int SetStretchBltMode(int nStretchMode);
    int SetROP2(int nDrawMode);
    CPoint SetWindowOrg(int x, int y);
    CSize SetWindowExt(int cx, int cy);
    CPoint SetViewportOrg(int x, int y);
    CSize SetViewportExt(int cx, int cy);
    CPoint GetWindowOrg() const;
    CSize GetWindowExt() const;
    CPoint GetViewportOrg() const;
    CSize GetViewportExt() const;

    // Clipping, on both contexts.
    int IntersectClipRect(int x1, int y1, int x2, int y2);
    int IntersectClipRect(LPCRECT lpRect);
    int ExcludeClipRect(int x1, int y1, int x2, int y2);
    int ExcludeClipRect(LPCRECT lpRect);
    int SelectClipRgn(HRGN hRgn);
    int GetClipBox(LPRECT lpRect) const;

    // Measuring, on the attribute context (the output context when there is none).
    int GetDeviceCaps(int nIndex) const;
    CSize GetTextExtent(LPCWSTR lpszString, int nCount) const;
    CSize GetTextExtent(const CString& str) const;
    CSize GetOutputTextExtent(const CString& str) const;  // on the output context
    BOOL GetTextMetrics(LPTEXTMETRICW lpMetrics) const;
    int GetTextFace(CString& rString) const;
    BOOL DPtoLP(LPPOINT lpPoints, int nCount = 1) const;
    BOOL LPtoDP(LPPOINT lpPoints, int nCount = 1) const;

    // Drawing, on the output context.
    BOOL TextOut(int x, int y, LPCWSTR lpszString, int nCount);
    BOOL TextOut(int x, int y, const CString& str);
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCWSTR lpszString, UINT nCount,
                    const INT* lpDxWidths = nullptr);
    // The platform's DrawText: the height of the text, 0 on failure. nCount -1: up to the NUL.
    int DrawText(LPCWSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
    void FillRect(LPCRECT lpRect, CBrush* pBrush);
    void FillRect(LPCRECT lpRect, HBRUSH hBrush);
    // Paints a rectangle in one colour; the background colour is restored afterwards.
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    void FrameRect(LPCRECT lpRect, CBrush* pBrush);
    void InvertRect(LPCRECT lpRect);
    void DrawFocusRect(LPCRECT lpRect);
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
    BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags);
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL Rectangle(LPCRECT lpRect);
    BOOL Ellipse(int x1, int y1, int x2, int y2);
    BOOL Ellipse(LPCRECT lpRect);
    BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Polygon(const POINT* lpPoints, int nCount);
    BOOL Polyline(const POINT* lpPoints, int nCount);
    CPoint MoveTo(int x, int y);  // both contexts keep the current position
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    COLORREF SetPixel(int x, int y, COLORREF crColor);
    COLORREF GetPixel(int x, int y) const;  // from the output context
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop);
    BOOL DrawIcon(int x, int y, HICON hIcon);
    BOOL DrawIcon(POINT point, HICON hIcon) { return DrawIcon(point.x, point.y, hIcon); }
    BOOL PlayMetaFile(HMETAFILE hMF);
    BOOL PlayMetaFile(HENHMETAFILE hEnhMetaFile, LPCRECT lpBounds);
};

// A context that belongs to someone else (a paint message's, an owner-draw request's): the object
// never deletes or releases it.
class CBorrowedDC : public CDC {
public:
    explicit CBorrowedDC(HDC hDC) {
        m_hDC = hDC;
        m_hAttribDC = hDC;
    }
    ~CBorrowedDC() override { Detach(); }
};

// The client-area context of a window (GetDC), released at destruction. A null window gives the
// screen's context. m_hDC stays null when the context could not be had.
class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)

public:
    explicit CClientDC(CWnd* pWnd);
    explicit CClientDC(HWND hWnd);
    explicit CClientDC(std::nullptr_t) : CClientDC(static_cast<HWND>(nullptr)) {}
    ~CClientDC() override;

    HWND m_hWnd = nullptr;
};

// The whole-window context of a window (GetWindowDC), released at destruction.
class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)

public:
    explicit CWindowDC(CWnd* pWnd);
    explicit CWindowDC(HWND hWnd);
    ~CWindowDC() override;

    HWND m_hWnd = nullptr;
};

// The context of a paint message (BeginPaint ... EndPaint).
class CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)

public:
    explicit CPaintDC(CWnd* pWnd);
    explicit CPaintDC(HWND hWnd);
    ~CPaintDC() override;

    HWND m_hWnd = nullptr;
    PAINTSTRUCT m_ps{};
};

// A metafile recording. Its output context is the recording; it has no attribute context until
// one is set (SetAttribDC), so measuring falls back to the recording's reference device.
class CMetaFileDC : public CDC {
    DECLARE_DYNAMIC(CMetaFileDC)

public:
    CMetaFileDC() = default;
    ~CMetaFileDC() override;  // an unfinished recording is closed and its picture handle deleted

    // Takes ownership of a recording context (from CreateEnhMetaFileW or CreateMetaFileW) as the
    // output context only.
    BOOL Attach(HDC hDC) override;

    // Windows metafile into lpszFilename (in memory when null).
    BOOL Create(LPCWSTR lpszFilename = nullptr);
    // Enhanced metafile for the device of pDCRef (the screen when null) into lpszFileName (in
    // memory when null), with lpBounds in 0.01 mm (null: sized to what is drawn) and the
    // description (program NUL title NUL NUL, or null). With a reference context its attribute
    // context becomes this recording's, so measuring sees that device.
    BOOL CreateEnhanced(CDC* pDCRef, LPCWSTR lpszFileName, LPCRECT lpBounds, LPCWSTR lpszDescription);
    // End the recording; the caller owns the handle (null when nothing was recorded or the kind
    // differs). The attribute context is let go as well.
    HMETAFILE Close();
    HENHMETAFILE CloseEnhanced();
};
