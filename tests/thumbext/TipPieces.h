// The pieces of info-tip texts as the platform gives them, for building expected tips in tests.
#pragma once

#include <windows.h>

#include <shellapi.h>
#include <sys/stat.h>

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

// The file's status; "?" times when there is none, so that nothing matches by chance.
inline struct _stat64 StatOf(const std::wstring& path) {
    struct _stat64 st = {};
    if (_wstat64(path.c_str(), &st) != 0) st.st_mtime = st.st_ctime = st.st_atime = -1;
    return st;
}
inline std::wstring TimeText(__time64_t t) { return t == -1 ? L"?" : LocalText(t); }

// The lines every report begins with, as the platform describes the file now: name, type,
// modification time, then "サイズ： " and sizeText (the size line's end is the caller's).
inline std::wstring ReportHead(const std::wstring& path, const std::wstring& sizeText) {
    return path.substr(path.rfind(L'\\') + 1) + kLineEnd + L"種類： " + TypeName(path) + kLineEnd +
           L"更新日時： " + TimeText(StatOf(path).st_mtime) + kLineEnd + L"サイズ： " + sizeText;
}

// The seven general lines of a file as the platform describes it now (sizeText without
// "バイト"); the last line has no line end.
inline std::wstring GeneralLines(const std::wstring& path, const std::wstring& sizeText) {
    const struct _stat64 st = StatOf(path);
    const size_t slash = path.rfind(L'\\');
    return path.substr(slash + 1) + kLineEnd + L"種類： " + TypeName(path) + kLineEnd + L"作成日時： " +
           TimeText(st.st_ctime) + kLineEnd + L"更新日時： " + TimeText(st.st_mtime) + kLineEnd +
           L"アクセス日時： " + TimeText(st.st_atime) + kLineEnd + L"サイズ： " + sizeText + L"バイト" +
           kLineEnd + L"場所： " + path.substr(0, slash);
}

}  // namespace tippieces
