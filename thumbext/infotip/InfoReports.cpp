#include "thumbext/infotip/InfoReports.h"

#include <shellapi.h>

#include <algorithm>
#include <cstddef>
#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/CFile.h"
#include "foundation/Encoding.h"
#include "foundation/FileStat.h"
#include "foundation/FileOnce.h"
#include "foundation/Folders.h"
#include "foundation/NumText.h"
#include "foundation/Paths.h"
#include "thumbext/document/DocHead.h"

namespace {

const wchar_t kLineEnd[] = L"\u3000 \r\n";

// The name, type, time and size lines that every report begins with (`words` end the size
// line), from one status of the file.
CString HeadLines(const CString& path, const wchar_t* words = L"") {
    const F_Stat status(path);
    return GetFileNamePart(path) + kLineEnd + L"種類： " + GetShellTypeName(path) + kLineEnd +
           L"更新日時： " + FileTimeText(status, status.GetMTime()) + kLineEnd + L"サイズ： " +
           FileSizeText(status) + words + kLineEnd;
}
CString FolderLine(const CString& path) { return L"場所： " + FolderIfExists(path) + kLineEnd; }

const wchar_t* EncodingWords(int code) {
    switch (code) {
        case kEncUtf8:
            return L"  ( UTF-8 )";
        case kEncUtf16LE:
            return L"  ( UTF-16 )";
        case kEncUtf16BE:
            return L"  ( UTF-16 Big Endian )";
        case kEncUtf32LE:
            return L"  ( UTF-32 )";
        case kEncUtf32BE:
            return L"  ( UTF-32 Big Endian )";
        case kEncAscii:
            return L"  ( ASCII )";
        case kEncSjis:
            return L"  ( Shift JIS )";
        default:
            return L"";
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

// "PK" and 03 04, 05 06 or 07 08: a ZIP archive, as office documents are.
bool IsZipHead(const std::vector<BYTE>& head) {
    return head.size() >= 4 && head[0] == 'P' && head[1] == 'K' &&
           ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) ||
            (head[2] == 7 && head[3] == 8));
}

bool HasZeroByte(const std::vector<BYTE>& bytes) {
    return std::find(bytes.begin(), bytes.end(), 0) != bytes.end();
}

// False when a text decoded from single bytes (UTF-8, code page 932) cannot hold "xml", "html",
// "VRML" or "X3D", the words every declaration test looks for: an ASCII letter of such a text
// comes only from that same byte, so the words would stand in the bytes too, and a 10 MiB text
// then needs no search of its 10 million characters. UTF-16 and UTF-32 texts may always hold them.
bool HoldsDeclarationWords(const std::vector<BYTE>& bytes) {
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (const char* word : {"xml", "html", "VRML", "X3D"})
        if (raw.find(word) != std::string_view::npos) return true;
    return false;
}
bool IsWideCode(int code) {
    return code == kEncUtf16LE || code == kEncUtf16BE || code == kEncUtf32LE || code == kEncUtf32BE;
}

// The text test after the archive test: the decoded text (a start of it will do when mayDeclare
// is false), and whether the raw bytes hold a zero. Without mayDeclare (see HoldsDeclarationWords)
// the declaration tests are known to fail.
BOOL LooksLikeText(const CString& path, const TextStart& text, const std::vector<BYTE>& raw,
                   bool mayDeclare = true) {
    if (mayDeclare) {
        const CString whole(text.text);
        if (HasXmlDeclaration(whole) || DetectDeclaredEncoding(whole) != kEncUndecided) return TRUE;
    }
    // A start holds no NUL: those texts end at their first one.
    if (text.text.find(L'\0') != std::wstring::npos) return FALSE;
    // A text with fewer characters than an eighth of the file's bytes is binary when its bytes
    // hold a zero. The length is counted only when the least it can be does not decide.
    const long long s = F_Stat(path).GetSize();
    if (!(s / 4 > 2 * static_cast<long long>(static_cast<int>(text.LengthAtLeast())))) return TRUE;
    const long long c = static_cast<int>(text.Length());
    if (!(s / 4 > 2 * c)) return TRUE;
    return HasZeroByte(raw) ? FALSE : TRUE;
}

// Whether BodyLines shows the same of a text as of this start of it: the start holds the lines
// shown and the beginning of the one after them.
bool BodyLinesSettled(const std::wstring& start) {
    size_t pos = 0;
    for (int i = 0; i < 15; ++i) {
        const size_t end = start.find(L"\r\n", pos);
        if (end == std::wstring::npos) return false;
        pos = end + 2;
    }
    return pos < start.size();
}

// The text report of an existing file from its bytes as ReadBoundedFile gave them (used up by
// the encoding test) and their decoded text. Without bytes (the file did not come whole) the
// encoding is asked for as the thumbnail asks, and there are no lines.
CString TextReport(const CString& path, std::vector<BYTE>* bytes, const std::wstring& decoded) {
    BOOL fromMark = FALSE;
    const int code =
        bytes ? DetectTextEncodingOfBytes(path, *bytes, &fromMark) : DetectTextEncoding(path, &fromMark);
    CString words = fromMark ? L"  BOM" : L"";
    words += EncodingWords(code);
    return HeadLines(path, words) + BodyLines(decoded) + FolderLine(path);
}

// Up to `count` bytes from the start of the file, in one try that waits for no other program
// and reads only files on a disk (a device name, a serial port or a pipe, would block the
// reader). The number read; -1 when the file does not open.
ptrdiff_t ReadStart(const CString& path, BYTE* into, size_t count) {
    const UniqueFile file = OpenFileOnce(path);
    if (!file) return -1;
    return static_cast<ptrdiff_t>(ReadFileUpTo(file.get(), into, count));
}

}  // namespace

CString GetSizeText(const CString& path) { return FileSizeText(F_Stat(path)); }

CString FileSizeText(const F_Stat& status) { return FormatByteSize(status.GetSize()) + L"バイト"; }

CString FileTimeText(const F_Stat& status, __time64_t t) {
    // A file that vanished has no time; the run time's zero would read as a date in 1970.
    if (status.Failed()) return CString();
    tm local = {};
    if (_localtime64_s(&local, &t) != 0) return CString();
    return CString(FormatTime(local, L"%Y/%m/%d %H:%M:%S"));
}

CString GetModifiedTimeText(const CString& path) {
    const F_Stat status(path);
    return FileTimeText(status, status.GetMTime());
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
    // One read gives the archive test and the text. Without it the head reader is asked alone
    // (it logs a file that does not open).
    std::vector<BYTE> bytes;
    if (ReadBoundedFile(path, bytes) ? IsZipHead(bytes) : IsZipHead(ReadHead(path, 10))) return FALSE;
    return LooksLikeText(path, DecodeTextStart(bytes, nullptr), bytes);
}

CString ReportTextFile(const CString& path) {
    if (!FileExistsWS(path)) return L"ファイルが存在しません．TXT";
    // One read of the file gives its encoding and its first lines.
    std::vector<BYTE> bytes;
    if (!ReadBoundedFile(path, bytes)) return TextReport(path, nullptr, std::wstring());
    const TextStart text = DecodeTextStart(bytes, &BodyLinesSettled);
    return TextReport(path, &bytes, text.text);
}

CString ReportIfTextFile(const CString& path) {
    // The test and the report share the bytes and the decoded text. A file that does not come
    // whole is tested and reported as each would on its own.
    std::vector<BYTE> bytes;
    if (!ReadBoundedFile(path, bytes)) return IsTextFile(path) ? ReportTextFile(path) : CString();
    if (IsZipHead(bytes)) return CString();
    // The report shows the first lines: of a long text only its start is decoded, unless the
    // declaration tests may need all of it (UTF-16 and UTF-32 texts are decoded whole anyway).
    const bool words = HoldsDeclarationWords(bytes);
    const TextStart text = DecodeTextStart(bytes, words ? nullptr : &BodyLinesSettled);
    if (!LooksLikeText(path, text, bytes, words || IsWideCode(text.code))) return CString();
    if (!FileExistsWS(path)) return L"ファイルが存在しません．TXT";
    return TextReport(path, &bytes, text.text);
}

CString ReportTgaImage(const CString& path) {
    if (!FileExistsNetAware(path)) return L"ファイルが存在しません．TGA";
    if (GetExtensionLower(path) != L"tga") return CString();
    BYTE header[18] = {};
    if (ReadStart(path, header, sizeof(header)) < 0) return CString();
    auto word = [&](int at) { return static_cast<int>(header[at] | (header[at + 1] << 8)); };
    const int width = static_cast<short>(word(12) - word(8));
    const int height = static_cast<short>(word(14) - word(10));
    const int depth = static_cast<signed char>(header[16]);
    const wchar_t* kind = L"  ";
    switch (static_cast<signed char>(header[2])) {
        case 1:
            kind = L"パレット形式 ";
            break;
        case 2:
            kind = L"RGB ";
            break;
        case 3:
            kind = L"白黒 ";
            break;
        case 9:
            kind = L"RLE 圧縮 パレット形式 ";
            break;
        case 10:
            kind = L"RLE 圧縮 RGB ";
            break;
        case 11:
            kind = L"RLE 圧縮 白黒 ";
            break;
        case 32:
            kind = L"CompMap   ";
            break;
        case 33:
            kind = L"CompMap 4 ";
            break;
        default:
            break;
    }
    CString size, bits;
    size.Format(L"%d x %d", width, height);
    bits.Format(L"%d ビット色", depth);
    return HeadLines(path) + L"大きさ： " + size + kLineEnd + bits + L"\u3000 " + kind + kLineEnd +
           FolderLine(path);
}

CString ReportStlModel(const CString& path) {
    if (!FileExistsNetAware(path)) return L"ファイルが存在しません．STL";
    if (GetExtensionLower(path) != L"stl") return CString();
    // 80 bytes (the size of a binary model's header) in a larger zeroed buffer, so the text
    // taken from it always ends inside the buffer.
    char head[180] = {};
    if (ReadStart(path, reinterpret_cast<BYTE*>(head), 80) < 80) return CString();
    const CString text(head);
    CString model;
    if (text.Find(L"facet") >= 0 || text.Find(L"FACET") >= 0) model = L"STL ASCII  \r\n";
    return HeadLines(path) + model + FolderLine(path);
}
