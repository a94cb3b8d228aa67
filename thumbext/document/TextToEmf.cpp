#include "thumbext/document/TextToEmf.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "classlib/AppCore.h"
#include "classlib/CFile.h"
#include "classlib/Gdi.h"
#include "classlib/Handles.h"
#include "foundation/Encoding.h"
#include "foundation/FileOnce.h"
#include "foundation/FileStat.h"
#include "foundation/FileTimes.h"
#include "foundation/Folders.h"
#include "thumbext/document/BaseDoc.h"
#include "thumbext/picture/MetaFile.h"
#include "thumbext/picture/ReadLimit.h"

namespace {

// A stale picture is one more than this many seconds away from its document.
constexpr long long kStaleSeconds = 3;
constexpr int kMaxCountedLines = 100;

// A cut through the middle of a character would make the whole text look like another
// encoding, so a head that stops early ends on a whole character.
void TrimCutCharacter(std::vector<unsigned char>& bytes) {
    const size_t n = bytes.size();
    if (n >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        bytes.resize(n - n % 4);  // whole UTF-16 and UTF-32 units alike
        return;
    }
    size_t back = 0;
    while (back < 3 && back < n && (bytes[n - 1 - back] & 0xC0) == 0x80) ++back;
    if (back >= n) return;
    const unsigned char lead = bytes[n - 1 - back];
    size_t need = 0;
    if ((lead & 0xE0) == 0xC0)
        need = 2;
    else if ((lead & 0xF0) == 0xE0)
        need = 3;
    else if ((lead & 0xF8) == 0xF0)
        need = 4;
    if (need > back + 1) bytes.resize(n - 1 - back);
}

bool IsBreak(wchar_t c) { return c == L'\r' || c == L'\n'; }

}  // namespace

std::wstring ReadTextHead(const wchar_t* path, size_t limit) {
    if (!path || !*path) return std::wstring();
    UniqueFile file = OpenFileOnce(path);
    if (!file) return std::wstring();
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0) return std::wstring();
    const unsigned long long whole = static_cast<unsigned long long>(size.QuadPart);
    const size_t want = static_cast<size_t>(std::min<unsigned long long>(whole, limit));
    try {
        std::vector<unsigned char> bytes;
        bytes.reserve(want + 4);  // the decoder's terminator fits without a second buffer
        bytes.resize(want);
        const size_t got = ReadFileUpTo(file.get(), bytes.data(), want);
        file.reset();
        bytes.resize(got);
        if (whole > got) TrimCutCharacter(bytes);
        if (bytes.empty()) return std::wstring();
        return DecodeText(std::move(bytes));
    } catch (const std::exception&) {
        return std::wstring();
    }
}

TextLineStats CountTextLines(const std::wstring& text) {
    TextLineStats stats;
    size_t start = 0;
    while (stats.lines < kMaxCountedLines) {
        const size_t cr = text.find(L'\r', start);
        if (cr == std::wstring::npos) break;
        ++stats.lines;
        stats.longest = std::max(stats.longest, static_cast<long long>(cr - start));
        start = cr + 1;
    }
    return stats;
}

int TextFontSizeTenths(const TextLineStats& stats, size_t textLength) {
    const long long n = stats.lines, L = stats.longest;
    if (n >= 50) return textLength < 500 ? 300 : 120;
    // 500 stands for the picture's height, 1000 for twice its width.
    long long s = ((500 / (n + 2)) * 8 / 10) * 10;
    if (L > 0 && L * s / 10 > 1000) s = ((1000 / L) * 8 / 10) * 10;
    return static_cast<int>(std::clamp<long long>(s, 120, 500));
}

std::wstring CropTextLines(const std::wstring& text, int maxLines, int maxColumns) {
    std::wstring out;
    if (maxLines <= 0) return out;
    const size_t columns = static_cast<size_t>(std::max(maxColumns, 0));
    size_t pos = 0;
    int lines = 0;
    while (pos < text.size() && lines < maxLines) {
        size_t end = pos;
        while (end < text.size() && !IsBreak(text[end])) ++end;
        size_t keep = std::min(end - pos, columns);
        if (keep > 0 && keep < end - pos && IS_HIGH_SURROGATE(text[pos + keep - 1])) --keep;
        out.append(text, pos, keep);
        ++lines;
        if (end >= text.size()) break;
        size_t brk = 1;
        if (end + 1 < text.size() && IsBreak(text[end + 1]) && text[end + 1] != text[end]) brk = 2;
        out.append(text, end, brk);
        pos = end + brk;
    }
    return out;
}

BOOL RenderTextDocumentEmf(const CString& document, const CString& emfPath, BOOL copyTime) {
    if (emfPath.IsEmpty()) return FALSE;
    {
        F_Stat doc(document), emf(emfPath);
        if (!doc.Failed() && !emf.Failed()) {
            const long long diff =
                static_cast<long long>(emf.GetMTime()) - static_cast<long long>(doc.GetMTime());
            // A picture that cannot be deleted (held by another process) is kept and counts as there.
            if (diff > kStaleSeconds || diff < -kStaleSeconds) CFile::Remove(emfPath);
        }
    }
    if (FileExistsWS(emfPath, FALSE)) return TRUE;

    std::wstring text = ReadTextHead(document, kThumbReadLimit);
    if (text.empty()) return FALSE;

    MetaFile picture(MetaFile::kEmf);
    const CRect frame(0, 0, kTextPictureSide, kTextPictureSide);
    if (!picture.Create(AfxGetMainWnd(), frame, emfPath)) return FALSE;
    const CString made = picture.GetFileName();

    BOOL drawn = FALSE;
    try {
        const int size = TextFontSizeTenths(CountTextLines(text), text.size());
        CDC* dc = picture.GetRefDC();
        CFont font;
        if (dc && CreateDocFont(font, size, dc)) {
            HFONT previous = dc->SelectObject(&font);
            // Only what can show in the picture goes to the platform: whole lines down to the
            // bottom edge, each up to the right edge.
            TEXTMETRICW tm = {};
            const int lineHeight = (dc->GetTextMetrics(&tm) && tm.tmHeight > 0) ? tm.tmHeight : 1;
            text = CropTextLines(text, kTextPictureSide / lineHeight + 2, kTextPictureMaxColumns);
            CRect rect(frame);
            // Tabs are expanded by the font's average width; the platform divides by it, so a
            // font that reports none gets its tabs as they are.
            const UINT tabs = tm.tmAveCharWidth > 0 ? DT_EXPANDTABS : 0;
            dc->DrawText(text.c_str(), static_cast<int>(text.size()), &rect, tabs | DT_NOPREFIX);
            dc->SelectObject(previous);
            drawn = TRUE;
        }
    } catch (const std::exception&) {
        drawn = FALSE;
    }
    if (!CloseOrDropPicture(picture, drawn)) return FALSE;
    if (copyTime) CopyModifiedTime(made, document);
    return TRUE;
}
