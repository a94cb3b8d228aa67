// test-rc: tests/classlib/dialog_test.rc
// test-code-pages: both
// test-timeout: 300
// test-lock: clipboard
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "classlib/AppCore.h"
#include "classlib/CDialog.h"
#include "classlib/CMenu.h"
#include "classlib/Controls.h"
#include "tests/support/DialogKit.h"

using namespace dialogkit;

namespace {

// Given to the fixture's CWinApp, and also to NextWindowAnswerer in the message-box test to pick
// the window it answers.
const wchar_t kAppName[] = L"VelDialogTest";

// A list whose rows are as high as 16 pixels plus 4 per row index, drawn by the object.
class RowList : public CListBox {
public:
    std::vector<UINT> measured;
    std::vector<UINT> drawn;

    // Called for each added row of the variable-height list; row 3, for example, gets 16 + 4 * 3 =
    // 28 pixels, which the list test reads back through GetItemHeight.
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
        measured.push_back(mis->itemID);
        mis->itemHeight = 16 + 4 * mis->itemID;
    }
    // Records each painted row, so the test can tell that drawing reached this object; the row is
    // only filled with the window colour.
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        drawn.push_back(dis->itemID);
        ::FillRect(dis->hDC, &dis->rcItem, ::GetSysColorBrush(COLOR_WINDOW));
    }
    int CompareItem(LPCOMPAREITEMSTRUCT) override { return 0; }
};

class TestDlg : public CDialog {
public:
    // Built from template 200, the same ID that each test passes again to Create.
    TestDlg() : CDialog(200) {}

    bool initRan = false;
    int clicks = 0;
    int neverClicks = 0;
    int askAnswer = 0;
    std::vector<int> selections;
    std::vector<int> doubleClicks;
    std::vector<std::wstring> dropped;
    std::vector<UINT> sysCommands;
    // Stay -1 until the first WM_SIZE reaches OnSize.
    int lastCx = -1, lastCy = -1;
    // Loaded in OnInitDialog and given back from OnQueryDragIcon, so the drag-icon check compares
    // against this handle.
    HICON icon = nullptr;

    // m_count and m_plain are bound to controls 1001 and 1005 by DDX_Control; m_rows is bound
    // separately, by subclassing in OnInitDialog.
    CButton m_count;
    CListBox m_plain;
    RowList m_rows;
    // The starting values the first test expects to find in controls 1004 and 1003 after creation.
    CString m_text = L"最初の文字";
    BOOL m_use = TRUE;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        initRan = true;
        icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128));
        SetIcon(icon, TRUE);
        // Subclassing comes before the rows are added, so the object is already bound to control
        // 1006 when each added row is measured; the list test expects measured to hold rows 0 to
        // 3.
        m_rows.SubclassDlgItem(1006, this);
        // m_plain is filled through its object, so it must already be bound to control 1005 here;
        // the first test expects these three rows.
        for (const wchar_t* s : {L"一", L"二", L"三"}) m_plain.AddString(s);
        for (const wchar_t* s : {L"a", L"b", L"c", L"d"}) m_rows.AddString(s);
        CString about;
        // The item is appended only when there is a system menu and string 101 loads non-empty.
        // Its ID 0x10 keeps the low four bits clear, since OnSysCommand masks those bits off.
        if (CMenu* sys = GetSystemMenu(FALSE); sys && about.LoadString(101) && !about.IsEmpty()) {
            sys->AppendMenu(MF_SEPARATOR);
            sys->AppendMenu(MF_STRING, 0x10, about);
        }
        return TRUE;
    }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        static const CommandEntry<TestDlg> table[] = {
            {BN_CLICKED, 1001, &TestDlg::OnCount},     {BN_CLICKED, 1002, &TestDlg::OnNever},
            {BN_CLICKED, 1007, &TestDlg::OnAsk},       {BN_CLICKED, 1008, &TestDlg::OnBreak},
            {LBN_SELCHANGE, 1005, &TestDlg::OnSelect}, {LBN_DBLCLK, 1005, &TestDlg::OnDouble},
        };
        // When DispatchCommand returns false, the message goes on to CDialog::OnCommand, so IDs
        // missing from the table, such as IDOK, still reach the base class.
        return DispatchCommand(this, table, wParam) || CDialog::OnCommand(wParam, lParam);
    }

    void OnCount() { ++clicks; }
    void OnNever() { ++neverClicks; }
    // Runs a modal message box inside the click handler; the test answers it from outside and
    // reads the button from askAnswer.
    void OnAsk() { askAnswer = AfxMessageBox(L"続けますか？", MB_YESNO | MB_ICONQUESTION); }
    // Throws out of a command handler; the test checks that the dialog survives this and still
    // handles a later click.
    void OnBreak() { throw std::runtime_error("handler failed"); }
    // The double-click in the list test also lands here, which is why selections ends up as {2,
    // 1}.
    void OnSelect() { selections.push_back(m_plain.GetCurSel()); }
    void OnDouble() { doubleClicks.push_back(m_plain.GetCurSel()); }

    void OnSysCommand(UINT nID, LPARAM lParam) override {
        // The low four bits of a WM_SYSCOMMAND ID are masked off before the compare. The 0x13 the
        // test sends therefore matches 0x10 and is stored unmasked, and every other command goes
        // to the base.
        if ((nID & 0xFFF0) == 0x10)
            sysCommands.push_back(nID);
        else
            CDialog::OnSysCommand(nID, lParam);
    }
    // The base runs first; then the client size is recorded, and the test compares it with
    // GetClientRect after a resize.
    void OnSize(UINT type, int cx, int cy) override {
        CDialog::OnSize(type, cx, cy);
        lastCx = cx;
        lastCy = cy;
    }
    // The dialog icon serves as the drag cursor; WM_QUERYDRAGICON is expected to return exactly
    // this handle.
    HCURSOR OnQueryDragIcon() override { return static_cast<HCURSOR>(icon); }
    void OnDropFiles(HDROP drop) override {
        // An index of 0xFFFFFFFF asks for the number of names instead of a name.
        UINT n = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            // With a null buffer the call returns the length without the NUL. The buffer therefore
            // holds len + 1, and the resize drops the NUL again.
            UINT len = ::DragQueryFileW(drop, i, nullptr, 0);
            std::wstring name(len + 1, L'\0');
            ::DragQueryFileW(drop, i, name.data(), len + 1);
            name.resize(len);
            // Names are kept in index order, which the drop test compares with the order given to
            // DropFiles.
            dropped.push_back(name);
        }
        ::DragFinish(drop);
    }

protected:
    // This runs in both directions. UpdateData(TRUE) in the first test reads controls 1004 and
    // 1003 back into m_text and m_use.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, 1001, m_count);
        DDX_Control(pDX, 1005, m_plain);
        DDX_Text(pDX, 1004, m_text);
        DDX_Check(pDX, 1003, m_use);
    }
};

class ModalDlg : public CDialog {
public:
    // Built from template 201 and used only through DoModal.
    ModalDlg() : CDialog(201) {}
    CString m_text = L"前";
    bool okRan = false;
    // Records that OK was taken before the base ends the dialog. The modal test expects this flag,
    // and an updated m_text, only for IDOK.
    void OnOK() override {
        okRan = true;
        CDialog::OnOK();
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 1004, m_text); }
};

class WindowTest : public ::testing::Test {
protected:
    // When no display is available, each test of this fixture is skipped instead of failed.
    void SetUp() override {
        if (!CanShowWindows()) GTEST_SKIP() << "no display for windows";
    }
    // A new application object for each test; the wait-cursor count and m_pMainWnd are read and
    // set through it.
    CWinApp m_app{kAppName};
};

}  // namespace

TEST_F(WindowTest, AModelessDialogRunsItsInitialisationAndExchangesData) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create(200));
    // Pending messages are handled first, so the checks see the dialog after its creation has
    // settled.
    PumpUntilIdle();
    EXPECT_TRUE(dlg.initRan);
    // The dialog object is registered as the permanent owner of its window handle.
    EXPECT_EQ(&dlg, CWnd::FromHandlePermanent(dlg.m_hWnd));
    EXPECT_EQ(L"窓のテスト", ItemText(dlg.m_hWnd));
    // Members to controls at start, controls bound by data exchange.
    EXPECT_EQ(L"最初の文字", ItemText(dlg.m_hWnd, 1004));
    EXPECT_EQ(static_cast<UINT>(BST_CHECKED), dlg.IsDlgButtonChecked(1003));
    EXPECT_EQ(::GetDlgItem(dlg.m_hWnd, 1001), dlg.m_count.m_hWnd);
    EXPECT_EQ(&dlg.m_count, CWnd::FromHandlePermanent(dlg.m_count.m_hWnd));
    EXPECT_EQ(3, dlg.m_plain.GetCount());
    // A control that no object holds answers with a temporary object that does not own it.
    CWnd* edit = dlg.GetDlgItem(1004);
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(edit->m_hWnd));
    // A second lookup returns the same temporary object, not a new one.
    EXPECT_EQ(edit, dlg.GetDlgItem(1004));
    // A window that an object holds cannot be taken by another.
    CButton other;
    // DDX_Control already gave control 1001 to m_count, so this second subclass fails.
    EXPECT_FALSE(other.SubclassDlgItem(1001, &dlg));

    // Controls to members after the user changed them.
    ::SetDlgItemTextW(dlg.m_hWnd, 1004, L"変えた");
    // The box starts checked because m_use is TRUE; one click clears it, so the exchange should
    // give FALSE.
    ASSERT_TRUE(Click(dlg.m_hWnd, 1003));
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(CString(L"変えた"), dlg.m_text);
    EXPECT_EQ(FALSE, dlg.m_use);

    // OK ends the dialog with its result; a modeless one is hidden, not destroyed.
    ASSERT_TRUE(Click(dlg.m_hWnd, IDOK));
    EXPECT_EQ(IDOK, dlg.GetResult());
    EXPECT_FALSE(::IsWindowVisible(dlg.m_hWnd));
    HWND h = dlg.m_hWnd;
    // The handle saved above lets the test check that destruction cleared both m_hWnd and the
    // permanent entry.
    dlg.DestroyWindow();
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_EQ(nullptr, dlg.m_hWnd);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(h));
}

TEST_F(WindowTest, ClickHandlersRunAndADisabledButtonIgnoresAClick) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create(200));
    PumpUntilIdle();
    EXPECT_TRUE(Click(dlg.m_hWnd, 1001));
    EXPECT_TRUE(Click(dlg.m_hWnd, 1001));
    EXPECT_EQ(2, dlg.clicks);

    // Wine's buttons would take a click message even while disabled; the kit, like a user, does not.
    EXPECT_FALSE(Click(dlg.m_hWnd, 1002));
    EXPECT_EQ(0, dlg.neverClicks);

    dlg.GetDlgItem(1002)->EnableWindow(TRUE);
    EXPECT_TRUE(Click(dlg.m_hWnd, 1002));
    EXPECT_EQ(1, dlg.neverClicks);
}

TEST_F(WindowTest, AnExceptionInAHandlerStaysInsideTheWindowProcedure) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create(200));
    PumpUntilIdle();
    // Click still reports success even though OnBreak throws.
    EXPECT_TRUE(Click(dlg.m_hWnd, 1008));
    EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
    EXPECT_TRUE(Click(dlg.m_hWnd, 1001));
    EXPECT_EQ(1, dlg.clicks);
}

TEST_F(WindowTest, ListNotificationsReachTheirHandlersAndOwnerDrawReachesTheListObject) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create(200));
    PumpUntilIdle();
    EXPECT_TRUE(SelectListItem(dlg.m_hWnd, 1005, 2));
    EXPECT_TRUE(DoubleClickListItem(dlg.m_hWnd, 1005, 1));
    EXPECT_EQ((std::vector<int>{2, 1}), dlg.selections);
    EXPECT_EQ((std::vector<int>{1}), dlg.doubleClicks);

    // Every row of the variable-height list was measured by the object, and has its height.
    EXPECT_EQ((std::vector<UINT>{0, 1, 2, 3}), dlg.m_rows.measured);
    // Row i must measure 16 + 4 * i, which gives 16, 20, 24 and 28 for the four rows.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(16 + 4 * i, dlg.m_rows.GetItemHeight(i)) << i;
    ::RedrawWindow(dlg.m_rows.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    PumpUntilIdle();
    EXPECT_FALSE(dlg.m_rows.drawn.empty());
    CString text;
    // Row 3 still gives back the string that OnInitDialog added for it.
    dlg.m_rows.GetText(3, text);
    EXPECT_EQ(CString(L"d"), text);
}

TEST_F(WindowTest, DroppedFilesArriveInDropOrder) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create(200));
    PumpUntilIdle();
    DropFiles(dlg.m_hWnd, {L"C:\\Data\\Table.CSV", L"D:\\x\\メモ.txt"});
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Data\\Table.CSV", L"D:\\x\\メモ.txt"}), dlg.dropped);
}

TEST_F(WindowTest, SystemCommandsSizeAndDragIconGoToTheirHandlers) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create(200));
    PumpUntilIdle();
    // The item that OnInitDialog appended to the system menu, its text from the string table.
    CMenu* sys = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(nullptr, sys);
    const int count = sys->GetMenuItemCount();
    // The last item of the system menu is the one OnInitDialog appended.
    EXPECT_EQ(0x10u, sys->GetMenuItemID(count - 1));
    CString label;
    sys->GetMenuString(0x10, label, MF_BYCOMMAND);
    EXPECT_EQ(CString(L"ﾊﾞｰｼﾞｮﾝ情報(&A)..."), label);

    // 0x13 has low bits set; OnSysCommand masks them, still takes the command, and stores the raw
    // 0x13.
    dlg.SendMessage(WM_SYSCOMMAND, 0x13, 0);
    EXPECT_EQ((std::vector<UINT>{0x13}), dlg.sysCommands);
    EXPECT_EQ(reinterpret_cast<LRESULT>(dlg.icon), dlg.SendMessage(WM_QUERYDRAGICON));

    RECT wr;
    dlg.GetWindowRect(&wr);
    // The window grows by 40 by 30 pixels, so a WM_SIZE with the new client size arrives.
    dlg.SetWindowPos(nullptr, 0, 0, wr.right - wr.left + 40, wr.bottom - wr.top + 30,
                     SWP_NOMOVE | SWP_NOZORDER);
    PumpUntilIdle();
    RECT cr;
    dlg.GetClientRect(&cr);
    EXPECT_EQ(cr.right, dlg.lastCx);
    EXPECT_EQ(cr.bottom, dlg.lastCy);

    // Controls stand where their dialog units say.
    RECT want = DialogUnitsToPixels(dlg.m_hWnd, 4, 52, 80, 60);
    RECT got = ItemRect(dlg.m_hWnd, 1005);
    EXPECT_EQ(want.left, got.left);
    EXPECT_EQ(want.top, got.top);
    EXPECT_EQ(want.right, got.right);
    EXPECT_EQ(want.bottom, got.bottom);
}

TEST_F(WindowTest, ANestedMessageBoxIsAnsweredByTheKit) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create(200));
    PumpUntilIdle();
    // Set only for this test and cleared afterwards, so the other tests run without a main window.
    m_app.m_pMainWnd = &dlg;
    std::wstring boxText;
    {
        // Answers the next box with IDNO, first copying the text of its item 0xFFFF into boxText.
        // The braces end the answerer before m_pMainWnd is cleared.
        NextWindowAnswerer answer(kAppName, IDNO, [&](HWND box) { boxText = ItemText(box, 0xFFFF); });
        EXPECT_TRUE(Click(dlg.m_hWnd, 1007));
        EXPECT_TRUE(answer.answered());
    }
    m_app.m_pMainWnd = nullptr;
    EXPECT_EQ(IDNO, dlg.askAnswer);
    EXPECT_EQ(L"続けますか？", boxText);
}

TEST_F(WindowTest, AModalDialogEndsWithTheButtonTheKitPresses) {
    // The loop runs once for each button. The answerer changes control 1004 before pressing, so
    // only OK should carry the new text into m_text.
    for (int button : {IDOK, IDCANCEL}) {
        ModalDlg dlg;
        NextWindowAnswerer answer(L"モーダル", button, [](HWND h) { ::SetDlgItemTextW(h, 1004, L"後"); });
        // DoModal blocks until the answerer presses the button, then returns that button's ID.
        EXPECT_EQ(button, dlg.DoModal());
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(nullptr, dlg.m_hWnd);
        // OK reads the controls into the members; Cancel leaves them.
        EXPECT_EQ(button == IDOK, dlg.okRan);
        EXPECT_EQ(CString(button == IDOK ? L"後" : L"前"), dlg.m_text);
    }
}

TEST_F(WindowTest, TheWaitCursorCountsItsUsers) {
    EXPECT_EQ(0, m_app.WaitCursorCount());
    {
        CWaitCursor outer;
        {
            CWaitCursor inner;
            // Nested wait cursors add to the count, and each one takes its share off when its
            // scope ends.
            EXPECT_EQ(2, m_app.WaitCursorCount());
        }
        EXPECT_EQ(1, m_app.WaitCursorCount());
    }
    EXPECT_EQ(0, m_app.WaitCursorCount());
    m_app.EndWaitCursor();  // one end too many is ignored
    EXPECT_EQ(0, m_app.WaitCursorCount());
}

TEST(DialogKit, ClipboardContentsAreSet) {
    if (!CanShowWindows()) GTEST_SKIP() << "no display for windows";
    // Text and then a bitmap are put on the clipboard. Each is read back while the clipboard is
    // open, and the clipboard is closed before the next set.
    ASSERT_TRUE(SetClipboardText(nullptr, L"貼り付ける文字"));
    ASSERT_TRUE(OpenClipboardWithRetry(nullptr));
    // The handle is locked to read the text and unlocked again through the same clipboard handle.
    auto* text = static_cast<const wchar_t*>(::GlobalLock(::GetClipboardData(CF_UNICODETEXT)));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(std::wstring(L"貼り付ける文字"), text);
    ::GlobalUnlock(::GetClipboardData(CF_UNICODETEXT));
    ::CloseClipboard();

    ASSERT_TRUE(SetClipboardBitmap(nullptr, 64, 48, RGB(255, 0, 0)));
    ASSERT_TRUE(OpenClipboardWithRetry(nullptr));
    BITMAP bm{};
    ASSERT_NE(0, ::GetObjectW(::GetClipboardData(CF_BITMAP), sizeof bm, &bm));
    EXPECT_EQ(64, bm.bmWidth);
    EXPECT_EQ(48, bm.bmHeight);
    // Setting the bitmap replaced the earlier text, so that format is no longer offered.
    EXPECT_FALSE(::IsClipboardFormatAvailable(CF_UNICODETEXT));
    ::CloseClipboard();
    EXPECT_TRUE(ClearClipboard(nullptr));
}

TEST(DialogKit, AMadeDropBlockHoldsTheNamesAndThePoint) {
    // Builds a drop block holding two names and the drop point (7, 9).
    HDROP drop = MakeDropFiles({L"C:\\a.txt", L"C:\\フォルダ"}, POINT{7, 9});
    ASSERT_NE(nullptr, drop);
    // Index 0xFFFFFFFF asks for the number of names held.
    EXPECT_EQ(2u, ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
    wchar_t name[MAX_PATH];
    ::DragQueryFileW(drop, 1, name, MAX_PATH);
    EXPECT_EQ(std::wstring(L"C:\\フォルダ"), name);
    POINT pt{};
    ::DragQueryPoint(drop, &pt);
    EXPECT_EQ(7, pt.x);
    EXPECT_EQ(9, pt.y);
    ::DragFinish(drop);
}

TEST(DialogKit, TheFakeClockHoldsTheTimeUntilMoved) {
    {
        // While the clock exists, TickNow reports its set time and moves only by Advance: 5000,
        // then 5250.
        FakeClock clock(5000);
        EXPECT_EQ(5000u, TickNow());
        clock.Advance(250);
        EXPECT_EQ(5250u, TickNow());
    }
    // Once the clock has ended, TickNow follows the real tick count again, so it is at least a
    // reading taken just before.
    const DWORD before = ::GetTickCount();
    EXPECT_GE(TickNow(), before);
}
