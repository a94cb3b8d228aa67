// The viewer's About box: version line 1004, copyright line 1005.
#include "foundation/FileVer.h"
#include "services/about/AboutIds.h"

BOOL FileVer::SetAboutText(HWND hDialog) {
    return SetAboutTextItems(hDialog, IDC_ABOUT_VERSION_VIEWER, IDC_ABOUT_COPYRIGHT_VIEWER);
}
