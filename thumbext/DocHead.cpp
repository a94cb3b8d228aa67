#include "thumbext/DocHead.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "foundation/Encoding.h"
#include "foundation/FileStat.h"
#include "foundation/StrUtil.h"
#include "services/DbgDump.h"
#include "thumbext/ReadLimit.h"

namespace {

struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

std::wstring Sz(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(); }

// One try, no waiting: a busy or locked document simply gets no encoding, because the shell
// holds its thumbnail lock (and the user's Explorer window) while we look. Others may go on
// writing, renaming or deleting the file meanwhile. Only files on a disk are read: a pipe or
// device name would block the reader.
FileHandle OpenOnce(const wchar_t* path) {
    if (!path || !*path) return FileHandle();
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FileHandle();
    FileHandle file(h);
    if (GetFileType(h) != FILE_TYPE_DISK) return FileHandle();
    return file;
}

// Up to `count` bytes from the start of the file into `into`; the number of bytes read.
size_t ReadUpTo(HANDLE h, BYTE* into, size_t count) {
    size_t got = 0;
    while (got < count) {
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(count - got, 1u << 20));
        DWORD n = 0;
        if (!ReadFile(h, into + got, ask, &n, nullptr) || n == 0) break;
        got += n;
    }
    return got;
}

int BomCodeOfHead(const std::vector<BYTE>& head) {
    const BYTE b0 = head[0], b1 = head[1], b2 = head.size() > 2 ? head[2] : 0;
    if (b0 == 0xFF && b1 == 0xFE) return kEncUtf16LE;
    if (b0 == 0xFE && b1 == 0xFF) return kEncUtf16BE;
    if (b0 == 0xEF && b1 == 0xBB && b2 == 0xBF) return kEncUtf8;
    return kEncUndecided;
}

int CodeOfValue(const std::wstring& line, size_t keyword) {
    const size_t eq = line.find(L'=', keyword + 1);
    const std::wstring value = eq == std::wstring::npos ? line.substr(0, 20) : line.substr(eq + 1, 20);
    if (FindNoCaseWS(value, L"UTF-8") != std::wstring::npos) return kEncUtf8;
    if (FindNoCaseWS(value, L"UTF-16") != std::wstring::npos) return kEncUtf16LE;
    if (FindNoCaseWS(value, L"Shift_JIS") != std::wstring::npos) return kEncSjis;
    return kEncUndecided;
}

// The first of the first 10 lines that holds `first` and, after its start, `second` decides;
// an unknown value ends the rule there.
int KeywordRule(const CStringArray& lines, const wchar_t* first, const wchar_t* second) {
    const INT_PTR count = std::min<INT_PTR>(lines.GetSize(), 10);
    for (INT_PTR i = 0; i < count; ++i) {
        const std::wstring& line = lines[i].str();
        const size_t x = line.find(first);
        if (x == std::wstring::npos) continue;
        const size_t k = line.find(second, x + 1);
        if (k == std::wstring::npos) continue;
        return CodeOfValue(line, k);
    }
    return kEncUndecided;
}

int VrmlRule(const CStringArray& lines) {
    const INT_PTR count = std::min<INT_PTR>(lines.GetSize(), 10);
    for (INT_PTR i = 0; i < count; ++i) {
        const std::wstring& line = lines[i].str();
        if (line.find(L"VRML") == std::wstring::npos && line.find(L"X3D") == std::wstring::npos) continue;
        return line.find(L"utf8") != std::wstring::npos ? kEncUtf8 : kEncUndecided;
    }
    return kEncUndecided;
}

// The head's bytes as UTF-16LE units up to the first zero unit (the head's zero tail ends it).
std::wstring HeadAsUtf16(const std::vector<BYTE>& head) {
    std::wstring text;
    for (size_t i = 0; i + 1 < head.size(); i += 2) {
        const wchar_t unit = static_cast<wchar_t>(head[i] | (head[i + 1] << 8));
        if (unit == 0) break;
        text += unit;
    }
    return text;
}

}  // namespace

std::vector<BYTE> ReadHead(const wchar_t* path, int n) {
    const size_t want =
        static_cast<size_t>(std::clamp<long long>(n, 0, static_cast<long long>(kThumbReadLimit)));
    FileHandle file = OpenOnce(path);
    if (!file) {
        DbgDumpText(L"::ReadHead   Can't open   " + Sz(path));
        return {};
    }
    std::vector<BYTE> head;
    try {
        head.assign(2 * want + 2, 0);
    } catch (const std::exception&) {
        return {};
    }
    ReadUpTo(file.get(), head.data(), want);
    return head;
}

int DetectBomCode(const wchar_t* path) {
    if (F_Stat(path).GetSize() == 0) return kEncUndecided;
    const std::vector<BYTE> head = ReadHead(path, 4);
    if (head.size() < 2) return kEncUndecided;
    return BomCodeOfHead(head);
}

int DetectTextEncodingHead(const wchar_t* path) {
    int code = DetectBomCode(path);
    if (code != kEncUndecided) return code;
    if (F_Stat(path).GetSize() == 0) return kEncUndecided;
    const std::vector<BYTE> head = ReadHead(path, 1024);
    if (head.empty()) return kEncUndecided;
    code = DetectDeclaredEncoding(SjisToWide(reinterpret_cast<const char*>(head.data())));
    if (code != kEncUndecided) return code;
    return DetectDeclaredEncoding(HeadAsUtf16(head));
}

int DetectTextEncodingFile(const wchar_t* path) {
    FileHandle file = OpenOnce(path);
    if (!file) {
        DbgDumpText(L"Can't open rb  " + Sz(path));
        return kEncAscii;
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) size.QuadPart = 0;
    const size_t want = static_cast<size_t>(std::min<unsigned long long>(size.QuadPart, kThumbReadLimit));
    std::vector<unsigned char> bytes;
    try {
        // Room for the terminator DetectEncoding appends, so it works in this one buffer.
        bytes.reserve(want + 4);
        bytes.resize(want);
    } catch (const std::exception&) {
        DbgDumpText(L"Too large rb  " + Sz(path));
        return kEncAscii;
    }
    // A file that shrank meanwhile is judged by what it still holds.
    bytes.resize(ReadUpTo(file.get(), bytes.data(), want));
    file.reset();
    return DetectEncoding(bytes);
}

int DetectDeclaredEncoding(const CString& text) {
    CStringArray lines;
    lines.Add(text);
    return DetectDeclaredEncodingInLines(lines);
}

int DetectDeclaredEncodingInLines(const CStringArray& lines) {
    int code = KeywordRule(lines, L"xml", L"encoding");
    if (code != kEncUndecided) return code;
    code = KeywordRule(lines, L"html", L"charset");
    if (code != kEncUndecided) return code;
    return VrmlRule(lines);
}

BOOL HasXmlDeclaration(const CString& text) {
    if (text.GetLength() < 5) return FALSE;
    return text.Find(L"<?xml") >= 0 ? TRUE : FALSE;
}
