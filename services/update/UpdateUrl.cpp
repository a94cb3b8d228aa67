/*
 * Builds the scheme-less update address, vets it, and maps it to a page-copy path below a given
 * folder. UrlToLocalPath rewrites the address into a relative file path with no ".." element, and
 * PageCopyPath joins it to the folder and checks with full paths that the result stays inside.
 */
#include "services/update/UpdateUrl.h"

#include <windows.h>

#include <cwctype>

#include "foundation/Paths.h"
#include "foundation/Split.h"

namespace {

bool IsHostChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
           c == L'-';
}

bool IsUnsafePathChar(wchar_t c) {
    // Control characters, DEL, blanks, quotes, backslash and backtick; any one of them in the path
    // rejects the whole address.
    return c < 0x20 || c == 0x7F || c == L' ' || c == 0x3000 || c == L'"' || c == L'\'' || c == L'\\' ||
           c == L'`' || (c >= 0x80 && c <= 0x9F);
}

std::wstring ReplaceEverywhere(const std::wstring& text, const wchar_t* from, const wchar_t* to) {
    return ReplaceAll(text.c_str(), from, to);
}

std::wstring FullPath(const std::wstring& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return std::wstring();
    std::wstring out(n, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
    // The first call gives the size with the terminator, the second the length without it; a
    // second answer that does not fit means the expansion changed in between, and the empty text
    // then fails the caller's checks.
    if (got == 0 || got >= n) return std::wstring();
    out.resize(got);
    return out;
}

}  // namespace

std::wstring MakeUpdateUrl(const std::wstring& server, const std::wstring& path) {
    const std::wstring host = RemoveSeparator(server) + L"/";
    const std::wstring url = NormalizeSeparators(host + RemoveLeadingSeparator(path), L'/');
    if (url.empty() || !IsPathSeparator(url[0])) return L"//" + url;
    return url;
}

bool IsUpdateUrlSafe(const std::wstring& url) {
    if (url.size() < 3 || url.compare(0, 2, L"//") != 0) return false;
    size_t i = 2;
    const size_t hostStart = i;
    while (i < url.size() && IsHostChar(url[i])) ++i;
    const std::wstring host = url.substr(hostStart, i - hostStart);
    // A host is one or more labels; no empty label, none that begins or ends with '-'.
    if (host.empty() || host.front() == L'.' || host.front() == L'-' || host.back() == L'-' ||
        host.find(L"..") != std::wstring::npos)
        return false;
    if (i < url.size() && url[i] == L':') {
        const size_t portStart = ++i;
        unsigned long port = 0;
        while (i < url.size() && url[i] >= L'0' && url[i] <= L'9' && i - portStart < 5)
            port = port * 10 + (url[i++] - L'0');
        // At most five digits are read, so in "//h:123456" the port is 12345 and the sixth digit
        // then fails the '/' test below; an empty port, 0 or more than 65535 fails here.
        if (i == portStart || port == 0 || port > 65535) return false;
    }
    if (i == url.size()) return true;
    if (url[i] != L'/') return false;
    for (; i < url.size(); ++i)
        if (IsUnsafePathChar(url[i])) return false;
    return true;
}

std::wstring MakeSchemeRelative(const std::wstring& url) {
    std::wstring p = ReplaceEverywhere(ReplaceEverywhere(url, L"https:", L""), L"http:", L"");
    if (p.compare(0, 2, L"//") == 0) return p;
    return (!p.empty() && p[0] == L'/' ? L"/" : L"//") + p;
}

std::wstring UrlToLocalPath(const std::wstring& url) {
    static const wchar_t* const kPageExtensions[] = {L"htm", L"html", L"css", L"js",  L"xml",  L"txt",
                                                     L"svg", L"ico",  L"png", L"jpg", L"jpeg", L"gif",
                                                     L"bmp", L"emf",  L"zip", L"msi"};
    std::wstring p = RemoveSeparator(url);
    const std::wstring ext = GetExtensionLowerWS(GetFileNamePartWS(url));
    if (ext.empty()) {
        p += L"/_.htm";
    } else {
        bool known = false;
        // ext is lowered, so "PAGE.HTM" counts as known; an unknown one such as "php" makes
        // "page.php" a folder holding "_.html".
        for (const wchar_t* e : kPageExtensions) known = known || ext == e;
        if (!known) p += L"/_.html";
    }
    p = NormalizeSeparators(p, L'\\');

    p = ReplaceEverywhere(p, L"https:", L"//");
    p = ReplaceEverywhere(p, L"http:", L"//");
    // Query and port punctuation become separators, so "?a" and ":8080" turn into folder elements
    // instead of characters a file name cannot hold.
    for (const wchar_t* c : {L"+", L"&", L"?", L":"}) p = ReplaceEverywhere(p, c, L"/");
    p = NormalizeSeparators(p, L'\\');

    p = ShortenPath(p, 100);

    p = ReplaceEverywhere(p, L"=", L".");
    p = ReplaceEverywhere(p, L"%", L"/");
    while (p.find(L"..") != std::wstring::npos) p = ReplaceEverywhere(p, L"..", L".");

    p = L"./" + RemoveLeadingSeparator(p);
    p = NormalizeSeparators(p, L'\\');

    std::wstring folder = GetFolderPartWS(p);
    const std::wstring name = GetFileNamePartWS(p);
    // Only the folder part is changed; the file keeps the dot of its extension.
    for (wchar_t& c : folder)
        if (c == L'.') c = L'_';
    return NormalizeSeparators(folder + L"\\" + name, L'\\');
}

std::wstring PageCopyPath(const std::wstring& pageFolder, const std::wstring& url) {
    const std::wstring folder = RemoveSeparator(pageFolder);
    if (folder.empty()) return std::wstring();
    const std::wstring relative = UrlToLocalPath(url);
    // A name that no file can have would only cost the opens' retries, every start.
    for (wchar_t c : relative)
        if (c < 0x20 || wcschr(L"<>:\"|?*", c)) return std::wstring();
    const std::wstring path = NormalizeSeparators(folder + L"\\" + relative, L'\\');
    // The mapping removes every "..", so this holds; it is checked here once more because the
    // path is written to, and the address comes from a file any local user can change.
    const std::wstring fullFolder = FullPath(folder) + L"\\", fullPath = FullPath(path);
    // A failed FullPath leaves fullFolder as "\" alone, size 1, so the size test rejects it too;
    // the path must be longer than the folder plus separator and begin with it, ignoring case.
    if (fullFolder.size() < 2 || fullPath.size() <= fullFolder.size() ||
        _wcsnicmp(fullPath.c_str(), fullFolder.c_str(), fullFolder.size()) != 0)
        return std::wstring();
    return path;
}
