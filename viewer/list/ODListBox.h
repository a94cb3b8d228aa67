// The viewer's owner-drawn list boxes: a list box that hands every owner-draw request to a
// drawing object (OwnerDraw.h), and the document list, whose drawing object holds a picture, an
// icon and a text per item. The list never sorts: its item index is the drawing object's index.
#pragma once

#include <windows.h>

#include "classlib/CDC.h"
#include "classlib/Controls.h"
#include "viewer/pictures/OwnerDraw.h"

class ODListBox : public CListBox {
public:
    ODListBox() = default;
    ~ODListBox() override = default;

    // A window the object creates itself gets a client edge and fixed owner-drawn items, unsorted,
    // which keep their texts.
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    void DrawItem(LPDRAWITEMSTRUCT draw) override;
    void MeasureItem(LPMEASUREITEMSTRUCT measure) override;
    int CompareItem(LPCOMPAREITEMSTRUCT compare) override;

    // Attaches the drawing object to this list (its item height follows the list's font).
    virtual BOOL AttachDrawing();
    virtual BOOL DrawAll(CDC* dc, const RECT& rect);
    // The drawing object's item height; the list's items take it too when the window exists.
    virtual BOOL SetItemHeight(int pixels);
    virtual int GetItemHeight();
    using CListBox::GetItemHeight;
    using CListBox::SetItemHeight;

protected:
    // The drawing object that the forwarding operations use.
    virtual OwnerDraw& Drawing() { return m_drawing; }
    // LB_SETITEMHEIGHT of the window to the drawing object's height.
    void ApplyItemHeight();

private:
    OwnerDraw m_drawing;
};

class ListBoxDocMF : public ODListBox {
public:
    ListBoxDocMF() = default;
    ~ListBoxDocMF() override = default;

    // Appends the text to the list and the document's first picture to the drawing object.
    virtual BOOL AddDocument(const CString& text, const CString& documentPath);
    virtual BOOL SetPicture(int index, const CString& emfPath);
    // The list then owns the icon.
    virtual BOOL SetIcon(int index, HICON icon);
    // Empties the list and the drawing object (its icons are destroyed). TRUE.
    virtual BOOL ResetContent();
    virtual CString GetText(int index);
    using CListBox::GetText;
    virtual CString GetPicture(int index);
    virtual BOOL Clear();

    OwnerDrawDocMF& Documents() { return m_docs; }

protected:
    OwnerDraw& Drawing() override { return m_docs; }

private:
    OwnerDrawDocMF m_docs;
};
