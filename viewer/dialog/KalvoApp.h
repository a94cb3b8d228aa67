// The viewer program's application object: it runs the main dialog modally and ends with it.
#pragma once

#include <windows.h>

#include "classlib/AppCore.h"

class CKalvoApp : public CWinApp {
public:
    CKalvoApp() = default;
    ~CKalvoApp() override = default;

    // Points the settings at the program's INI file, runs the main dialog, and answers FALSE so
    // that the program ends without a message loop of its own.
    BOOL InitInstance() override;
};
