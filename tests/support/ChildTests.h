// This test program run again as a child, for the cases that need a process of their own (a
// setting read once per process, a status bar kept for the process): the child runs only the
// tests a filter names and finds its orders in environment variables.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace childtests {

// The variable of this process's environment; empty when it is not set.
inline std::wstring EnvVar(const wchar_t* name) {
    wchar_t buf[2048] = {};
    const DWORD n = GetEnvironmentVariableW(name, buf, 2048);
    return n && n < 2048 ? std::wstring(buf, n) : std::wstring();
}

// Runs this program with --gtest_filter=filter and the variables set for it (they are taken out
// of this process's environment again afterwards). The child's exit code: 0 when its tests
// passed, -1 when it could not start or had to be ended after 60 s.
inline int RunChildTests(const std::wstring& filter,
                         const std::vector<std::pair<const wchar_t*, std::wstring>>& vars) {
    for (const auto& [name, value] : vars) SetEnvironmentVariableW(name, value.c_str());
    const int code = RunAndWait(L"\"" + ThisProgramPath() + L"\" --gtest_filter=" + filter);
    for (const auto& var : vars) SetEnvironmentVariableW(var.first, nullptr);
    return code;
}

}  // namespace childtests
