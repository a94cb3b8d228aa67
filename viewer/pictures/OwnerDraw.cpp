/*
 * Draws the viewer's owner-drawn list items through three classes and their shared layout helpers.
 * Attach stores the list and measures the item height from its font, and MeasureItem hands that
 * height back to the list. DrawItem and DrawAll route each item's rectangle to the virtual
 * DrawContent, which the derived classes override. OwnerDrawIcon keeps texts and icons at matching
 * indices, and the text count decides how many items there are. OwnerDrawDocMF adds a picture path
 * per item and turns a document path into its cache picture name only when GetPicture first reads
 * it.
 */
#include "viewer/pictures/OwnerDraw.h"

#include <io.h>

#include <algorithm>

#include "classlib/AppCore.h"
#include "classlib/CDC.h"
#include "classlib/CWnd.h"
#include "classlib/Geometry.h"
#include "foundation/Paths.h"
#include "thumbext/picture/CachePath.h"
#include "thumbext/picture/MetaFile.h"
#include "viewer/pictures/DrawInRect.h"
#include "viewer/pictures/MemoryDC.h"
#include "viewer/pictures/ViewerSettings.h"

namespace {

const wchar_t kMeasureText[] = L"Test Apy_~|";
const int kMinItemHeight = 20;

void FillSysColor(CDC& dc, const RECT& rect, int index) { dc.FillSolidRect(&rect, ::GetSysColor(index)); }

}  // namespace

// Mode 0 of _waccess tests only whether the file exists. An empty path is rejected before the
// call.
BOOL PictureFileExists(const CString& path) {
    return !path.IsEmpty() && _waccess(path, 0) == 0 ? TRUE : FALSE;
}

int ItemHeightForTextHeight(int textHeight) {
    // Example: text 16 high gives 24, text 12 high gives 18 and is raised to 20, and text 15 high
    // gives 22.5, truncated to 22.
    return std::max(kMinItemHeight, static_cast<int>(textHeight * 1.5));
}

ItemRects PlainItemRects(const RECT& item, bool rightInside, bool bottomInside, bool focused) {
    ItemRects r;
    r.inner = RECT{item.left + 2, item.top + 2, item.right - (rightInside ? 2 : 0),
                   item.bottom - (bottomInside ? 2 : 0)};
    r.text = RECT{r.inner.left + 3, r.inner.top + 2, r.inner.right - (rightInside ? 3 : 0),
                  r.inner.bottom - (bottomInside ? 2 : 0)};
    // Example: item (0,0)-(100,30) with both edges inside gives inner (2,2)-(98,28) and text
    // (5,4)-(95,26), and focus then shrinks inner to (3,3)-(97,27). The text rectangle is taken
    // before this step, so focus does not move the text.
    if (focused) {
        r.inner.left += 1;
        r.inner.top += 1;
        if (rightInside) r.inner.right -= 1;
        if (bottomInside) r.inner.bottom -= 1;
    }
    return r;
}

// ---- OwnerDraw ------------------------------------------------------------------------------

void OwnerDraw::MeasureFromFont(CWnd* list) {
    if (!list || !list->GetSafeHwnd()) {
        SetItemHeight(kMinItemHeight);
        return;
    }
    CClientDC dc(list);
    // A new client context holds the default font, so the list's own font is selected for the
    // measurement. When WM_GETFONT returns null, the default font is measured and nothing needs
    // restoring.
    const HFONT font = reinterpret_cast<HFONT>(list->SendMessage(WM_GETFONT));
    const HGDIOBJ old = font ? dc.SelectObject(static_cast<HGDIOBJ>(font)) : nullptr;
    SIZE size = {};
    GetTextExtentPoint32W(dc.m_hDC, kMeasureText, static_cast<int>(wcslen(kMeasureText)), &size);
    if (old) dc.SelectObject(old);
    SetItemHeight(ItemHeightForTextHeight(size.cy));
}

BOOL OwnerDraw::Attach(CWnd* list) {
    m_list = list;
    MeasureFromFont(list);
    return TRUE;
}

BOOL OwnerDraw::SetItemHeight(int pixels) {
    m_itemHeight = pixels;
    return TRUE;
}

BOOL OwnerDraw::DrawContent(CDC* dc, const RECT& rect, int index) {
    CString text;
    text.Format(L"%s %2d", L"DrawItem で中身を描画します", index);
    RECT r = rect;
    dc->DrawText(text, &r, DT_VCENTER | DT_SINGLELINE);
    return TRUE;
}

BOOL OwnerDraw::MeasureItem(LPMEASUREITEMSTRUCT measure) {
    measure->itemHeight = static_cast<UINT>(m_itemHeight);
    return TRUE;
}

int OwnerDraw::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }

BOOL OwnerDraw::DrawBands(CDC* dc, const RECT& rect, int count) {
    if (!dc || !dc->m_hDC) return FALSE;
    RECT edge = rect;
    dc->DrawEdge(&edge, EDGE_BUMP, BF_RECT);
    // Each band is m_itemHeight tall, so with height 20 the third item starts at rect.top + 40. A
    // count of 0 draws only the edge.
    RECT band = {rect.left, rect.top, rect.right, rect.top + m_itemHeight};
    for (int i = 0; i < count; ++i) {
        DrawContent(dc, band, i);
        ::OffsetRect(&band, 0, m_itemHeight);
    }
    return TRUE;
}

BOOL OwnerDraw::DrawAll(CDC* dc, const RECT& rect) { return DrawBands(dc, rect, GetCount()); }

BOOL OwnerDraw::DrawItem(LPDRAWITEMSTRUCT draw) {
    if (!draw || !draw->hDC) return FALSE;
    CRect item(draw->rcItem);
    bool rightInside = true, bottomInside = true;
    // For a list box the item is clipped to the client area. The inside flags come from the
    // unclipped item, so item (0,40)-(200,60) in client (0,0)-(180,100) becomes (0,40)-(180,60)
    // with rightInside false and bottomInside true, and it gets no right inset.
    if (draw->CtlType == ODT_LISTBOX) {
        CRect client;
        ::GetClientRect(draw->hwndItem, &client);
        CRect visible;
        if (!visible.IntersectRect(&item, &client)) return FALSE;
        rightInside = item.right <= client.right;
        bottomInside = item.bottom <= client.bottom;
        item = visible;
    }
    CBorrowedDC dc(draw->hDC);
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    // Selection wins over the disabled state.
    const int border = selected                           ? COLOR_HIGHLIGHT
                       : (draw->itemState & ODS_DISABLED) ? COLOR_3DLIGHT
                                                          : COLOR_WINDOW;
    // Filling the whole item with the border colour and then the inner rectangle with the window
    // colour leaves a frame of 2 pixels at the left, at the top and at each inside edge.
    FillSysColor(dc, item, border);
    const ItemRects r = PlainItemRects(item, rightInside, bottomInside, (draw->itemState & ODS_FOCUS) != 0);
    FillSysColor(dc, r.inner, COLOR_WINDOW);

    const int index = static_cast<int>(draw->itemID);
    // Border and face are painted before this check, so an index outside the count, such as the -1
    // of an empty list box, gets the face but no content.
    if (index < 0 || index >= GetCount()) return FALSE;
    // A selected item keeps the context's current colour: GetTextColor only gives old a value, and
    // the restore below is skipped.
    const COLORREF old = selected ? dc.GetTextColor() : dc.SetTextColor(GetNormalTextColor());
    DrawContent(&dc, r.text, index);
    if (!selected) dc.SetTextColor(old);
    return TRUE;
}

double OwnerDraw::PixelsToMillimetres(int pixels) {
    if (!m_list || !m_list->GetSafeHwnd()) return pixels;
    CClientDC dc(m_list);
    const double perInch = 39.370698751161434;
    // Averages the vertical and horizontal resolutions scaled by perInch, truncated to an int.
    // Pixels are then divided by dots per millimetre, so with dotsPerMetre 4000, 100 pixels give
    // 25.
    const int dotsPerMetre = static_cast<int>(
        (dc.GetDeviceCaps(LOGPIXELSY) * perInch + dc.GetDeviceCaps(LOGPIXELSX) * perInch) * 0.5);
    return pixels / (dotsPerMetre / 1000.0);
}

// ---- OwnerDrawIcon --------------------------------------------------------------------------

BOOL OwnerDrawIcon::Attach(CWnd* list) { return OwnerDraw::Attach(list); }

BOOL OwnerDrawIcon::DrawIconInSquare(CDC* dc, const RECT& square, HICON icon) {
    const unsigned long long size = GetIconSize(icon);
    const int iconHeight = static_cast<int>(size >> 32);
    const int h = square.bottom - square.top;
    // Example: a 16-high icon in an 18-high square is passed with scale FALSE. A 24-high icon, or
    // one whose size cannot be read (height 0), is scaled.
    const bool ownSize = (iconHeight == 16 && h >= 16 && h <= 19) || (iconHeight == 32 && h >= 32 && h <= 39);
    return DrawIconInRect(dc, square.left, square.top, square.right, square.bottom, icon,
                          ownSize ? FALSE : TRUE, FALSE);
}

void OwnerDrawIcon::DrawItemText(CDC* dc, const RECT& area, const CString& text) {
    RECT r = area;
    // Over the item's own fill (the highlight of a selected item), not a box of its own.
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &r, DT_VCENTER | DT_SINGLELINE);
    dc->SetBkMode(oldMode);
}

BOOL OwnerDrawIcon::DrawContent(CDC* dc, const RECT& rect, int index) {
    if (!dc || index < 0 || index >= GetTextCount()) return FALSE;
    // The square is m_itemHeight wide but takes rect's height, so after DrawItem's vertical inset
    // it is 2 pixels wider than high. The text area starts right after it.
    const RECT square = {rect.left, rect.top, rect.left + m_itemHeight, rect.bottom};
    const RECT area = {rect.left + m_itemHeight, rect.top, rect.right, rect.bottom};
    // An index past m_icons gives null, so items without an icon show only their text.
    if (HICON icon = GetIcon(index)) DrawIconInSquare(dc, square, icon);
    DrawItemText(dc, area, m_texts[index]);
    return TRUE;
}

BOOL OwnerDrawIcon::DrawAll(CDC* dc, const RECT& rect) { return DrawBands(dc, rect, GetTextCount()); }

BOOL OwnerDrawIcon::DrawItem(LPDRAWITEMSTRUCT draw) {
    if (!draw || !draw->hDC) return FALSE;
    // The wait cursor lasts until the function returns, covering DrawContent, which in
    // OwnerDrawDocMF plays a picture file.
    CWaitCursor wait;
    CBorrowedDC dc(draw->hDC);
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    FillSysColor(dc, draw->rcItem, selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF oldText =
        dc.SetTextColor(::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    CRect r(draw->rcItem);
    r.DeflateRect(2, 1);
    // Past the texts this is FALSE, but the background has already been filled.
    const BOOL drawn = DrawContent(&dc, r, static_cast<int>(draw->itemID));
    dc.SetTextColor(oldText);
    return drawn;
}

BOOL OwnerDrawIcon::AddItem(const CString& text, HICON icon) {
    // Both arrays grow by one here, so an icon and its text share an index. AddDocument adds no
    // icon, which is how m_icons becomes the shorter array.
    m_icons.emplace_back(icon);
    m_texts.Add(text);
    return TRUE;
}

BOOL OwnerDrawIcon::Clear() {
    m_icons.clear();
    m_texts.RemoveAll();
    return TRUE;
}

CString OwnerDrawIcon::GetText(int index) {
    if (index < 0 || index >= m_texts.GetSize()) return CString();
    return m_texts[index];
}

HICON OwnerDrawIcon::GetIcon(int index) {
    // Bounded by m_icons rather than the texts, since the icon array may be shorter.
    if (index < 0 || static_cast<size_t>(index) >= m_icons.size()) return nullptr;
    return m_icons[static_cast<size_t>(index)].get();
}

// ---- OwnerDrawDocMF -------------------------------------------------------------------------

BOOL OwnerDrawDocMF::DrawContent(CDC* dc, const RECT& rect, int index) {
    if (!dc || index < 0 || index >= GetTextCount()) return FALSE;
    const RECT square = {rect.left, rect.top, rect.left + m_itemHeight, rect.bottom};
    const RECT area = {rect.left + m_itemHeight, rect.top, rect.right, rect.bottom};
    // On the item's first draw, this call may replace the stored document path with its cache
    // picture name.
    const CString picture = GetPicture(index);
    const int w = square.right - square.left, h = square.bottom - square.top;
    // Without the file, or with an empty square, the item's icon is drawn instead.
    if (PictureFileExists(picture) && w > 0 && h > 0) {
        MemoryDC image;
        // When the image cannot be made, the square stays empty and the text is still drawn.
        if (image.Create(w, h, 24)) {
            CDC* mdc = image.GetDC();
            const RECT all = {0, 0, w, h};
            // The background goes down first, so whatever the metafile leaves unpainted shows the
            // colour from the settings.
            mdc->FillSolidRect(&all, ::GetSysColor(viewer::OwnerDrawPictureBackIndex()));
            MetaFile player(picture);
            player.Draw(mdc, all);
            // The image is copied one to one to the square's top-left corner. It is released when
            // image leaves the block.
            dc->BitBlt(square.left, square.top, w, h, mdc, 0, 0, SRCCOPY);
        }
    } else if (HICON icon = GetIcon(index)) {
        DrawIconInSquare(dc, square, icon);
    }
    DrawItemText(dc, area, m_texts[index]);
    return TRUE;
}

BOOL OwnerDrawDocMF::Clear() {
    m_pictures.RemoveAll();
    // The derived arrays are emptied before the base class clears the texts and destroys the
    // icons.
    m_documentOnly.clear();
    return OwnerDrawIcon::Clear();
}

BOOL OwnerDrawDocMF::AddDocument(const CString& text, const CString& documentPath) {
    // Kept as long as the picture array: SetPicture may have grown it past the texts.
    m_documentOnly.resize(static_cast<size_t>(m_pictures.GetSize()), false);
    m_pictures.Add(documentPath);
    // Only an extension other than emf marks the entry for later resolution in GetPicture.
    m_documentOnly.push_back(GetExtensionLower(documentPath) != L"emf");
    m_texts.Add(text);
    return TRUE;
}

BOOL OwnerDrawDocMF::SetPicture(int index, const CString& emfPath) {
    if (index < 0) return FALSE;
    m_pictures.SetAtGrow(index, emfPath);
    const size_t i = static_cast<size_t>(index);
    // A slot past m_documentOnly is not added here; AddDocument's resize later pads it with false.
    if (i < m_documentOnly.size()) m_documentOnly[i] = false;
    return TRUE;
}

BOOL OwnerDrawDocMF::SetIcon(int index, HICON icon) {
    if (index < 0) return FALSE;
    const size_t i = static_cast<size_t>(index);
    if (i >= m_icons.size()) m_icons.resize(i + 1);
    // Resetting to the handle already held would destroy the icon kept there, so an unchanged icon
    // is left alone.
    if (m_icons[i].get() != icon) m_icons[i].reset(icon);
    return TRUE;
}

CString OwnerDrawDocMF::GetPicture(int index) {
    if (index < 0 || index >= m_pictures.GetSize()) return CString();
    const size_t i = static_cast<size_t>(index);
    // Resolution happens once: the cache name replaces the path and the flag clears, so later
    // calls return the stored name without calling CacheEmfName again.
    if (i < m_documentOnly.size() && m_documentOnly[i]) {
        m_pictures[index] = CacheEmfName(m_pictures[index], 0);
        m_documentOnly[i] = false;
    }
    return m_pictures[index];
}
