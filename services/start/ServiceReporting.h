// The services behind the foundation's reporting (foundation/Report.h): log lines go to the debug
// dump log, notes to the program's log, progress to the main window's status bar or caption, and
// messages to the logged message box. Each program, the extension's DLL and each test program
// call InstallServiceReporting once as they start; calling it again does no harm.
#pragma once

void InstallServiceReporting();
