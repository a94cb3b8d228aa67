// Points the process's temporary folder (TMP and TEMP) at a folder of the test's own while the
// object lives, so that the EMF cache and the picture folders of a test are its own.
#pragma once

#include <windows.h>

#include <string>

class TempRedirect {
public:
    explicit TempRedirect(const std::wstring& folder) : m_oldTmp(Get(L"TMP")), m_oldTemp(Get(L"TEMP")) {
        SetEnvironmentVariableW(L"TMP", folder.c_str());
        SetEnvironmentVariableW(L"TEMP", folder.c_str());
    }
    ~TempRedirect() {
        Restore(L"TMP", m_oldTmp);
        Restore(L"TEMP", m_oldTemp);
    }
    TempRedirect(const TempRedirect&) = delete;
    TempRedirect& operator=(const TempRedirect&) = delete;

private:
    struct Saved {
        bool had;
        std::wstring value;
    };
    static Saved Get(const wchar_t* name) {
        std::wstring buf(32768, L'\0');
        const DWORD n = GetEnvironmentVariableW(name, buf.data(), static_cast<DWORD>(buf.size()));
        return n ? Saved{true, buf.substr(0, n)} : Saved{false, L""};
    }
    static void Restore(const wchar_t* name, const Saved& s) {
        SetEnvironmentVariableW(name, s.had ? s.value.c_str() : nullptr);
    }
    Saved m_oldTmp, m_oldTemp;
};
