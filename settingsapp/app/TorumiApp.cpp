// The settings program: one modal main dialog; the program ends when it closes.
#include <windows.h>

#include "classlib/AppCore.h"
#include "services/start/DialogProgram.h"
#include "settingsapp/TorumiDlg.h"

namespace {

class CTorumiApp : public CWinApp {
public:
    BOOL InitInstance() override {
        BeginDialogProgram();
        // Leaving this scope destroys the dialog and its journal, which puts back every registry
        // value the dialog wrote unless OK committed them.
        CTorumiDlg dlg;
        return RunMainDialog(*this, dlg);
    }
};

CTorumiApp theApp;

}  // namespace
