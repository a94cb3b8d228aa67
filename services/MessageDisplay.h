// Where the library's progress reporters (MessageMFC) show themselves: the first pane of the
// main window's status bar, the main window's descendant with the class library's status-bar
// id, or, without one, the main window's caption.
#pragma once

#include <windows.h>

// The class library's status-bar id.
const int kProgressStatusBarId = 59393;

// The status bar known to the process, or null. Once found it is kept for the rest of the
// process.
HWND GetProgressStatusBar();
// Looks the status bar up below the calling thread's main window when none is known yet, and
// answers the one known afterwards (null when there is none).
HWND FindProgressStatusBar();
