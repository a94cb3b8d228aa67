/*
 * Shows FileVer's about text in the dialog once the base class has initialised it.
 */
#include "services/AboutDlg.h"

#include "foundation/FileVer.h"

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    FileVer::SetAboutText(m_hWnd);
    return TRUE;
}
