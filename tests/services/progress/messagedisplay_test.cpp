// test-link: velcore variant_locks_flag
// test-timeout: 180
// The two displays of progress reporters on real windows: the caption of a main window without
// status bar (with the edge cases of counting and throttling as the caption shows them), and the
// first pane of a status bar, also one destroyed while the program runs. The status bar is found
// once and kept for the process while it is a window, so each status-bar case runs in a child copy
// of this program.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "classlib/AppCore.h"
#include "classlib/CWnd.h"
#include "services/progress/Message.h"
#include "services/progress/MessageDisplay.h"
#include "tests/support/ChildTests.h"
#include "tests/services/progress/CountingReporter.h"
#include "tests/support/MainWindowApp.h"

namespace {

using childtests::EnvVar;

const wchar_t kChildVar[] = L"VEL_MSGDISPLAY_CHILD";

// Lets the throttle allow the next display (the tick count moves in steps of about 16 ms).
void PassThrottle() { Sleep(150); }

// ---- real windows ----

using mainwindow::MainWindowApp;
using mainwindow::Pump;

std::wstring PaneText(HWND bar) {
    const LRESULT len = LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, 0, 0));
    std::vector<wchar_t> buf(static_cast<size_t>(len) + 1, L'\0');
    SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(buf.data()));
    return std::wstring(buf.data());
}

COLORREF PixelOf(HWND w, int x, int y) {
    const UniqueWindowDC dc = UniqueWindowDC::Client(w);
    return GetPixel(dc.get(), x, y);
}

bool Greenish(COLORREF c) { return GetGValue(c) > GetRValue(c) + 40 && GetGValue(c) > GetBValue(c) + 40; }

// The caption form, in this process (which never gets a status bar). One main window serves
// the whole suite: taking a shown window down costs the platform seconds.
class ProgressCaption : public ::testing::Test {
protected:
    static void SetUpTestSuite() { m_window = new MainWindowApp(L"Main Caption"); }
    static void TearDownTestSuite() {
        delete m_window;
        m_window = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(m_window->main.m_hWnd, nullptr);
        ASSERT_EQ(m_window->Caption(), L"Main Caption");
    }
    static MainWindowApp* m_window;
};

MainWindowApp* ProgressCaption::m_window = nullptr;

// The edge cases of progress reporting, as the main window's caption shows them.
TEST_F(ProgressCaption, EdgeCases) {
    MainWindowApp& w = *m_window;
    struct Row {
        const char* what;
        void (*run)(MainWindowApp& w);
    } rows[] = {
        {"a total of 5 counts as none: nothing to step, nothing shown",
         [](MainWindowApp& w) {
             CountingReporter r(L"五", 5);
             EXPECT_EQ(r.GetTotal(), 0u);
             PassThrottle();
             EXPECT_FALSE(r.Step());
             EXPECT_EQ(r.shows, 0);
             EXPECT_EQ(w.Caption(), L"Main Caption");
         }},
        {"total 100: every step asks, displays at most every 100 ms, the 101st step wraps",
         [](MainWindowApp& w) {
             CountingReporter r(L"百", 100);
             PassThrottle();
             const ULONGLONG start = GetTickCount64();
             for (uint64_t i = 1; i <= 100; ++i) {
                 EXPECT_TRUE(r.Step());
                 EXPECT_EQ(r.GetPos(), i);
                 if (i % 25 == 0) Sleep(40);
             }
             const ULONGLONG elapsed = GetTickCount64() - start;
             EXPECT_EQ(r.setPosCalls, 100);
             EXPECT_GE(r.shows, 1);
             EXPECT_LE(static_cast<ULONGLONG>(r.shows), elapsed / 100 + 1);
             PassThrottle();
             EXPECT_TRUE(r.Step());
             EXPECT_EQ(r.GetPos(), 0u);
             // The overall position keeps counting past the total, so the bar empties.
             EXPECT_EQ(w.Caption(), L"Main Caption    百  ( 101 / 100 )  .........................  ");
         }},
        {"total 1000: ten steps change the whole percentage once",
         [](MainWindowApp& w) {
             CountingReporter r(L"千", 1000);
             PassThrottle();
             for (int i = 0; i < 9; ++i) EXPECT_TRUE(r.Step());
             EXPECT_EQ(r.setPosCalls, 0);
             EXPECT_EQ(w.Caption(), L"Main Caption");
             EXPECT_TRUE(r.Step());
             EXPECT_EQ(r.setPosCalls, 1);
             EXPECT_EQ(w.Caption(), L"Main Caption    千  ( 10 / 1000 )  .........................  ");
         }},
        {"SetPos beyond the total changes and shows nothing",
         [](MainWindowApp& w) {
             MessageMFC r(L"十", 10);
             PassThrottle();
             EXPECT_FALSE(r.SetPos(11));
             EXPECT_EQ(r.GetPos(), 0u);
             EXPECT_EQ(w.Caption(), L"Main Caption");
         }},
        {"two reporters share the overall total until the last dies",
         [](MainWindowApp& w) {
             auto* first = new MessageMFC(L"甲", 100);
             {
                 MessageMFC second(L"乙", 50);
                 EXPECT_TRUE(first->ShowInCaption());
                 EXPECT_EQ(w.Caption(), L"Main Caption    甲  ( 0 / 150 )  .........................  ");
             }
             EXPECT_TRUE(first->ShowInCaption());
             EXPECT_EQ(w.Caption(), L"Main Caption    甲  ( 0 / 150 )  .........................  ");
             delete first;
             EXPECT_EQ(w.Caption(), L"Main Caption");
             MessageMFC fresh(L"丙", 0);
             EXPECT_EQ(fresh.GetAllCountText(), L"( 0 / 0 )");
         }},
        {"the caption form, and the caption back when the reporter dies",
         [](MainWindowApp& w) {
             {
                 MessageMFC r(L"検索中", 100);
                 PassThrottle();
                 EXPECT_TRUE(r.SetPos(25));
                 EXPECT_EQ(w.Caption(), L"Main Caption    検索中  ( 25 / 100 )  ******...................  ");
                 // A later display starts again from the caption saved at construction.
                 PassThrottle();
                 EXPECT_TRUE(r.SetPos(100));
                 EXPECT_EQ(w.Caption(),
                           L"Main Caption    検索中  ( 100 / 100 )  *************************  ");
             }
             EXPECT_EQ(w.Caption(), L"Main Caption");
         }},
        {"count text of position 3 and total 10",
         [](MainWindowApp& w) {
             MessageMFC r(L"x", 10);
             PassThrottle();
             EXPECT_TRUE(r.SetPos(3));
             EXPECT_EQ(r.GetCountText(), L"( 3 / 10 )");
             EXPECT_EQ(w.Caption(), L"Main Caption    x  ( 3 / 10 )  *******..................  ");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(MessageBase::GetLivingCount(), 0);
        row.run(w);
        EXPECT_EQ(w.Caption(), L"Main Caption");
    }
    EXPECT_EQ(GetProgressStatusBar(), nullptr);
}

TEST_F(ProgressCaption, BarCharacters) {
    MainWindowApp& w = *m_window;
    struct Row {
        uint64_t total, position;
        const wchar_t* caption;
    } rows[] = {
        {0, 0, L"Main Caption    作業  ( 0 / 0 )  .........................  "},
        {100, 0, L"Main Caption    作業  ( 0 / 100 )  .........................  "},
        {100, 50, L"Main Caption    作業  ( 50 / 100 )  ************.............  "},
        {40, 39, L"Main Caption    作業  ( 39 / 40 )  ************************.  "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.position);
        MessageMFC r(L"作業", row.total);
        r.SetPos(row.position);
        EXPECT_TRUE(r.ShowInCaption());
        EXPECT_EQ(w.Caption(), row.caption);
        EXPECT_FALSE(r.ShowInStatusBar());  // no status bar in this process
    }
    EXPECT_EQ(w.Caption(), L"Main Caption");
}

// Threads without a thread object (the shell's threads in the extension) show nothing.
TEST_F(ProgressCaption, NothingWithoutMainWindow) {
    MainWindowApp& w = *m_window;
    struct Result {
        BOOL caption = -1, statusBar = -1, show = -1;
    } result;
    UniqueHandle t(CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* res = static_cast<Result*>(p);
            MessageMFC r(L"worker", 100);
            r.SetPos(10);
            res->caption = r.ShowInCaption();
            res->statusBar = r.ShowInStatusBar();
            res->show = r.Show();
            return 0;
        },
        &result, 0, nullptr));
    ASSERT_NE(t.get(), nullptr);
    ASSERT_EQ(WaitForSingleObject(t.get(), 10000), WAIT_OBJECT_0);
    t.reset();
    EXPECT_FALSE(result.caption);
    EXPECT_FALSE(result.statusBar);
    EXPECT_TRUE(result.show);
    EXPECT_EQ(w.Caption(), L"Main Caption");
}

// ---- the status-bar form: one child process per kind of status-bar window ----

int RunChild(const wchar_t* kind) {
    return childtests::RunChildTests(L"ProgressStatusBarChild.*", {{kChildVar, kind}});
}

TEST(ProgressStatusBar, RealStatusBar) { EXPECT_EQ(RunChild(L"statusbar"), 0); }
TEST(ProgressStatusBar, WindowWithoutPanes) { EXPECT_EQ(RunChild(L"plain"), 0); }
TEST(ProgressStatusBar, DestroyedStatusBar) { EXPECT_EQ(RunChild(L"destroyed"), 0); }

class ProgressStatusBarChild : public ::testing::Test {
protected:
    void SetUp() override {
        m_kind = EnvVar(kChildVar);
        if (m_kind.empty()) GTEST_SKIP() << "runs in a child process";
    }
    std::wstring m_kind;
};

TEST_F(ProgressStatusBarChild, PaneTextBarAndClearing) {
    if (m_kind != L"statusbar") GTEST_SKIP();
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    MainWindowApp w(L"Main Caption", STATUSCLASSNAMEW);
    ASSERT_NE(w.child, nullptr);
    {
        MessageMFC r(L"読込中", 100);
        EXPECT_EQ(GetProgressStatusBar(), w.child);  // found when the reporter was made
        PassThrottle();
        EXPECT_TRUE(r.SetPos(50));
        EXPECT_EQ(PaneText(w.child), L"読込中  ( 50 / 100 )  ");
        EXPECT_EQ(w.Caption(), L"Main Caption");

        // The bar: right half of pane 0, half as long as that half.
        RECT item = {};
        SendMessageW(w.child, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&item));
        const int left = item.left + 1, right = item.right - 1, top = item.top, bottom = item.bottom - 1;
        const int barLeft = left + (right - left) / 2;
        const int u = (right - barLeft) / 2;
        const int midY = (top + 3 + bottom - 4) / 2;
        EXPECT_TRUE(Greenish(PixelOf(w.child, barLeft + u / 2, midY)))
            << std::hex << PixelOf(w.child, barLeft + u / 2, midY);
        EXPECT_FALSE(Greenish(PixelOf(w.child, barLeft + u + 8, midY)));
        EXPECT_FALSE(Greenish(PixelOf(w.child, barLeft - 8, midY)));
    }
    // The reporter died: pane cleared, face painted over the bar.
    EXPECT_EQ(PaneText(w.child), L"");
    RECT item = {};
    SendMessageW(w.child, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&item));
    const int x = item.left + (item.right - item.left) * 5 / 8, y = (item.top + item.bottom) / 2;
    EXPECT_FALSE(Greenish(PixelOf(w.child, x, y))) << std::hex << PixelOf(w.child, x, y);
    EXPECT_EQ(w.Caption(), L"Main Caption");
}

// A window with the status-bar id that has no panes: the left three quarters of its client area,
// less 3 pixels above and below, hold the pane; the bar fills the right half of that.
TEST_F(ProgressStatusBarChild, ClientAreaWithoutPanes) {
    if (m_kind != L"plain") GTEST_SKIP();
    MainWindowApp w(L"Main Caption", L"STATIC");
    ASSERT_NE(w.child, nullptr);
    // Client 400 x 24: pane (1, 3, 299, 20); bar area from x 150, 149 wide; bar rows 6 to 15.
    struct Row {
        uint64_t position;
        POINT inside, outside;
    } rows[] = {
        {50, {187, 11}, {240, 11}},  // 74 wide: a bar from 150 to 224
        {5, {153, 10}, {165, 10}},   // 7 wide, lower than the bar's height: a 7 x 7 mark
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.position);
        Pump(150);  // the window repaints itself between rows
        MessageMFC r(L"plain", 100);
        PassThrottle();
        EXPECT_TRUE(r.SetPos(row.position));
        EXPECT_TRUE(Greenish(PixelOf(w.child, row.inside.x, row.inside.y)))
            << std::hex << PixelOf(w.child, row.inside.x, row.inside.y);
        EXPECT_FALSE(Greenish(PixelOf(w.child, row.outside.x, row.outside.y)));
        EXPECT_FALSE(Greenish(PixelOf(w.child, 330, 11)));  // beyond the pane
    }
}

// A status bar destroyed while the program runs is forgotten: the caption takes the progress
// (also for a reporter that began on the bar), and a new bar with the id is found.
TEST_F(ProgressStatusBarChild, DestroyedBarIsForgotten) {
    if (m_kind != L"destroyed") GTEST_SKIP();
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    MainWindowApp w(L"Main Caption", STATUSCLASSNAMEW);
    ASSERT_NE(w.child, nullptr);
    {
        MessageMFC r(L"一", 100);
        EXPECT_EQ(GetProgressStatusBar(), w.child);
        PassThrottle();
        EXPECT_TRUE(r.SetPos(50));
        EXPECT_EQ(PaneText(w.child), L"一  ( 50 / 100 )  ");

        // Gone under a living reporter: its next display goes to the caption, which comes back
        // when it dies.
        ASSERT_TRUE(DestroyWindow(w.child));
        EXPECT_EQ(GetProgressStatusBar(), nullptr);
        PassThrottle();
        EXPECT_TRUE(r.SetPos(75));
        EXPECT_EQ(w.Caption(), L"Main Caption    一  ( 75 / 100 )  ******************.......  ");
    }
    EXPECT_EQ(w.Caption(), L"Main Caption");
    {
        MessageMFC r(L"二", 100);
        EXPECT_EQ(GetProgressStatusBar(), nullptr);
        PassThrottle();
        EXPECT_TRUE(r.SetPos(50));
        EXPECT_EQ(w.Caption(), L"Main Caption    二  ( 50 / 100 )  ************.............  ");
    }
    EXPECT_EQ(w.Caption(), L"Main Caption");

    // A new status bar with the id.
    HWND bar =
        CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 200, 400, 24, w.main.m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressStatusBarId)),
                        GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(bar, nullptr);
    {
        MessageMFC r(L"三", 100);
        EXPECT_EQ(GetProgressStatusBar(), bar);
        PassThrottle();
        EXPECT_TRUE(r.SetPos(50));
        EXPECT_EQ(PaneText(bar), L"三  ( 50 / 100 )  ");
        EXPECT_EQ(w.Caption(), L"Main Caption");
    }
    EXPECT_EQ(PaneText(bar), L"");
}

}  // namespace
