// The pieces of info-tip texts as the platform gives them, for building expected tips in tests.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <ctime>
#include <string>

namespace tippieces {

inline const std::wstring kLineEnd = L"\u3000 \r\n";

// The shell's type name of the file.
inline std::wstring TypeName(const std::wstring& path) {
    SHFILEINFOW info = {};
    SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_TYPENAME);
    return info.szTypeName;
}

// A run-time time as local "%Y/%m/%d %H:%M:%S"; empty when it does not convert.
inline std::wstring LocalText(__time64_t t) {
    tm local = {};
    if (_localtime64_s(&local, &t) != 0) return L"";
    wchar_t text[64] = {};
    wcsftime(text, 64, L"%Y/%m/%d %H:%M:%S", &local);
    return text;
}

}  // namespace tippieces
