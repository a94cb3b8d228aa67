// The About box of both programs (dialog 100): the running program's description, version and
// copyright line, from its own version resource.
#pragma once

#include "classlib/CDialog.h"
#include "services/about/AboutIds.h"

class CAboutDlg : public CDialog {
public:
    enum { IDD = IDD_ABOUTBOX };
    explicit CAboutDlg(CWnd* pParent = nullptr) : CDialog(IDD, pParent) {}

    BOOL OnInitDialog() override;
};

// Adds the About command (IDM_ABOUTBOX) below a separator to the window's system menu, titled by
// the program's string resource textId; nothing when the program has no such text.
void AppendAboutMenuItem(CWnd* wnd, UINT textId);
