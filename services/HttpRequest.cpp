/*
 * Downloads one HTTP or HTTPS page to a local file with WinINet. HttpRequest holds the session,
 * connection and request handles, and they must be used in order: the constructor opens the
 * session with timeouts, then Connect, Send, and Read until it returns zero bytes. HttpDownload
 * splits the URL, runs that sequence and writes the body in pieces. The body is limited in size
 * and in total time, and the file is removed on any failure or when the body is empty.
 */
#include "services/HttpRequest.h"

#include <cstdio>
#include <vector>

#include "foundation/FileAccess.h"

namespace {

void ErrorLine(const std::wstring& text) {
    fputws(text.c_str(), stderr);
    fputws(L"\n", stderr);
    fflush(stderr);
}

// The option takes a pointer to the DWORD in milliseconds.
void SetTimeout(HINTERNET h, DWORD option, DWORD ms) { InternetSetOptionW(h, option, &ms, sizeof ms); }

}  // namespace

HttpRequest::HttpRequest(const std::wstring& agent, const HttpLimits& limits)
    : session_(InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)) {
    if (!session_) return;
    // The timeouts set on the session hold for the connection and requests made from it.
    SetTimeout(session_.get(), INTERNET_OPTION_CONNECT_TIMEOUT, limits.timeoutMs);
    SetTimeout(session_.get(), INTERNET_OPTION_SEND_TIMEOUT, limits.timeoutMs);
    SetTimeout(session_.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, limits.timeoutMs);
}

bool HttpRequest::Connect(const std::wstring& server, INTERNET_PORT port) {
    if (!session_) return false;
    // Each call replaces the earlier connection handle.
    connection_.reset(InternetConnectW(session_.get(), server.c_str(), port, nullptr, nullptr,
                                       INTERNET_SERVICE_HTTP, 0, 1));
    return connection_.valid();
}

bool HttpRequest::Send(const std::wstring& object, bool secure) {
    if (!connection_) return false;
    const DWORD noCache = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
    // HTTPS asks for a secure request; plain HTTP asks to reuse an existing connection. Both skip
    // the cache on read and write.
    const DWORD flags = noCache | (secure ? INTERNET_FLAG_SECURE : INTERNET_FLAG_EXISTING_CONNECT);
    request_.reset(HttpOpenRequestW(connection_.get(), L"GET", object.c_str(), secure ? L"HTTP/1.1" : nullptr,
                                    nullptr, nullptr, flags, 1));
    return request_ && HttpSendRequestW(request_.get(), nullptr, 0, nullptr, 0);
}

DWORD HttpRequest::StatusCode() {
    DWORD status = 0, size = sizeof status;
    // 0 means no request or a failed query, never a real status.
    if (!request_ || !HttpQueryInfoW(request_.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                                     &size, nullptr))
        return 0;
    return status;
}

bool HttpRequest::Read(void* buffer, DWORD size, DWORD& got) {
    got = 0;
    return request_ && InternetReadFile(request_.get(), buffer, size, &got);
}

BOOL HttpDownload(const std::wstring& scheme, const std::wstring& address, const std::wstring& local,
                  const std::wstring& agent, const HttpLimits& limits) {
    std::wstring url = scheme + address;
    // The old file is removed first, so a failed download leaves no stale copy behind.
    DeleteFileW(local.c_str());
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    // A length of 1 with a null buffer asks InternetCrackUrlW for pointers into url, which carry
    // no terminators, so the parts below are copied by length.
    parts.dwHostNameLength = 1;
    parts.dwUrlPathLength = 1;
    parts.dwExtraInfoLength = 1;
    if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts) || !parts.lpszHostName || parts.dwHostNameLength == 0 ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        ErrorLine(L"Failed AfxParseURL |" + url);
        return FALSE;
    }
    const std::wstring server(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring object = parts.lpszUrlPath ? std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) : L"";
    if (parts.lpszExtraInfo) object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    // A URL with no path asks for "/".
    if (object.empty()) object = L"/";
    const std::wstring where = server + L"\t" + std::to_wstring(parts.nPort) + L"\t";

    HttpRequest request(agent, limits);
    if (!request.Connect(server, parts.nPort) ||
        !request.Send(object, parts.nScheme == INTERNET_SCHEME_HTTPS)) {
        ErrorLine(where + L"SendRequest ... error");
        return FALSE;
    }
    request.StatusCode();  // any status's body is the page

    std::wstring failure;
    unsigned long long total = 0;
    {
        // The block closes the file before it is deleted on failure.
        FilePtr file = Open_File(local.c_str(), L"wb", 10);
        if (!file) return FALSE;
        const ULONGLONG start = GetTickCount64();
        std::vector<char> piece(1024);
        for (;;) {
            DWORD got = 0;
            if (!request.Read(piece.data(), static_cast<DWORD>(piece.size()), got)) {
                failure = L"InternetReadFile ... error " + std::to_wstring(GetLastError());
                break;
            }
            if (got == 0) break;
            // The size is counted before writing, so the piece that crosses maxBodyBytes is not
            // written.
            total += got;
            if (total > limits.maxBodyBytes) {
                failure = L"body beyond " + std::to_wstring(limits.maxBodyBytes) + L" bytes";
                break;
            }
            if (fwrite(piece.data(), 1, got, file.get()) != got) {
                failure = L"write error " + local;
                break;
            }
            // Time is checked only between pieces; a single blocked read is bounded by the receive
            // timeout, not by totalMs.
            if (GetTickCount64() - start > limits.totalMs) {
                failure = L"body not complete after " + std::to_wstring(limits.totalMs) + L" ms";
                break;
            }
        }
        // Buffered data is written at close, so a failed fclose is a write error too.
        if (fclose(file.release()) != 0 && failure.empty()) failure = L"write error " + local;
    }
    if (!failure.empty()) {
        ErrorLine(where + failure);
        DeleteFileW(local.c_str());
        return FALSE;
    }
    // An empty body counts as failure and leaves no file.
    if (total == 0) DeleteFileW(local.c_str());
    return total > 0;
}
