/*
 * Starts vel_startapp.exe from the test executable's own folder, waits for its main dialog to
 * show, clicks one of its buttons from this process and reads the exit code. The test expects 10
 * after OK and 20 after Cancel.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "classlib/Handles.h"
#include "tests/support/DialogKit.h"

namespace {

// The folder is the test executable's path up to and including its last backslash. With no
// backslash, npos + 1 wraps to 0 and only the program's name is left.
std::wstring StartAppPath() {
    wchar_t buf[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::wstring path = buf;
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"vel_startapp.exe";
}

// Starts the program, presses `button` of its main dialog from this process and answers its
// exit code (-1 when the dialog never showed or the program did not end).
int RunAndPress(int button) {
    std::wstring cmd = L"\"" + StartAppPath() + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    UniqueHandle process(pi.hProcess);
    UniqueHandle thread(pi.hThread);
    HWND dlg = nullptr;
    // Polls at most 500 times, 20 ms apart. The window must be visible and belong to the started
    // process, so a same-titled dialog of another run is not taken.
    for (int i = 0; i < 500 && !dlg; ++i) {
        HWND h = FindWindowW(L"#32770", L"起動テスト");
        if (h && IsWindowVisible(h)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            if (pid == pi.dwProcessId) dlg = h;
        }
        if (!dlg) Sleep(20);
    }
    // Posted, not sent, so this process never waits on the other's message loop.
    if (dlg) PostMessageW(GetDlgItem(dlg, button), BM_CLICK, 0, 0);
    if (WaitForSingleObject(process.get(), 20000) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 99);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    // A program that ended without its dialog ever showing still answers -1.
    return dlg ? static_cast<int>(code) : -1;
}

}  // namespace

TEST(Startup, AProgramRunsItsMainDialogThroughTheWideEntryPoint) {
    if (!dialogkit::CanShowWindows()) GTEST_SKIP() << "no display for windows";
    EXPECT_EQ(10, RunAndPress(IDOK));
    EXPECT_EQ(20, RunAndPress(IDCANCEL));
}
