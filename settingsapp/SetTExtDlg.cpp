/*
 * Runs the dialog that sorts file extensions into three lists: shell ("other"), text and CSV.
 * OnInitDialog fills each list box from its stored list; the buttons move the selected entry
 * between other and text or between text and CSV, or delete it from other, and dropped files add
 * their extensions to other. OnOK alone writes back: each list is joined, sorted, deduplicated and
 * all three are stored together through PutExtLists.
 */
#include "settingsapp/SetTExtDlg.h"

#include <shellapi.h>

#include <algorithm>
#include <string>

#include "classlib/CDC.h"
#include "classlib/Handles.h"
#include "foundation/Paths.h"
#include "foundation/Split.h"
#include "services/journal/ExtLists.h"

namespace {

// The entries of a stored list; an entry of dots alone is no extension and is left out (it would
// otherwise be written back at OK).
void SplitList(const CString& listText, CStringArray& out) {
    out.RemoveAll();
    SplitByString(listText, out, L"\r\n");
    // Walks backwards so that RemoveAt does not shift entries not yet visited; an empty entry is
    // not dots alone and stays.
    for (INT_PTR i = out.GetSize() - 1; i >= 0; --i)
        if (!out[i].IsEmpty() && out[i].SpanIncluding(L".") == out[i]) out.RemoveAt(i);
}

}  // namespace

CString JoinListItems(CListBox& list) {
    CString out;
    const int rows = list.GetCount();
    for (int i = 0; i < rows; ++i) {
        CString row;
        list.GetText(i, row);
        out += row;
        // The test is on the text so far: a row is ended with CRLF unless the text already ends
        // so, so an empty row after another row adds nothing.
        if (out.Right(2) != L"\r\n") out += L"\r\n";
    }
    return out;
}

CString NormalizeExtList(const CString& listText) {
    CStringArray entries;
    SplitList(listText, entries);
    // Example: ".txt", ".." and ".txt" leave a single ".txt" ended with CRLF.
    SortStrings(entries);
    RemoveDuplicates(entries);
    CString out;
    JoinEachEnded(entries, out, L"\r\n");
    return out;
}

CString DroppedFileExtension(const CString& path) { return GetExtensionLower(path); }

BOOL FillListBox(const CStringArray& entries, CListBox& list) {
    if (!list.GetSafeHwnd()) return FALSE;
    // Redraw is off while the list is refilled, so it repaints once at Invalidate instead of at
    // every AddString.
    list.SetRedraw(FALSE);
    list.ResetContent();
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) list.AddString(entries[i]);
    list.SetRedraw(TRUE);
    list.Invalidate();
    return FitHorizontalExtent(list);
}

BOOL FitHorizontalExtent(CListBox& list) {
    if (!list.GetSafeHwnd()) return FALSE;
    CClientDC dc(&list);
    // The list's font is selected into the DC so that the measured widths match what the list
    // draws; the old object goes back before the DC is released.
    const HGDIOBJ old = ::SelectObject(dc, list.GetFont());
    int widest = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString row;
        list.GetText(i, row);
        row.TrimRight();
        SIZE size{};
        if (::GetTextExtentPoint32W(dc, row.GetString(), row.GetLength(), &size))
            widest = std::max<int>(widest, size.cx);
    }
    ::SelectObject(dc, old);
    // Room for both edges and a vertical scroll bar keeps the widest row from being hidden under
    // them; an empty list still gets that room.
    list.SetHorizontalExtent(widest + 2 * ::GetSystemMetrics(SM_CXEDGE) + ::GetSystemMetrics(SM_CXVSCROLL));
    return TRUE;
}

void CSetTExtDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TEXT_TO_OTHER, m_btnTextToOther);
    DDX_Control(pDX, IDC_CSV_TO_TEXT, m_btnCsvToText);
    DDX_Control(pDX, IDC_OTHER_TO_TEXT, m_btnOtherToText);
    DDX_Control(pDX, IDC_TEXT_TO_CSV, m_btnTextToCsv);
    DDX_Control(pDX, IDC_LIST_CSV, m_listCsv);
    DDX_Control(pDX, IDC_LIST_OTHER, m_listOther);
    DDX_Control(pDX, IDC_DELETE_EXT, m_btnDelete);
    DDX_Control(pDX, IDC_LIST_TEXT, m_listText);
}

BOOL CSetTExtDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CStringArray entries;
    // One array serves all three lists, because SplitList empties it first.
    SplitList(GetShellExtList(), entries);
    FillListBox(entries, m_listOther);
    SplitList(GetTextExtList(), entries);
    FillListBox(entries, m_listText);
    SplitList(GetCsvExtList(), entries);
    FillListBox(entries, m_listCsv);
    return TRUE;
}

void CSetTExtDlg::OnOK() {
    PutExtLists(NormalizeExtList(JoinListItems(m_listOther)), NormalizeExtList(JoinListItems(m_listText)),
                NormalizeExtList(JoinListItems(m_listCsv)));
    EndDialog(IDOK);
}

BOOL CSetTExtDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    static const CommandEntry<CSetTExtDlg> table[] = {
        {LBN_SELCHANGE, IDC_LIST_TEXT, &CSetTExtDlg::OnSelchangeTextList},
        {LBN_SELCHANGE, IDC_LIST_OTHER, &CSetTExtDlg::OnSelchangeOtherList},
        {LBN_SELCHANGE, IDC_LIST_CSV, &CSetTExtDlg::OnSelchangeCsvList},
        {BN_CLICKED, IDC_DELETE_EXT, &CSetTExtDlg::OnDeleteExtension},
        {BN_CLICKED, IDC_OTHER_TO_TEXT, &CSetTExtDlg::OnOtherToText},
        {BN_CLICKED, IDC_TEXT_TO_CSV, &CSetTExtDlg::OnTextToCsv},
        {BN_CLICKED, IDC_CSV_TO_TEXT, &CSetTExtDlg::OnCsvToText},
        {BN_CLICKED, IDC_TEXT_TO_OTHER, &CSetTExtDlg::OnTextToOther},
    };
    // A command with no entry in the table goes to CDialog's own handling.
    return DispatchCommand(this, table, wParam) || CDialog::OnCommand(wParam, lParam);
}

void CSetTExtDlg::EnableButtonsOf(CListBox& list, BOOL enable) {
    if (&list == &m_listCsv) {
        m_btnCsvToText.EnableWindow(enable);
    } else if (&list == &m_listText) {
        m_btnTextToCsv.EnableWindow(enable);
        m_btnTextToOther.EnableWindow(enable);
    } else {
        m_btnDelete.EnableWindow(enable);
        m_btnOtherToText.EnableWindow(enable);
    }
}

void CSetTExtDlg::OnSelchangeTextList() { EnableButtonsOf(m_listText, TRUE); }
void CSetTExtDlg::OnSelchangeOtherList() { EnableButtonsOf(m_listOther, TRUE); }
void CSetTExtDlg::OnSelchangeCsvList() { EnableButtonsOf(m_listCsv, TRUE); }

void CSetTExtDlg::Move(CListBox& source, CListBox& target) {
    // The source's buttons go off first, even with nothing selected, so they wait for a new
    // selection.
    EnableButtonsOf(source, FALSE);
    const int selected = source.GetCurSel();
    if (selected < 0) return;
    CString text;
    source.GetText(selected, text);
    source.DeleteString(static_cast<UINT>(selected));
    target.InsertString(0, text);
    // SetCurSel sends no LBN_SELCHANGE, so the target's buttons are enabled here directly.
    target.SetCurSel(0);
    EnableButtonsOf(target, TRUE);
}

void CSetTExtDlg::OnOtherToText() { Move(m_listOther, m_listText); }
void CSetTExtDlg::OnTextToCsv() { Move(m_listText, m_listCsv); }
void CSetTExtDlg::OnCsvToText() { Move(m_listCsv, m_listText); }
void CSetTExtDlg::OnTextToOther() { Move(m_listText, m_listOther); }

void CSetTExtDlg::OnDeleteExtension() {
    // Deleting is possible only from the other list, whose buttons then wait for a new selection.
    EnableButtonsOf(m_listOther, FALSE);
    const int selected = m_listOther.GetCurSel();
    if (selected >= 0) m_listOther.DeleteString(static_cast<UINT>(selected));
}

void CSetTExtDlg::OnDropFiles(HDROP hDropInfo) {
    CStringArray result;
    {
        // The shell's block is ours once the message arrived: released when the names are read.
        UniqueDrop drop(hDropInfo);
        // Index 0xFFFFFFFF asks for the number of dropped files.
        const UINT count = ::DragQueryFileW(hDropInfo, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // The length excludes the terminator, so the buffer gets one more and the resize drops
            // it; a name that cannot be read is skipped.
            const UINT length = ::DragQueryFileW(hDropInfo, i, nullptr, 0);
            std::wstring path(length + 1, L'\0');
            if (::DragQueryFileW(hDropInfo, i, path.data(), length + 1) == 0) continue;
            path.resize(length);
            const CString e = DroppedFileExtension(CString(path));
            if (!e.IsEmpty()) result.Add(e);
        }
    }
    RemoveDuplicates(result);
    // The dropped extensions are merged with the rows already in the other list, duplicates are
    // removed again, and the list is refilled.
    for (int i = 0; i < m_listOther.GetCount(); ++i) {
        CString row;
        m_listOther.GetText(i, row);
        result.Add(row);
    }
    RemoveDuplicates(result);
    FillListBox(result, m_listOther);
}
