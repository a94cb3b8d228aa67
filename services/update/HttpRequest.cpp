// The sockets' header must come before windows.h, which the download's header brings.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "services/update/HttpRequest.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/FileAccess.h"

namespace handles {
// INVALID_SOCKET is the empty value and closesocket the closer of UniqueSocket.
struct SocketTraits {
    using Type = SOCKET;
    static Type Empty() { return INVALID_SOCKET; }
    static void Close(Type s) { ::closesocket(s); }
};
}  // namespace handles
using UniqueSocket = handles::UniqueOwner<handles::SocketTraits>;

namespace {

// Each error line is flushed at once, so it is on stderr even when the process ends right after.
void ErrorLine(const std::wstring& text) {
    fputws(text.c_str(), stderr);
    fputws(L"\n", stderr);
    fflush(stderr);
}

// When a request must end: at its deadline, or as soon as its stop event is set.
class Deadline {
public:
    // The end time is now plus totalMs, or the absolute deadline on the GetTickCount64 scale when
    // that is earlier. A deadline of 0 means none. Example: now 1000, totalMs 30000 and deadline
    // 20000 give an end of 20000.
    explicit Deadline(const HttpLimits& limits) : m_stop(limits.stop) {
        m_end = GetTickCount64() + limits.totalMs;
        if (limits.deadline != 0 && limits.deadline < m_end) m_end = limits.deadline;
    }
    DWORD Remaining() const {
        const ULONGLONG now = GetTickCount64();
        // Capped at INFINITE - 1, so a long deadline passed to a wait function never becomes an
        // endless wait.
        return now >= m_end ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(m_end - now, INFINITE - 1));
    }
    // Polls the stop event with a zero wait; without a stop event this is never true.
    bool Stopped() const { return m_stop && WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0; }
    bool Over() const { return Stopped() || Remaining() == 0; }
    HANDLE StopEvent() const { return m_stop; }
    // Why a request that is over ended.
    std::wstring Why() const { return Stopped() ? L"stopped" : L"deadline passed"; }

private:
    ULONGLONG m_end = 0;
    HANDLE m_stop = nullptr;
};

// `url` is kept whole, so that a redirect's Location can be resolved against it.
struct Target {
    bool secure = false;
    std::wstring url, server, object;
    INTERNET_PORT port = 0;
};

bool ParseTarget(const std::wstring& url, Target& t) {
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = 1;
    parts.dwUrlPathLength = 1;
    parts.dwExtraInfoLength = 1;
    if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts) || !parts.lpszHostName || parts.dwHostNameLength == 0 ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS))
        return false;
    t.url = url;
    t.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    t.server.assign(parts.lpszHostName, parts.dwHostNameLength);
    t.object = parts.lpszUrlPath ? std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) : L"";
    if (parts.lpszExtraInfo) t.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    // An address with no path asks for "/".
    if (t.object.empty()) t.object = L"/";
    t.port = parts.nPort;
    return true;
}

// The address a redirect names, resolved against the address that answered with it.
std::wstring Resolve(const std::wstring& base, const std::wstring& location) {
    // The combined address must fit 4096 characters. Any failure gives the empty text, which
    // ParseTarget rejects, so the redirect is refused.
    DWORD size = 4096;
    std::wstring out(size, L'\0');
    if (!InternetCombineUrlW(base.c_str(), location.c_str(), out.data(), &size, ICU_NO_ENCODE))
        return std::wstring();
    out.resize(size);
    return out;
}

bool IsRedirect(DWORD status) {
    // 300 and 304 are not followed; their answer is taken as final.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One GET as the download sees it: started (request sent, headers read), then its body.
// A failure's text, kept for the caller, with the answer of a failed step or read.
bool Fail(std::wstring& failure, const std::wstring& text) {
    failure = text;
    return false;
}
int Failed(std::wstring& failure, const std::wstring& text) {
    failure = text;
    return -1;
}

// Call order: Start once, then Status and Location, then Read until it answers 0 or -1.
class Exchange {
public:
    virtual ~Exchange() = default;
    // False with the failure's text when no answer's headers arrived.
    virtual bool Start(const Target& target, std::wstring& failure) = 0;
    virtual DWORD Status() const = 0;
    virtual std::wstring Location() const = 0;
    // The next piece of the body: its size, 0 at the body's proper end, -1 on a failure.
    virtual int Read(char* buffer, int size, std::wstring& failure) = 0;
};

// ---- WinInet ------------------------------------------------------------------------------

class WinInetExchange final : public Exchange {
public:
    // A manual-reset, unsignalled event. If it cannot be made, no watchdog starts, and only the
    // handle time-outs bound the calls.
    WinInetExchange(const std::wstring& agent, const HttpLimits& limits, const Deadline& deadline)
        : m_agent(agent),
          m_limits(limits),
          m_deadline(deadline),
          m_done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    // Signalling `m_done` lets the watchdog's wait return WAIT_OBJECT_0, so it ends without
    // closing anything. The join comes before the members the thread uses are destroyed.
    ~WinInetExchange() override {
        if (m_watchdog.joinable()) {
            SetEvent(m_done.get());
            m_watchdog.join();
        }
        CloseAll();
    }

    bool Start(const Target& t, std::wstring& failure) override {
        if (m_deadline.Over()) return Fail(failure, m_deadline.Why());
        HINTERNET session = InternetOpenW(m_agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        // Each handle goes through Keep. If the watchdog has already closed everything, the new
        // handle is closed at once and the slot stays null, so the null check below ends the step.
        Keep(m_session, session);
        if (!session) return Fail(failure, L"SendRequest ... error");
        SetTimeouts(session);
        HINTERNET connection = InternetConnectW(session, t.server.c_str(), t.port, nullptr, nullptr,
                                                INTERNET_SERVICE_HTTP, 0, 1);
        Keep(m_connection, connection);
        if (!connection) return Fail(failure, L"SendRequest ... error");
        SetTimeouts(connection);
        // Never from or into the local cache: every check asks the server. Redirects are
        // followed by the download itself, which counts them and keeps the scheme.
        const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                            INTERNET_FLAG_NO_AUTO_REDIRECT |
                            (t.secure ? INTERNET_FLAG_SECURE : INTERNET_FLAG_EXISTING_CONNECT);
        HINTERNET request = HttpOpenRequestW(connection, L"GET", t.object.c_str(),
                                             t.secure ? L"HTTP/1.1" : nullptr, nullptr, nullptr, flags, 1);
        Keep(m_request, request);
        if (!request) return Fail(failure, L"SendRequest ... error");
        SetTimeouts(request);
        // The watchdog starts just before the send, the first call that can block for long.
        StartWatchdog();
        if (!HttpSendRequestW(request, nullptr, 0, nullptr, 0))
            return Fail(failure,
                        m_deadline.Over() ? m_deadline.Why() : std::wstring(L"SendRequest ... error"));

        // A status that cannot be read stays 0, which is no redirect.
        m_status = QueryNumber(request, HTTP_QUERY_STATUS_CODE, 0);
        DWORD headerBytes = 0;
        // The first call only reports the needed size, in bytes; it is compared against the limit
        // as characters.
        HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &headerBytes, nullptr);
        if (headerBytes / sizeof(wchar_t) > m_limits.maxHeaderBytes)
            return Fail(failure, L"headers beyond " + std::to_wstring(m_limits.maxHeaderBytes) + L" bytes");
        wchar_t text[32] = {};
        DWORD size = sizeof text;
        // Content-Length arrives as text in a 32-character buffer. Without the header the body
        // runs until WinInet reports its end.
        m_hasLength = HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr) != FALSE;
        if (m_hasLength) m_length = _wcstoui64(text, nullptr, 10);
        std::vector<wchar_t> location(2048);
        size = static_cast<DWORD>(location.size() * sizeof(wchar_t));
        // A Location longer than 2048 characters, or a missing one, leaves the text empty.
        // HttpDownload then treats the answer as final even with a redirect status.
        if (HttpQueryInfoW(request, HTTP_QUERY_LOCATION, location.data(), &size, nullptr))
            m_location.assign(location.data(), size / sizeof(wchar_t));
        return true;
    }

    DWORD Status() const override { return m_status; }
    std::wstring Location() const override { return m_location; }

    int Read(char* buffer, int size, std::wstring& failure) override {
        if (m_deadline.Over()) return Failed(failure, m_deadline.Why());
        HINTERNET request = Handle(m_request);
        DWORD got = 0;
        if (!request || !InternetReadFile(request, buffer, static_cast<DWORD>(size), &got))
            return Failed(failure, m_deadline.Over()
                                       ? m_deadline.Why()
                                       : L"InternetReadFile ... error " + std::to_wstring(GetLastError()));
        // A read that returns only after the deadline may bring a last piece: it is not taken.
        if (m_deadline.Over()) return Failed(failure, m_deadline.Why());
        // The end of the body counts as an end only when at least the announced length has
        // arrived; without a length every end is accepted.
        if (got == 0 && m_hasLength && m_read < m_length)
            return Failed(failure, L"body shorter than announced (" + std::to_wstring(m_read) + L" of " +
                                       std::to_wstring(m_length) + L" bytes)");
        m_read += got;
        return static_cast<int>(got);
    }

private:
    static DWORD QueryNumber(HINTERNET request, DWORD what, DWORD fallback) {
        DWORD value = 0, size = sizeof value;
        return HttpQueryInfoW(request, what | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr) ? value
                                                                                              : fallback;
    }

    void SetTimeouts(HINTERNET h) {
        // Never longer than what is left of the deadline: where closing the handles does not end a
        // blocked call, the time-out does.
        DWORD ms = std::min(m_limits.timeoutMs, std::max<DWORD>(m_deadline.Remaining(), 1));
        for (DWORD option :
             {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
              INTERNET_OPTION_DATA_SEND_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT})
            InternetSetOptionW(h, option, &ms, sizeof ms);
    }

    // The lock with `m_closed` keeps a handle made after CloseAll from being kept open.
    void Keep(HINTERNET& slot, HINTERNET h) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_closed) {
            if (h) InternetCloseHandle(h);
            slot = nullptr;
            return;
        }
        slot = h;
    }
    HINTERNET Handle(HINTERNET& slot) {
        std::lock_guard<std::mutex> lock(m_lock);
        return slot;
    }
    // Closes the three handles once, from whichever thread comes first.
    void CloseAll() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = true;
        for (HINTERNET* h : {&m_request, &m_connection, &m_session}) {
            if (*h) InternetCloseHandle(*h);
            *h = nullptr;
        }
    }
    void StartWatchdog() {
        // Starts at most once, and only with a `m_done` event.
        if (m_watchdog.joinable() || !m_done) return;
        m_watchdog = std::thread([this] {
            HANDLE waits[2] = {m_done.get(), m_deadline.StopEvent()};
            const DWORD n = waits[1] ? 2 : 1;
            // Anything but `m_done` ends in CloseAll: the stop event, the deadline's time-out or a
            // failed wait. The wait time is taken when the thread starts, so 0 ms left closes at
            // once.
            if (WaitForMultipleObjects(n, waits, FALSE, m_deadline.Remaining()) != WAIT_OBJECT_0) CloseAll();
        });
    }

    const std::wstring m_agent;
    const HttpLimits m_limits;
    const Deadline m_deadline;
    UniqueHandle m_done;  // set when the exchange ends: the watchdog goes
    std::thread m_watchdog;
    // Guards `m_closed` and the three handles, which both the request thread and the watchdog
    // touch.
    std::mutex m_lock;
    bool m_closed = false;
    HINTERNET m_session = nullptr, m_connection = nullptr, m_request = nullptr;
    DWORD m_status = 0;
    bool m_hasLength = false;
    // `m_length` is the announced length and `m_read` the bytes handed out so far.
    unsigned long long m_length = 0, m_read = 0;
    std::wstring m_location;
};

// ---- plain HTTP over a socket ---------------------------------------------------------------

std::string Utf8(const std::wstring& text) {
    // Two passes: the size, then the conversion. Empty or failing input gives the empty string.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr,
                            nullptr);
    return out;
}

// The path as a request line carries it: bytes beyond ASCII and blanks percent-encoded.
std::string RequestPath(const std::wstring& object) {
    std::string out;
    for (unsigned char c : Utf8(object)) {
        if (c > 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// An agent or host text in a header: no line breaks can end up in the request.
std::string HeaderValue(const std::wstring& text) {
    std::string out = Utf8(text);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

bool EqualNoCase(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

// Only spaces and tabs are removed; an all-blank text becomes empty.
std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Plain HTTP with no proxy. It is one request per connection, with Connection: close. The body is
// read by Content-Length, by chunked coding, or until the server closes.
class SocketExchange final : public Exchange {
public:
    SocketExchange(const std::wstring& agent, const HttpLimits& limits, const Deadline& deadline)
        : m_agent(agent), m_limits(limits), m_deadline(deadline) {
        WSADATA data;
        // WSAStartup is paired with WSACleanup in the destructor only when it succeeded.
        m_wsa = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~SocketExchange() override {
        // The socket is closed before its event and before WSACleanup, which must come last.
        m_socket.reset();
        if (m_event != WSA_INVALID_EVENT) WSACloseEvent(m_event);
        if (m_wsa) WSACleanup();
    }

    bool Start(const Target& t, std::wstring& failure) override {
        if (!m_wsa) return Fail(failure, L"SendRequest ... error");
        if (!Connect(t, failure)) return false;
        // The port goes into Host unless it is 80; for example, 8080 gives "Host: h:8080".
        std::string port = t.port == INTERNET_DEFAULT_HTTP_PORT ? "" : ":" + std::to_string(t.port);
        const std::string request = "GET " + RequestPath(t.object) +
                                    " HTTP/1.1\r\nHost: " + HeaderValue(t.server) + port +
                                    "\r\nUser-Agent: " + HeaderValue(m_agent) +
                                    "\r\nAccept: */*\r\nCache-Control: no-cache\r\nPragma: no-cache\r\n"
                                    "Connection: close\r\n\r\n";
        if (!SendAll(request, failure)) return false;
        return ReadHeaders(failure);
    }

    DWORD Status() const override { return m_status; }
    std::wstring Location() const override { return m_location; }

    int Read(char* buffer, int size, std::wstring& failure) override {
        if (m_deadline.Over()) return Failed(failure, m_deadline.Why());
        // Chunked coding is checked first, then a known length; otherwise the body ends when the
        // connection closes.
        if (m_chunked) return ReadChunked(buffer, size, failure);
        if (m_hasLength) {
            // With nothing left, 0 comes back without touching the socket, and the connection's
            // remaining bytes are ignored.
            if (m_left == 0) return 0;
            const int want =
                static_cast<int>(std::min<unsigned long long>(m_left, static_cast<unsigned>(size)));
            const int got = Take(buffer, want, failure);
            if (got < 0) return -1;
            if (got == 0)
                return Failed(failure, L"body shorter than announced (" + std::to_wstring(m_length - m_left) +
                                           L" of " + std::to_wstring(m_length) + L" bytes)");
            m_left -= static_cast<unsigned>(got);
            return got;
        }
        return Take(buffer, size, failure);  // the body ends with the connection
    }

private:
    // Waits for one of the socket's events, the stop event, the deadline or the time-out.
    bool Wait(std::wstring& failure) {
        // The stop event set gives WSA_WAIT_EVENT_0 + 1; then Over is true and Why reports
        // "stopped". A plain time-out reports "no answer within".
        const DWORD ms = std::min(m_limits.timeoutMs, m_deadline.Remaining());
        if (m_deadline.Over()) return Fail(failure, m_deadline.Why());
        HANDLE waits[2] = {m_event, m_deadline.StopEvent()};
        const DWORD r = WSAWaitForMultipleEvents(waits[1] ? 2 : 1, waits, FALSE, ms, FALSE);
        if (r == WSA_WAIT_EVENT_0) {
            WSANETWORKEVENTS events{};
            // Reading the events also resets `m_event`. Any event but a failed connect answers
            // true, and the caller retries its operation.
            WSAEnumNetworkEvents(m_socket.get(), m_event, &events);
            if ((events.lNetworkEvents & FD_CONNECT) && events.iErrorCode[FD_CONNECT_BIT] != 0)
                return Fail(failure, L"SendRequest ... error");
            return true;
        }
        if (m_deadline.Over()) return Fail(failure, m_deadline.Why());
        return Fail(failure, L"no answer within " + std::to_wstring(m_limits.timeoutMs) + L" ms");
    }

    // Tries each resolved address in turn. A failure to create, select or connect moves on to the
    // next address. A pending connect waits, and its failure also moves on, unless the deadline is
    // over.
    bool Connect(const Target& t, std::wstring& failure) {
        addrinfoW hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        addrinfoW* found = nullptr;
        if (GetAddrInfoW(t.server.c_str(), std::to_wstring(t.port).c_str(), &hints, &found) != 0 || !found)
            return Fail(failure, L"SendRequest ... error");
        std::unique_ptr<addrinfoW, void (*)(addrinfoW*)> list(found, [](addrinfoW* p) { FreeAddrInfoW(p); });
        // One event serves every socket tried; resetting `m_socket` closes the previous socket.
        m_event = WSACreateEvent();
        if (m_event == WSA_INVALID_EVENT) return Fail(failure, L"SendRequest ... error");
        for (addrinfoW* a = found; a; a = a->ai_next) {
            m_socket.reset(socket(a->ai_family, a->ai_socktype, a->ai_protocol));
            if (!m_socket) continue;
            // Every socket event now sets m_event, and the socket does not block.
            if (WSAEventSelect(m_socket.get(), m_event, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) != 0)
                continue;
            if (connect(m_socket.get(), a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) return true;
            if (WSAGetLastError() != WSAEWOULDBLOCK) continue;
            std::wstring why;
            if (Wait(why)) return true;
            if (m_deadline.Over()) return Fail(failure, why);
        }
        return Fail(failure, L"SendRequest ... error");
    }

    bool SendAll(const std::string& data, std::wstring& failure) {
        size_t sent = 0;
        // send may take part of the data, and WSAEWOULDBLOCK waits for an event and tries again.
        while (sent < data.size()) {
            const int n = send(m_socket.get(), data.data() + sent, static_cast<int>(data.size() - sent), 0);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
                if (!Wait(failure)) return false;
            } else {
                return Fail(failure, L"SendRequest ... error");
            }
        }
        return true;
    }

    // More bytes into m_buffer: 1, 0 when the server closed the connection, -1 on a failure.
    int ReceiveMore(std::wstring& failure) {
        // At most 16 KiB per call. Bytes are appended, so leftovers from earlier reads stay in
        // front.
        char piece[16384];
        for (;;) {
            if (m_deadline.Over()) return Failed(failure, m_deadline.Why());
            const int n = recv(m_socket.get(), piece, sizeof piece, 0);
            if (n > 0) {
                m_buffer.append(piece, static_cast<size_t>(n));
                return 1;
            }
            if (n == 0) return 0;
            if (WSAGetLastError() != WSAEWOULDBLOCK)
                return Failed(failure, L"recv ... error " + std::to_wstring(WSAGetLastError()));
            if (!Wait(failure)) return -1;
        }
    }

    // Up to size bytes of what arrived (receiving when nothing is buffered); 0 at the
    // connection's end.
    int Take(char* buffer, int size, std::wstring& failure) {
        // Bytes already buffered, such as those read past the headers, come out before the socket
        // is read again.
        if (m_buffer.empty()) {
            const int r = ReceiveMore(failure);
            if (r <= 0) return r;
        }
        const size_t n = std::min(m_buffer.size(), static_cast<size_t>(size));
        std::copy(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer);
        m_buffer.erase(0, n);
        return static_cast<int>(n);
    }

    // One line of the chunked coding without its CR LF; false when it is broken or too long.
    bool ChunkLine(std::string& line, std::wstring& failure) {
        for (;;) {
            const size_t end = m_buffer.find("\r\n");
            if (end != std::string::npos) {
                line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 2);
                return true;
            }
            // A line longer than 4096 bytes without CR LF, or a connection that ends mid-line, is
            // rejected.
            if (m_buffer.size() > 4096) return Fail(failure, L"broken chunked coding");
            const int r = ReceiveMore(failure);
            if (r < 0) return false;
            if (r == 0) return Fail(failure, L"broken chunked coding");
        }
    }

    // `m_afterChunk` means the CR LF ending the previous chunk's data is still due before the next
    // size line. Example: "5\r\nhello\r\n0\r\n\r\n" gives "hello" on the first call. The next call
    // reads the empty line, the size 0 and the trailer, and answers 0.
    int ReadChunked(char* buffer, int size, std::wstring& failure) {
        std::string line;
        if (m_chunkLeft == 0) {
            if (m_chunksEnded) return 0;
            if (m_afterChunk) {
                if (!ChunkLine(line, failure)) return -1;
                if (!line.empty()) return Failed(failure, L"broken chunked coding");
            }
            m_afterChunk = true;
            if (!ChunkLine(line, failure)) return -1;
            // Chunk extensions after ';' are dropped. At most 15 hex digits (60 bits) are
            // accepted, so stoull cannot overflow.
            const std::string size16 = Trim(line.substr(0, line.find(';')));
            if (size16.empty() || size16.size() > 15 ||
                size16.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return Failed(failure, L"broken chunked coding");
            m_chunkLeft = std::stoull(size16, nullptr, 16);
            if (m_chunkLeft == 0) {
                // The trailer: header lines up to an empty one.
                do {
                    if (!ChunkLine(line, failure)) return -1;
                } while (!line.empty());
                m_chunksEnded = true;
                return 0;
            }
        }
        const int want =
            static_cast<int>(std::min<unsigned long long>(m_chunkLeft, static_cast<unsigned>(size)));
        const int got = Take(buffer, want, failure);
        if (got < 0) return -1;
        // The connection ending inside a chunk counts as broken coding.
        if (got == 0) return Failed(failure, L"broken chunked coding");
        m_chunkLeft -= static_cast<unsigned>(got);
        return got;
    }

    // The size limit is checked on the buffered bytes before each receive, and again on the header
    // block's length.
    bool ReadHeaders(std::wstring& failure) {
        size_t end;
        while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos) {
            if (m_buffer.size() > m_limits.maxHeaderBytes)
                return Fail(failure,
                            L"headers beyond " + std::to_wstring(m_limits.maxHeaderBytes) + L" bytes");
            const int r = ReceiveMore(failure);
            if (r < 0) return false;
            if (r == 0) return Fail(failure, L"SendRequest ... error");
        }
        if (end + 4 > m_limits.maxHeaderBytes)
            return Fail(failure, L"headers beyond " + std::to_wstring(m_limits.maxHeaderBytes) + L" bytes");
        // The head keeps the last header line's CR LF, so every line, the last included, ends with
        // CR LF for the loop below. Bytes after the blank line stay in `m_buffer` as the start of
        // the body.
        const std::string head = m_buffer.substr(0, end + 2);
        m_buffer.erase(0, end + 4);

        size_t lineEnd = head.find("\r\n");
        const std::string statusLine = head.substr(0, lineEnd);
        int major = 0, minor = 0;
        unsigned status = 0;
        // Example: "HTTP/1.1 302 Found" gives 302. A status outside 100 to 999 is not an HTTP
        // answer.
        if (sscanf(statusLine.c_str(), "HTTP/%d.%d %u", &major, &minor, &status) != 3 || status < 100 ||
            status > 999)
            return Fail(failure, L"not an HTTP answer");
        m_status = status;
        bool lengthSeen = false;
        // The loop ends when `at` reaches the head's end; lines without ':' are skipped.
        for (size_t at = lineEnd + 2; at < head.size(); at = lineEnd + 2) {
            lineEnd = head.find("\r\n", at);
            const std::string line = head.substr(at, lineEnd - at);
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            const std::string name = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
            if (EqualNoCase(name, "Content-Length")) {
                // At most 19 digits, so stoull fits in 64 bits. A repeated header must carry the
                // same value.
                if (value.empty() || value.size() > 19 ||
                    value.find_first_not_of("0123456789") != std::string::npos ||
                    (lengthSeen && std::stoull(value) != m_length))
                    return Fail(failure, L"bad Content-Length");
                m_length = std::stoull(value);
                lengthSeen = true;
            } else if (EqualNoCase(name, "Transfer-Encoding")) {
                // Only the exact value "chunked" is accepted; for example, "gzip, chunked" is
                // refused.
                if (!EqualNoCase(value, "chunked")) return Fail(failure, L"unknown transfer coding");
                m_chunked = true;
            } else if (EqualNoCase(name, "Location")) {
                const int n = MultiByteToWideChar(CP_UTF8, 0, value.c_str(), static_cast<int>(value.size()),
                                                  nullptr, 0);
                m_location.assign(static_cast<size_t>(n > 0 ? n : 0), L'\0');
                if (n > 0)
                    MultiByteToWideChar(CP_UTF8, 0, value.c_str(), static_cast<int>(value.size()),
                                        m_location.data(), n);
            }
        }
        // Chunked coding takes precedence over a length; answers without a body have none.
        m_hasLength = lengthSeen && !m_chunked;
        // These answers have no body, so Read answers 0 at once.
        if (status == 204 || status == 304 || (status >= 100 && status < 200)) {
            m_chunked = false;
            m_hasLength = true;
            m_length = 0;
        }
        m_left = m_length;
        return true;
    }

    const std::wstring m_agent;
    const HttpLimits m_limits;
    const Deadline m_deadline;
    bool m_wsa = false;
    UniqueSocket m_socket;
    WSAEVENT m_event = WSA_INVALID_EVENT;
    std::string m_buffer;  // received, not yet handed on
    DWORD m_status = 0;
    std::wstring m_location;
    bool m_hasLength = false, m_chunked = false;
    unsigned long long m_length = 0, m_left = 0;
    // Bytes left in the current chunk; 0 means the next call reads a size line.
    unsigned long long m_chunkLeft = 0;
    bool m_afterChunk = false, m_chunksEnded = false;
};

// TRUE when the system's settings send plain HTTP through a proxy: then WinInet, which knows it,
// speaks to it.
bool ProxyConfigured(const std::wstring& agent) {
    // A session with the system's preconfigured settings, opened only to read the proxy setting.
    // UniqueInternet closes it.
    UniqueInternet session(InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return false;
    DWORD size = 0;
    InternetQueryOptionW(session.get(), INTERNET_OPTION_PROXY, nullptr, &size);
    // The first query only gives the size. A failure or a too-small size counts as no proxy, which
    // leads to the socket exchange.
    if (size < sizeof(INTERNET_PROXY_INFO)) return false;
    std::vector<BYTE> buffer(size);
    if (!InternetQueryOptionW(session.get(), INTERNET_OPTION_PROXY, buffer.data(), &size)) return false;
    const auto* info = reinterpret_cast<const INTERNET_PROXY_INFO*>(buffer.data());
    return info->dwAccessType == INTERNET_OPEN_TYPE_PROXY;
}

std::unique_ptr<Exchange> MakeExchange(bool secure, const std::wstring& agent, const HttpLimits& limits,
                                       const Deadline& deadline) {
    // HTTPS always goes through WinInet, and plain HTTP only when a proxy is set. The proxy
    // setting is read afresh for every exchange.
    if (secure || ProxyConfigured(agent)) return std::make_unique<WinInetExchange>(agent, limits, deadline);
    return std::make_unique<SocketExchange>(agent, limits, deadline);
}

}  // namespace

BOOL HttpDownload(const std::wstring& scheme, const std::wstring& address, const std::wstring& local,
                  const std::wstring& agent, const HttpLimits& limits) {
    const std::wstring url = scheme + address;
    // The old file goes first, so that a failure leaves no stale download behind.
    DeleteFileW(local.c_str());
    Target target;
    if (!ParseTarget(url, target)) {
        ErrorLine(L"Failed AfxParseURL |" + url);
        return FALSE;
    }
    // One deadline for the whole download. Each exchange copies it, so the total time spans every
    // redirect and the body.
    const Deadline deadline(limits);
    std::unique_ptr<Exchange> exchange;
    std::wstring where, failure;
    for (int redirects = 0;; ++redirects) {
        where = target.server + L"\t" + std::to_wstring(target.port) + L"\t";
        // A new exchange per hop; the assignment destroys the previous one, which ends its
        // watchdog and closes its connection.
        exchange = MakeExchange(target.secure, agent, limits, deadline);
        if (!exchange->Start(target, failure)) {
            ErrorLine(where + failure);
            return FALSE;
        }
        const std::wstring location = exchange->Location();
        if (!IsRedirect(exchange->Status()) || location.empty()) break;
        // Example: maxRedirects 2 follows two redirects; the third redirect answer fails here.
        if (redirects == limits.maxRedirects) {
            ErrorLine(where + L"more than " + std::to_wstring(limits.maxRedirects) + L" redirects");
            return FALSE;
        }
        Target next;
        // The scheme must stay the same, so https to http and http to https are both refused. A
        // Location that cannot be resolved is refused too.
        if (!ParseTarget(Resolve(target.url, location), next) || next.secure != target.secure) {
            ErrorLine(where + L"redirect refused |" + location);
            return FALSE;
        }
        target = next;
    }

    unsigned long long total = 0;
    {
        FilePtr file = Open_File(local.c_str(), L"wb", 10);
        if (!file) return FALSE;
        std::vector<char> piece(1024);
        for (;;) {
            const int got = exchange->Read(piece.data(), static_cast<int>(piece.size()), failure);
            // -1 has already stored its failure text; 0 is the body's proper end.
            if (got < 0) break;
            if (got == 0) break;
            total += static_cast<unsigned>(got);
            // The limit is checked before writing, so the piece that crosses it is not written.
            // Example: limit 1000 and a first piece of 1024 write nothing and fail.
            if (total > limits.maxBodyBytes) {
                failure = L"body beyond " + std::to_wstring(limits.maxBodyBytes) + L" bytes";
                break;
            }
            if (fwrite(piece.data(), 1, static_cast<size_t>(got), file.get()) != static_cast<size_t>(got)) {
                failure = L"write error " + local;
                break;
            }
        }
        // A close failure counts only when no earlier failure has been recorded. The block ends
        // the file's lifetime before the file may be deleted.
        if (!CloseWritten(file) && failure.empty()) failure = L"write error " + local;
    }
    // The connection and its watchdog end before the file is deleted or the result is returned.
    exchange.reset();
    if (!failure.empty()) {
        ErrorLine(where + failure);
        DeleteFileW(local.c_str());
        return FALSE;
    }
    // An empty body is no success: the empty file is removed and FALSE comes back, with no error
    // line.
    if (total == 0) DeleteFileW(local.c_str());
    return total > 0;
}
