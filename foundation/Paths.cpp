/*
 * Splits path texts into folder, name, base, extension, drive and server parts, and rebuilds them.
 * The CString functions report a missing part with placeholder texts such as kNoFileName or
 * kNoDrive, while the std::wstring functions mostly return empty text. Both families share the
 * separator search, where a backslash anywhere is preferred to any slash. The Sz forms pass a C
 * string through CopyToWString into the WS form, and the CString separator helpers at the end
 * forward to the WS ones. NormalizeSeparators and ShortenPath are built on SplitPathFields,
 * GetDriveOrServerWS and the separator helpers.
 */
#include "foundation/Paths.h"

#include "foundation/EncodingConvert.h"
#include "foundation/Split.h"
#include "foundation/StrUtil.h"

namespace {

const wchar_t kNoFileName[] = L"????????.???";
const wchar_t kNoBaseName[] = L"????????";
const wchar_t kNoDrive[] = L"?:";

// A backslash anywhere outranks every slash.
size_t FindLastSeparator(const std::wstring& s) {
    // Example: "a/b\c/d" finds the backslash at 3, so the folder part is "a/b" and the name is
    // "c/d".
    size_t pos = s.rfind(L'\\');
    return pos != std::wstring::npos ? pos : s.rfind(L'/');
}

// Same priority from a start index: in "x/y\z" the result is 3, not the slash at 1.
size_t FindFirstSeparator(const std::wstring& s, size_t from) {
    size_t pos = s.find(L'\\', from);
    return pos != std::wstring::npos ? pos : s.find(L'/', from);
}

bool IsMissingName(const CString& name) { return name.IsEmpty() || name == L" " || name == kNoFileName; }

// Any '?' makes a name unusable, which covers the CString placeholders and wildcard names alike.
bool IsUnusableNameWS(const std::wstring& name) {
    return name.empty() || name == L" " || name.find(L'?') != std::wstring::npos;
}

}  // namespace

// ---- CString family ----------------------------------------------------------------------

CString GetFolderPart(const CString& path) {
    // Without any separator the folder is a single backslash. Example: "C:\a\b.txt" gives "C:\a",
    // while "b.txt" gives "\".
    size_t pos = FindLastSeparator(path.str());
    if (pos == std::wstring::npos) return CString(L"\\");
    return CString(path.str().substr(0, pos));
}

// With no separator this gives the placeholder, whereas GetFileNamePartWS gives the whole path; a
// trailing separator gives an empty name.
CString GetFileNamePart(const CString& path) {
    size_t pos = FindLastSeparator(path.str());
    if (pos == std::wstring::npos) return CString(kNoFileName);
    return CString(path.str().substr(pos + 1));
}

CString GetExtension(const CString& path) {
    CString name = GetFileNamePart(path);
    // A missing name is returned as it stands, so an empty, blank or placeholder name comes back
    // as the extension itself.
    if (IsMissingName(name)) return name;
    int dot = name.ReverseFind(L'.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString GetBaseName(const CString& path) {
    CString name = GetFileNamePart(path);
    if (IsMissingName(name)) return CString(kNoBaseName);
    int dot = name.ReverseFind(L'.');
    // Only the last dot splits: in "C:\a\b.tar.gz" the base is "b.tar".
    return dot < 0 ? name : name.Left(dot);
}

CString GetDrivePart(const CString& path) {
    if (path.GetLength() > 1 && path[1] == L':') return path.Left(2);
    return CString(kNoDrive);
}

CString GetPathRoot(const CString& path) {
    CString drive = GetDrivePart(path);
    if (drive != kNoDrive) return drive;
    // A server root needs backslashes and a separator after the share. Example: "\\srv\share\x"
    // finds 5, then 11, and gives "\\srv\share"; "\\srv\share" alone has no second separator and
    // gives "?:".
    if (path.GetLength() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
        int first = path.Find(L'\\', 2);
        int second = first >= 0 ? path.Find(L'\\', first + 1) : -1;
        if (second >= 0) return path.Left(second);
    }
    return CString(kNoDrive);
}

BOOL EndsWithSeparator(const wchar_t* path) {
    if (!path || !*path) return FALSE;
    return IsPathSeparator(path[wcslen(path) - 1]) ? TRUE : FALSE;
}

CString GetExtensionLower(const wchar_t* path) {
    CString ext = GetExtension(CString(path));
    ext.MakeLower();
    return ext;
}

// ---- standard-string family ---------------------------------------------------------------

std::wstring GetFolderPartWS(const std::wstring& path) {
    size_t pos = FindLastSeparator(path);
    if (pos == std::wstring::npos) return L"\\";
    return path.substr(0, pos);
}

std::wstring GetFolderPartSz(const wchar_t* path) { return GetFolderPartWS(CopyToWString(path)); }

std::wstring GetFileNamePartWS(const std::wstring& path) {
    size_t pos = FindLastSeparator(path);
    if (pos == std::wstring::npos) return path;
    return path.substr(pos + 1);
}

std::wstring GetFileNamePartSz(const wchar_t* path) { return GetFileNamePartWS(CopyToWString(path)); }

std::wstring GetExtensionWS(const std::wstring& path) {
    std::wstring name = GetFileNamePartWS(path);
    if (IsUnusableNameWS(name)) return std::wstring();
    size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) return std::wstring();
    return name.substr(dot + 1);
}

std::wstring GetExtensionSz(const wchar_t* path) { return GetExtensionWS(CopyToWString(path)); }

std::wstring GetBaseNameWS(const std::wstring& path) {
    std::wstring name = GetFileNamePartWS(path);
    if (IsUnusableNameWS(name)) return std::wstring();
    size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) return name;
    return name.substr(0, dot);
}

std::wstring GetBaseNameSz(const wchar_t* path) { return GetBaseNameWS(CopyToWString(path)); }

std::wstring GetExtensionLowerWS(const std::wstring& path) { return ToLowerWS(GetExtensionWS(path)); }

std::wstring AddSeparator(const std::wstring& path, wchar_t ch) {
    // An empty path stays empty instead of becoming a bare separator; a separator already at the
    // end is kept, whatever its kind.
    if (path.empty() || IsPathSeparator(path.back())) return path;
    return path + ch;
}

std::wstring RemoveSeparator(const std::wstring& path) {
    if (!path.empty() && IsPathSeparator(path.back())) return path.substr(0, path.size() - 1);
    return path;
}

std::wstring RemoveSeparatorSz(const wchar_t* path) { return RemoveSeparator(CopyToWString(path)); }

std::wstring RemoveLeadingSeparator(const std::wstring& path) {
    if (!path.empty() && IsPathSeparator(path.front())) return path.substr(1);
    return path;
}

// A path without separator gets the "\" folder part, so "b.txt" becomes "\b". The joint before the
// name is always a backslash, so "a/b.txt" gives "a\b".
std::wstring RemoveExtension(const std::wstring& path) {
    return AddSeparator(GetFolderPartWS(path), L'\\') + GetBaseNameWS(path);
}

std::wstring ChangeExtension(const std::wstring& path, const wchar_t* ext) {
    std::wstring out = RemoveExtension(path);
    if (!ext || !*ext) return out;
    // The dot is optional in ext: "bak" and ".bak" both turn "C:\x\y.txt" into "C:\x\y.bak".
    if (ext[0] != L'.') out += L'.';
    return out + ext;
}

std::vector<std::wstring> SplitPathFields(const std::wstring& path, wchar_t sep) {
    std::vector<std::wstring> fields;
    size_t p = 0;
    while (p < path.size()) {
        size_t from = p;
        // A field that starts with a quote is searched for sep only after its closing quote, and
        // it keeps its quotes; an unmatched quote ends splitting and the rest becomes one field.
        // Adjacent separators give empty fields, a leading one gives an empty first field, and a
        // trailing one gives no last field.
        if (path[p] == L'"') {
            size_t close = path.find(L'"', p + 1);
            if (close == std::wstring::npos) break;
            from = close + 1;
        }
        size_t d = path.find(sep, from);
        if (d == std::wstring::npos) break;
        fields.push_back(path.substr(p, d - p));
        p = d + 1;
    }
    if (p < path.size()) fields.push_back(path.substr(p));
    return fields;
}

std::wstring NormalizeSeparators(const std::wstring& path, wchar_t ch) {
    // The first pass only drops a trailing backslash; the second turns slashes into backslashes.
    // Example: "C:/a//b\" becomes "C:/a//b", then "C:\a\\b", and dropping the empty third field
    // gives "C:\a\b".
    std::wstring s = JoinWS(SplitPathFields(path, L'\\'), L"\\");
    s = JoinWS(SplitPathFields(s, L'/'), L"\\");
    // The first two fields stay even when empty: they are the "\\" of a network path.
    std::vector<std::wstring> fields = SplitPathFields(s, L'\\');
    std::vector<std::wstring> kept;
    kept.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i < 2 || !fields[i].empty()) kept.push_back(fields[i]);
    }
    const wchar_t sep[] = {ch, L'\0'};
    return JoinWS(kept, sep);
}

std::wstring GetDriveOrServerWS(const std::wstring& path) {
    if (path.size() < 2) return std::wstring();
    if (path[1] == L':') return path.substr(0, 2);
    // Both doubled separators must be of one kind. The server ends at the next separator, a
    // backslash preferred: "\\srv\share" gives "\\srv", and "\\srv" with nothing after it gives
    // empty text.
    if ((path[0] == L'\\' && path[1] == L'\\') || (path[0] == L'/' && path[1] == L'/')) {
        size_t pos = FindFirstSeparator(path, 2);
        if (pos == std::wstring::npos) return std::wstring();
        return path.substr(0, pos);
    }
    return std::wstring();
}

std::wstring ShortenPath(const std::wstring& path, int maxLength) {
    const long long m = maxLength;
    const long long n = static_cast<long long>(path.size());
    if (m >= n) return path;

    std::wstring name = GetFileNamePartWS(path);
    const long long nameLen = static_cast<long long>(name.size());
    if (m < nameLen) return name;

    // The drive or server always stays, and with it the first folder below it.
    std::wstring head = GetDriveOrServerWS(path);
    // Example: "C:\aaa\bbb\ccc\f.txt" (20 characters) at maximum 16: the name "f.txt" is 5, the
    // head "C:\aaa" is 6, and 5 + 6 + 5 = 16 fits.
    if (n - nameLen > 3) {
        size_t pos = FindFirstSeparator(path, head.size() + 1);
        if (pos != std::wstring::npos) head = path.substr(0, pos);
    }
    const long long headLen = static_cast<long long>(head.size());
    // 5 is the length of the "\...\" put in place of the dropped folders.
    if (m < nameLen + headLen + 5) return name;

    size_t tailStart = head.size();
    if (tailStart < path.size() && IsPathSeparator(path[tailStart])) ++tailStart;
    std::wstring tail = path.substr(tailStart);
    // Whole leading folders are dropped until the rest fits or no separator is left; in the
    // example "bbb\" and "ccc\" go, giving "C:\aaa\...\f.txt" of exactly 16.
    while (m < static_cast<long long>(tail.size()) + headLen + 5) {
        size_t pos = FindFirstSeparator(tail, 0);
        if (pos == std::wstring::npos) break;
        tail.erase(0, pos + 1);
    }
    return AddSeparator(AddSeparator(head, L'\\') + L"...", L'\\') + tail;
}

CString AddLastSeparator(const CString& path, wchar_t separator) {
    return AddSeparator(path.str(), separator);
}

CString RemoveLastSeparator(const CString& path) { return RemoveSeparator(path.str()); }

CString RemoveFirstSeparator(const CString& path) { return RemoveLeadingSeparator(path.str()); }
