/*
 * Compares two page texts and, when they differ, records where. PagesEqual checks their non-empty
 * lines with every "https:" replaced by "http:". ComparePagesIn breaks both texts into tag-sized
 * lines, saves each through SavePageText, and compares the saved files. When they differ,
 * RunFileCompare runs fc.exe into an answer file, and that file is copied to the standard error
 * stream.
 */
#include "services/update/PageCompare.h"

#include <cstdio>
#include <vector>

#include "classlib/Handles.h"
#include "foundation/FileAccess.h"
#include "foundation/NumText.h"
#include "foundation/Paths.h"
#include "foundation/Split.h"
#include "foundation/TextFile.h"

namespace {

// Flushed at once, so that each line lands in order among the raw bytes that CopyToErrorStream
// writes to the same stream.
void ErrorLine(const std::wstring& text) {
    fputws(text.c_str(), stderr);
    fputws(L"\n", stderr);
    fflush(stderr);
}

// The file's bytes as they are on the standard error stream.
void CopyToErrorStream(const std::wstring& path) {
    const std::vector<BYTE> bytes = ReadFileBytes(path.c_str());
    // Flushing the buffered stream first keeps earlier lines ahead of these bytes; an empty file
    // or a missing error handle writes nothing.
    fflush(stderr);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD put = 0;
    if (!bytes.empty() && err && err != INVALID_HANDLE_VALUE)
        WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
}

std::wstring SystemFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    // On success the count excludes the terminator; a larger count means the buffer was too small,
    // and the empty result makes RunFileCompare fail.
    const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
    return n && n <= MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

}  // namespace

std::wstring NonEmptyLines(const std::wstring& text) {
    // Plain splitting: page lines often begin with a quote, which must not join lines.
    std::wstring out;
    out.reserve(text.size() + 2);
    // Only CR LF splits, a lone LF stays inside a line: "a\r\n\r\nb" takes "a" (0..1), skips the
    // empty span at 3, takes "b" up to the end at 6, giving "a\r\nb\r\n".
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        if (end > start) out.append(text, start, end - start).append(L"\r\n");
        start = end + 2;
    }
    return out;
}

bool PagesEqual(const std::wstring& a, const std::wstring& b) {
    return ReplaceAll(NonEmptyLines(a).c_str(), L"https:", L"http:") ==
           ReplaceAll(NonEmptyLines(b).c_str(), L"https:", L"http:");
}

std::wstring HtmlToLines(const std::wstring& text) {
    static const wchar_t* const kBreaks[][2] = {
        {L"</div>", L"</div>\r\n"},
        {L"</script>", L"</script>\r\n"},
        {L"</span>", L"</span>\r\n"},
        {L"</li>", L"</li>\r\n"},
        {L"</a>", L"</a>\r\n"},
        {L"><div", L">\r\n<div"},
        {L"><script", L">\r\n<script"},
        {L"><span", L">\r\n<span"},
        {L"><style", L">\r\n<style"},
        {L"><img", L">\r\n<img"},
        {L"><li", L">\r\n<li"},
        {L"><ul", L">\r\n<ul"},
        {L"><ol", L">\r\n<ol"},
        {L"/><", L"/>\r\n<"},
        {L");", L");\r\n"},
    };
    std::wstring out = text;
    // Each pair is replaced over the whole result of the previous one, in table order: "</a><div"
    // first becomes "</a>\r\n<div", so the later "><div" rule no longer matches it.
    for (const auto& b : kBreaks) out = ReplaceAll(out.c_str(), b[0], b[1]);
    return out;
}

BOOL SavePageText(const std::wstring& path, const std::wstring& text) {
    const std::wstring ext = GetExtensionWS(path);
    const std::wstring utf8 = ChangeExtension(path, (L"utf_8." + ext).c_str());
    const std::wstring utf16 = ChangeExtension(path, (L"utf16." + ext).c_str());
    WriteTextFileUtf8(utf8.c_str(), text, FALSE);
    WriteTextFileUtf16(utf16.c_str(), text);
    // The results of the two side writes are ignored; path holds the UTF-16 copy as read back, so
    // the comparison sees exactly what was stored.
    return WriteTextFileUtf16(path.c_str(), NonEmptyLines(ReadTextFile(utf16.c_str())));
}

BOOL RunFileCompare(const std::wstring& first, const std::wstring& second, const std::wstring& answer,
                    DWORD timeoutMs, HANDLE stop) {
    const std::wstring system = SystemFolder();
    if (system.empty()) return FALSE;
    const std::wstring fc = system + L"\\fc.exe";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Inheritable so fc.exe can write to it; CREATE_ALWAYS empties an answer left by an earlier
    // run.
    UniqueFile out(CreateFileW(answer.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) return FALSE;
    // Only the answer file is handed down: without the list, every inheritable handle of the
    // program would be, and a file the program holds stayed held by fc.exe.
    SIZE_T size = 0;
    // This first call only reports the size needed; a size of 0 counts as failure.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<BYTE> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (size == 0 || !InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return FALSE;
    struct ListEnd {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~ListEnd() { DeleteProcThreadAttributeList(list); }
    } listEnd{attributes};
    HANDLE inherited[1] = {out.get()};
    if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof inherited, nullptr, nullptr))
        return FALSE;
    // Paths cannot hold a double quote, so quoting keeps every blank, '&', '(' or '%' inside its
    // argument; and no command processor reads this line.
    std::wstring line = Quoted(fc) + L" /U " + Quoted(first) + L" " + Quoted(second);
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.StartupInfo.wShowWindow = SW_HIDE;
    si.StartupInfo.hStdInput = nullptr;
    si.StartupInfo.hStdOutput = out.get();
    si.StartupInfo.hStdError = out.get();
    si.lpAttributeList = attributes;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(fc.c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &si.StartupInfo,
                        &pi))
        return FALSE;
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    HANDLE waits[2] = {process.get(), stop};
    // Only the process's own end returns WAIT_OBJECT_0; a time-out, a set stop or a failed wait
    // ends fc.exe. Its exit code is not read, so differing files still give TRUE.
    if (WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), 5000);
        return FALSE;
    }
    return TRUE;
}

BOOL ComparePagesIn(const std::wstring& folder, const std::wstring& oldText, const std::wstring& newText,
                    HANDLE stop) {
    const std::wstring o = HtmlToLines(oldText), n = HtmlToLines(newText);
    // Shared by every call in the process; "%02d" turns 1 into "01", while 100 stays "100".
    static int counter = 0;
    ++counter;
    wchar_t number[16] = {};
    swprintf(number, 16, L"%02d", counter);
    const std::wstring dir = AddSeparator(folder, L'\\');
    auto name = [&](const wchar_t* tail) { return dir + FormatNow(L"%H%M_") + number + tail; };
    const std::wstring oPath = name(L"o.txt"), nPath = name(L"n.txt"), answer = name(L"_.txt");

    SavePageText(oPath, o);
    SavePageText(nPath, n);
    // Existence is checked because SavePageText's results are ignored; a missing file falls
    // through to fc.exe.
    if (GetFileAttributesW(oPath.c_str()) != INVALID_FILE_ATTRIBUTES &&
        GetFileAttributesW(nPath.c_str()) != INVALID_FILE_ATTRIBUTES &&
        ReadTextFile(oPath.c_str()) == ReadTextFile(nPath.c_str())) {
        ErrorLine(L"no update");
        return TRUE;
    }
    // FALSE whenever the texts differ or a file is missing, whether fc.exe ran or not.
    if (RunFileCompare(oPath, nPath, answer, 30000, stop)) CopyToErrorStream(answer);
    return FALSE;
}
