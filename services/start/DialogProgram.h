// The start of the dialog programs: what every program does before its main dialog is built,
// and the main dialog's modal run as the application's main window.
#pragma once

#include <windows.h>

#include "classlib/AppCore.h"
#include "classlib/CDialog.h"

// Puts the services' reporting in place and enables the control containers; call it first in
// InitInstance, before anything that may log or show a message is built.
void BeginDialogProgram();

// Runs the main dialog modally with it as the application's main window; answers FALSE, so that
// the program ends without a message loop of its own.
BOOL RunMainDialog(CWinThread& app, CDialog& dialog);
