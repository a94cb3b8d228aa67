// The About box of one program layout, opened modally as the programs open it and closed by the
// kit: its two lines come from the test program's own version resource.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "classlib/AppCore.h"
#include "services/about/AboutDlg.h"
#include "tests/support/DialogKit.h"

struct AboutLayout {
    int versionItem;
    int copyrightItem;
    RECT versionUnits;  // left, top, width, height in dialog units
    std::wstring description;
};

inline void CheckAboutBox(const AboutLayout& layout) {
    using namespace dialogkit;
    if (!CanShowWindows()) GTEST_SKIP() << "no display for windows";
    CWinApp app(L"VelAboutTest");
    std::wstring version, copyright, resourceLine;
    RECT itemRect{}, wantRect{};
    bool iconShown = false;
    CAboutDlg dlg;
    NextWindowAnswerer answer(L"ﾊﾞｰｼﾞｮﾝ情報", IDOK, [&](HWND box) {
        version = ItemText(box, layout.versionItem);
        copyright = ItemText(box, layout.copyrightItem);
        itemRect = ItemRect(box, layout.versionItem);
        const RECT& u = layout.versionUnits;
        wantRect = DialogUnitsToPixels(box, u.left, u.top, u.right, u.bottom);
        HWND icon = ::FindWindowExW(box, nullptr, L"Static", nullptr);
        iconShown = icon && ::SendMessageW(icon, STM_GETICON, 0, 0) != 0;
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(layout.description + L"   Version 1, 55, 2022, 927", version);
    EXPECT_EQ(L"Copyright (C) 2022 Velmora", copyright);
    EXPECT_TRUE(iconShown);
    EXPECT_EQ(wantRect.left, itemRect.left);
    EXPECT_EQ(wantRect.top, itemRect.top);
    EXPECT_EQ(wantRect.right, itemRect.right);
    EXPECT_EQ(wantRect.bottom, itemRect.bottom);
}
