#include "thumbext/document/BaseDoc.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "classlib/AppCore.h"
#include "classlib/CArchive.h"
#include "classlib/CFile.h"
#include "classlib/GdiObjects.h"
#include "foundation/Encoding.h"
#include "foundation/FileWait.h"
#include "foundation/Paths.h"
#include "foundation/Split.h"
#include "foundation/TextFile.h"
#include "thumbext/picture/MetaFile.h"

namespace {

const UINT kReadDenyWrite = CFile::modeRead | CFile::shareDenyWrite;                             // 32
const UINT kCreateExclusive = CFile::modeCreate | CFile::shareExclusive | CFile::modeReadWrite;  // 4114
const int kArchiveBuffer = 4096;
const int kDefaultPicture = 500;
const int kSmallestPicture = 10;
const int kTextPointSize = 120;  // tenths of a point
// An XML declaration stands in the head: the probe for one looks at most at this much of it.
const size_t kDeclarationProbeBytes = 64 * 1024;
const size_t kDeclarationProbeLines = 10;
const size_t kReadChunk = 1024 * 1024;
// The heads a reader of a text's start reads first, each a little more than a piece that
// DecodeTextStart tries (1 MiB, 4 MiB), so that the piece lies within it.
const size_t kStartHeads[] = {(size_t{1} << 20) + (size_t{64} << 10), (size_t{4} << 20) + (size_t{64} << 10)};
const size_t kStartHeadCount = 2;

bool IsUtf16Mark(const std::vector<BYTE>& b) {
    return b.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
}

// A document cut at the limit ends on a character edge: half a character would make the byte
// heuristic take the whole text for another encoding.
void CutAtCharacterEdge(std::vector<BYTE>& b) {
    if (IsUtf16Mark(b)) {
        size_t keep = b.size() & ~size_t{1};
        if (keep >= 4) {
            const bool big = b[1] == 0xFF;
            const wchar_t last = big ? static_cast<wchar_t>((b[keep - 2] << 8) | b[keep - 1])
                                     : static_cast<wchar_t>(b[keep - 2] | (b[keep - 1] << 8));
            if (last >= 0xD800 && last <= 0xDBFF) keep -= 2;  // its partner lies beyond the cut
        }
        b.resize(keep);
        return;
    }
    // An unfinished UTF-8 sequence at the end (a trail byte of code page 932 that looks like
    // one costs at most a character at the cut).
    const size_t n = b.size();
    for (size_t back = 1; back <= 4 && back <= n; ++back) {
        const BYTE c = b[n - back];
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        if ((c & 0xC0) == 0xC0) {
            const size_t need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
            if (back < need) b.resize(n - back);
        }
        return;
    }
}

// UTF-16 units from the bytes, up to the first zero unit.
std::wstring UnitsUpToNul(const BYTE* bytes, size_t count, bool bigEndian) {
    std::wstring text;
    text.reserve(count / 2);
    for (size_t i = 0; i + 1 < count; i += 2) {
        const wchar_t c = bigEndian ? static_cast<wchar_t>((bytes[i] << 8) | bytes[i + 1])
                                    : static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        if (!c) break;
        text += c;
    }
    return text;
}

// The encoding an XML declaration in the first lines names, read as code page 932 text.
int DeclaredEncoding(const std::vector<BYTE>& b) {
    size_t end = std::min(b.size(), kDeclarationProbeBytes);
    size_t lines = 0;
    for (size_t i = 0; i + 1 < end; ++i) {
        if (b[i] == 0x0D && b[i + 1] == 0x0A && ++lines == kDeclarationProbeLines) {
            end = i + 2;
            break;
        }
    }
    const std::string head(reinterpret_cast<const char*>(b.data()), end);
    return DetectXmlEncoding(SjisToWide(head.c_str()));
}

// The start of every document whose bytes begin with head, as ReadDocumentTextStart gives it,
// when the head decides it: the declaration probe lies within the head and names no UTF-8, and
// DecodeStartOfHead decides the rest.
bool DecidedByHead(const std::vector<BYTE>& head, bool (*settled)(const std::wstring&), std::wstring& out) {
    if (head.size() < kDeclarationProbeBytes || DeclaredEncoding(head) == kEncUtf8) return false;
    std::wstring start;
    if (!DecodeStartOfHead(head, settled, start)) return false;
    out = std::move(start);
    return true;
}

// The text of bytes read from a document (cut: the document goes on past them), decoded as
// ReadDocumentTextStart gives it. The bytes are used up.
BOOL DecodeRead(std::vector<BYTE>& bytes, bool cut, bool (*settled)(const std::wstring&), std::wstring& out) {
    try {
        if (cut) CutAtCharacterEdge(bytes);
        const size_t len = bytes.size();
        bytes.insert(bytes.end(), {0, 0, 0, 0});
        if (len >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
            out = UnitsUpToNul(bytes.data() + 2, len - 2, false);
        } else if (len >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
            out = UnitsUpToNul(bytes.data() + 2, len - 2, true);
        } else if (len >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            out = Utf8ToWide(reinterpret_cast<const char*>(bytes.data() + 3), -1);
        } else if (DeclaredEncoding(bytes) == kEncUtf8) {
            out = Utf8ToWide(reinterpret_cast<const char*>(bytes.data()), -1);
        } else {
            bytes.resize(len);
            if (settled)
                out = std::move(DecodeTextStart(bytes, settled).text);
            else
                out = DecodeText(std::move(bytes));
        }
    } catch (const std::exception&) {
        out.clear();
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL CreateDocFont(CFont& font, int pointTenths, CDC* dc) {
    return font.CreatePointFont(pointTenths, kDocFontFace, dc && dc->m_hAttribDC ? dc : nullptr);
}

BOOL ReadDocumentText(CArchive& ar, CString& out, std::size_t limit) {
    out.Empty();
    std::wstring text;
    if (!ReadDocumentText(ar, text, limit)) return FALSE;
    try {
        out = text;
    } catch (const std::exception&) {
        out.Empty();
        return FALSE;
    }
    return TRUE;
}

BOOL ReadDocumentText(CArchive& ar, std::wstring& out, std::size_t limit) {
    return ReadDocumentTextStart(ar, out, nullptr, limit);
}

BOOL ReadDocumentTextStart(CArchive& ar, std::wstring& out, bool (*settled)(const std::wstring& start),
                           std::size_t limit) {
    out.clear();
    try {
        std::vector<BYTE> bytes;
        size_t expected = 0;
        if (CFile* file = ar.GetFile())
            expected = static_cast<size_t>(std::min<ULONGLONG>(file->GetLength(), limit));
        bytes.reserve(expected + 4);
        // One byte past the limit tells a document that goes on from one that ends there.
        const size_t want = limit < SIZE_MAX ? limit + 1 : limit;
        // Straight into the text's own buffer: the expected length (and a byte more, which finds
        // the end) in one read, then chunks for a file that grew meanwhile. A reader of a start
        // gets heads of a long file first: when a head decides the start, the rest is not read.
        size_t ask = expected + 1;
        size_t head = 0;
        if (settled && expected + 1 > kStartHeads[0]) ask = kStartHeads[0];
        while (bytes.size() < want) {
            const size_t have = bytes.size();
            ask = std::min({ask, want - have, size_t{UINT_MAX}});
            bytes.resize(have + ask);
            const UINT got = ar.Read(bytes.data() + have, static_cast<UINT>(ask));
            bytes.resize(have + got);
            if (got < ask) break;
            if (settled && head < kStartHeadCount && bytes.size() == kStartHeads[head]) {
                if (ar.HasError()) return FALSE;
                if (DecidedByHead(bytes, settled, out)) return TRUE;
                // The next head, or the rest as expected (then chunks, for a file that grew).
                ++head;
                const size_t next =
                    head < kStartHeadCount ? std::min(kStartHeads[head], expected + 1) : expected + 1;
                ask = next > bytes.size() ? next - bytes.size() : kReadChunk;
                continue;
            }
            ask = kReadChunk;
        }
        if (ar.HasError()) return FALSE;
        const bool cut = bytes.size() > limit;
        if (cut) bytes.resize(limit);
        return DecodeRead(bytes, cut, settled, out);
    } catch (const std::exception&) {
        out.clear();
        return FALSE;
    }
}

BOOL DecodeDocumentBytes(std::vector<BYTE> bytes, bool cut, std::wstring& out) {
    out.clear();
    return DecodeRead(bytes, cut, nullptr, out);
}

// ---- BDoc_Serial ----------------------------------------------------------------------------

BOOL BDoc_Serial::LoadFile(const CString& path) {
    CFileStatus st;
    if (!CFile::GetStatus(path, st) || st.m_size == 0) return FALSE;
    CFile file;
    if (!FileWait::OpenRead(path, file, kReadDenyWrite)) return FALSE;
    BOOL ok = FALSE;
    {
        CArchive ar(&file, CArchive::load, kArchiveBuffer);
        try {
            ok = Serialize(ar);
        } catch (const std::exception&) {
            ok = FALSE;
        }
        // A read that failed half-way leaves a document that pictures only part of the file.
        if (ar.HasError()) ok = FALSE;
        ar.Close();
    }
    file.Close();
    if (!ok) Clear();
    return ok;
}

BOOL BDoc_Serial::SaveFile(const CString& path) {
    CFile file;
    if (!FileWait::OpenWrite(path, file, kCreateExclusive)) return FALSE;
    BOOL ok = FALSE;
    {
        CArchive ar(&file, CArchive::store, kArchiveBuffer);
        try {
            ok = Serialize(ar);
        } catch (const std::exception&) {
            ok = FALSE;
        }
        // A write that failed (disk full, lost connection) is no saved file.
        if (!ar.Close()) ok = FALSE;
    }
    if (!file.Close()) ok = FALSE;
    return ok;
}

BOOL BDoc_Serial::Serialize(CArchive& ar) { return ar.IsLoading() ? ReadContents(ar) : WriteContents(ar); }

BOOL BDoc_Serial::ReadContents(CArchive&) { return FALSE; }

BOOL BDoc_Serial::WriteContents(CArchive&) { return FALSE; }

// ---- BDocText -------------------------------------------------------------------------------

BDocText::~BDocText() { BDocText::DeleteContents(); }

BOOL BDocText::ReadContents(CArchive& ar) {
    CString text;
    if (!ReadDocumentText(ar, text)) return FALSE;
    return SplitByString(text, m_lines, L"\r\n");
}

BOOL BDocText::WriteContents(CArchive& ar) { return ArchiveLines(ar, m_lines, FALSE); }

BDocText& BDocText::Assign(const BDocText& other) {
    Clear();
    if (&other != this) {
        try {
            m_lines.Copy(other.m_lines);
        } catch (const std::exception&) {
            m_lines.RemoveAll();
        }
    }
    return *this;
}

BOOL BDocText::DeleteContents() {
    m_lines.RemoveAll();
    return TRUE;
}

BOOL BDocText::SetLines(const CStringArray& lines) {
    try {
        m_lines.Copy(lines);
    } catch (const std::exception&) {
        m_lines.RemoveAll();
        return FALSE;
    }
    return TRUE;
}

CString BDocText::GetLine(int index) {
    if (index < 0 || index >= m_lines.GetSize()) return CString();
    return m_lines[index];
}

BOOL BDocText::SetLine(int index, const CString& text) {
    if (index < 0) return FALSE;
    try {
        m_lines.SetAtGrow(index, text);
    } catch (const std::exception&) {
        return FALSE;
    }
    return TRUE;
}

BOOL BDocText::AddLine(const CString& text) {
    try {
        m_lines.Add(text);
    } catch (const std::exception&) {
        return FALSE;
    }
    return TRUE;
}

// ---- BDoc_Draw ------------------------------------------------------------------------------

BOOL BDoc_Draw::DrawTextBlock(CDC* dc, const RECT& rect, const CString& text) {
    if (!dc || !dc->m_hDC) return FALSE;
    CFont font;
    CreateDocFont(font, kTextPointSize, dc);
    const HFONT old = dc->SelectObject(&font);
    CRect r(rect);
    const int height = dc->DrawText(text, r, DT_NOCLIP | DT_NOPREFIX);
    dc->SelectObject(old);
    return height > 0;
}

BOOL BDoc_Draw::Draw(CDC* dc, const RECT& rect) {
    CString text;
    try {
        JoinEachEnded(m_lines, text, L"\r\n");
    } catch (const std::exception&) {
        m_drawFailed = TRUE;
        return FALSE;
    }
    return DrawTextBlock(dc, rect, text);
}

BOOL BDoc_Draw::DrawToWindow(CWnd* window) {
    if (!window || !window->GetSafeHwnd()) return FALSE;
    CClientDC dc(window);
    if (!dc.m_hDC) return FALSE;
    CRect client;
    window->GetClientRect(&client);
    dc.IntersectClipRect(client);
    return Draw(&dc, client);
}

CSize BDoc_Draw::EmfPictureSize(CSize requested) {
    int w = requested.cx, h = requested.cy;
    if (w == 0 && h == 0) return CSize(kDefaultPicture, kDefaultPicture);
    if (w < kSmallestPicture) {
        if (h < kSmallestPicture)
            w = h = kSmallestPicture;
        else
            w = h;
    } else if (h < kSmallestPicture) {
        h = w;
    }
    return CSize(w, h);
}

bool BDoc_Draw::StartAndDraw(MetaFile& emf, const CString& path, CSize size, bool& drawn) {
    const CSize picture = EmfPictureSize(size);
    const CRect rect(0, 0, picture.cx, picture.cy);
    CString name = path;
    if (GetExtension(name).CompareNoCase(L"emf") != 0) name += L".EMF";

    drawn = false;
    if (!emf.Create(AfxGetMainWnd(), rect, name)) return false;
    CDC* dc = emf.GetRefDC();
    m_drawFailed = FALSE;
    try {
        if (dc) Draw(dc, rect);
    } catch (const std::exception&) {
        m_drawFailed = TRUE;
    }
    drawn = dc && !m_drawFailed;
    return true;
}

UniqueEmf BDoc_Draw::RecordEmf(const CString& path, CSize size) {
    MetaFile emf(MetaFile::kEmf);
    emf.RecordInMemory(true);
    bool drawn = false;
    if (!StartAndDraw(emf, path, size, drawn)) return UniqueEmf();
    UniqueEmf recorded(emf.CloseKeeping());
    if (!drawn) recorded.reset();
    return recorded;
}

BOOL BDoc_Draw::SaveAsEmf(const CString& path, CSize size) {
    MetaFile emf(MetaFile::kEmf);
    bool drawn = false;
    if (!StartAndDraw(emf, path, size, drawn)) return FALSE;
    // Half a picture in the cache (a failed drawing, or a recording that could not be finished)
    // would stand for the document for ever.
    return CloseOrDropPicture(emf, drawn);
}
