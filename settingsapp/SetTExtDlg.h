// The extension-list dialog: the user sorts extensions into the three lists of the product store
// (CSV kinds left, text kinds in the middle, other kinds right), moves entries between
// neighbouring lists, deletes other kinds and adds extensions by dropping files. OK writes the
// three lists sorted and without repeats; Cancel writes nothing.
#pragma once

#include <windows.h>

#include "classlib/CArray.h"
#include "classlib/CDialog.h"
#include "classlib/CString.h"
#include "classlib/Controls.h"
#include "settingsapp/res/TorumiIds.h"

// The list text of a list box's rows: each row followed by CR LF unless the text already ends
// with CR LF (so an empty row after another adds nothing, and an empty first row gives a leading
// CR LF).
CString JoinListItems(CListBox& list);
// The list text sorted (CString::Collate, stable), repeats removed, joined as JoinListItems does.
CString NormalizeExtList(const CString& listText);
// The lower-cased extension of a dropped path (empty for a name without '.').
CString DroppedFileExtension(const CString& path);
// Shows the entries in the list box and fits its horizontal extent; FALSE without a window.
BOOL FillListBox(const CStringArray& entries, CListBox& list);
// Sets the list box's horizontal extent from its widest row; FALSE without a window.
BOOL FitHorizontalExtent(CListBox& list);

class CSetTExtDlg : public CDialog {
public:
    enum { IDD = IDD_SETTEXT_DIALOG };
    explicit CSetTExtDlg(CWnd* pParent = nullptr) : CDialog(IDD, pParent) {}

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDropFiles(HDROP hDropInfo) override;

    CButton m_btnTextToOther;
    CButton m_btnCsvToText;
    CButton m_btnOtherToText;
    CButton m_btnTextToCsv;
    CListBox m_listCsv;
    CListBox m_listOther;
    CButton m_btnDelete;
    CListBox m_listText;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    void OnSelchangeTextList();
    void OnSelchangeOtherList();
    void OnSelchangeCsvList();
    void OnDeleteExtension();
    void OnOtherToText();
    void OnTextToCsv();
    void OnCsvToText();
    void OnTextToOther();

private:
    // Enables or disables the buttons that act on a list's selected entry.
    void EnableButtonsOf(CListBox& list, BOOL enable);
    void Move(CListBox& source, CListBox& target);
};
