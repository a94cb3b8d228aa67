#include "viewer/dialog/KalvoApp.h"

#include "services/start/DialogProgram.h"
#include "services/settings/SettingsFolder.h"
#include "viewer/dialog/KalvoDlg.h"

BOOL CKalvoApp::InitInstance() {
    BeginDialogProgram();
    UseIniProfileName();
    CKalvoDlg dlg;
    return RunMainDialog(*this, dlg);
}
