#include "thumbext/document/BDocCSV_D.h"

#include <algorithm>

#include "classlib/GdiObjects.h"
#include "classlib/Geometry.h"
#include "foundation/Escape.h"
#include "foundation/StrUtil.h"

namespace {

const wchar_t kTwoBlanks[] = L"  ";
// The platform's drawing coordinates are safe within 27 bits.
const long long kMaxCoordinate = (1LL << 27) - 1;

int Coordinate(long long v) { return static_cast<int>(std::clamp(v, -kMaxCoordinate, kMaxCoordinate)); }

// The cell as drawn, without its enclosing quotes, with a blank for every CR and every LF, cut
// to units display columns. A long cell is cut before it is copied.
CString DrawnText(const CString& cell, int units) {
    const int len = cell.GetLength();
    CString text;
    if (len <= units + 2) {
        text = ReplaceLineBreaks(UnquoteCsvField(cell), kTwoBlanks);
    } else {
        // Past units + 2 characters the cut lies inside the quotes, if any.
        text = ReplaceLineBreaks(cell.Mid(IsEnclosedCell(cell) ? 1 : 0, units), kTwoBlanks);
    }
    if (DisplayWidth(text) > units) text = TruncateToWidth(text, units);
    return text;
}

}  // namespace

CharWidths::CharWidths(HDC dc)
    : m_dc(dc), m_font(GetCurrentObject(dc, OBJ_FONT)), m_recording(GetObjectType(dc) == OBJ_ENHMETADC) {}

const INT* CharWidths::Of(HDC dc, const wchar_t* s, int n, long long* total) {
    if (!m_recording || dc != m_dc || GetCurrentObject(dc, OBJ_FONT) != m_font || n <= 0) return nullptr;
    try {
        m_advances.resize(static_cast<size_t>(n));
        long long sum = 0;
        for (int i = 0; i < n; ++i) {
            const wchar_t c = s[i];
            auto& page = m_pages[c >> 8];
            if (!page) {
                page = std::make_unique<std::array<INT, 256>>();
                page->fill(-1);
            }
            INT& w = (*page)[c & 0xFF];
            if (w < 0) {
                // The very call the recorder makes for a character.
                SIZE size = {};
                if (!GetTextExtentPoint32W(dc, &s[i], 1, &size) || size.cx < 0) return nullptr;
                w = size.cx;
            }
            m_advances[static_cast<size_t>(i)] = w;
            sum += w;
        }
        *total = sum;
        return m_advances.data();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void DrawCellText(HDC dc, const CString& text, const RECT& rect, bool right, CharWidths* widths) {
    // What the platform's text drawing does with one line without control characters, with no
    // prefix and no clip: the text at the rectangle's top, from its left edge, or right-aligned,
    // from its right edge less the text's width. Called directly it skips the line measuring and
    // the metrics that the general call asks for first, a third of a long table's drawing time.
    const wchar_t* s = text.GetString();
    const int n = text.GetLength();
    for (int i = 0; i < n; ++i) {
        if (s[i] < L' ') {
            RECT r = rect;
            DrawTextW(dc, s, n, &r, DT_NOCLIP | DT_NOPREFIX | (right ? DT_RIGHT : 0));
            return;
        }
    }
    long long total = 0;
    const INT* advances = widths ? widths->Of(dc, s, n, &total) : nullptr;
    int x = rect.left;
    if (right) {
        if (advances) {
            x = static_cast<int>(rect.right - total);
        } else {
            SIZE size = {};
            GetTextExtentPoint32W(dc, s, n, &size);
            x = rect.right - size.cx;
        }
    }
    ExtTextOutW(dc, x, rect.top, 0, &rect, s, static_cast<UINT>(n), advances);
}

int BDocCSV_D::CsvPointSize(int rows) {
    if (rows >= 30) return 120;
    return 3600 / std::max(rows, 1);
}

BOOL BDocCSV_D::Draw(CDC* dc, const RECT& rect) {
    if (!dc || !dc->m_hDC) return FALSE;
    const int n = GetLineCount();
    CFont font;
    CreateDocFont(font, CsvPointSize(n), dc);
    const HFONT old = dc->SelectObject(&font);
    BOOL ok = TRUE;
    try {
        TEXTMETRICW tm = {};
        dc->GetTextMetrics(&tm);
        const long long h = tm.tmHeight, c = tm.tmAveCharWidth;
        const int rows = std::min(n, kCsvMaxDrawnRows);
        long long textsLeft = kCsvMaxCells, charsLeft = kCsvMaxDrawnChars;
        CRect work(rect);
        CharWidths widths(dc->m_hDC);
        bool spent = false;
        for (int d = 0; d < rows && !spent; ++d) {
            BDocCSV1* row = GetRow(d);
            if (!row) continue;
            work.top = Coordinate(d * h);
            work.left = 0;
            long long x = 0;
            const CStringArray& cells = row->GetLines();
            for (int i = 0; i < static_cast<int>(cells.GetSize()) && x < kCsvMaxDrawnColumns; ++i) {
                const long long w = GetColumnWidth(i);
                const CString text = DrawnText(cells[i], static_cast<int>(kCsvMaxDrawnColumns - x));
                if (!text.IsEmpty()) {
                    if (textsLeft == 0 || text.GetLength() > charsLeft) {
                        spent = true;
                        break;
                    }
                    work.left = Coordinate(x * c);
                    work.right = rect.right;
                    work.bottom = rect.bottom;
                    const bool right = GetColumnFlag(i) == 1;
                    if (right) work.right = Coordinate(std::min<long long>(x + w, kCsvMaxDrawnColumns) * c);
                    DrawCellText(dc->m_hDC, text, work, right, &widths);
                    work.right = rect.right;
                    --textsLeft;
                    charsLeft -= text.GetLength();
                }
                x += w + 1;
            }
        }
    } catch (const std::exception&) {
        ok = FALSE;
        m_drawFailed = TRUE;
    }
    dc->SelectObject(old);
    return ok;
}
