/*
 * Runs BeginDialogProgram and UseIniProfileName, then returns RunMainDialog's result for the
 * dialog.
 */
#include "viewer/KalvoApp.h"

#include "services/DialogProgram.h"
#include "services/SettingsFolder.h"
#include "viewer/KalvoDlg.h"

BOOL CKalvoApp::InitInstance() {
    BeginDialogProgram();
    UseIniProfileName();
    CKalvoDlg dlg;
    return RunMainDialog(*this, dlg);
}
