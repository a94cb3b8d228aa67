// An application object whose main window is a top-level window with a caption, optionally with
// a child of the status-bar id (a real status bar, or another kind of window), for the progress
// displays that write into the main window's caption or status bar.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/AppCore.h"
#include "classlib/CWnd.h"
#include "services/progress/MessageDisplay.h"

namespace mainwindow {

// Dispatches the calling thread's messages for ms milliseconds.
inline void Pump(DWORD ms) {
    const ULONGLONG until = GetTickCount64() + ms;
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    } while (GetTickCount64() < until);
}

class MainWindowApp {
public:
    // shown: the window is shown and painted before the constructor returns.
    explicit MainWindowApp(const wchar_t* caption, const wchar_t* childClass = nullptr, bool shown = true)
        : app(L"MainWindowTest") {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = L"VelTestMainWindow";
        RegisterClassW(&wc);
        main.Attach(CreateWindowExW(0, wc.lpszClassName, caption,
                                    WS_OVERLAPPEDWINDOW | (shown ? WS_VISIBLE : 0), 10, 10, 640, 300, nullptr,
                                    nullptr, wc.hInstance, nullptr));
        app.m_pMainWnd = &main;
        if (childClass) {
            child = CreateWindowExW(0, childClass, L"", WS_CHILD | WS_VISIBLE, 0, 200, 400, 24, main.m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressStatusBarId)),
                                    wc.hInstance, nullptr);
        }
        if (shown) {
            main.UpdateWindow();
            Pump(300);
        }
    }
    ~MainWindowApp() { app.m_pMainWnd = nullptr; }
    MainWindowApp(const MainWindowApp&) = delete;
    MainWindowApp& operator=(const MainWindowApp&) = delete;

    std::wstring Caption() const {
        CString s;
        main.GetWindowText(s);
        return s.GetString();
    }

    CWinApp app;
    CWnd main;
    HWND child = nullptr;
};

}  // namespace mainwindow
