// The drawing objects behind the viewer's owner-drawn list. A list box forwards its owner-draw
// requests to one of them:
//   OwnerDraw       text only (a placeholder text per item);
//   OwnerDrawIcon   per item a text and an icon, the icon in a square as wide as the item is
//                   high at the item's left;
//   OwnerDrawDocMF  per item also a picture file (EMF) played into that square, the icon
//                   standing in when the picture is missing.
// The item index of the list is the index into the object's arrays.
#pragma once

#include <windows.h>

#include <vector>

#include "classlib/CArray.h"
#include "classlib/CString.h"
#include "classlib/Handles.h"

class CDC;
class CWnd;

// The item height that a list font gives: one and a half times the height of its text, at
// least 20 pixels.
int ItemHeightForTextHeight(int textHeight);

// The rectangles of one owner-drawn item of the plain list: the inner rectangle (framed by the
// border colour) and the text rectangle, with the insets taken only at the edges that lie inside
// the list's client area (left and top always do).
struct ItemRects {
    RECT inner;
    RECT text;
};
ItemRects PlainItemRects(const RECT& item, bool rightInside, bool bottomInside, bool focused);

// Whether a picture file of the list is there, by the access test for every name: the class
// library's file status refuses names of 260 characters or more, which a picture of a document
// in a deep folder or with a long extension may have.
BOOL PictureFileExists(const CString& path);

class OwnerDraw {
public:
    OwnerDraw() = default;
    virtual ~OwnerDraw() = default;
    OwnerDraw(const OwnerDraw&) = delete;
    OwnerDraw& operator=(const OwnerDraw&) = delete;

    // Keeps the list window and sets the item height from its font (20 without a window). TRUE.
    virtual BOOL Attach(CWnd* list);
    virtual BOOL SetItemHeight(int pixels);
    virtual int GetItemHeight() { return m_itemHeight; }
    // The number of items that the plain list draws: 1.
    virtual int GetCount() { return 1; }
    // The text colour of items that are not selected.
    virtual COLORREF GetNormalTextColor() { return RGB(0, 0, 0); }
    // Draws an item's content into rect. TRUE.
    virtual BOOL DrawContent(CDC* dc, const RECT& rect, int index);
    virtual BOOL MeasureItem(LPMEASUREITEMSTRUCT measure);
    // Items always compare equal, so the list keeps insertion order.
    virtual int CompareItem(LPCOMPAREITEMSTRUCT compare);
    // Every item's content, one band of the item height after the other, inside a bump edge.
    virtual BOOL DrawAll(CDC* dc, const RECT& rect);
    // One item: border, inner face and content. FALSE when nothing of the item is visible or the
    // index has no content.
    virtual BOOL DrawItem(LPDRAWITEMSTRUCT draw);
    // Pixels of the list's device in millimetres (unchanged without a list window).
    virtual double PixelsToMillimetres(int pixels);

protected:
    // The items' contents in bands of the item height from rect's top.
    BOOL DrawBands(CDC* dc, const RECT& rect, int count);
    // Sets the item height from the list's font (20 without a window).
    void MeasureFromFont(CWnd* list);

    CWnd* m_list = nullptr;  // not owned
    int m_itemHeight = 20;
};

class OwnerDrawIcon : public OwnerDraw {
public:
    OwnerDrawIcon() = default;
    // Destroys the icons still held.
    ~OwnerDrawIcon() override = default;

    BOOL Attach(CWnd* list) override;
    // The icon (fitted into the square) and the text beside it. FALSE past the texts.
    BOOL DrawContent(CDC* dc, const RECT& rect, int index) override;
    BOOL DrawAll(CDC* dc, const RECT& rect) override;
    // The item filled with the highlight (selected) or window colour, the content inset by 2
    // horizontally and 1 vertically, under a wait cursor.
    BOOL DrawItem(LPDRAWITEMSTRUCT draw) override;

    // Appends a text and an icon, which the list then owns. TRUE.
    virtual BOOL AddItem(const CString& text, HICON icon);
    // Destroys every icon and empties the arrays. TRUE.
    virtual BOOL Clear();
    virtual CString GetText(int index);
    virtual HICON GetIcon(int index);
    virtual int GetTextCount() { return static_cast<int>(m_texts.GetSize()); }

protected:
    // The icon into the square: at its own size, centred, when it is 16 high in a square 16 to
    // 19 high or 32 high in one 32 to 39 high; else scaled to fit.
    static BOOL DrawIconInSquare(CDC* dc, const RECT& square, HICON icon);
    // Text beside the square, left-aligned and vertically centred on one line.
    static void DrawItemText(CDC* dc, const RECT& area, const CString& text);

    CStringArray m_texts;
    std::vector<UniqueIcon> m_icons;  // may be shorter than the texts
};

class OwnerDrawDocMF : public OwnerDrawIcon {
public:
    OwnerDrawDocMF() = default;
    ~OwnerDrawDocMF() override = default;

    // The picture when its file exists, played into a memory image of the square on the
    // background colour of the product setting "OwnerDrawMenu"/"OwnerDrawDocMF_Back"; else the
    // icon; then the text. FALSE past the texts.
    BOOL DrawContent(CDC* dc, const RECT& rect, int index) override;
    BOOL Clear() override;

    // Appends the text and the document's first picture: the document itself for an "emf",
    // else its cache picture of size 0, whose name is found when the picture is first asked for
    // (a list of many documents costs no name and no file-system look-up per document). TRUE.
    virtual BOOL AddDocument(const CString& text, const CString& documentPath);
    // Stores the picture (or icon, which the list then owns; a different icon held there is
    // destroyed) at index, growing the array; FALSE for a negative index.
    virtual BOOL SetPicture(int index, const CString& emfPath);
    virtual BOOL SetIcon(int index, HICON icon);
    virtual CString GetPicture(int index);

protected:
    CStringArray m_pictures;
    // Per picture: it still holds the document whose cache picture of size 0 it stands for.
    std::vector<bool> m_documentOnly;
};
