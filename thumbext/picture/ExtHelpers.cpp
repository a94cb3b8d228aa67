#include "thumbext/picture/ExtHelpers.h"

#include <io.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <memory>
#include <string>

#include "classlib/CArchive.h"
#include "classlib/CFile.h"
#include "foundation/DeleteList.h"
#include "foundation/FileAccess.h"
#include "foundation/FileStat.h"
#include "foundation/Folders.h"
#include "foundation/NumText.h"
#include "services/DbgDump.h"

namespace {

int ClampRadix(int radix) { return std::clamp(radix, 2, 36); }

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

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

struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

BOOL SetAccessTime(const wchar_t* path, const FILETIME& accessed) {
    HANDLE h =
        CreateFileW(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    FileHandle file(h);
    // Null creation and write times are left exactly as they are, to the 100 ns.
    return SetFileTime(h, nullptr, &accessed, nullptr) ? TRUE : FALSE;
}

}  // namespace

__time64_t GetFileMTime(const CString& path) { return F_Stat(path).GetMTime(); }

__int64 GetFileSizeOf(const CString& path) { return FileSizeOf(path); }

DWORD GetPathAttributes(const CString& path) {
    CFileStatus st;
    if (!CFile::GetStatus(RemoveLastSeparator(path), st)) return 0;
    return st.m_attribute;
}

BOOL FileExistsNetAware(const CString& path) {
    if (path.IsEmpty()) return FALSE;
    if (IsNetworkPath(path)) {
        CFileStatus st;
        return CFile::GetStatus(path, st);
    }
    return _waccess(path, 0) == 0 ? TRUE : FALSE;
}

CString AddLastSeparator(const CString& path, wchar_t separator) {
    return AddSeparator(path.str(), separator);
}

CString RemoveLastSeparator(const CString& path) { return RemoveSeparator(path.str()); }

CString RemoveFirstSeparator(const CString& path) { return RemoveLeadingSeparator(path.str()); }

CString ArchiveFileExtension(const CArchive& ar) {
    const CFile* file = ar.GetFile();
    if (!file) return CString();
    return GetExtension(file->GetFilePath());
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
    std::wstring temp = AskForPath([](wchar_t* buf, DWORD size) { return GetTempPathW(size, buf); });
    if (temp.empty()) return CString();
    const CString full = GetLongPath(CString(temp));
    return IsUsableFolder(full) ? full : CString();
}

BOOL TouchFile(const CString& path, __time64_t t) {
    if (t == 0) t = _time64(nullptr);
    CFileStatus st;
    if (!CFile::GetStatus(path, st)) return FALSE;
    FILETIME accessed;
    if (!CTime(t).GetAsFileTime(accessed)) return FALSE;
    if (SetAccessTime(path, accessed)) return TRUE;
    // A read-only file may refuse the handle; lift the bit for the moment and put it back.
    if (!(st.m_attribute & FILE_ATTRIBUTE_READONLY)) return FALSE;
    if (!SetFileAttributesW(path, st.m_attribute & ~FILE_ATTRIBUTE_READONLY)) return FALSE;
    const BOOL done = SetAccessTime(path, accessed);
    SetFileAttributesW(path, st.m_attribute);
    return done;
}

BOOL CopyModifiedTime(const CString& target, const CString& source) {
    CFileStatus from, to;
    if (!CFile::GetStatus(source, from)) return FALSE;
    if (!CFile::GetStatus(target, to)) return FALSE;
    to.m_ctime = CTime();
    to.m_atime = CTime();
    to.m_mtime = from.m_mtime;
    CFileException error;
    return CFile::SetStatus(target, to, &error);
}

BOOL CopyModifiedTimeChecked(const CString& target, const CString& source) {
    if (!FileExistsNetAware(source) || !FileExistsNetAware(target)) return FALSE;
    return CopyModifiedTime(target, source);
}

BOOL DeleteAtExit(const CString& path) {
    // The shell asks on several threads at once: the list is made once, and it takes its own
    // lock for every append.
    static DelFF_E list;
    list.AddFile(path.str());
    return TRUE;
}

BOOL ReadPlaceableHeader(const CString& path, PlaceableHeader& out) {
    std::memset(&out, 0, sizeof(out));
    FilePtr file = Open_File(path, L"rb", 10);
    if (!file) {
        DbgDumpText(L"Can't open rb  " + path.str());
        return FALSE;
    }
    PlaceableHeader head;
    std::memset(&head, 0, sizeof(head));
    fread(&head, 1, sizeof(head), file.get());
    file.reset();
    if (head.key == kPlaceableKey) out = head;
    return TRUE;
}

CString IntToCString(int v, int radix) {
    const int r = ClampRadix(radix);
    if (r == 10 && v < 0) return IntToText(v, 10, TRUE);
    return UIntToText(static_cast<unsigned int>(v), r);
}

CString Int64ToCString(__int64 v, int radix) {
    const int r = ClampRadix(radix);
    if (r == 10 && v < 0) return Int64ToText(v, 10, TRUE);
    return UIntToText(static_cast<unsigned long long>(v), r);
}

CString IntToTextPadded(int v, int radix, int width) {
    const std::wstring s = IntToCString(v, radix).str();
    if (width <= 0 || s.size() >= static_cast<size_t>(width)) return s;
    const wchar_t fill = (radix == 10 && s.find(L'-') != std::wstring::npos) ? L' ' : L'0';
    return std::wstring(static_cast<size_t>(width) - s.size(), fill) + s;
}

BOOL JoinEachEnded(const CStringArray& items, CString& out, LPCWSTR separator) {
    const std::wstring sep = separator ? separator : L"";
    std::wstring text = out.str();
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        text += items[i].str();
        if (!EndsWith(text, sep)) text += sep;
    }
    out = text;
    return TRUE;
}
