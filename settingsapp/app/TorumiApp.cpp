// The settings program: one modal main dialog; the program ends when it closes.
#include <windows.h>

#include "classlib/AppCore.h"
#include "services/ServiceReporting.h"
#include "settingsapp/TorumiDlg.h"

namespace {

class CTorumiApp : public CWinApp {
public:
    BOOL InitInstance() override {
        InstallServiceReporting();
        AfxEnableControlContainer();
        // Leaving this scope destroys the dialog and its journal, which puts back every registry
        // value the dialog wrote unless OK committed them.
        CTorumiDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

CTorumiApp theApp;

}  // namespace
