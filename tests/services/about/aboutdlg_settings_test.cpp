// test-link: variant_abouttext_settings variant_locks_flag
// test-rc: tests/services/about/about_settings.rc
// test-code-pages: both
#include "tests/services/about/AboutDlgTests.h"

TEST(AboutDlg, SettingsProgramLayout) {
    CheckAboutBox(
        {IDC_ABOUT_VERSION_SETTINGS, IDC_ABOUT_COPYRIGHT_SETTINGS, {32, 10, 168, 8}, L"Parvelle 設定"});
}
