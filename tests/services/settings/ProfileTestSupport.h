// Helpers shared by the settings-store tests: raw access to INI files and registry values
// behind the store's back, a settable clock for the value cache, an application object for the
// scope of one test, and relaunching the test program for cases that need a fresh process.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "classlib/AppCore.h"
#include "classlib/Geometry.h"
#include "services/settings/ProfileCache.h"
#include "tests/support/ChildTests.h"

inline void PrintTo(const CRect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
inline void PrintTo(const CPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace profiletest {

// What the file itself holds for a key, asked past the store; kMissing when there is none.
inline const std::wstring kMissing = L"<missing>";

inline std::wstring RawIni(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
    std::vector<wchar_t> buf(100000);
    DWORD n = GetPrivateProfileStringW(section, key, L"\x01", buf.data(), static_cast<DWORD>(buf.size()),
                                       file.c_str());
    std::wstring v(buf.data(), n);
    if (v != L"\x01") return v;
    n = GetPrivateProfileStringW(section, key, L"\x02", buf.data(), static_cast<DWORD>(buf.size()),
                                 file.c_str());
    std::wstring w(buf.data(), n);
    return w == L"\x02" ? kMissing : w;
}

inline void RawIniWrite(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                        const wchar_t* text) {
    WritePrivateProfileStringW(section, key, text, file.c_str());
}

// The file's text (UTF-16LE after its mark), for the layout of a value line.
inline std::wstring IniFileText(const std::wstring& file) {
    UniqueFile h(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr));
    if (!h) return L"";
    std::vector<BYTE> bytes(GetFileSize(h.get(), nullptr));
    DWORD got = 0;
    if (!bytes.empty()) ReadFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    h.reset();
    if (got < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return L"";
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (got - 2) / 2);
}

// Registry values read past the store: a REG_SZ text, or a REG_DWORD as decimal text.
inline std::wstring RawReg(const std::wstring& path, const wchar_t* name) {
    UniqueRegKey k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, k.put()) != ERROR_SUCCESS)
        return kMissing;
    DWORD type = 0, cb = 0;
    std::wstring out = kMissing;
    if (RegQueryValueExW(k.get(), name, nullptr, &type, nullptr, &cb) == ERROR_SUCCESS) {
        std::vector<BYTE> data(cb + 4, 0);
        RegQueryValueExW(k.get(), name, nullptr, &type, data.data(), &cb);
        if (type == REG_SZ) out = reinterpret_cast<const wchar_t*>(data.data());
        if (type == REG_DWORD) out = L"dword:" + std::to_wstring(*reinterpret_cast<const LONG*>(data.data()));
    }
    k.reset();
    return out;
}

// The cache's age is measured on this clock while a test runs.
inline std::atomic<DWORD> g_now{1000};
inline DWORD FakeNow() { return g_now.load(); }
inline void AdvanceClock(DWORD seconds) { g_now += seconds; }

class FakeClockScope {
public:
    FakeClockScope() {
        ProfileCache::SetClock(&FakeNow);
        // Start every test with an empty cache whose age counts from now.
        ProfileCache::FlushNow(0);
    }
    ~FakeClockScope() {
        ProfileCache::FlushNow(0);
        ProfileCache::SetClock(nullptr);
    }
    FakeClockScope(const FakeClockScope&) = delete;
    FakeClockScope& operator=(const FakeClockScope&) = delete;
};

inline std::wstring UniqueTag(const wchar_t* what) {
    static LONG serial = 0;
    return std::wstring(what) + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(GetTickCount64()) + L"_" + std::to_wstring(InterlockedIncrement(&serial));
}

// Runs this test program again with only the given tests and the environment variable set;
// answers its exit code (0 when they passed), or -1 when it could not start.
inline int RunChild(const std::wstring& filter, const wchar_t* var, const std::wstring& value) {
    return childtests::RunChildTests(filter, {{var, value}});
}

using childtests::EnvVar;

}  // namespace profiletest
