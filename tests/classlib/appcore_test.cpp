// The application core: the running application object and its texts, the per-thread main
// window, run-time class names, window ownership, program start and the application message box.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <thread>

#include "classlib/AppCore.h"
#include "classlib/CWnd.h"

namespace {

std::wstring ExeBaseName() {
    wchar_t buf[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::wstring p = buf;
    p = p.substr(p.find_last_of(L"\\/") + 1);
    return p.substr(0, p.rfind(L'.'));
}

// A plain top-level window of a class registered once for these tests.
HWND MakeWindow(const wchar_t* caption, HWND parent = nullptr, int id = 0) {
    static ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelAppCoreTest";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    DWORD style = parent ? WS_CHILD : WS_OVERLAPPEDWINDOW;
    return CreateWindowExW(0, L"VelAppCoreTest", caption, style, 0, 0, 200, 100, parent,
                           parent ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)) : nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

class CTestDlg : public CWnd {
    DECLARE_DYNAMIC(CTestDlg)
};
IMPLEMENT_DYNAMIC(CTestDlg, CWnd)

// Derives without a record of its own: it answers with its base's name, as the class library does.
class CUndeclaredWnd : public CTestDlg {};

}  // namespace

TEST(AppCore, WithoutApplicationObjectEverythingIsAbsent) {
    EXPECT_EQ(nullptr, AfxGetApp());
    EXPECT_EQ(nullptr, AfxGetThread());
    EXPECT_EQ(nullptr, AfxGetMainWnd());
    ASSERT_NE(nullptr, AfxGetAppName());
    EXPECT_STREQ(L"", AfxGetAppName());
    // The code is linked into the test program, so its module is the program.
    EXPECT_EQ(GetModuleHandleW(nullptr), AfxGetInstanceHandle());
    EXPECT_EQ(AfxGetInstanceHandle(), AfxGetResourceHandle());
}

TEST(AppCore, ApplicationObjectCarriesTheProgramsTexts) {
    const std::wstring exe = ExeBaseName();
    {
        CWinApp app;
        EXPECT_EQ(&app, AfxGetApp());
        EXPECT_EQ(&app, AfxGetThread());
        EXPECT_EQ(exe, app.m_pszExeName);
        EXPECT_EQ(exe, app.m_pszAppName);
        EXPECT_EQ(exe, AfxGetAppName());
        EXPECT_EQ(exe + L".INI", app.m_pszProfileName);
        EXPECT_EQ(nullptr, app.m_pszRegistryKey);
        EXPECT_EQ(GetModuleHandleW(nullptr), app.m_hInstance);

        // A profile name replaced the way the settings folder code does it (C run-time texts).
        free(const_cast<wchar_t*>(app.m_pszProfileName));
        app.m_pszProfileName = _wcsdup(L"C:\\settings\\Kalvo.ini");
        EXPECT_STREQ(L"C:\\settings\\Kalvo.ini", AfxGetApp()->m_pszProfileName);
    }
    EXPECT_EQ(nullptr, AfxGetApp());
    EXPECT_EQ(nullptr, AfxGetThread());
    EXPECT_STREQ(L"", AfxGetAppName());
}

TEST(AppCore, NamedApplicationAndRegistryKey) {
    CWinApp app(L"Torumi");
    EXPECT_STREQ(L"Torumi", AfxGetAppName());
    EXPECT_EQ(ExeBaseName() + L".INI", app.m_pszProfileName);

    app.SetRegistryKey(nullptr);
    app.SetRegistryKey(L"");
    EXPECT_EQ(nullptr, app.m_pszRegistryKey);

    app.SetRegistryKey(L"Velmora");
    ASSERT_NE(nullptr, app.m_pszRegistryKey);
    EXPECT_STREQ(L"Velmora", app.m_pszRegistryKey);
    // Registry-backed settings lie under the application's name.
    EXPECT_STREQ(L"Torumi", app.m_pszProfileName);
}

TEST(AppCore, MainWindowBelongsToTheThreadThatBuiltTheApplication) {
    CWinApp app;
    CWnd main;
    ASSERT_TRUE(main.Attach(MakeWindow(L"main")));
    EXPECT_EQ(nullptr, AfxGetMainWnd());
    app.m_pMainWnd = &main;
    EXPECT_EQ(&main, AfxGetMainWnd());

    // Another thread sees the application object but has no thread object, hence no main window.
    CWinApp* seenApp = nullptr;
    CWinThread* seenThread = &app;
    CWnd* seenMain = &main;
    std::thread([&] {
        seenApp = AfxGetApp();
        seenThread = AfxGetThread();
        seenMain = AfxGetMainWnd();
    }).join();
    EXPECT_EQ(&app, seenApp);
    EXPECT_EQ(nullptr, seenThread);
    EXPECT_EQ(nullptr, seenMain);
    app.m_pMainWnd = nullptr;
}

TEST(AppCore, RunTimeClassNamesFollowTheDeclaredClass) {
    CWnd plain;
    CTestDlg dlg;
    CUndeclaredWnd undeclared;
    struct Case {
        const CWnd* wnd;
        const char* name;
    } cases[] = {{&plain, "CWnd"}, {&dlg, "CTestDlg"}, {&undeclared, "CTestDlg"}};
    for (const auto& c : cases) {
        ASSERT_NE(nullptr, c.wnd->GetRuntimeClass());
        EXPECT_STREQ(c.name, c.wnd->GetRuntimeClass()->m_lpszClassName);
        EXPECT_TRUE(c.wnd->IsKindOf(RUNTIME_CLASS(CWnd)));
        EXPECT_TRUE(c.wnd->IsKindOf(RUNTIME_CLASS(CObject)));
        EXPECT_FALSE(c.wnd->IsKindOf(RUNTIME_CLASS(CWinApp)));
    }
    EXPECT_FALSE(plain.IsKindOf(RUNTIME_CLASS(CTestDlg)));
    EXPECT_TRUE(undeclared.IsKindOf(RUNTIME_CLASS(CTestDlg)));
    EXPECT_STREQ("CWinApp", RUNTIME_CLASS(CWinApp)->m_lpszClassName);
    EXPECT_TRUE(RUNTIME_CLASS(CWinApp)->IsDerivedFrom(RUNTIME_CLASS(CWinThread)));
}

TEST(AppCore, WindowObjectOwnsItsWindow) {
    HWND kept = nullptr;
    HWND destroyed = nullptr;
    {
        CWnd a, b;
        ASSERT_TRUE(a.Attach(MakeWindow(L"a")));
        ASSERT_TRUE(b.Attach(MakeWindow(L"b")));
        EXPECT_FALSE(a.Attach(b.m_hWnd));  // one window per object
        destroyed = a.GetSafeHwnd();
        kept = b.Detach();
        EXPECT_EQ(nullptr, b.GetSafeHwnd());
    }
    EXPECT_FALSE(IsWindow(destroyed));
    EXPECT_TRUE(IsWindow(kept));
    DestroyWindow(kept);
}

TEST(AppCore, WindowTextAndDescendants) {
    CWnd w;
    ASSERT_TRUE(w.Attach(MakeWindow(L"")));
    struct Case {
        std::wstring text;
    } cases[] = {{L""}, {L"シェル拡張を使用する(&U)"}, {std::wstring(3000, L'x') + L"終"}};
    for (const auto& c : cases) {
        w.SetWindowText(c.text.c_str());
        CString got(L"stale");
        w.GetWindowText(got);
        EXPECT_EQ(c.text, got.str());
        EXPECT_EQ(static_cast<int>(c.text.size()), w.GetWindowTextLength());
    }

    HWND child = MakeWindow(L"child", w.m_hWnd, 100);
    HWND grandchild = MakeWindow(L"status", child, 59393);
    ASSERT_TRUE(child && grandchild);
    EXPECT_EQ(grandchild, w.GetDescendantWindow(59393));
    EXPECT_EQ(child, w.GetDescendantWindow(100));
    EXPECT_EQ(nullptr, w.GetDescendantWindow(4242));
    CWnd empty;
    EXPECT_EQ(nullptr, empty.GetDescendantWindow(59393));
}

TEST(AppCore, WindowRectanglesAndPlacement) {
    CWnd w;
    ASSERT_TRUE(w.Attach(MakeWindow(L"rect")));
    w.MoveWindow(10, 20, 300, 200);
    RECT r{};
    w.GetWindowRect(&r);
    EXPECT_EQ(10, r.left);
    EXPECT_EQ(20, r.top);
    EXPECT_EQ(310, r.right);
    EXPECT_EQ(220, r.bottom);
    WINDOWPLACEMENT wp{};
    ASSERT_TRUE(w.GetWindowPlacement(&wp));
    EXPECT_EQ(10, wp.rcNormalPosition.left);
    wp.rcNormalPosition = RECT{40, 50, 140, 150};
    wp.showCmd = SW_HIDE;  // keep the test window unmapped: no window manager to wait for
    ASSERT_TRUE(w.SetWindowPlacement(&wp));
    w.GetWindowRect(&r);
    EXPECT_EQ(40, r.left);
    EXPECT_EQ(150, r.bottom);
    EXPECT_FALSE(w.IsIconic());

    CWnd none;
    none.GetWindowRect(&r);
    EXPECT_TRUE(IsRectEmpty(&r));
}

namespace {
struct StartApp : CWinApp {
    BOOL initResult = FALSE;
    int inits = 0, exits = 0;
    BOOL InitInstance() override {
        ++inits;
        if (initResult) PostQuitMessage(7);
        return initResult;
    }
    int ExitInstance() override {
        ++exits;
        return CWinApp::ExitInstance() + 100;
    }
};
}  // namespace

TEST(AppCore, ProgramStartRunsInitInstanceThenTheLoop) {
    EXPECT_EQ(-1, AfxWinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOW));
    {
        // InitInstance answering FALSE ends the program without a message loop.
        StartApp app;
        EXPECT_EQ(100, AfxWinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOW));
        EXPECT_EQ(1, app.inits);
        EXPECT_EQ(1, app.exits);
    }
    {
        // Otherwise the loop runs until WM_QUIT and hands its code to ExitInstance.
        StartApp app;
        app.initResult = TRUE;
        EXPECT_EQ(107, AfxWinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOW));
        EXPECT_EQ(1, app.inits);
        EXPECT_EQ(1, app.exits);
    }
}

TEST(AppCore, MessageBoxIsOwnedByTheMainWindowAndTitledWithTheAppName) {
    CWinApp app(L"VelBoxTitle");
    CWnd main;
    ASSERT_TRUE(main.Attach(MakeWindow(L"owner")));
    app.m_pMainWnd = &main;

    // Answer the box from another thread: press "No" once it shows, and note its owner.
    std::atomic<HWND> owner{nullptr};
    std::atomic<bool> found{false};
    std::thread clicker([&] {
        for (int i = 0; i < 500 && !found; ++i) {
            HWND box = FindWindowW(L"#32770", L"VelBoxTitle");
            if (box) {
                owner = GetWindow(box, GW_OWNER);
                found = true;
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
                break;
            }
            Sleep(10);
        }
        if (!found) {
            // Never leave the test waiting on a box it could not find by its title.
            if (HWND box = FindWindowW(L"#32770", nullptr)) PostMessageW(box, WM_CLOSE, 0, 0);
        }
    });
    int answer = AfxMessageBox(L"question?", MB_YESNO | MB_ICONQUESTION);
    clicker.join();
    app.m_pMainWnd = nullptr;
    ASSERT_TRUE(found.load());
    EXPECT_EQ(IDNO, answer);
    EXPECT_EQ(main.m_hWnd, owner.load());
}
