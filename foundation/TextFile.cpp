/*
 * Reads and writes text files in two families of strings. Reading takes the encoding from a
 * byte-order mark, from an XML declaration found by reading the bytes as code page 932, or else
 * from DecodeText. CString writing goes through WideToAnsiFile, which writes code-page-932 bytes
 * only when the text survives a round trip, and UTF-16LE with a mark otherwise. Line arrays are
 * joined by JoinWithCrLf and split on CR LF. The functions that open a file for writing report
 * success only when both the archive and the file close without failure.
 */
#include "foundation/TextFile.h"

#include <new>

#include "classlib/CArchive.h"
#include "classlib/CFile.h"
#include "foundation/Encoding.h"
#include "foundation/EncodingFile.h"
#include "foundation/FileAccess.h"
#include "foundation/FileWait.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "foundation/Split.h"
#include "foundation/Report.h"

namespace {

// Readers let others read but not write, and writers create the file and hold it alone, so a
// reader and a writer of one path cannot be open at the same time.
const UINT kReadDenyWrite = CFile::modeRead | CFile::shareDenyWrite;                             // 32
const UINT kCreateExclusive = CFile::modeCreate | CFile::shareExclusive | CFile::modeReadWrite;  // 4114
// Little-endian UTF-16 byte-order mark, put ahead of wide text.
const BYTE kUtf16Mark[2] = {0xFF, 0xFE};

// Lines joined with CR LF after each, unless the text so far already ends with one.
CString JoinWithCrLf(const CStringArray& lines) {
    std::wstring text;
    for (const CString& line : lines) {
        text += line.str();
        // The test looks at the joined text, not at the line alone: {"a", "b\r\n"} gives
        // "a\r\nb\r\n", and {"a\r\n", ""} gives "a\r\n", because the empty line adds no second CR
        // LF.
        if (text.size() < 2 || text.compare(text.size() - 2, 2, L"\r\n") != 0) text += L"\r\n";
    }
    return CString(text);
}

BOOL WriteUnits(CArchive& ar, const std::wstring& text) {
    // Nothing to write counts as success; otherwise a conversion that yields no bytes is a
    // failure.
    if (text.empty()) return TRUE;
    const std::vector<unsigned char> bytes = WideToBytes(text);
    return !bytes.empty() && ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

// Text in code page 932, or empty when some character would not come back unchanged: a
// character 932 lacks, or one the converter silently maps to a look-alike (é to e, ¥ to \).
bool ToCodePageExactly(UINT cp, const std::wstring& text, std::string& out) {
    out.clear();
    if (text.empty()) return true;
    BOOL usedDefault = FALSE;
    // WideCharToMultiByte rejects a used-default pointer for UTF-8, so UTF-8 relies on the round
    // trip below alone.
    BOOL* usedPtr = (cp == CP_UTF8) ? nullptr : &usedDefault;
    int n =
        WideCharToMultiByte(cp, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, usedPtr);
    // n <= 0 means the conversion itself failed; usedDefault means a character became the code
    // page's default character.
    if (n <= 0 || usedDefault) return false;
    out.resize(n);
    WideCharToMultiByte(cp, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    // The bytes are decoded again and compared with the input, which catches best-fit mappings
    // that set no default flag; "abc" gives n = 3, comes back as "abc", and passes.
    int back = MultiByteToWideChar(cp, 0, out.data(), n, nullptr, 0);
    std::wstring round(back > 0 ? back : 0, L'\0');
    if (back > 0) MultiByteToWideChar(cp, 0, out.data(), n, &round[0], back);
    if (round != text) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace

// ---- CString family ----------------------------------------------------------------------

BOOL LoadTextFile(const CString& path, CString& out) {
    // Every FALSE leaves out empty, and a missing or zero-length file is FALSE before anything is
    // opened.
    out.Empty();
    CFileStatus st;
    if (!CFile::GetStatus(path, st) || st.m_size == 0) return FALSE;
    CFile file;
    if (!FileWait::OpenRead(path, file, kReadDenyWrite)) return FALSE;
    CArchive ar(&file, CArchive::load, 4096);
    BOOL ok = ReadTextFromArchive(ar, out, FALSE);
    ar.Close();
    file.Close();
    return ok;
}

BOOL LoadTextLines(const CString& path, CStringArray& lines) {
    CString text;
    if (!LoadTextFile(path, text)) return FALSE;
    // Splits on CR LF, the same separator that JoinWithCrLf writes.
    SplitByString(text, lines, L"\r\n");
    return TRUE;
}

BOOL ReadTextFromArchive(CArchive& ar, CString& out, BOOL utf16) {
    out.Empty();
    // The length is taken from the whole underlying file, so the archive is expected to be at the
    // file's start.
    ULONGLONG n = ar.GetFile() ? ar.GetFile()->GetLength() : 0;
    if (!FitsInMemory(n) || n > 0xFFFFFFF0ull) {
        ReportLogLine(L"Too large rb  " + ar.GetFile()->GetFilePath().str());
        return FALSE;
    }
    std::vector<BYTE> bytes;
    try {
        // Two more bytes than the file, all zero, so the mark tests can read bytes[1] of a
        // one-byte file, and the decoders that take no length find a terminator.
        bytes.assign(static_cast<size_t>(n) + 2, 0);
    } catch (const std::exception&) {
        ReportLogLine(L"Too large rb  " + ar.GetFile()->GetFilePath().str());
        return FALSE;
    }
    // An empty file reads nothing and goes on to decode an empty text.
    UINT got = n ? ar.Read(bytes.data(), static_cast<UINT>(n)) : 0;
    // A text with a gap where the read failed is worse than none: callers write it back.
    if (ar.HasError() || got != n) return FALSE;
    try {
        if (utf16) {
            // Raw little-endian pairs with no mark test: a leading FF FE stays as a U+FEFF
            // character, and an odd final byte is dropped.
            std::wstring text(static_cast<size_t>(n / 2), L'\0');
            for (size_t i = 0; i < text.size(); ++i)
                text[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            out = text;
            return TRUE;
        }
        const size_t len = static_cast<size_t>(n);
        if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
            out = Utf16LEToWide(bytes.data() + 2, len);
        } else if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
            // A big-endian text is byte-swapped in place and then decoded by the little-endian
            // path.
            for (size_t i = 0; i + 1 < len; i += 2) std::swap(bytes[i], bytes[i + 1]);
            out = Utf16LEToWide(bytes.data() + 2, len);
        } else if (len >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            out = Utf8ToCString(bytes.data() + 3, -1);
        } else {
            // The probe only decides whether an XML declaration asks for UTF-8; its own text is
            // not kept.
            CString probe = SjisToWide(reinterpret_cast<const char*>(bytes.data()));
            if (DetectXmlEncoding(probe) == kEncUtf8) {
                out = Utf8ToCString(bytes.data(), -1);
            } else {
                // Cuts off the two zero padding bytes before DecodeText sees the buffer.
                bytes.resize(len);
                out = CString(DecodeText(std::move(bytes)));
            }
        }
    } catch (const std::exception&) {
        out.Empty();
        ReportLogLine(L"Too large rb  " + ar.GetFile()->GetFilePath().str());
        return FALSE;
    }
    return TRUE;
}

BOOL SaveTextFile(const CString& path, const CString& text, BOOL utf16) {
    CFile file;
    if (!FileWait::OpenWrite(path, file, kCreateExclusive)) return FALSE;
    // Truncates any old content, so a shorter text leaves no tail of the previous file.
    file.SetLength(0);
    CArchive ar(&file, CArchive::store, 4096);
    // The mark goes first, and WideToAnsiFile then writes the units without a mark of its own.
    if (utf16) ar.Write(kUtf16Mark, sizeof(kUtf16Mark));
    WideToAnsiFile(ar, text, utf16);
    // A write that failed (disk full, lost connection) is no saved file.
    BOOL stored = ar.Close();
    return file.Close() && stored;
}

BOOL WriteLinesFile(const CString& path, const CStringArray& lines, BOOL utf16) {
    return SaveTextFile(path, JoinWithCrLf(lines), utf16);
}

BOOL WideToAnsiFile(CArchive& ar, const CString& text, BOOL utf16) {
    // With utf16 the units are written with no mark; callers such as SaveTextFile write it first.
    if (utf16) return WriteUnits(ar, text.str());
    std::string narrow;
    std::wstring upToNul = CopyToWString(text);
    // Bytes of the ANSI code page are written only on a code-page-932 system and only when every
    // character round-trips; an empty text writes nothing and succeeds.
    if (GetACP() == 932 && ToCodePageExactly(CP_ACP, upToNul, narrow))
        return narrow.empty() || ar.Write(narrow.data(), static_cast<UINT>(narrow.size()));
    // The mark is written first, and WriteUnits stands before && ok so that the text is written
    // even if the mark failed.
    BOOL ok = ar.Write(kUtf16Mark, sizeof(kUtf16Mark));
    return WriteUnits(ar, text.str()) && ok;
}

BOOL MakeFileUnicode(const CString& path) {
    // A file that already has a Unicode mark is left as it is.
    if (HasUnicodeBom(path)) return TRUE;
    CString text;
    // A missing or empty file reads as FALSE but still goes on, and is then written as a bare
    // mark.
    if (!LoadTextFile(path, text)) {
        // Rewriting a file we could not read would replace its content with nothing.
        CFileStatus st;
        if (CFile::GetStatus(path, st) && st.m_size != 0) return FALSE;
    }
    CFile file;
    if (!FileWait::OpenWrite(path, file, kCreateExclusive)) return FALSE;
    file.SetLength(0);
    CArchive ar(&file, CArchive::store, 4096);
    ar.Write(kUtf16Mark, sizeof(kUtf16Mark));
    std::wstring upToNul = CopyToWString(text);
    WriteUnits(ar, upToNul);
    BOOL stored = ar.Close();
    return file.Close() && stored;
}

BOOL ArchiveLines(CArchive& ar, CStringArray& lines, BOOL utf16) {
    if (ar.IsLoading()) {
        CString text;
        // Loading uses the archive's whole file and the same decoding as LoadTextFile.
        if (!ReadTextFromArchive(ar, text, utf16)) return FALSE;
        SplitByString(text, lines, L"\r\n");
        return TRUE;
    }
    return WideToAnsiFile(ar, JoinWithCrLf(lines), utf16);
}

BOOL ReplaceInTextFile(const CString& find, const CString& replacement, const CString& sourcePath,
                       const CString& targetPath) {
    // One path may be empty, and the other is then used for both; with equal paths the file is
    // changed in place.
    if (find.IsEmpty() || (sourcePath.IsEmpty() && targetPath.IsEmpty())) return FALSE;
    const CString source = sourcePath.IsEmpty() ? targetPath : sourcePath;
    const CString target = targetPath.IsEmpty() ? sourcePath : targetPath;
    CStringArray lines;
    {
        CFile in;
        if (!FileWait::OpenRead(source, in, kReadDenyWrite)) return FALSE;
        CArchive ar(&in, CArchive::load, 4096);
        // Replacing in place after a failed read would leave an empty file.
        if (!ArchiveLines(ar, lines, FALSE)) return FALSE;
        ar.Close();
    }
    ReplaceAllInArray(find, replacement, lines);
    CFile out;
    if (!FileWait::OpenWrite(target, out, kCreateExclusive)) return FALSE;
    // A write that fails (a full disk, a lost network) leaves a cut file: that is no success.
    if (!out.SetLength(0)) return FALSE;
    CArchive ar(&out, CArchive::store, 4096);
    // Writing goes through WideToAnsiFile, so the target may come out as UTF-16 with a mark even
    // when the source was UTF-8.
    const BOOL written = ArchiveLines(ar, lines, FALSE);
    const BOOL stored = ar.Close();
    return out.Close() && written && stored;
}

BOOL ReplaceAllInArray(const CString& find, const CString& replacement, CStringArray& lines) {
    if (find.IsEmpty()) return FALSE;
    // An equal replacement changes nothing, so no line is rebuilt.
    if (find == replacement) return TRUE;
    const std::wstring& f = find.str();
    const std::wstring& r = replacement.str();
    for (CString& line : lines) {
        const std::wstring& s = line.str();
        std::wstring result;
        size_t p = 0;
        // Hits are found left to right without overlap, and the search resumes after each hit, so
        // inserted text is never searched again: "aa" to "b" in "aaa" gives "ba".
        for (size_t hit; (hit = s.find(f, p)) != std::wstring::npos; p = hit + f.size()) {
            result.append(s, p, hit - p);
            result += r;
        }
        result.append(s, p, std::wstring::npos);
        line = result;
    }
    return TRUE;
}

BOOL ArchiveStringArray(CArchive& ar, CStringArray& lines, int count) {
    if (ar.IsLoading()) {
        // The array always gets count entries, and lines left unread stay empty; the result is
        // TRUE even when reading stops early.
        lines.SetSize(count);
        for (int i = 0; i < count; ++i) {
            CString line;
            if (!ar.ReadString(line)) break;
            lines[i] = line;
        }
        return TRUE;
    }
    std::vector<BYTE> bytes;
    const INT_PTR n = std::min<INT_PTR>(count, lines.GetSize());
    for (INT_PTR i = 0; i < n; ++i)
        for (wchar_t c : lines[i].str()) bytes.push_back(static_cast<BYTE>(c & 0xFF));
    return bytes.empty() || ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

BOOL ArchiveStringArrayEx(CArchive& ar, CStringArray& lines, int count, BOOL wide) {
    if (ar.IsLoading()) {
        lines.SetSize(count);
        for (int i = 0; i < count; ++i) {
            if (wide) {
                std::wstring line;
                BYTE u[2];
                // Two-byte units are read up to and including L'\n', so each stored line keeps its
                // line end.
                while (ar.Read(u, 2) == 2) {
                    wchar_t c = static_cast<wchar_t>(u[0] | (u[1] << 8));
                    line += c;
                    if (c == L'\n') break;
                }
                // An empty read means the end of the archive; the remaining entries stay empty.
                if (line.empty()) break;
                lines[i] = line;
            } else {
                std::string line;
                BYTE b;
                while (ar.Read(&b, 1) == 1) {
                    line += static_cast<char>(b);
                    if (b == '\n') break;
                }
                if (line.empty()) break;
                // A narrow line, newline included, is converted from the ANSI code page.
                int w =
                    MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
                std::wstring text(w > 0 ? w : 0, L'\0');
                if (w > 0)
                    MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), &text[0], w);
                lines[i] = text;
            }
        }
        return TRUE;
    }
    BOOL ok = TRUE;
    const INT_PTR n = std::min<INT_PTR>(count, lines.GetSize());
    // WriteUnits stands first so that every line is written even after an earlier line failed; the
    // lines go out as UTF-16LE with no mark.
    for (INT_PTR i = 0; i < n; ++i) ok = WriteUnits(ar, lines[i].str()) && ok;
    return ok;
}

// ---- standard-string family ---------------------------------------------------------------

std::wstring ReadTextFile(const wchar_t* path) {
    // A missing file gives an empty text.
    if (!FileExistsWS(path, FALSE)) return std::wstring();
    return DecodeText(ReadFileBytes(path));
}

std::vector<std::wstring> ReadLines(const wchar_t* path) {
    return SplitLines(ReadTextFile(path).c_str(), true);
}

BOOL WriteTextFileSjis(const wchar_t* path, const std::wstring& text) {
    return WriteTextFileInCodePage(path, text, 932);
}

BOOL WriteTextFileInCodePage(const wchar_t* path, const std::wstring& text, UINT codePage) {
    const std::wstring t = CopyToWString(text.c_str());
    std::string bytes;
    // Fast path: the whole text converts exactly in one call.
    if (!ToCodePageExactly(codePage, t, bytes)) {
        // Character by character, so that each one the code page cannot hold becomes exactly
        // one '_' (a surrogate pair is one character).
        bytes.clear();
        // "aéb" written to code page 932 gives "a_b", and one surrogate pair, such as U+1F600,
        // gives a single '_', not two.
        for (size_t i = 0; i < t.size();) {
            size_t len = (IS_HIGH_SURROGATE(t[i]) && i + 1 < t.size() && IS_LOW_SURROGATE(t[i + 1])) ? 2 : 1;
            std::string one;
            if (ToCodePageExactly(codePage, t.substr(i, len), one))
                bytes += one;
            else
                bytes += '_';
            i += len;
        }
    }
    return WriteFileBytes(path, std::vector<BYTE>(bytes.begin(), bytes.end()));
}

BOOL WriteTextFileUtf16(const wchar_t* path, const std::wstring& text) {
    return WriteFileBytes(path, WideToBytes(EnsureBom(text)));
}

BOOL WriteTextFileUtf8(const wchar_t* path, const std::wstring& text, BOOL withMark) {
    std::string utf8 = WideToUtf8(text.c_str());
    std::vector<BYTE> bytes;
    // With withMark the three UTF-8 mark bytes come first.
    if (withMark) bytes = {0xEF, 0xBB, 0xBF};
    bytes.insert(bytes.end(), utf8.begin(), utf8.end());
    return WriteFileBytes(path, std::move(bytes));
}

CString ArchiveFileExtension(const CArchive& ar) {
    const CFile* file = ar.GetFile();
    // An archive with no file gives an empty extension.
    if (!file) return CString();
    return GetExtension(file->GetFilePath());
}
