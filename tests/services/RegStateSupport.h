// Registry values seen past the code under test, as type and bytes, for tests that must tell an
// empty text from a missing value and one type from another; scratch names unique per process.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "classlib/Handles.h"

namespace regstate {

inline const std::wstring kMissing = L"missing";

inline std::wstring UniqueName(const wchar_t* what) {
    static LONG serial = 0;
    return std::wstring(what) + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(GetTickCount64()) + L"_" + std::to_wstring(InterlockedIncrement(&serial));
}

// A registry value as type and bytes, or "missing".
inline std::wstring RegState(const std::wstring& key, const wchar_t* name) {
    UniqueRegKey k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, k.put()) != ERROR_SUCCESS)
        return kMissing;
    DWORD type = 0, size = 0;
    std::wstring out = kMissing;
    if (RegQueryValueExW(k.get(), name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::vector<BYTE> data(size + 1);
        RegQueryValueExW(k.get(), name, nullptr, &type, data.data(), &size);
        out = L"type " + std::to_wstring(type) + L":";
        static const wchar_t hex[] = L"0123456789abcdef";
        for (DWORD i = 0; i < size; ++i) {
            out += hex[data[i] >> 4];
            out += hex[data[i] & 15];
        }
    }
    k.reset();
    return out;
}

// What RegState shows for a REG_SZ value holding `text`.
inline std::wstring SzState(const std::wstring& text) {
    std::wstring out = L"type 1:";
    static const wchar_t hex[] = L"0123456789abcdef";
    for (size_t i = 0; i <= text.size(); ++i) {
        const wchar_t c = i < text.size() ? text[i] : L'\0';
        for (int b : {c & 0xFF, (c >> 8) & 0xFF}) {
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

inline bool RegKeyExists(const std::wstring& key) {
    UniqueRegKey k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, k.put()) != ERROR_SUCCESS)
        return false;
    k.reset();
    return true;
}

inline void RegSet(const std::wstring& key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    UniqueRegKey k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                             nullptr, k.put(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(k.get(), name, 0, type, static_cast<const BYTE*>(data), size));
    k.reset();
}

inline void RegSetText(const std::wstring& key, const wchar_t* name, DWORD type, const std::wstring& text) {
    RegSet(key, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

inline void RegSetDword(const std::wstring& key, const wchar_t* name, DWORD value) {
    RegSet(key, name, REG_DWORD, &value, sizeof value);
}

}  // namespace regstate
