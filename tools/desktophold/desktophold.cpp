// Holds the desktop of a Wine session for as long as the session lasts.
//
// Under Wine the desktop is a process of its own, started by the first program that needs a
// window and ended a moment after the last program using it has gone. It takes the Unix error
// output of the program that started it, so a test runner that reads that program's output waits
// until the desktop ends (for the whole run when other programs keep it busy), and every program
// that finds no desktop pays for starting one. The scripts run this program once after the
// session's start, with its output sent nowhere:
//
//   desktophold          starts a copy of itself that holds the desktop, and returns 0 once it does
//                        (1 when the copy could not be started or gave up)
//   desktophold --hold   the holder: opens the desktop, then waits until the session ends
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring ReadyEventName(DWORD starter) { return L"Local\\VelDesktopHold" + std::to_wstring(starter); }

int Hold(DWORD starter) {
    // Asking for the desktop window starts the desktop's process when none runs; this thread then
    // counts as one of the desktop's users until the process ends.
    if (!GetDesktopWindow()) return 1;
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, ReadyEventName(starter).c_str());
    if (ready) {
        SetEvent(ready);
        CloseHandle(ready);
    }
    for (;;) Sleep(INFINITE);
}

int Start() {
    const DWORD self = GetCurrentProcessId();
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, ReadyEventName(self).c_str());
    if (!ready) return 1;
    wchar_t exe[MAX_PATH * 2] = {};
    const DWORD n = GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
    if (n == 0 || n >= std::size(exe)) return 1;
    std::wstring cmd = L"\"" + std::wstring(exe) + L"\" --hold " + std::to_wstring(self);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(exe, cmd.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &si,
                        &pi)) {
        fwprintf(stderr, L"desktophold: the holder did not start (error %lu)\n", GetLastError());
        CloseHandle(ready);
        return 1;
    }
    // The desktop's process answers within seconds; a busy machine may take longer.
    HANDLE waits[2] = {ready, pi.hProcess};
    const DWORD got = WaitForMultipleObjects(2, waits, FALSE, 60000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(ready);
    if (got == WAIT_OBJECT_0) return 0;
    fwprintf(stderr, L"desktophold: %ls\n",
             got == WAIT_OBJECT_0 + 1 ? L"the holder ended early" : L"no desktop within 60 s");
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && std::wstring(argv[1]) == L"--hold") return Hold(wcstoul(argv[2], nullptr, 10));
    if (argc == 1) return Start();
    fwprintf(stderr, L"usage: desktophold [--hold STARTER]\n");
    return 2;
}
