// Resource ids of the settings program; readable by C++ and by the resource compiler.
#pragma once

#include "services/about/AboutIds.h"

#define IDD_TORUMI_DIALOG 102
#define IDD_SETTEXT_DIALOG 129
#define IDS_ABOUTBOX 101

// The main dialog.
#define IDC_DLL_PATH 1000
#define IDC_BROWSE_DLL 1001
#define IDC_EXT_LIST 1002
#define IDC_USE_SHELL_EXT 1003
#define IDC_DLL_VERSION 1004
#define IDC_SELECT_ALL 1005
#define IDC_SELECT_DEFAULT 1006
#define IDC_NOTE 1007
#define IDC_STATE 1008
#define IDC_TEXT_SETTINGS 1009
#define IDC_REGISTER_CHECKED 1010
#define IDC_ADD_ICON 1012
#define IDC_ICON_PICTURE 1013

// The extension-list dialog.
#define IDC_LIST_TEXT 1010
#define IDC_DELETE_EXT 1011
#define IDC_LIST_OTHER 1012
#define IDC_LIST_CSV 1013
#define IDC_OTHER_TO_TEXT 1014
#define IDC_TEXT_TO_CSV 1015
#define IDC_CSV_TO_TEXT 1016
#define IDC_TEXT_TO_OTHER 1017
