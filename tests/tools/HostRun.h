// Runs the built shell client (tools/shellhost.exe beside the test programs' folder) as a child
// process and collects its exit code and everything it printed.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/Handles.h"
#include "foundation/Folders.h"

namespace hostrun {

// The build tree: the folder above the test programs' own.
inline std::wstring BuildRoot() {
    std::wstring p = GetModuleFilePath(nullptr);
    p = p.substr(0, p.find_last_of(L'\\'));
    return p.substr(0, p.find_last_of(L'\\'));
}

inline std::wstring HostPath() { return BuildRoot() + L"\\tools\\shellhost.exe"; }
inline std::wstring DllPath() { return BuildRoot() + L"\\thumbext\\server\\Parvexon.dll"; }

struct HostRun {
    int code = -1;  // -1 when the client could not be started
    std::string out;
};

// Starts the client with `args`, its output and errors going to outFile.
inline PROCESS_INFORMATION Start(const std::wstring& args, const std::wstring& outFile) {
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    UniqueFile out(
        CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr));
    std::wstring cmd = L"\"" + HostPath() + L"\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out.get();
    si.hStdError = out.get();
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) pi = {};
    out.reset();
    return pi;
}

// Waits for a started client (killed after 90 s), then reads and removes its output file.
inline HostRun Finish(PROCESS_INFORMATION pi, const std::wstring& outFile) {
    HostRun r;
    if (!pi.hProcess) return r;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(pi.hProcess, 90000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 99);
    const UniqueHandle process(pi.hProcess), thread(pi.hThread);
    r.code = static_cast<int>(code);
    UniqueFile f(
        CreateFileW(outFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (f.valid()) {
        char buf[4096];
        DWORD n = 0;
        while (ReadFile(f.get(), buf, sizeof(buf), &n, nullptr) && n) r.out.append(buf, n);
        f.reset();
    }
    DeleteFileW(outFile.c_str());
    return r;
}

// Runs the client to its end.
inline HostRun RunToEnd(const std::wstring& args, const std::wstring& outFile) {
    return Finish(Start(args, outFile), outFile);
}

}  // namespace hostrun
