// Finding the records a test wrote in the shared debug dump log. Other programs write to the
// same files at the same time, so a test marks its records with a text of its own and looks
// only at the lines that hold it.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "classlib/Handles.h"

namespace logfiles {

// Temp\Temp\DbgDump of the common documents folder, found independently of the log writer.
inline std::wstring DumpFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, buf);
    return std::wstring(buf) + L"\\Temp\\Temp\\DbgDump";
}

inline std::wstring Two(int v) {
    return std::wstring(1, static_cast<wchar_t>(L'0' + v / 10)) + static_cast<wchar_t>(L'0' + v % 10);
}

// "MMDD_HH.txt" of the local time now.
inline std::wstring HourFileName() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return Two(t.wMonth) + Two(t.wDay) + L"_" + Two(t.wHour) + L".txt";
}

// "YYYY/MM/DD HH:MM:SS" of the local time now.
inline std::wstring Stamp() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return std::to_wstring(t.wYear) + L"/" + Two(t.wMonth) + L"/" + Two(t.wDay) + L" " + Two(t.wHour) + L":" +
           Two(t.wMinute) + L":" + Two(t.wSecond);
}

inline std::vector<BYTE> ReadBytes(const std::wstring& path) {
    std::vector<BYTE> out;
    UniqueFile h(CreateFileW(path.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             0, nullptr));
    if (!h) return out;
    LARGE_INTEGER size{};
    GetFileSizeEx(h.get(), &size);
    out.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!out.empty()) ReadFile(h.get(), out.data(), static_cast<DWORD>(out.size()), &got, nullptr);
    out.resize(got);
    h.reset();
    return out;
}

// The file as UTF-16LE text, the mark included.
inline std::wstring ReadText(const std::wstring& path) {
    std::vector<BYTE> b = ReadBytes(path);
    return std::wstring(reinterpret_cast<const wchar_t*>(b.data()), b.size() / 2);
}

// Every CR LF line (CR LF included) of the hour files named in `names` that holds `mark`.
inline std::vector<std::wstring> LinesWith(const std::wstring& mark, const std::vector<std::wstring>& names) {
    std::vector<std::wstring> out;
    for (size_t n = 0; n < names.size(); ++n) {
        if (n > 0 && names[n] == names[n - 1]) continue;
        std::wstring text = ReadText(DumpFolder() + L"\\WC\\" + names[n]);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(L"\r\n", start);
            end = end == std::wstring::npos ? text.size() : end + 2;
            std::wstring line = text.substr(start, end - start);
            if (line.find(mark) != std::wstring::npos) out.push_back(line);
            start = end;
        }
    }
    return out;
}

// A text no other writer uses.
inline std::wstring UniqueMark(const wchar_t* tag) {
    static LONG serial = 0;
    return std::wstring(L"<") + tag + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(InterlockedIncrement(&serial)) + L">";
}

inline std::wstring ProgramFileName() {
    wchar_t buf[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::wstring p = buf;
    return p.substr(p.find_last_of(L'\\') + 1);
}

}  // namespace logfiles
