// The local HTTP server that scripts/with-page-server runs beside a test: its port, a port where
// nothing listens, and the requests it has seen.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/TextFile.h"

namespace pageserver {

inline std::wstring Var(const wchar_t* name) {
    wchar_t buf[1024] = {};
    const DWORD n = GetEnvironmentVariableW(name, buf, 1024);
    return n && n < 1024 ? std::wstring(buf, n) : std::wstring();
}

// "127.0.0.1:" + the server's port; empty when the test runs without the server.
inline std::wstring Host() {
    const std::wstring port = Var(L"VEL_PAGE_SERVER_PORT");
    return port.empty() ? port : L"127.0.0.1:" + port;
}
inline std::wstring ClosedHost() { return L"127.0.0.1:" + Var(L"VEL_CLOSED_PORT"); }

// The logged requests, each "path<TAB>user agent".
inline std::vector<std::wstring> Requests() { return ReadLines(Var(L"VEL_PAGE_SERVER_LOG").c_str()); }

}  // namespace pageserver
