// test-serial
// test-link: velcore variant_locks_flag
// test-timeout: 180
// The viewer program itself (its x86-64 build): it starts, shows its dialog, ends when the user
// presses 終了, and keeps its window rectangle in its own settings file. Runs alone: it points the
// product's settings folder elsewhere.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "foundation/Paths.h"
#include "tests/support/IniTestSupport.h"

namespace {

const wchar_t kTitle[] = L"ドキュメントに対する EMF ";

std::wstring ViewerPath() { return GetFolderPartWS(initest::ProgramPath()) + L"\\..\\viewer\\Kalvo.exe"; }

TEST(KalvoProgram, StartsShowsItsDialogAndEndsWithQuit) {
    initest::SettingsFolderOverride settings(L"kalvo_program");
    // Nothing listens on port 1 of this machine: the start-up check ends at once.
    WritePrivateProfileStringW(L"Quom_update", L"server_name", L"127.0.0.1:1",
                               (settings / L"Velmora.ini").c_str());

    std::wstring cmd = L"\"" + ViewerPath() + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << "no program at " << std::string(cmd.begin(), cmd.end());
    UniqueHandle process(pi.hProcess), thread(pi.hThread);

    // A program left running would keep the test run waiting for its output: it is ended.
    struct EndIfRunning {
        HANDLE process;
        ~EndIfRunning() {
            if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
        }
    } endIfRunning{process.get()};

    // The dialog window exists before its controls do; it shows once they are made.
    HWND dialog = nullptr;
    for (int i = 0; i < 600 && !dialog; ++i) {
        Sleep(100);
        HWND w = FindWindowW(L"#32770", kTitle);
        if (w && IsWindowVisible(w)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == pi.dwProcessId) dialog = w;
        }
    }
    ASSERT_NE(dialog, nullptr) << "the dialog did not show";
    EXPECT_NE(GetDlgItem(dialog, 1000), nullptr) << "the document list";
    ASSERT_NE(GetDlgItem(dialog, IDCANCEL), nullptr) << "the quit button";
    PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    ASSERT_EQ(WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0) << "the program did not end";

    // The program's own settings file in the settings folder holds the rectangle.
    std::vector<wchar_t> section(32768);
    GetPrivateProfileSectionW(L"Position\\Dialog_2002_08", section.data(), static_cast<DWORD>(section.size()),
                              (settings / L"Kalvo.ini").c_str());
    std::wstring keys;
    for (const wchar_t* p = section.data(); *p; p += wcslen(p) + 1) keys += std::wstring(p) + L"\n";
    EXPECT_NE(keys.find(L"CKalvoDlg"), std::wstring::npos) << std::string(keys.begin(), keys.end());
}

}  // namespace
