#include "thumbext/InfoReports.h"

#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/CFile.h"
#include "foundation/Encoding.h"
#include "foundation/FileStat.h"
#include "foundation/FileWait.h"
#include "foundation/Folders.h"
#include "foundation/NumText.h"
#include "foundation/Paths.h"
#include "thumbext/DocHead.h"
#include "thumbext/ReadLimit.h"

namespace {

const wchar_t kLineEnd[] = L"\u3000 \r\n";

struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

// The file's bytes, at most kThumbReadLimit of them, from one open that does not wait: the tip
// is asked for on Explorer's own thread. Only disk files are read, so a device or pipe name
// cannot block the reader. Empty when the file does not open or the memory is not there.
std::vector<unsigned char> ReadBoundedBytes(const wchar_t* path) {
    if (!path || !*path) return {};
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    FileHandle file(h);
    if (GetFileType(h) != FILE_TYPE_DISK) return {};
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(h, &size) || size.QuadPart <= 0) return {};
    const size_t want = static_cast<size_t>(std::min<unsigned long long>(size.QuadPart, kThumbReadLimit));
    std::vector<unsigned char> bytes;
    try {
        // Room for the terminator the decoder appends, so it needs no second buffer.
        bytes.reserve(want + 4);
        bytes.resize(want);
    } catch (const std::exception&) {
        return {};
    }
    size_t got = 0;
    while (got < want) {
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(want - got, 1u << 20));
        DWORD n = 0;
        if (!ReadFile(h, bytes.data() + got, ask, &n, nullptr) || n == 0) break;
        got += n;
    }
    // A file that shrank meanwhile is judged by what it still holds.
    bytes.resize(got);
    return bytes;
}

// The decoded text of the bytes as the text-file reader gives it; empty when memory runs out.
std::wstring DecodeBounded(std::vector<unsigned char> bytes) {
    try {
        return DecodeText(std::move(bytes));
    } catch (const std::exception&) {
        return std::wstring();
    }
}

// A server path through the file's status, any other through the run time's access test.
BOOL ReportedFileExists(const CString& path) {
    if (path.IsEmpty()) return FALSE;
    if (IsNetworkPath(path)) {
        CFileStatus status;
        return CFile::GetStatus(path, status);
    }
    return _waccess(path, 0) == 0 ? TRUE : FALSE;
}

CString NameLine(const CString& path) { return GetFileNamePart(path) + kLineEnd; }
CString TypeLine(const CString& path) { return L"種類： " + GetShellTypeName(path) + kLineEnd; }
CString TimeLine(const CString& path) { return L"更新日時： " + GetModifiedTimeText(path) + kLineEnd; }
CString SizeLine(const CString& path, const wchar_t* words = L"") {
    return L"サイズ： " + GetSizeText(path) + words + kLineEnd;
}
CString FolderLine(const CString& path) { return L"場所： " + FolderIfExists(path) + kLineEnd; }

const wchar_t* EncodingWords(int code) {
    switch (code) {
        case kEncUtf8: return L"  ( UTF-8 )";
        case kEncUtf16LE: return L"  ( UTF-16 )";
        case kEncUtf16BE: return L"  ( UTF-16 Big Endian )";
        case kEncUtf32LE: return L"  ( UTF-32 )";
        case kEncUtf32BE: return L"  ( UTF-32 Big Endian )";
        case kEncAscii: return L"  ( ASCII )";
        case kEncSjis: return L"  ( Shift JIS )";
        default: return L"";
    }
}

// The first lines of the text up to its first NUL, each shown on one line of its own. Only the
// pieces shown are taken out of the text; the rest is never split.
CString BodyLines(const std::wstring& decoded) {
    const std::wstring_view text = std::wstring_view(decoded).substr(0, decoded.find(L'\0'));
    CString body;
    size_t pos = 0;
    for (int i = 0; i < 16 && pos < text.size(); ++i) {
        const size_t end = text.find(L"\r\n", pos);
        std::wstring_view piece;
        if (end == std::wstring_view::npos) {
            piece = text.substr(pos);
            pos = text.size();
        } else {
            piece = text.substr(pos, end - pos);
            pos = end + 2;
        }
        std::wstring line;
        if (i == 15) {
            line = L"...";
        } else {
            line.assign(piece.substr(0, 80));
            for (wchar_t& c : line)
                if (iswcntrl(c)) c = L' ';
            if (piece.size() > 80) line += L"...";
        }
        body += line.c_str();
        body += L"\r\n";
    }
    return body;
}

// Only files on a disk are read: a device name (a serial port, a pipe) would block the reader.
BOOL OpenDiskFile(const CString& path, CFile& file) {
    if (!FileWait::OpenRead(path, file, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
    return GetFileType(file.m_hFile) == FILE_TYPE_DISK ? TRUE : FALSE;
}

// Up to `count` bytes from the start of an opened file; the number read.
UINT ReadStart(CFile& file, BYTE* into, UINT count) {
    UINT got = 0;
    while (got < count) {
        const UINT n = file.Read(into + got, count - got);
        if (n == 0) break;
        got += n;
    }
    return got;
}

}  // namespace

CString GetSizeText(const CString& path) { return FormatByteSize(F_Stat(path).GetSize()) + L"バイト"; }

CString GetModifiedTimeText(const CString& path) {
    const F_Stat status(path);
    // A file that vanished has no time; the run time's zero would read as a date in 1970.
    if (status.Failed()) return CString();
    const __time64_t t = status.GetMTime();
    tm local = {};
    if (_localtime64_s(&local, &t) != 0) return CString();
    return CString(FormatTime(local, L"%Y/%m/%d %H:%M:%S"));
}

CString GetShellTypeName(const CString& path) {
    if (!FileExistsWS(path)) return CString();
    SHFILEINFOW info = {};
    if (!SHGetFileInfoW(path, 0, &info, sizeof(info), SHGFI_TYPENAME)) return CString();
    info.szTypeName[_countof(info.szTypeName) - 1] = L'\0';
    return CString(info.szTypeName);
}

CString FolderIfExists(const CString& path) { return FileExistsWS(path) ? GetFolderPart(path) : CString(); }

BOOL IsTextFile(const CString& path) {
    const std::vector<BYTE> head = ReadHead(path, 10);
    if (head.size() >= 4 && head[0] == 'P' && head[1] == 'K' &&
        ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) || (head[2] == 7 && head[3] == 8)))
        return FALSE;
    std::vector<unsigned char> bytes = ReadBoundedBytes(path);
    // The raw bytes are judged here, before the decoder takes them, so the file is read once.
    const bool rawHasZero = std::find(bytes.begin(), bytes.end(), 0) != bytes.end();
    const CString text(DecodeBounded(std::move(bytes)));
    if (HasXmlDeclaration(text) || DetectDeclaredEncoding(text) != kEncUndecided) return TRUE;
    if (text.Find(L'\0') >= 0) return FALSE;
    const long long s = F_Stat(path).GetSize();
    const long long c = text.GetLength();
    if (!(s / 4 > 2 * c)) return TRUE;
    return rawHasZero ? FALSE : TRUE;
}

CString ReportTextFile(const CString& path) {
    if (!FileExistsWS(path)) return L"ファイルが存在しません．TXT";
    CString words;
    int code = DetectBomCode(path);
    if (code != kEncUndecided) {
        words = L"  BOM";
    } else {
        code = DetectTextEncodingHead(path);
        if (code == kEncUndecided) code = DetectTextEncodingFile(path);
    }
    words += EncodingWords(code);
    return NameLine(path) + TypeLine(path) + TimeLine(path) + SizeLine(path, words) +
           BodyLines(DecodeBounded(ReadBoundedBytes(path))) + FolderLine(path);
}

CString ReportTgaImage(const CString& path) {
    if (!ReportedFileExists(path)) return L"ファイルが存在しません．TGA";
    if (GetExtensionLower(path) != L"tga") return CString();
    BYTE header[18] = {};
    {
        CFile file;
        if (!OpenDiskFile(path, file)) return CString();
        ReadStart(file, header, sizeof(header));
    }
    auto word = [&](int at) { return static_cast<int>(header[at] | (header[at + 1] << 8)); };
    const int width = static_cast<short>(word(12) - word(8));
    const int height = static_cast<short>(word(14) - word(10));
    const int depth = static_cast<signed char>(header[16]);
    const wchar_t* kind = L"  ";
    switch (static_cast<signed char>(header[2])) {
        case 1: kind = L"パレット形式 "; break;
        case 2: kind = L"RGB "; break;
        case 3: kind = L"白黒 "; break;
        case 9: kind = L"RLE 圧縮 パレット形式 "; break;
        case 10: kind = L"RLE 圧縮 RGB "; break;
        case 11: kind = L"RLE 圧縮 白黒 "; break;
        case 32: kind = L"CompMap   "; break;
        case 33: kind = L"CompMap 4 "; break;
        default: break;
    }
    CString size, bits;
    size.Format(L"%d x %d", width, height);
    bits.Format(L"%d ビット色", depth);
    return NameLine(path) + TypeLine(path) + TimeLine(path) + SizeLine(path) + L"大きさ： " + size + kLineEnd +
           bits + L"\u3000 " + kind + kLineEnd + FolderLine(path);
}

CString ReportStlModel(const CString& path) {
    if (!ReportedFileExists(path)) return L"ファイルが存在しません．STL";
    if (GetExtensionLower(path) != L"stl") return CString();
    // 80 bytes (the size of a binary model's header) in a larger zeroed buffer, so the text
    // taken from it always ends inside the buffer.
    char head[180] = {};
    {
        CFile file;
        if (!OpenDiskFile(path, file)) return CString();
        if (ReadStart(file, reinterpret_cast<BYTE*>(head), 80) < 80) return CString();
    }
    const CString text(head);
    CString model;
    if (text.Find(L"facet") >= 0 || text.Find(L"FACET") >= 0) model = L"STL ASCII  \r\n";
    return NameLine(path) + TypeLine(path) + TimeLine(path) + SizeLine(path) + model + FolderLine(path);
}
