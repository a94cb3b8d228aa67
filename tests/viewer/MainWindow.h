// An application object whose main window is a plain top-level window with a caption, for the
// viewer's displays that write into the main window's caption.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/AppCore.h"
#include "classlib/CWnd.h"

namespace mainwindow {

class MainWindowApp {
public:
    explicit MainWindowApp(const wchar_t* caption) : app(L"ViewerTest") {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = L"VelViewerTestMain";
        RegisterClassW(&wc);
        main.Attach(CreateWindowExW(0, wc.lpszClassName, caption, WS_OVERLAPPEDWINDOW, 10, 10, 400, 200,
                                    nullptr, nullptr, wc.hInstance, nullptr));
        app.m_pMainWnd = &main;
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
};

}  // namespace mainwindow
