// test-link: velcore variant_locks_flag
// test-serial
// test-page-server
// test-timeout: 400
// The update check as the programs run it, one program start per step (a child process of its
// own, as settings are read once per process), against the local HTTP server. The temporary
// folder of every start holds a blank and '&'; the browser is recorded at the shell's door.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "foundation/TextFile.h"
#include "services/runner/ProgramRunner.h"
#include "services/runner/ShellCall.h"
#include "services/update/UpdateCheck.h"
#include "services/update/UserAgent.h"
#include "tests/support/IniTestSupport.h"
#include "tests/services/update/PageServer.h"

using namespace initest;

namespace {

// ---- the child: one program start -------------------------------------------------------

std::wstring g_shellLog;

// Pages opened for the user are recorded; everything else (the hidden batch files of the
// command locator) is started as usual.
HINSTANCE WINAPI RecordBrowser(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR folder,
                               INT show) {
    const std::wstring f = file ? file : L"";
    if (f.rfind(L"https:", 0) == 0 || f.rfind(L"http:", 0) == 0) {
        std::wstring line = std::wstring(verb ? verb : L"<null>") + L"|" + f + L"|" +
                            (params ? params : L"<null>") + L"|" + std::to_wstring(show) + L"\r\n";
        const std::wstring old = ReadResult(g_shellLog) == L"<no result>" ? L"" : ReadResult(g_shellLog);
        WriteResult(g_shellLog, old + line);
        return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
    }
    return ShellExecuteW(owner, verb, file, params, folder, show);
}

// args: "start" shell-log result-file deadline-ms (0: the program's own)
int ChildMain(const std::vector<std::wstring>& args) {
    if (args.size() != 4 || args[0] != L"start") return 100;
    g_shellLog = args[1];
    SetShellExecuteFunction(&RecordBrowser);
    if (_wtoi(args[3].c_str()) > 0) SetUpdateCheckDeadlineMs(static_cast<DWORD>(_wtoi(args[3].c_str())));
    const ULONGLONG start = GetTickCount64();
    const BOOL changed = RunUpdateCheck();
    const ULONGLONG took = GetTickCount64() - start;
    WriteResult(args[2], std::to_wstring(changed) + L" " + std::to_wstring(GetUpdateCount()) + L" " +
                             std::to_wstring(took) + L"\n" + BuildUserAgent());
    return 0;
}

::testing::Environment* const g_child = ::testing::AddGlobalTestEnvironment(new ChildDispatch(&ChildMain));

// ---- the parent -----------------------------------------------------------------------------

struct Start {
    int exitCode = -1;
    bool changed = false;
    int count = -1;
    unsigned long long ms = 0;  // the check's own time in the child
    std::wstring agent;
    std::wstring errors;  // the child's standard error stream
};

class UpdateCheckTest : public ::testing::Test {
protected:
    // The command locator asks the System folder's where.exe; Wine's own prints nothing, so the
    // test build's stand-in answers (put there by scripts/ctest-in-wine, run by the prefix's
    // settings in scripts/wine-env).
    void SetUp() override {
        if (pageserver::Host().empty()) GTEST_SKIP() << "run through scripts/with-page-server";
        m_temp = m_settings / L"tmp dir & more";
        CreateDirectoryW(m_temp.c_str(), nullptr);
        SetServer(pageserver::Host(), L"changing/Velmora/download/");
    }

    std::wstring Ini() const { return m_settings / L"Velmora.ini"; }
    void SetServer(const std::wstring& server, const std::wstring& path) {
        WritePrivateProfileStringW(L"Quom_update", L"server_name", server.c_str(), Ini().c_str());
        WritePrivateProfileStringW(L"Quom_update", L"path_name", path.c_str(), Ini().c_str());
    }
    void SetCount(int n) {
        WritePrivateProfileStringW(L"Quom_update", L"update count", std::to_wstring(n).c_str(),
                                   Ini().c_str());
    }

    // One program start with the temporary folder of the test.
    Start RunStart(DWORD deadlineMs = 0) {
        Start s;
        const std::wstring result = m_settings / L"result.txt", errors = m_settings / L"stderr.txt";
        DeleteFileW(result.c_str());
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        UniqueFile err(
            CreateFileW(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
        std::wstring cmd = QuoteArg(ProgramPath()) + L" --gtest_filter=*.* --ini-child start " +
                           QuoteArg(shellLog()) + L" " + QuoteArg(result) + L" " +
                           std::to_wstring(deadlineMs);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = err.get();
        si.hStdError = err.get();
        // Now and then, on a busy machine, Wine starts nothing, or ends the new process with -1
        // before a line of ours runs; the program never answers -1, so such a start is made once
        // more (and told of).
        DWORD code = static_cast<DWORD>(-1);
        for (int attempt = 0; attempt < 2 && code == static_cast<DWORD>(-1); ++attempt) {
            if (attempt > 0) {
                fwprintf(stderr, L"the program did not run (exit code -1): started again\n");
                Sleep(500);
            }
            PROCESS_INFORMATION pi{};
            SetEnvironmentVariableW(L"TMP", m_temp.c_str());
            SetEnvironmentVariableW(L"TEMP", m_temp.c_str());
            const BOOL started =
                CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
            const DWORD startError = started ? 0 : GetLastError();
            SetEnvironmentVariableW(L"TMP", m_oldTmp.c_str());
            SetEnvironmentVariableW(L"TEMP", m_oldTemp.c_str());
            if (!started) {
                s.errors = L"the program did not start: error " + std::to_wstring(startError);
                continue;
            }
            UniqueHandle process(pi.hProcess), thread(pi.hThread);
            if (WaitForSingleObject(process.get(), 120000) != WAIT_OBJECT_0)
                TerminateProcess(process.get(), 99);
            GetExitCodeProcess(process.get(), &code);
        }
        if (code == static_cast<DWORD>(-1) && !s.errors.empty()) return s;
        err.reset();
        s.exitCode = static_cast<int>(code);
        const std::wstring r = ReadResult(result);
        const size_t nl = r.find(L'\n');
        if (nl != std::wstring::npos) {
            s.changed = r[0] == L'1';
            s.count = _wtoi(r.substr(r.find(L' ') + 1).c_str());
            s.ms = _wcstoui64(r.substr(r.find(L' ', r.find(L' ') + 1) + 1).c_str(), nullptr, 10);
            s.agent = r.substr(nl + 1);
        }
        s.errors = ReadTextFile(errors.c_str());
        return s;
    }

    std::wstring shellLog() const { return m_settings / L"shell.txt"; }
    std::wstring Opened() const {
        const std::wstring r = ReadResult(shellLog());
        return r == L"<no result>" ? L"" : r;
    }
    // The page folder of the test's temporary folder.
    std::wstring PageFolder() const { return m_temp + L"\\Velmora.tmp\\Ostrel"; }

    SettingsFolderOverride m_settings{L"update"};
    std::wstring m_temp;
    std::wstring m_oldTmp = childtestsVar(L"TMP"), m_oldTemp = childtestsVar(L"TEMP");

private:
    static std::wstring childtestsVar(const wchar_t* name) {
        wchar_t buf[2048] = {};
        const DWORD n = GetEnvironmentVariableW(name, buf, 2048);
        return n && n < 2048 ? std::wstring(buf, n) : std::wstring();
    }
};

TEST_F(UpdateCheckTest, NewThenThreeChangesOpenTheBrowserOnce) {
    Start first = RunStart();
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    EXPECT_FALSE(first.changed);
    EXPECT_EQ(first.count, 3);
    EXPECT_NE(first.errors.find(L"\nnew\r\n"), std::wstring::npos) << first.errors;
    const std::wstring url = L"//" + pageserver::Host() + L"/changing/Velmora/download";
    const std::wstring copy = PageFolder() + L"\\_\\127_0_0_1\\" + pageserver::Var(L"VEL_PAGE_SERVER_PORT") +
                              L"\\changing\\Velmora\\download\\_.htm";
    EXPECT_NE(ReadTextFile(copy.c_str()).find(L"<div>page "), std::wstring::npos) << copy;

    for (int i = 1; i <= 3; ++i) {
        Start s = RunStart();
        ASSERT_EQ(s.exitCode, 0) << s.errors;
        EXPECT_TRUE(s.changed) << i;
        EXPECT_EQ(s.count, i < 3 ? 3 + i : 0) << i;
        EXPECT_EQ(Opened(), i < 3 ? L"" : L"open|https:" + url + L"|<null>|1\r\n") << i;
        // The comparison's answer: fc got both paths whole though the folder holds a blank
        // and '&', and its answer was copied to the error stream.
        EXPECT_NE(s.errors.find(L"fc\r\n/U\r\n" + m_temp), std::wstring::npos) << s.errors;
    }
    // Every start kept its page: the current copy and three numbered ones.
    EXPECT_TRUE(ScratchDir::Exists(copy));
    EXPECT_TRUE(ScratchDir::Exists(ChangeExtension(copy, L"002.htm")));
    EXPECT_FALSE(ScratchDir::Exists(ChangeExtension(copy, L"003.htm")));

    // The server saw one GET per start, through the plain-HTTP fall-back, with the agent text.
    const std::vector<std::wstring> requests = pageserver::Requests();
    ASSERT_GE(requests.size(), 4u);
    const std::wstring agent = requests.back().substr(requests.back().find(L'\t') + 1);
    EXPECT_EQ(agent, first.agent);
    EXPECT_EQ(agent.rfind(L"t_services_update_updatecheck_test.exe Windows NT ", 0), 0u) << agent;
    EXPECT_NE(agent.find(L"  Win64  UNICODE  AFXDLL  Win a00  MFC e00  MSC 19.33 " + UserNameText()),
              std::wstring::npos)
        << agent;
}

// Offline (nothing listens at the port), an empty page and an endless one: no change, the count
// and the previous copy stay, the browser stays shut even at a count of 5.
TEST_F(UpdateCheckTest, NoPageIsNoChange) {
    struct Case {
        std::wstring server, path, copyFolder, expectedError;
    } const cases[] = {
        {pageserver::ClosedHost(), L"changing/Velmora/download/",
         L"127_0_0_1\\" + pageserver::Var(L"VEL_CLOSED_PORT") + L"\\changing\\Velmora\\download",
         L"SendRequest ... error"},
        {pageserver::Host(), L"empty/Velmora/download/",
         L"127_0_0_1\\" + pageserver::Var(L"VEL_PAGE_SERVER_PORT") + L"\\empty\\Velmora\\download", L""},
        {pageserver::Host(), L"endless/Velmora/download/",
         L"127_0_0_1\\" + pageserver::Var(L"VEL_PAGE_SERVER_PORT") + L"\\endless\\Velmora\\download",
         L"body beyond 8388608 bytes"},
    };
    for (const auto& c : cases) {
        SetServer(c.server, c.path);
        SetCount(5);
        const std::wstring folder = PageFolder() + L"\\_\\" + c.copyFolder;
        ASSERT_TRUE(CreateFolderTreeWS(folder));
        const std::wstring copy = folder + L"\\_.htm";
        ScratchDir::Write(copy, "<html>the previous page</html>");

        const ULONGLONG begin = GetTickCount64();
        Start s = RunStart();
        ASSERT_EQ(s.exitCode, 0) << s.errors;
        EXPECT_LT(GetTickCount64() - begin, 60000u) << c.path;
        EXPECT_FALSE(s.changed) << c.path;
        EXPECT_EQ(s.count, 5) << c.path;
        EXPECT_EQ(Opened(), L"") << c.path;
        EXPECT_EQ(ReadTextFile(copy.c_str()), L"<html>the previous page</html>") << c.path;
        EXPECT_FALSE(ScratchDir::Exists(folder + L"\\_.000.htm")) << c.path;
        EXPECT_FALSE(ScratchDir::Exists(copy + L".download")) << c.path;
        EXPECT_NE(s.errors.find(c.expectedError), std::wstring::npos) << s.errors;
        // The note of the failed check lies beside the copy under another name.
        EXPECT_NE(ReadTextFile((folder + L"\\_.txt").c_str()).find(L"/Velmora/download\r\n"),
                  std::wstring::npos);
        EXPECT_EQ(s.errors.find(L"\nnew\r\n"), std::wstring::npos) << s.errors;
    }
}

// Servers that hold out for minutes or send what is not a whole page: each check ends by its
// deadline (4 s here, the program's own 30 s with VEL_CHECK_DEADLINE_MS=0) as "no page": no change,
// nothing opened even at a count of 5, the previous copy kept and nothing left beside it.
TEST_F(UpdateCheckTest, MisbehavingServersAreNoPageWithinTheDeadline) {
    const std::wstring setting = pageserver::Var(L"VEL_CHECK_DEADLINE_MS");
    const DWORD deadline = setting.empty() ? 4000 : static_cast<DWORD>(_wtoi(setting.c_str()));
    const DWORD bound = deadline ? deadline : 30000;
    struct Case {
        const wchar_t* kind;
        const wchar_t* reason;  // on the error stream; the deadline or the headers' cap may end one
    } const cases[] = {
        {L"stall", L"deadline passed"},
        {L"trickle", L"deadline passed"},
        {L"endless-headers", nullptr},
        {L"redirect-loop", L"more than 5 redirects"},
        {L"short-body", L"body shorter than announced (5001 of 100000 bytes)"},
        {L"bad-chunk", L"broken chunked coding"},
        {L"cut-chunks", L"broken chunked coding"},
    };
    for (const auto& [kind, reason] : cases) {
        SetServer(pageserver::Host(), std::wstring(kind) + L"/Velmora/download/");
        SetCount(5);
        const std::wstring folder = PageFolder() + L"\\_\\127_0_0_1\\" +
                                    pageserver::Var(L"VEL_PAGE_SERVER_PORT") + L"\\" + kind +
                                    L"\\Velmora\\download";
        ASSERT_TRUE(CreateFolderTreeWS(folder));
        const std::wstring copy = folder + L"\\_.htm";
        ScratchDir::Write(copy, "<html>the previous page</html>");

        Start s = RunStart(deadline);
        printf("%ls: the check took %llu ms\n", kind, s.ms);
        ASSERT_EQ(s.exitCode, 0) << s.errors;
        // A slow moment of a busy machine may add seconds, never the server's minutes.
        EXPECT_LT(s.ms, bound + 10000u) << kind;
        EXPECT_FALSE(s.changed) << kind;
        EXPECT_EQ(s.count, 5) << kind;
        EXPECT_EQ(Opened(), L"") << kind;
        EXPECT_EQ(ReadTextFile(copy.c_str()), L"<html>the previous page</html>") << kind;
        EXPECT_FALSE(ScratchDir::Exists(folder + L"\\_.000.htm")) << kind;
        EXPECT_FALSE(ScratchDir::Exists(copy + L".download")) << kind;
        if (reason) {
            EXPECT_NE(s.errors.find(reason), std::wstring::npos) << s.errors;
        }
    }
}

// A path that no file name can hold is refused at once, with one line, and asks no server.
TEST_F(UpdateCheckTest, NamesThatCannotBeFilesAreRefusedAtOnce) {
    const size_t before = pageserver::Requests().size();
    SetServer(pageserver::Host(), L"same/a|b<c>/download/");
    SetCount(5);
    Start s = RunStart();
    ASSERT_EQ(s.exitCode, 0) << s.errors;
    EXPECT_LT(s.ms, 3000u);
    EXPECT_FALSE(s.changed);
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(Opened(), L"");
    EXPECT_EQ(pageserver::Requests().size(), before);
    const size_t line = s.errors.find(L"no page copy for |//");
    EXPECT_NE(line, std::wstring::npos) << s.errors;
    EXPECT_EQ(s.errors.find(L"no page copy for", line + 1), std::wstring::npos) << s.errors;
}

// Host and path come from a file every user can write: an address that is not plainly a host
// and a path is neither fetched nor opened, and one that names a program's file is opened as an
// address, as it stands, never found as a local program.
TEST_F(UpdateCheckTest, AddressFromTheSettingsIsCheckedAndOpenedAsItIs) {
    const size_t before = pageserver::Requests().size();
    for (const wchar_t* server : {L"127.0.0.1 & calc", L"127.0.0.1\"x", L"C:\\Windows\\notepad.exe"}) {
        SetServer(server, L"x/");
        SetCount(6);
        Start s = RunStart();
        ASSERT_EQ(s.exitCode, 0) << s.errors;
        EXPECT_FALSE(s.changed) << server;
        EXPECT_EQ(s.count, 6) << server;
        EXPECT_EQ(Opened(), L"") << server;
    }
    EXPECT_EQ(pageserver::Requests().size(), before);

    SetServer(pageserver::Host(), L"same/notepad.exe");
    SetCount(6);
    Start s = RunStart();
    ASSERT_EQ(s.exitCode, 0) << s.errors;
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(Opened(), L"open|https://" + pageserver::Host() + L"/same/notepad.exe|<null>|1\r\n");
}

}  // namespace
