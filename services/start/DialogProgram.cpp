/*
 * Starts each dialog program by installing reporting, then runs its main dialog modally as the
 * application's main window.
 */
#include "services/start/DialogProgram.h"

#include "services/start/ServiceReporting.h"

void BeginDialogProgram() {
    InstallServiceReporting();
    AfxEnableControlContainer();
}

BOOL RunMainDialog(CWinThread& app, CDialog& dialog) {
    app.m_pMainWnd = &dialog;
    dialog.DoModal();
    app.m_pMainWnd = nullptr;
    return FALSE;
}
