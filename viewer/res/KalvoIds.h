// Resource ids of the viewer's main dialog; readable by C++ and by the resource compiler.
#pragma once

#define IDD_KALVO_DIALOG 102
#define IDS_ABOUTBOX 101
#define IDC_KALVO_LIST 1000
#define IDC_KALVO_PATH 1001
#define IDC_KALVO_PASTE 1002
#define IDC_KALVO_PREVIEW 1003
#define IDC_KALVO_OPEN 1004
#define IDC_KALVO_EXPLORER 1005
#define IDC_KALVO_REGISTER 1007
#define IDC_KALVO_COPY_EMF 1008
#define IDC_KALVO_EDIT_LIST 1009
#define IDC_KALVO_RELOAD_LIST 1010
