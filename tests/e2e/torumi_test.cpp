// The settings program as a user runs it: Torumi.exe started beside a copy of the extension's DLL,
// driven from this second process through its window (switch on, a row checked, registered, OK),
// and then the shell client pictures a document through the registration the program left; and
// that the program shows its dialog at once and ends on Cancel while the update server stalls.
// test-serial
// test-page-server
// test-link: velcore variant_locks_flag
// test-timeout: 300
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "classlib/Handles.h"
#include "services/registry/ServerClass.h"
#include "tests/support/DialogKit.h"
#include "tests/support/HostRun.h"
#include "tests/support/IniTestSupport.h"
#include "tests/support/RegStateSupport.h"
#include "tests/support/ScratchDir.h"
#include "tests/services/update/PageServer.h"

namespace {

using hostrun::BuildRoot;
using hostrun::RunToEnd;

const wchar_t kThumbnailId[] = L"{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}";
const wchar_t kInfoTipId[] = L"{00021500-0000-0000-C000-000000000046}";

void ForgetRegistration() {
    for (const std::wstring& key : {std::wstring(L"Software\\Classes\\CLSID\\") + kParvelleClassId,
                                    std::wstring(L"Software\\Classes\\") + kParvelleProgId,
                                    std::wstring(L"Software\\Classes\\.csv\\ShellEx\\") + kThumbnailId,
                                    std::wstring(L"Software\\Classes\\.csv\\ShellEx\\") + kInfoTipId})
        RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str()), RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
}

// Waits until `ready` holds, at most ms milliseconds.
template <class F>
bool WaitFor(F ready, DWORD ms) {
    for (DWORD waited = 0; waited < ms; waited += 100) {
        if (ready()) return true;
        Sleep(100);
    }
    return ready();
}

// A message to another process's window; false when it did not answer within 30 s.
bool Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 30000, &result) != 0;
}

// A control's text, asked of its own process.
std::wstring TextOf(HWND dialog, int id) {
    wchar_t text[1024] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutW(GetDlgItem(dialog, id), WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                        30000, &length);
    return std::wstring(text, length < 1024 ? length : 0);
}

TEST(TorumiProgram, RegistersTheExtensionSoThatTheShellClientPicturesADocument) {
    if (!dialogkit::CanShowWindows()) GTEST_SKIP() << "no display for windows";
    initest::SettingsFolderOverride settings(L"e2e_torumi");
    const std::wstring ini = settings / L"Velmora.ini";
    ScratchDir::Write(ini, std::vector<BYTE>{0xFF, 0xFE});
    // The update check at start asks a local port where nothing listens; no GDI+ for the picture.
    WritePrivateProfileStringW(L"Quom_update", L"server_name", L"127.0.0.1:1", ini.c_str());
    WritePrivateProfileStringW(L"GDIPlus", L"UseGDIPlus", L"0", ini.c_str());
    ScratchDir install(L"e2e_torumi_app");
    ASSERT_TRUE(CopyFileW((BuildRoot() + L"\\settingsapp\\Torumi.exe").c_str(),
                          (install / L"Torumi.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(hostrun::DllPath().c_str(), (install / L"Parvexon.dll").c_str(), FALSE));
    ScratchDir docs(L"e2e_torumi_docs");
    const std::wstring doc = docs / L"table.csv";
    ScratchDir::Write(doc, std::string("a,b,c\r\n1,2,3\r\n"));
    const std::wstring bmp = docs / L"table.bmp";
    const std::wstring out = initest::TempFolderLong() + L"e2e_torumi_out.txt";
    const std::wstring thumb = L"thumb \"" + doc + L"\" --out \"" + bmp + L"\"";
    ForgetRegistration();
    ASSERT_NE(0, RunToEnd(thumb, out).code) << "pictured without a registration";

    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"\"" + (install / L"Torumi.exe") + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               install.path().c_str(), &si, &pi));
    const UniqueHandle process(pi.hProcess), thread(pi.hThread);
    HWND dlg = nullptr;
    const bool shown = WaitFor(
        [&] {
            dlg = FindWindowW(nullptr, L"Parvelle 設定");
            return dlg && IsWindowVisible(dlg) && IsWindowEnabled(GetDlgItem(dlg, 1003));
        },
        90000);
    if (!shown) TerminateProcess(pi.hProcess, 1);
    ASSERT_TRUE(shown);
    HWND use = GetDlgItem(dlg, 1003), list = GetDlgItem(dlg, 1002);
    EXPECT_EQ(L"未登録", TextOf(dlg, 1008));
    EXPECT_EQ(install / L"Parvexon.dll", TextOf(dlg, 1000));

    EXPECT_TRUE(Send(use, BM_CLICK));
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dlg, IDOK)) != FALSE; }, 10000));
    // The first row is "csv" (the CSV kinds come first); a click in its check box checks it.
    const int rowHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    const LPARAM box = MAKELPARAM(6, rowHeight / 2);
    EXPECT_TRUE(Send(list, WM_LBUTTONDOWN, MK_LBUTTON, box));
    EXPECT_TRUE(Send(list, WM_LBUTTONUP, 0, box));
    EXPECT_TRUE(Send(GetDlgItem(dlg, 1010), BM_CLICK));
    EXPECT_TRUE(Send(GetDlgItem(dlg, IDOK), BM_CLICK));
    const bool ended = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(pi.hProcess, 1);
    ASSERT_TRUE(ended);

    const std::wstring classKey = std::wstring(L"Software\\Classes\\CLSID\\") + kParvelleClassId;
    EXPECT_EQ(regstate::SzState(install / L"Parvexon.dll"),
              regstate::RegState(classKey + L"\\InprocServer32", L""));
    EXPECT_EQ(regstate::SzState(L"Apartment"),
              regstate::RegState(classKey + L"\\InprocServer32", L"ThreadingModel"));
    EXPECT_EQ(regstate::SzState(kParvelleClassId),
              regstate::RegState(std::wstring(L"Software\\Classes\\.csv\\ShellEx\\") + kThumbnailId, L""));

    const hostrun::HostRun r = RunToEnd(thumb, out);
    EXPECT_EQ(0, r.code) << r.out;
    EXPECT_TRUE(ScratchDir::Exists(bmp)) << r.out;
    EXPECT_GT(ScratchDir::Read(bmp).size(), 54u);
    ForgetRegistration();
}

// The update check runs beside the dialog: against a server that sends its headers and then
// nothing for minutes, the dialog shows and answers as fast as against a normal one, and Cancel
// ends the program while the check still waits.
TEST(TorumiProgram, ShowsItsDialogAndEndsOnCancelWhileTheServerStalls) {
    if (!dialogkit::CanShowWindows()) GTEST_SKIP() << "no display for windows";
    if (pageserver::Host().empty()) GTEST_SKIP() << "run through scripts/with-page-server";
    initest::SettingsFolderOverride settings(L"e2e_torumi_stall");
    const std::wstring ini = settings / L"Velmora.ini";
    ScratchDir::Write(ini, std::vector<BYTE>{0xFF, 0xFE});
    ScratchDir install(L"e2e_torumi_stall_app");
    ASSERT_TRUE(CopyFileW((BuildRoot() + L"\\settingsapp\\Torumi.exe").c_str(),
                          (install / L"Torumi.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(hostrun::DllPath().c_str(), (install / L"Parvexon.dll").c_str(), FALSE));
    WritePrivateProfileStringW(L"Quom_update", L"server_name", pageserver::Host().c_str(), ini.c_str());

    for (const wchar_t* kind : {L"same", L"stall"}) {
        const std::wstring path = std::wstring(L"/") + kind + L"/torumi";
        WritePrivateProfileStringW(L"Quom_update", L"path_name", path.c_str(), ini.c_str());
        const ULONGLONG start = GetTickCount64();
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::wstring cmd = L"\"" + (install / L"Torumi.exe") + L"\"";
        ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   install.path().c_str(), &si, &pi));
        const UniqueHandle process(pi.hProcess), thread(pi.hThread);
        HWND dlg = nullptr;
        const bool shown = WaitFor(
            [&] {
                dlg = FindWindowW(nullptr, L"Parvelle 設定");
                DWORD pid = 0;
                if (dlg) GetWindowThreadProcessId(dlg, &pid);
                return dlg && pid == pi.dwProcessId && IsWindowVisible(dlg);
            },
            60000);
        const ULONGLONG shownMs = GetTickCount64() - start;
        if (!shown) TerminateProcess(pi.hProcess, 1);
        ASSERT_TRUE(shown) << kind;
        // It answers: a message to the dialog comes back.
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutW(dlg, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer), 0) << kind;
        // The check asked the server (against the stalling one it is waiting now).
        EXPECT_TRUE(WaitFor(
            [&] {
                for (const std::wstring& r : pageserver::Requests())
                    if (r.rfind(path, 0) == 0) return true;
                return false;
            },
            20000))
            << kind;
        const ULONGLONG clicked = GetTickCount64();
        PostMessageW(GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0);
        const bool ended = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
        const ULONGLONG endMs = GetTickCount64() - clicked;
        if (!ended) TerminateProcess(pi.hProcess, 1);
        printf("Torumi with the %ls server: dialog after %llu ms, ended %llu ms after Cancel\n", kind,
               shownMs, endMs);
        // The stall lasts minutes and the check's deadline 30 s; a busy machine may add seconds.
        EXPECT_LT(shownMs, 15000u) << kind;
        EXPECT_TRUE(ended) << kind;
        EXPECT_LT(endMs, 15000u) << kind;
    }
}

}  // namespace
