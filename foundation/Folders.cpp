#include "foundation/Folders.h"

#include <io.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <cstdlib>
#include <direct.h>
#include <fcntl.h>
#include <share.h>
#include <sys/stat.h>

#include <vector>

#include "classlib/CFile.h"
#include "foundation/FileStat.h"
#include "foundation/FileWait.h"
#include "foundation/Paths.h"
#include "foundation/Report.h"

namespace {

BOOL AccessOk(const wchar_t* path) { return _waccess(path, 0) == 0; }

// Status-call test of a folder (no network rule).
BOOL StatusSaysFolder(const wchar_t* path) {
    CFileStatus st;
    return CFile::GetStatus(path, st) && (st.m_attribute & 0x10) != 0;
}

size_t CountOf(const std::wstring& s, wchar_t c, size_t from) {
    size_t n = 0;
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] == c) ++n;
    return n;
}

// \\server and \\server\share cannot be made with a folder call; neither can //server/share.
bool IsNetworkHead(const std::wstring& s) {
    if (s.size() >= 2 && s[0] == L'\\' && s[1] == L'\\') return CountOf(s, L'\\', 2) < 2;
    if (s.size() >= 2 && s[0] == L'/' && s[1] == L'/') return CountOf(s, L'/', 2) < 2;
    return false;
}

// msvcrt has no _wdupenv_s; the run time's own copy of the environment is read instead.
std::wstring ReadEnv(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value ? std::wstring(value) : std::wstring();
}

// Case-blind comparison of the first n characters, as the file system compares names.
bool SameNamesNoCase(const wchar_t* a, const wchar_t* b, size_t n) {
    return CompareStringOrdinal(a, static_cast<int>(n), b, static_cast<int>(n), TRUE) == CSTR_EQUAL;
}

// TRUE when path is the Windows folder or lies below it. A mere "Windows" somewhere in the
// path (a user called WindowsFan, a folder C:\WindowsApps) does not count.
bool IsInsideWindowsFolder(const std::wstring& path) {
    wchar_t buf[MAX_PATH + 1] = {};
    UINT n = GetWindowsDirectoryW(buf, MAX_PATH);
    if (n == 0 || n > MAX_PATH) return false;
    std::wstring forms[2] = {RemoveSeparator(buf), RemoveSeparator(GetLongPathWS(buf))};
    for (const std::wstring& win : forms) {
        if (win.empty() || path.size() < win.size()) continue;
        if (!SameNamesNoCase(path.c_str(), win.c_str(), win.size())) continue;
        if (path.size() == win.size() || IsPathSeparator(path[win.size()])) return true;
    }
    return false;
}

}  // namespace

BOOL IsNetworkPath(const wchar_t* path) { return path && path[0] == L'\\' && path[1] == L'\\'; }

BOOL FileExists(const CString& path, BOOL nonEmpty) {
    if (IsNetworkPath(path) && !nonEmpty) return AccessOk(path);
    CFileStatus st;
    if (!CFile::GetStatus(path, st)) return FALSE;
    return (st.m_attribute & 0x10) != 0 || !nonEmpty || st.m_size != 0;
}

BOOL FileExistsWS(const wchar_t* path, BOOL nonEmpty) {
    if (!path) return FALSE;
    if (IsNetworkPath(path)) return AccessOk(path);
    F_Stat st(path);
    if (st.Failed()) return FALSE;
    return !(nonEmpty && st.GetSize() == 0 && !st.IsFolder());
}

BOOL FolderExists(const CString& path) {
    std::wstring p = RemoveSeparator(path.str());
    if (IsNetworkPath(p.c_str())) return AccessOk(p.c_str());
    return StatusSaysFolder(p.c_str());
}

BOOL FolderExistsWS(const wchar_t* path) {
    if (!path) return FALSE;
    std::wstring p = RemoveSeparatorSz(path);
    if (IsNetworkPath(p.c_str())) return AccessOk(p.c_str());
    F_Stat st(p.c_str());
    return !st.Failed() && st.IsFolder();
}

BOOL IsFolder(const CString& path) { return StatusSaysFolder(RemoveSeparator(path.str()).c_str()); }

BOOL CreateFolderTree(const CString& path) {
    if (FolderExists(path)) return TRUE;
    std::vector<CString> chain{path};
    CString cur = path;
    for (int i = 0; i < path.GetLength(); ++i) {
        cur = GetFolderPart(cur);
        if (cur == L"\\") break;
        chain.push_back(cur);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const std::wstring& entry = it->str();
        if (entry.empty() || entry == L"/") continue;
        if (FolderExists(*it)) continue;
        if (entry.back() == L':' || IsNetworkHead(entry)) continue;
        if (!CreateDirectoryW(entry.c_str(), nullptr)) {
            // Another thread or process may have made it in the meantime.
            if (IsFolder(*it)) continue;
            ReportNote(L"フォルダが作成できません" + entry);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CreateFolderTreeWS(const std::wstring& path) {
    if (FolderExistsWS(path.c_str())) return TRUE;
    std::wstring norm = RemoveSeparator(NormalizeSeparators(path, L'\\'));
    std::vector<std::wstring> fields = SplitPathFields(norm, L'\\');
    std::wstring running;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) running += L'\\';
        running += fields[i];
        if (running.empty() || running == L"/" || running == L"\\") continue;
        if (FolderExistsWS(running.c_str())) continue;
        if (running.back() == L':' || IsNetworkHead(running)) continue;
        if (_wmkdir(running.c_str()) != 0) {
            // Another thread or process may have made it in the meantime.
            if (FolderExistsWS(running.c_str())) continue;
            ReportLogLine(L"Can't create " + running);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CreateEmptyFile(const CString& path) {
    CString folder = GetFolderPart(path);
    if (!FolderExists(folder)) CreateFolderTree(folder);
    CFile file;
    if (!FileWait::OpenWrite(path, file, CFile::modeCreate | CFile::shareExclusive | CFile::modeReadWrite)) {
        ReportMessage((L"ファイルに保存できません\n" + path.str()).c_str(), MB_OK);
        return FALSE;
    }
    file.SetLength(0);
    file.Close();
    return TRUE;
}

BOOL CreateEmptyFileWS(const std::wstring& path) {
    std::wstring p = NormalizeSeparators(path, L'\\');
    std::wstring folder = GetFolderPartSz(p.c_str());
    if (!FolderExistsWS(folder.c_str()) && !CreateFolderTreeWS(folder)) return FALSE;
    int fd = -1;
    if (_wsopen_s(&fd, p.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC, _SH_DENYRW, _S_IREAD | _S_IWRITE) != 0 ||
        fd < 0)
        return FALSE;
    _close(fd);
    return TRUE;
}

std::wstring GetCurrentFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    DWORD n = GetCurrentDirectoryW(MAX_PATH, buf);
    if (n == 0 || n >= MAX_PATH) return std::wstring();
    return buf;
}

std::wstring GetShellFolder(int csidl) {
    wchar_t buf[530] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf))) return std::wstring();
    return buf;
}

std::wstring GetModuleFilePath(HMODULE module) {
    // A module in a folder deeper than MAX_PATH comes back cut to the buffer; ask again with
    // more room, up to the longest path the system knows.
    std::vector<wchar_t> buf(MAX_PATH + 1);
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return std::wstring();
        if (n < buf.size()) return std::wstring(buf.data(), n);
        if (buf.size() >= 32768) return std::wstring();
        buf.resize(std::min<size_t>(buf.size() * 2, 32768));
    }
}

CString DllModulePath(HMODULE module) { return CString(GetModuleFilePath(module)); }

std::wstring GetLongPathWS(const std::wstring& path) {
    wchar_t buf[MAX_PATH + 1] = {};
    DWORD n = GetLongPathNameW(path.c_str(), buf, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return path;
    return buf;
}

std::wstring GetTempFolderWS() {
    wchar_t buf[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH, buf);
    std::wstring temp = (n > 0 && n <= MAX_PATH) ? std::wstring(buf) : std::wstring();
    if (!temp.empty()) {
        std::wstring longTemp = GetLongPathWS(temp);
        // A temporary folder inside the Windows folder is shared by services and users alike;
        // files the programs generate there go to the common documents folder instead.
        if (IsInsideWindowsFolder(longTemp))
            return AddSeparator(AddSeparator(GetShellFolder(CSIDL_COMMON_DOCUMENTS), L'\\') + L"Temp",
                                L'\\') +
                   L"Temp";
        return longTemp;
    }
    for (const wchar_t* name : {L"TMP", L"TMPDIR", L"TEMP"}) {
        std::wstring value = ReadEnv(name);
        if (!value.empty()) return value;
    }
    std::wstring user = ReadEnv(L"USER");
    if (user.empty()) user = ReadEnv(L"USERNAME");
    if (user.empty()) user = L"___";
    std::wstring base = FolderExistsWS(L"/tmp") ? std::wstring(L"/tmp/") : GetCurrentFolder();
    std::wstring folder = AddSeparator(base, L'\\') + user;
    CreateFolderTreeWS(folder);
    return folder;
}

namespace {

// A path-returning call that takes a buffer and answers the size it needs when the buffer is
// too small (the terminator included). Asks again with that size, so a long path is never cut
// or handed back unfilled. Empty when the call fails.
template <typename Call>
std::wstring AskForPath(Call call) {
    std::wstring buf(MAX_PATH, L'\0');
    for (int round = 0; round < 4; ++round) {
        const DWORD n = call(buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return std::wstring();
        if (n < buf.size()) {
            buf.resize(n);
            // Some calls count differently; the text ends at its first NUL in any case.
            buf.resize(std::wcslen(buf.c_str()));
            return buf;
        }
        // The path changed between two rounds (or the call keeps asking for more): retry with
        // the size it named, a few times at most.
        try {
            buf.assign(static_cast<size_t>(n) + 1, L'\0');
        } catch (const std::exception&) {
            return std::wstring();
        }
    }
    return std::wstring();
}

}  // namespace

BOOL FileExistsNetAware(const CString& path) {
    if (path.IsEmpty()) return FALSE;
    if (IsNetworkPath(path)) {
        CFileStatus st;
        return CFile::GetStatus(path, st);
    }
    return _waccess(path, 0) == 0 ? TRUE : FALSE;
}

CString GetLongPath(const CString& path) {
    std::wstring found =
        AskForPath([&](wchar_t* buf, DWORD size) { return GetLongPathNameW(path, buf, size); });
    return found.empty() ? path : CString(found);
}

BOOL IsUsableFolder(const CString& path) {
    const std::wstring& p = path.str();
    const bool drive = p.size() >= 3 && iswalpha(p[0]) && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/');
    const bool server = p.size() >= 3 && p[0] == L'\\' && p[1] == L'\\';
    if (!drive && !server) return FALSE;
    const DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? TRUE : FALSE;
}

CString GetTempFolder() {
    // The system's answer in its long form costs a lookup of every level of the folder, and the
    // thumbnail road asks several times a picture. It is kept for the variables the system
    // derives it from, while the folder exists.
    static std::mutex lock;
    static std::wstring knownKey;
    static CString knownResult;
    std::wstring key;
    for (const wchar_t* name : {L"TMP", L"TEMP", L"USERPROFILE"}) {
        wchar_t value[MAX_PATH + 1] = L"";
        const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH + 1);
        // A value too long for the buffer is never taken for a known one.
        key += n <= MAX_PATH ? value : L"\x01";
        key += L'\n';
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!knownResult.IsEmpty() && knownKey == key && FolderExistsWS(knownResult)) return knownResult;
    }
    std::wstring temp = AskForPath([](wchar_t* buf, DWORD size) { return GetTempPathW(size, buf); });
    if (temp.empty()) return CString();
    const CString result = GetLongPath(CString(temp));
    if (!IsUsableFolder(result)) return CString();
    {
        std::lock_guard<std::mutex> hold(lock);
        knownKey = key;
        knownResult = result;
    }
    return result;
}
