// One HTTP GET through WinInet, owned from the session to the request, and the download of a
// page into a file with it. A download is bounded: time-outs on connecting, sending and
// receiving, a cap on the body's size and on the whole transfer's time, so a slow or endless
// server cannot hold up a program's start.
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
    DWORD timeoutMs = 20000;                       // connect, send and each receive
    unsigned long long maxBodyBytes = 8ull << 20;  // a longer body fails the download
    DWORD totalMs = 120000;                        // the whole body's transfer
};

// Session, connection and request, closed in the reverse order when the object dies.
class HttpRequest {
public:
    HttpRequest(const std::wstring& agent, const HttpLimits& limits);
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    bool Connect(const std::wstring& server, INTERNET_PORT port);
    // GET of object. secure: over TLS with version "HTTP/1.1"; else the default version on an
    // existing connection. Never from or into the local cache: every check asks the server.
    bool Send(const std::wstring& object, bool secure);
    // The response's status code, 0 when it cannot be read.
    DWORD StatusCode();
    // Up to size bytes of the body; got 0 at its end. false on an error.
    bool Read(void* buffer, DWORD size, DWORD& got);

private:
    UniqueInternet session_;
    UniqueInternet connection_;
    UniqueInternet request_;
};

// GETs scheme + address (scheme "https:" or "http:", address "//host[:port]/path") into local,
// written only as the body arrives; any status's body is kept. On any failure (no connection, a
// read error, a body beyond the cap or the time) nothing is left at local, and a line goes to
// the standard error stream. TRUE when a body was stored; an empty body leaves no file either.
BOOL HttpDownload(const std::wstring& scheme, const std::wstring& address, const std::wstring& local,
                  const std::wstring& agent, const HttpLimits& limits = HttpLimits());
