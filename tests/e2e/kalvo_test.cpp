// test-serial
// test-page-server
// test-link: velcore variant_locks_flag
// test-timeout: 180
// The viewer program itself (its x86-64 build): it starts, shows its dialog, ends when the user
// presses 終了, and keeps its window rectangle in its own settings file; it shows its dialog at
// once and ends on 終了 while the update server stalls. Runs alone: it points the product's
// settings folder elsewhere.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "foundation/Paths.h"
#include "tests/services/update/PageServer.h"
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

// The viewer's dialog of this process, once it shows; null after ms milliseconds.
HWND WaitForDialog(DWORD processId, DWORD ms) {
    for (DWORD waited = 0; waited <= ms; waited += 100) {
        HWND w = FindWindowW(L"#32770", kTitle);
        DWORD pid = 0;
        if (w) GetWindowThreadProcessId(w, &pid);
        if (w && pid == processId && IsWindowVisible(w)) return w;
        Sleep(100);
    }
    return nullptr;
}

bool Requested(const std::wstring& path) {
    for (const std::wstring& r : pageserver::Requests())
        if (r.rfind(path, 0) == 0) return true;
    return false;
}

// The update check runs beside the dialog: against a server that sends its headers and then
// nothing for minutes, the dialog shows and answers as fast as against a normal one, and 終了
// ends the program while the check still waits.
TEST(KalvoProgram, ShowsItsDialogAndEndsWithQuitWhileTheServerStalls) {
    if (pageserver::Host().empty()) GTEST_SKIP() << "run through scripts/with-page-server";
    initest::SettingsFolderOverride settings(L"kalvo_program_stall");
    const std::wstring ini = settings / L"Velmora.ini";
    WritePrivateProfileStringW(L"Quom_update", L"server_name", pageserver::Host().c_str(), ini.c_str());
    for (const wchar_t* kind : {L"same", L"stall"}) {
        const std::wstring path = std::wstring(L"/") + kind + L"/kalvo";
        WritePrivateProfileStringW(L"Quom_update", L"path_name", path.c_str(), ini.c_str());
        const ULONGLONG start = GetTickCount64();
        std::wstring cmd = L"\"" + ViewerPath() + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(
            CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        UniqueHandle process(pi.hProcess), thread(pi.hThread);
        struct EndIfRunning {
            HANDLE process;
            ~EndIfRunning() {
                if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
            }
        } endIfRunning{process.get()};

        HWND dialog = WaitForDialog(pi.dwProcessId, 60000);
        const ULONGLONG shownMs = GetTickCount64() - start;
        ASSERT_NE(dialog, nullptr) << kind;
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer), 0) << kind;
        for (int i = 0; i < 200 && !Requested(path); ++i) Sleep(100);
        EXPECT_TRUE(Requested(path)) << kind;
        const ULONGLONG clicked = GetTickCount64();
        PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
        const bool ended = WaitForSingleObject(process.get(), 30000) == WAIT_OBJECT_0;
        const ULONGLONG endMs = GetTickCount64() - clicked;
        printf("Kalvo with the %ls server: dialog after %llu ms, ended %llu ms after quit\n", kind, shownMs,
               endMs);
        // The stall lasts minutes and the check's deadline 30 s; a busy machine may add seconds.
        EXPECT_LT(shownMs, 15000u) << kind;
        EXPECT_TRUE(ended) << kind;
        EXPECT_LT(endMs, 15000u) << kind;
    }
}

}  // namespace
