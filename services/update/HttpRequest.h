// The download of a page into a file by one HTTP GET. A download is bounded whatever the server
// does: one deadline for connecting, sending, the headers, the body and every redirect; time-outs
// on every handle; caps on the headers' and the body's size and on the number of redirects. A
// body that is not whole (shorter than announced, a broken chunked coding) is no page.
//
// Plain HTTP on a direct connection is spoken here over a socket, so that every wait ends at the
// deadline or at the stop event and the body's framing is checked byte for byte. HTTPS, and plain
// HTTP through a proxy of the system's settings, go through WinInet; at the deadline a watchdog
// closes the request's handles (which ends a blocked call where WinInet honours it), and the
// receive time-out, set to what is left of the deadline, ends a silent read in any case.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <string>

#include "classlib/Handles.h"

namespace handles {
struct InternetTraits {
    using Type = HINTERNET;
    static Type Empty() { return nullptr; }
    static void Close(Type h) { ::InternetCloseHandle(h); }
};
}  // namespace handles
using UniqueInternet = handles::UniqueOwner<handles::InternetTraits>;

struct HttpLimits {
    DWORD timeoutMs = 30000;  // connect, send and each receive, on every handle
    DWORD totalMs = 30000;    // the whole request from its start, redirects included
    // A tick count (GetTickCount64) at which the request ends even earlier; 0 for none. The
    // attempts of one update check share one.
    ULONGLONG deadline = 0;
    // An event; once it is set, the request ends as at its deadline. Null for none.
    HANDLE stop = nullptr;
    unsigned long long maxBodyBytes = 8ull << 20;  // a longer body fails the download
    DWORD maxHeaderBytes = 64 * 1024;              // longer headers fail it
    int maxRedirects = 5;                          // one more fails it; never to another scheme
};

// GETs scheme + address (scheme "https:" or "http:", address "//host[:port]/path") into local,
// written only as the body arrives; any status's body is kept, a redirect is followed. On any
// failure (no connection, the deadline, a stop, a read error, a body that is not whole or beyond
// its cap, headers beyond theirs, too many redirects) nothing is left at local, and a line goes
// to the standard error stream. TRUE when a body was stored; an empty body leaves no file either.
BOOL HttpDownload(const std::wstring& scheme, const std::wstring& address, const std::wstring& local,
                  const std::wstring& agent, const HttpLimits& limits = HttpLimits());
