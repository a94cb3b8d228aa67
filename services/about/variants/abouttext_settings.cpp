// The settings program's About box: version line 1012, copyright line 1013.
#include "foundation/FileVer.h"
#include "services/about/AboutIds.h"

BOOL FileVer::SetAboutText(HWND hDialog) {
    return SetAboutTextItems(hDialog, IDC_ABOUT_VERSION_SETTINGS, IDC_ABOUT_COPYRIGHT_SETTINGS);
}
