/*
 * Fills the About box from the program's version resource when it opens, and adds the command that
 * opens it to a window's system menu.
 */
#include "services/about/AboutDlg.h"

#include "classlib/CMenu.h"
#include "classlib/CString.h"
#include "foundation/FileVer.h"

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    FileVer::SetAboutText(m_hWnd);
    return TRUE;
}

void AppendAboutMenuItem(CWnd* wnd, UINT textId) {
    // A null window or a window without a system menu is left alone.
    CMenu* menu = wnd ? wnd->GetSystemMenu(FALSE) : nullptr;
    if (!menu) return;
    CString about;
    about.LoadString(textId);
    if (about.IsEmpty()) return;
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
}
