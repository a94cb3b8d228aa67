// Starting a program (as a rule this test program again, in a child mode of its own) and
// waiting for its end.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/Handles.h"
#include "foundation/Folders.h"

// The path of this test program.
inline std::wstring ThisProgramPath() { return GetModuleFilePath(nullptr); }

// Runs the command line (the program, quoted, then its arguments) and answers its exit code:
// -1 when it could not be started or did not end within timeoutMs (it is then ended).
inline int RunAndWait(std::wstring commandLine, DWORD timeoutMs = 60000) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    const UniqueHandle process(pi.hProcess), thread(pi.hThread);
    DWORD rc = static_cast<DWORD>(-1);
    if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &rc);
    else
        TerminateProcess(pi.hProcess, 1);
    return static_cast<int>(rc);
}
