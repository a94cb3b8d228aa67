/*
 * Runs BeginDialogProgram and UseIniProfileName, then returns RunMainDialog's result for the main
 * dialog.
 */
#include "viewer/dialog/KalvoApp.h"

#include "services/settings/ProfileINI.h"
#include "services/start/DialogProgram.h"
#include "viewer/dialog/KalvoDlg.h"

BOOL CKalvoApp::InitInstance() {
    BeginDialogProgram();
    UseIniProfileName();
    CKalvoDlg dlg;
    return RunMainDialog(*this, dlg);
}
