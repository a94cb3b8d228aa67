/*
 * Starts a dialog program with its reporting installed and runs one modal dialog as its main
 * window.
 */
#include "services/about/DialogProgram.h"

#include "services/report/ServiceReporting.h"

void BeginDialogProgram() {
    InstallServiceReporting();
    AfxEnableControlContainer();
}

BOOL RunMainDialog(CWinThread& app, CDialog& dialog) {
    app.m_pMainWnd = &dialog;
    dialog.DoModal();
    // Main window is cleared once the dialog closes; FALSE is always returned.
    app.m_pMainWnd = nullptr;
    return FALSE;
}
