// test-link: variant_abouttext_viewer variant_locks_flag
// test-rc: tests/services/about/about_viewer.rc
// test-code-pages: both
#include "tests/services/about/AboutDlgTests.h"

TEST(AboutDlg, ViewerLayout) {
    CheckAboutBox({IDC_ABOUT_VERSION_VIEWER, IDC_ABOUT_COPYRIGHT_VIEWER, {40, 10, 167, 8}, L"Kalvo 表示"});
}
