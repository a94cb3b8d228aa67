#include "viewer/KalvoApp.h"

#include "services/ServiceReporting.h"
#include "services/SettingsFolder.h"
#include "viewer/KalvoDlg.h"

BOOL CKalvoApp::InitInstance() {
    InstallServiceReporting();
    AfxEnableControlContainer();
    UseIniProfileName();
    {
        CKalvoDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
    }
    return FALSE;
}
