// CDialog: a dialog from a dialog resource, run modally (DoModal) or modeless (Create), with the
// data exchange between members and controls (UpdateData, DoDataExchange, DDX_*).
#pragma once

#include <windows.h>

#include "classlib/CString.h"
#include "classlib/CWnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
    CWnd* m_pDlgWnd;
};

// Binds a control object to the dialog's control nIDC (once; later calls keep the binding).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// The control's text and a string member.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// A check box's state (0, 1, 2) and an integer member.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)

public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr)
        : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}
    // A dialog still open is destroyed here (its derived handlers no longer run).
    ~CDialog() override;

    // Runs the dialog modally; the value given to EndDialog, or -1 when it could not be shown.
    virtual INT_PTR DoModal();
    // Creates the dialog modeless; it shows when its template says WS_VISIBLE.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Ends a modal run with nResult; a modeless dialog is hidden. Keeps the result.
    void EndDialog(int nResult);
    // The result of the last EndDialog; -1 before one.
    INT_PTR GetResult() const { return m_nModalResult; }
    BOOL IsModal() const { return m_bModal; }

    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    virtual BOOL OnInitDialog();  // members to controls; TRUE gives the first control the focus
    virtual void OnOK();          // controls to members, then EndDialog(IDOK)
    virtual void OnCancel();      // EndDialog(IDCANCEL)

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    virtual void DoDataExchange(CDataExchange*) {}

private:
    static INT_PTR CALLBACK DialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
    HWND OwnerForModal() const;

    INT_PTR m_nModalResult = -1;
    BOOL m_bModal = FALSE;
};
