#include "thumbext/document/DocHead.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <tuple>

#include "classlib/Handles.h"
#include "foundation/Encoding.h"
#include "foundation/FileOnce.h"
#include "foundation/FileStat.h"
#include "foundation/StrUtil.h"
#include "services/report/DbgDump.h"
#include "thumbext/picture/BoundedCache.h"
#include "thumbext/picture/ReadLimit.h"

namespace {

std::wstring Sz(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(); }

// Every open here is one try without waiting (OpenFileOnce): the shell holds its thumbnail lock
// (and the user's Explorer window) while we look, so a busy document simply gets no encoding.

// Bytes that DetectTextEncoding asks for first: the head the declared encoding is read from.
constexpr size_t kHeadBytes = 1024;

// `bytes`, the first bytes of the open file read so far, read on to the first min(size, limit)
// bytes of the file, with room for a 4-byte terminator. false (`bytes` as they were) when the
// memory is not there. A file that shrank meanwhile is judged by what it still holds.
bool ReadOn(HANDLE h, std::vector<BYTE>& bytes, size_t limit) {
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(h, &size) || size.QuadPart < 0) size.QuadPart = 0;
    const size_t want = static_cast<size_t>(std::min<unsigned long long>(size.QuadPart, limit));
    const size_t had = bytes.size();
    if (want <= had) return true;
    try {
        bytes.reserve(want + 4);
        bytes.resize(want);
    } catch (const std::exception&) {
        return false;
    }
    bytes.resize(had + ReadFileUpTo(h, bytes.data() + had, want - had));
    return true;
}

// The mark's code of the first bytes; bytes beyond the end read as 0, as in a head.
int BomCodeOfHead(const std::vector<BYTE>& head) {
    const BYTE b0 = head.size() > 0 ? head[0] : 0, b1 = head.size() > 1 ? head[1] : 0,
               b2 = head.size() > 2 ? head[2] : 0;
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

// The encoding that a head as ReadHead gives it declares: read as code page 932 text, then as
// UTF-16LE text (a UTF-16LE document without mark, whose narrow reading ends at its first zero).
int DeclaredCodeOfHead(const std::vector<BYTE>& head) {
    const int code = DetectDeclaredEncoding(SjisToWide(reinterpret_cast<const char*>(head.data())));
    if (code != kEncUndecided) return code;
    return DetectDeclaredEncoding(Utf16LEToWide(head.data(), head.size()));
}

// What DetectBomCode and then DetectTextEncodingHead find, from the file's first bytes as read.
int HeadCodeOf(const wchar_t* path, const std::vector<BYTE>& bytes, BOOL* fromMark) {
    if (F_Stat(path).GetSize() == 0) return kEncUndecided;
    const int code = BomCodeOfHead(bytes);
    if (code != kEncUndecided) {
        if (fromMark) *fromMark = TRUE;
        return code;
    }
    std::vector<BYTE> head(2 * kHeadBytes + 2, 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), kHeadBytes), head.begin());
    return DeclaredCodeOfHead(head);
}

// What one file's bytes gave: the code and whether it came from the mark. A document is read up
// to 16 MiB for its encoding, and the shell asks again for every repaint of a folder, so results
// are kept by path, size and modification time (as the open handle reports them).
struct FileEncodingKey {
    std::wstring path;
    unsigned long long size = 0;
    unsigned long long written = 0;
    auto Tie() const { return std::tie(size, written, path); }
    bool operator<(const FileEncodingKey& o) const { return Tie() < o.Tie(); }
};
struct FileEncoding {
    int code = kEncUndecided;
    BOOL fromMark = FALSE;
};

BoundedCache<FileEncodingKey, FileEncoding>& EncodingMemo() {
    // Up to 4096 files and 4 MiB of keys.
    static BoundedCache<FileEncodingKey, FileEncoding> memo(4096, 4u << 20);
    return memo;
}

// A file written within this many seconds may be written again within the same tick of its
// clock, with the same size: such a file is judged afresh every time.
constexpr unsigned long long kSettledTicks = 2ull * 10000000;

unsigned long long Ticks(const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// The key of a file whose last write has settled; false for any other (and a missing one).
bool KeyOfFile(const wchar_t* path, FileEncodingKey& key) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!path || !*path || !GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    key.written = Ticks(data.ftLastWriteTime);
    if (key.written + kSettledTicks > Ticks(now)) return false;
    key.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    try {
        key.path = path;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// True when the open file is still the one the key was taken of.
bool StillTheFile(HANDLE h, const FileEncodingKey& key) {
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(h, &info)) return false;
    const unsigned long long size =
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return size == key.size && Ticks(info.ftLastWriteTime) == key.written;
}

void Remember(const FileEncodingKey& key, int code, BOOL fromMark) {
    EncodingMemo().Store(key, FileEncoding{code, fromMark}, sizeof(FileEncodingKey) + 2 * key.path.size());
}

}  // namespace

void ForgetRememberedEncodings() { EncodingMemo().Clear(); }

size_t RememberedEncodingCount() { return EncodingMemo().Size(); }

std::vector<BYTE> ReadHead(const wchar_t* path, int n) {
    const size_t want =
        static_cast<size_t>(std::clamp<long long>(n, 0, static_cast<long long>(kThumbReadLimit)));
    UniqueFile file = OpenFileOnce(path);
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
    ReadFileUpTo(file.get(), head.data(), want);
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
    const std::vector<BYTE> head = ReadHead(path, static_cast<int>(kHeadBytes));
    if (head.empty()) return kEncUndecided;
    return DeclaredCodeOfHead(head);
}

int DetectTextEncodingFile(const wchar_t* path) {
    UniqueFile file = OpenFileOnce(path);
    if (!file) {
        DbgDumpText(L"Can't open rb  " + Sz(path));
        return kEncAscii;
    }
    // With room for the terminator DetectEncoding appends, so it works in this one buffer.
    std::vector<BYTE> bytes;
    if (!ReadOn(file.get(), bytes, kThumbReadLimit)) {
        DbgDumpText(L"Too large rb  " + Sz(path));
        return kEncAscii;
    }
    file.reset();
    return DetectEncoding(bytes);
}

int DetectTextEncoding(const wchar_t* path, BOOL* fromMark) {
    if (fromMark) *fromMark = FALSE;
    FileEncodingKey key;
    bool keyed = KeyOfFile(path, key);
    if (keyed) {
        if (const auto known = EncodingMemo().Find(key)) {
            if (fromMark) *fromMark = known->fromMark;
            return known->code;
        }
    }
    UniqueFile file = OpenFileOnce(path);
    keyed = keyed && file && StillTheFile(file.get(), key);
    std::vector<BYTE> bytes;
    if (file && !ReadOn(file.get(), bytes, kHeadBytes)) file.reset();
    if (!file) {
        // Nothing to share: the tests one by one, each trying its own open and logging its own
        // failure, as the text report and the thumbnail ask for them. Nothing is remembered.
        if (fromMark) {
            const int bom = DetectBomCode(path);
            *fromMark = bom != kEncUndecided;
            if (*fromMark) return bom;
        }
        const int code = DetectTextEncodingHead(path);
        return code != kEncUndecided ? code : DetectTextEncodingFile(path);
    }
    BOOL mark = FALSE;
    const int code = HeadCodeOf(path, bytes, &mark);
    if (fromMark) *fromMark = mark;
    if (code != kEncUndecided) {
        if (keyed) Remember(key, code, mark);
        return code;
    }
    if (!ReadOn(file.get(), bytes, kThumbReadLimit)) {
        DbgDumpText(L"Too large rb  " + Sz(path));
        return kEncAscii;
    }
    file.reset();
    const int guessed = DetectEncoding(bytes);
    if (keyed) Remember(key, guessed, FALSE);
    return guessed;
}

int DetectTextEncodingOfBytes(const wchar_t* path, std::vector<BYTE>& bytes, BOOL* fromMark) {
    if (fromMark) *fromMark = FALSE;
    const int code = HeadCodeOf(path, bytes, fromMark);
    return code != kEncUndecided ? code : DetectEncoding(bytes);
}

BOOL ReadBoundedFile(const wchar_t* path, std::vector<BYTE>& bytes) {
    bytes.clear();
    UniqueFile file = OpenFileOnce(path);
    return file && ReadOn(file.get(), bytes, kThumbReadLimit) ? TRUE : FALSE;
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
