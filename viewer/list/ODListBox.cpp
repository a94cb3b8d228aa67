#include "viewer/list/ODListBox.h"

BOOL ODListBox::PreCreateWindow(CREATESTRUCTW& cs) {
    if (!CListBox::PreCreateWindow(cs)) return FALSE;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    cs.style &= ~static_cast<LONG>(LBS_SORT | LBS_OWNERDRAWVARIABLE);
    // An owner-drawn list without strings keeps what LB_ADDSTRING passes as the item's data: the
    // pointer to a text that is gone once the call returns.
    cs.style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
    return TRUE;
}

void ODListBox::DrawItem(LPDRAWITEMSTRUCT draw) { Drawing().DrawItem(draw); }

void ODListBox::MeasureItem(LPMEASUREITEMSTRUCT measure) { Drawing().MeasureItem(measure); }

int ODListBox::CompareItem(LPCOMPAREITEMSTRUCT compare) { return Drawing().CompareItem(compare); }

BOOL ODListBox::AttachDrawing() {
    const BOOL attached = Drawing().Attach(this);
    ApplyItemHeight();
    return attached;
}

BOOL ODListBox::DrawAll(CDC* dc, const RECT& rect) { return Drawing().DrawAll(dc, rect); }

BOOL ODListBox::SetItemHeight(int pixels) {
    const BOOL set = Drawing().SetItemHeight(pixels);
    ApplyItemHeight();
    return set;
}

int ODListBox::GetItemHeight() { return Drawing().GetItemHeight(); }

void ODListBox::ApplyItemHeight() {
    // A list made from a dialog template measured its items before this object held it.
    const int height = Drawing().GetItemHeight();
    if (m_hWnd && height > 0 && height < 256) CListBox::SetItemHeight(0, static_cast<UINT>(height));
}

BOOL ListBoxDocMF::AddDocument(const CString& text, const CString& documentPath) {
    if (m_hWnd) AddString(text);
    return m_docs.AddDocument(text, documentPath);
}

BOOL ListBoxDocMF::SetPicture(int index, const CString& emfPath) { return m_docs.SetPicture(index, emfPath); }

BOOL ListBoxDocMF::SetIcon(int index, HICON icon) { return m_docs.SetIcon(index, icon); }

BOOL ListBoxDocMF::ResetContent() {
    if (m_hWnd) CListBox::ResetContent();
    return m_docs.Clear();
}

CString ListBoxDocMF::GetText(int index) { return m_docs.GetText(index); }

CString ListBoxDocMF::GetPicture(int index) { return m_docs.GetPicture(index); }

BOOL ListBoxDocMF::Clear() { return ResetContent(); }
