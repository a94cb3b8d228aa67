// Resource ids of the About box (dialog 100) in its two layouts; readable by C++ and by the
// resource compiler.
#pragma once

#define IDD_ABOUTBOX 100
#define IDR_MAINFRAME 128
// The settings program's layout: the centred version line and the copyright line.
#define IDC_ABOUT_VERSION_SETTINGS 1012
#define IDC_ABOUT_COPYRIGHT_SETTINGS 1013
// The viewer's layout: the left-aligned version line and the copyright line.
#define IDC_ABOUT_VERSION_VIEWER 1004
#define IDC_ABOUT_COPYRIGHT_VIEWER 1005
// The system menu command that opens the About box.
#define IDM_ABOUTBOX 0x0010
