/*
 * Runs a dialog resource modally (DoModal) or modeless (Create) and moves data between members and
 * controls. Both entry points pass the object in lParam to DialogProc, which on WM_INITDIALOG
 * subclasses the dialog window onto the object and hands the message to CWnd::StdWndProc; OnWndMsg
 * answers it with OnInitDialog, which fills controls through UpdateData(FALSE), DoDataExchange and
 * the DDX_* helpers. OnCommand turns IDOK and IDCANCEL into OnOK and OnCancel, which end through
 * EndDialog and keep its result for GetResult.
 */
#include "classlib/CDialog.h"

#include "classlib/AppCore.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // A control object that already has a window returns here, so a second exchange keeps the
    // first binding; with no dialog window nothing happens.
    if (!pDX || !pDX->m_pDlgWnd || rControl.m_hWnd) return;
    rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    if (!pDX || !pDX->m_pDlgWnd) return;
    if (pDX->m_bSaveAndValidate)
        pDX->m_pDlgWnd->GetDlgItemText(nIDC, value);
    else
        pDX->m_pDlgWnd->SetDlgItemText(nIDC, value);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    if (!pDX || !pDX->m_pDlgWnd) return;
    // A missing control leaves the member unchanged in either direction.
    HWND item = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
    if (!item) return;
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageW(item, BM_GETCHECK, 0, 0));
    else
        ::SendMessageW(item, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

CDialog::~CDialog() { DestroyWindow(); }

// The owner is the parent's window if it has one, otherwise the main window when it is another
// live window, otherwise none.
HWND CDialog::OwnerForModal() const {
    if (m_pParentWnd && m_pParentWnd->m_hWnd) return m_pParentWnd->m_hWnd;
    CWnd* main = AfxGetMainWnd();
    if (main && main != this && main->m_hWnd && ::IsWindow(main->m_hWnd)) return main->m_hWnd;
    return nullptr;
}

INT_PTR CDialog::DoModal() {
    // An object that already holds a window is not run again and reports -1 as a failed show
    // would.
    if (m_hWnd) return -1;
    m_bModal = TRUE;
    m_nModalResult = -1;
    // Blocks until ::EndDialog; r is that call's nResult, or -1 when the platform could not create
    // the dialog.
    INT_PTR r = ::DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), OwnerForModal(),
                                  &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    m_bModal = FALSE;
    if (m_hWnd) Detach();  // a dialog that failed half-way
    return r;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    if (m_hWnd) return FALSE;
    m_nIDTemplate = nIDTemplate;
    // A null parent keeps the one given to the constructor.
    if (pParentWnd) m_pParentWnd = pParentWnd;
    m_bModal = FALSE;
    m_nModalResult = -1;
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    HWND h = ::CreateDialogParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDTemplate), parent,
                                  &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    // Success requires DialogProc to have bound this object during WM_INITDIALOG; a window created
    // but left unbound counts as failure.
    return h != nullptr && m_hWnd == h;
}

// The dialog procedure only binds the window to its object when WM_INITDIALOG arrives; from then
// on the object's window procedure sees every message first and the dialog manager's own
// processing is the default.
INT_PTR CALLBACK CDialog::DialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_INITDIALOG) return FALSE;
    if (CWnd::FromHandlePermanent(hDlg)) return FALSE;  // the default processing of our own call
    auto* self = reinterpret_cast<CDialog*>(lParam);
    // lParam is the object passed by DoModal or Create; if subclassing fails, the dialog manager
    // does its default processing.
    if (!self || !self->SubclassWindow(hDlg)) return FALSE;
    return CWnd::StdWndProc(hDlg, WM_INITDIALOG, wParam, lParam);
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    // The result is stored even without a window, so GetResult still reports it.
    if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    if (!m_hWnd) return FALSE;
    CDataExchange dx(this, bSaveAndValidate);
    // UpdateData gives TRUE whenever a window exists, because the DDX helpers cannot report
    // failure; OnOK's check at present only stops a dialog without a window.
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_INITDIALOG) {
        // OnInitDialog's BOOL becomes the message result, so TRUE lets the dialog manager give the
        // first control the focus.
        LRESULT r = OnInitDialog();
        if (pResult) *pResult = r;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Enter and Esc arrive with code 0, button clicks with BN_CLICKED.
    const UINT code = HIWORD(wParam);
    if (code == BN_CLICKED || code == 0) {
        switch (LOWORD(wParam)) {
            case IDOK:
                OnOK();
                return TRUE;
            case IDCANCEL:
                OnCancel();
                return TRUE;
            default:
                break;
        }
    }
    // Every other command, and OK or Cancel arriving with another notification code, goes to the
    // window's usual handling.
    return CWnd::OnCommand(wParam, lParam);
}
