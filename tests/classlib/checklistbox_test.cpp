// The check list: per-row check states and enabled flags that move with their rows, toggled by a
// click in the box or the space key on enabled rows only, drawn with the platform's check boxes.
// test-rc: tests/classlib/checklistbox.rc
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "classlib/CCheckListBox.h"
#include "classlib/CDialog.h"
#include "classlib/Handles.h"
#include "tests/support/DialogKit.h"

using namespace dialogkit;

namespace {

class CheckDlg : public CDialog {
public:
    CheckDlg() : CDialog(210) {}
    CCheckListBox m_list;
    int changes = 0;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_list.SubclassDlgItem(1002, this);
        m_list.SetItemHeight(0, 18);
        for (const wchar_t* s : {L" one", L" two", L" three"}) m_list.AddString(s);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == 1002 && HIWORD(wParam) == CLBN_CHKCHANGE) {
            ++changes;
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
};

// A click at a point of row `row`: x from the row's left edge, in the middle of its height.
void ClickRow(CCheckListBox& list, int row, int x) {
    RECT r{};
    list.GetItemRect(row, &r);
    const LPARAM at = MAKELPARAM(r.left + x, (r.top + r.bottom) / 2);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    list.SendMessage(WM_LBUTTONUP, 0, at);
    PumpUntilIdle();
}

class CheckListBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CanShowWindows()) GTEST_SKIP() << "no display for windows";
        ASSERT_TRUE(m_dlg.Create(210));
        PumpUntilIdle();
    }
    CheckDlg m_dlg;
};

TEST_F(CheckListBoxTest, AClickInTheBoxTogglesEnabledRowsOnly) {
    CCheckListBox& list = m_dlg.m_list;
    ASSERT_EQ(3, list.GetCount());
    EXPECT_EQ(0, list.GetCheck(0));
    EXPECT_TRUE(list.IsEnabled(0));
    ClickRow(list, 0, 6);
    EXPECT_EQ(1, list.GetCheck(0));
    ClickRow(list, 0, 6);
    EXPECT_EQ(0, list.GetCheck(0));
    EXPECT_EQ(2, m_dlg.changes);
    // A click on the text selects without toggling.
    ClickRow(list, 0, 80);
    EXPECT_EQ(0, list.GetCheck(0));
    EXPECT_EQ(0, list.GetCurSel());
    // The user never makes a row indeterminate; an indeterminate row becomes checked.
    list.SetCheck(1, 2);
    ClickRow(list, 1, 6);
    EXPECT_EQ(1, list.GetCheck(1));
    // A disabled row keeps its state.
    list.Enable(2, FALSE);
    list.SetCheck(2, 1);
    ClickRow(list, 2, 6);
    EXPECT_EQ(1, list.GetCheck(2));
    EXPECT_FALSE(list.IsEnabled(2));
    EXPECT_EQ(3, m_dlg.changes);
    // Rows that do not exist.
    EXPECT_EQ(0, list.GetCheck(7));
    EXPECT_FALSE(list.IsEnabled(-1));
}

TEST_F(CheckListBoxTest, TheSpaceKeyTogglesTheRowWithTheCaret) {
    CCheckListBox& list = m_dlg.m_list;
    list.SetCurSel(1);
    list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    list.SendMessage(WM_CHAR, L' ', 0);
    EXPECT_EQ(1, list.GetCheck(1));
    EXPECT_EQ(1, list.GetCurSel());
    list.Enable(1, FALSE);
    list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(1, list.GetCheck(1));
}

TEST_F(CheckListBoxTest, StatesMoveWithTheirRows) {
    CCheckListBox& list = m_dlg.m_list;
    list.SetCheck(0, 2);
    list.Enable(1, FALSE);
    list.InsertString(0, L" zero");
    EXPECT_EQ(0, list.GetCheck(0));
    EXPECT_EQ(2, list.GetCheck(1));
    EXPECT_FALSE(list.IsEnabled(2));
    EXPECT_TRUE(list.IsEnabled(1));
}

// The row drawn into a bitmap, and the platform's check box drawn alone into another: the box
// area is the same picture.
TEST_F(CheckListBoxTest, RowsAreDrawnWithThePlatformsCheckBoxes) {
    CCheckListBox& list = m_dlg.m_list;
    const RECT row = {0, 0, 120, 18};
    const RECT box = CCheckListBox::CheckBoxRect(row);
    struct Case {
        int check;
        BOOL enabled;
        UINT state;
    };
    const Case cases[] = {
        {0, TRUE, DFCS_BUTTONCHECK},
        {1, TRUE, DFCS_BUTTONCHECK | DFCS_CHECKED},
        {2, TRUE, DFCS_BUTTON3STATE | DFCS_CHECKED},
        {1, FALSE, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE},
    };
    std::vector<std::vector<COLORREF>> seen;
    for (const Case& c : cases) {
        list.SetCheck(0, c.check);
        list.Enable(0, c.enabled);
        UniqueDC screen(CreateCompatibleDC(nullptr));
        UniqueDC reference(CreateCompatibleDC(nullptr));
        const UniqueWindowDC desktop = UniqueWindowDC::Client(nullptr);
        UniqueGdi<HBITMAP> a(CreateCompatibleBitmap(desktop.get(), 120, 18));
        UniqueGdi<HBITMAP> b(CreateCompatibleBitmap(desktop.get(), 120, 18));
        SelectObject(screen.get(), a.get());
        SelectObject(reference.get(), b.get());
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTBOX;
        dis.itemID = 0;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.hwndItem = list.m_hWnd;
        dis.hDC = screen.get();
        dis.rcItem = row;
        list.DrawItem(&dis);
        RECT fill = row;
        FillRect(reference.get(), &fill, GetSysColorBrush(COLOR_WINDOW));
        RECT frame = box;
        DrawFrameControl(reference.get(), &frame, DFC_BUTTON, c.state | DFCS_FLAT);
        std::vector<COLORREF> pixels;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                EXPECT_EQ(GetPixel(reference.get(), x, y), GetPixel(screen.get(), x, y))
                    << "check " << c.check << " at " << x << "," << y;
                pixels.push_back(GetPixel(screen.get(), x, y));
            }
        seen.push_back(pixels);
    }
    // The four states look different.
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
}

}  // namespace
