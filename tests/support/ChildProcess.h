// Starting a program (as a rule this test program again, in a child mode of its own) and
// waiting for its end.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "classlib/Handles.h"
#include "foundation/Folders.h"

// The path of this test program.
inline std::wstring ThisProgramPath() { return GetModuleFilePath(nullptr); }

// Runs the command line (the program, quoted, then its arguments) and answers its exit code:
// -1 when it could not be started or did not end within timeoutMs (it is then ended).
// Now and then, on a busy machine, Wine starts nothing, or ends the new process with -1 before
// a line of ours runs; no child of ours answers -1, so such a start is made once more (and
// told of on standard error).
inline int RunAndWait(std::wstring commandLine, DWORD timeoutMs = 60000) {
    for (int attempt = 0;; ++attempt) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::wstring line = commandLine;
        DWORD rc = static_cast<DWORD>(-1);
        const BOOL started =
            CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        const DWORD startError = started ? 0 : GetLastError();
        if (started) {
            const UniqueHandle process(pi.hProcess), thread(pi.hThread);
            if (WaitForSingleObject(pi.hProcess, timeoutMs) != WAIT_OBJECT_0) {
                TerminateProcess(pi.hProcess, 1);
                return -1;
            }
            GetExitCodeProcess(pi.hProcess, &rc);
        }
        if (rc != static_cast<DWORD>(-1) || attempt == 1) return static_cast<int>(rc);
        fwprintf(stderr, L"the child did not run (start error %lu, exit code -1): started again\n",
                 startError);
        Sleep(200);
    }
}
