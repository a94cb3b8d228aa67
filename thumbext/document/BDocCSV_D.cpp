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
                    UINT format = DT_NOCLIP | DT_NOPREFIX;
                    work.left = Coordinate(x * c);
                    work.right = rect.right;
                    work.bottom = rect.bottom;
                    if (GetColumnFlag(i) == 1) {
                        work.right = Coordinate(std::min<long long>(x + w, kCsvMaxDrawnColumns) * c);
                        format |= DT_RIGHT;
                    }
                    dc->DrawText(text, work, format);
                    work.right = rect.right;
                    --textsLeft;
                    charsLeft -= text.GetLength();
                }
                x += w + 1;
            }
        }
    } catch (const std::exception&) {
        ok = FALSE;
        m_bDrawFailed = TRUE;
    }
    dc->SelectObject(old);
    return ok;
}
