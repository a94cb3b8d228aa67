/*
 * Turns decoded CSV text into a table and back. SplitRecords cuts the text into records and
 * SplitCells cuts each record into cells. LinesToRows stores record 0 as the header row and the
 * rest as data rows, and the table owns each row until ClearRows deletes it. ComputeColumns must
 * run after the rows are set, because GetColumnTexts and the drawing read widths and flags only
 * through GetColumnWidth and GetColumnFlag, which give 0 for a column they lack. RowsToLines and
 * GetColumnTexts write the rows back out, as CSV lines or as aligned text, and limits on rows,
 * cells and aligned size keep the work in proportion to the kept table.
 */
#include "thumbext/document/BDocCSV.h"

#include <algorithm>
#include <climits>
#include <cwctype>
#include <memory>
#include <utility>

#include "classlib/CArchive.h"
#include "foundation/Escape.h"
#include "foundation/StrUtil.h"
#include "foundation/TextFile.h"

namespace {

const wchar_t kDefaultSeparator[] = L",";
const wchar_t kTwoBlanks[] = L"  ";

// The cells of a line at any character of delims, as SplitByChars cuts them (a cell that begins
// with a quote runs to the next like quote, then to the next delimiter; a delimiter at the end
// adds no cell; an unclosed quote makes the rest one cell), stopping after maxCells cells.
void SplitCells(const std::wstring& text, const std::wstring& delims, size_t maxCells, CStringArray& out) {
    out.RemoveAll();
    auto& cells = out.vec();
    const size_t n = text.size();
    size_t p = 0;
    while (cells.size() < maxCells) {
        size_t from = p;
        // A quote opening the cell hides delimiters up to the next like quote, but the cell still
        // starts at p, so the quotes stay in it. Example: splitting a,"b,c",d at "," gives a, then
        // "b,c" with its quotes, then d.
        if (p < n && (text[p] == L'"' || text[p] == L'\'')) {
            const size_t close = text.find(text[p], p + 1);
            // An unclosed quote stops the loop, and the tail below then becomes one cell from p to
            // the end.
            if (close == std::wstring::npos) break;
            from = close + 1;
        }
        // Every character of delims is a delimiter; with no delimiters the whole line falls to the
        // tail as one cell.
        const size_t d = delims.empty() ? std::wstring::npos : text.find_first_of(delims, from);
        if (d == std::wstring::npos) break;
        cells.emplace_back(text.data() + p, static_cast<int>(d - p));
        p = d + 1;
    }
    // The tail counts only when it is not empty, so an empty line has no cells and "a," has one.
    if (p < n && cells.size() < maxCells) cells.emplace_back(text.data() + p, static_cast<int>(n - p));
}

bool IsNumberChar(wchar_t c) {
    // Only characters below 0xFF are tested, so wide digits and letters make the text non-numeric.
    if (c >= 0xFF) return false;
    if (iswdigit(c)) return true;
    switch (c) {
        case L' ':
        case L'"':
        case L'\'':
        case L'+':
        case L',':
        case L'-':
        case L'.':
        case L'E':
        case L'e':
            return true;
        default:
            return false;
    }
}

bool IsTrimmed(wchar_t c) { return c == L'\0' || iswspace(c); }

// Width and precision of the aligned text, kept where CString's int lengths can hold them.
int ClampWidth(UINT w) { return static_cast<int>(std::min<UINT>(w, INT_MAX / 2)); }

// One column of GetColumnTexts: w + 1 display columns ending in a blank.
CString AlignedPiece(const CString& cell, UINT width, int flag) {
    const CString text = ReplaceLineBreaks(UnquoteCsvField(cell), kTwoBlanks);
    const int w = ClampWidth(width);
    const int len = text.GetLength();
    // Flag 1 (a numeric column) right-aligns and any other flag left-aligns. Example with width 5:
    // "12" becomes three blanks, "12" and a blank for flag 1, and "12" with four blanks for flag
    // 0.
    if (flag == 1) {
        // "%*s ": blanks in front up to w characters; a wide character takes back one blank.
        CString piece = CString(L' ', std::max(0, w - len)) + text + L' ';
        // A display width above the length means wide characters, and that many front blanks are
        // removed so the piece keeps w + 1 columns. A text longer than w gets no front blanks and
        // is not cut.
        const int drop = std::min(DisplayWidth(text) - len, piece.GetLength());
        return drop > 0 ? piece.Mid(drop) : piece;
    }
    // "%-*.*s ": at most w characters, blank-padded to w, one more blank; then w + 1 columns.
    CString piece = text.Left(w);
    // Pads to w + 1 characters; the truncation then brings the piece back to w + 1 display columns
    // when wide characters make it wider.
    piece += CString(L' ', w - piece.GetLength() + 1);
    return TruncateToWidth(piece, w + 1, L' ');
}

template <typename Add>
void SplitRecords(const wchar_t* text, size_t n, size_t maxRecords, Add add) {
    // Zero records asked means none, not unlimited; the unlimited overload passes the largest
    // size_t instead.
    if (maxRecords == 0) return;
    size_t start = 0, count = 0;
    bool inDouble = false, inSingle = false;
    // A record is always one unbroken stretch of the text: only its ending break is dropped.
    for (size_t i = 0; i < n; ++i) {
        const wchar_t c = text[i];
        // Inside a quote only the same quote character closes it, so an apostrophe inside double
        // quotes, and line breaks inside either, stay in the record.
        if (inDouble) {
            if (c == L'"') inDouble = false;
        } else if (inSingle) {
            if (c == L'\'') inSingle = false;
        } else if (c == L'"') {
            inDouble = true;
        } else if (c == L'\'') {
            inSingle = true;
        } else if (c == L'\r' || c == L'\n') {
            add(text + start, i - start);
            // CR LF is one break: the LF is skipped so it does not end an extra empty record.
            // Example: "a\r\nb\n\nc" gives a, b, an empty record and c.
            if (c == L'\r' && i + 1 < n && text[i + 1] == L'\n') ++i;
            start = i + 1;
            // Returning right after a break leaves the remainder unread, and the trailing piece
            // below is not added.
            if (++count == maxRecords) return;
        }
    }
    // Text after the last break, including an unclosed quoted stretch, becomes the final record.
    if (start < n) add(text + start, n - start);
}

}  // namespace

std::vector<std::wstring> SplitCsvRecords(const std::wstring& text) {
    return SplitCsvRecords(text, static_cast<size_t>(-1));
}

std::vector<std::wstring> SplitCsvRecords(const std::wstring& text, std::size_t maxRecords) {
    std::vector<std::wstring> records;
    // Running out of memory while copying gives an empty list rather than a partial one.
    try {
        SplitRecords(text.data(), text.size(), maxRecords,
                     [&](const wchar_t* p, size_t n) { records.emplace_back(p, n); });
    } catch (const std::exception&) {
        records.clear();
    }
    return records;
}

BOOL CopyToStringArray(const std::vector<std::wstring>& list, CStringArray* target) {
    if (!target) return FALSE;
    try {
        // The copy is filled apart and then swapped in, so a failure never leaves the target half
        // replaced; the target is emptied instead.
        CStringArray fresh;
        fresh.vec().reserve(list.size());
        for (const auto& item : list) fresh.vec().emplace_back(item);
        target->vec().swap(fresh.vec());
    } catch (const std::exception&) {
        target->RemoveAll();
        return FALSE;
    }
    return TRUE;
}

BOOL IsEnclosedCell(const CString& cell) {
    const int n = cell.GetLength();
    // A lone quote character is not enclosed, even though it is both the first and the last
    // character.
    return n > 1 && cell[0] == cell[n - 1] && (cell[0] == L'"' || cell[0] == L'\'');
}

BOOL IsNumberText(const std::wstring& text) {
    size_t b = 0, e = text.size();
    while (b < e && IsTrimmed(text[b])) ++b;
    while (e > b && IsTrimmed(text[e - 1])) --e;
    // Empty or all-blank text counts as a number, so empty cells do not stop a column from being
    // numeric.
    for (size_t i = b; i < e; ++i)
        if (!IsNumberChar(text[i])) return FALSE;
    return TRUE;
}

// ---- BDocCSV1 -------------------------------------------------------------------------------

BDocCSV1::~BDocCSV1() { DeleteContents(); }

// ---- BDocCSV --------------------------------------------------------------------------------

BDocCSV::~BDocCSV() {
    DeleteContents();
    ClearRows();
}

BOOL BDocCSV::Clear() {
    DeleteContents();
    ClearRows();
    return TRUE;
}

BOOL BDocCSV::ReadContents(CArchive& ar) {
    // A table of what was read before a failure would picture only part of the file.
    if (!ReadRecords(ar) || !LinesToRows()) {
        // Clear empties both the text and the rows.
        Clear();
        return FALSE;
    }
    return TRUE;
}

BOOL BDocCSV::WriteContents(CArchive& ar) {
    // Only the archive's extension picks the format, compared without regard to case.
    if (ArchiveFileExtension(ar).CompareNoCase(L"txt") == 0) {
        CStringArray texts;
        if (!GetColumnTexts(texts)) return FALSE;
        return ArchiveLines(ar, texts, FALSE);
    }
    if (!RowsToLines()) return FALSE;
    return ArchiveLines(ar, m_lines, FALSE);
}

BOOL BDocCSV::ClearRows() {
    // Loops here and below meet null entries; deleting a null pointer does nothing.
    for (BDocCSV1* row : m_headerRows) delete row;
    for (BDocCSV1* row : m_rows) delete row;
    m_headerRows.RemoveAll();
    m_rows.RemoveAll();
    m_widths.RemoveAll();
    m_flags.RemoveAll();
    return TRUE;
}

BDocCSV1* BDocCSV::GetHeaderRow() { return m_headerRows.IsEmpty() ? nullptr : m_headerRows[0]; }

BOOL BDocCSV::SetHeaderRow(BDocCSV1* row) {
    try {
        // Slot 0 is overwritten, and a row already there is not deleted here.
        m_headerRows.SetAtGrow(0, row);
    } catch (const std::exception&) {
        delete row;
        return FALSE;
    }
    return TRUE;
}

BOOL BDocCSV::DeleteHeaderRow() {
    if (!m_headerRows.IsEmpty()) {
        delete m_headerRows[0];
        m_headerRows.RemoveAt(0);
    }
    return TRUE;
}

BDocCSV1* BDocCSV::GetRow(int index) {
    if (index < 0 || index >= m_rows.GetSize()) return nullptr;
    return m_rows[index];
}

BOOL BDocCSV::SetRow(int index, BDocCSV1* row) {
    if (index < 0) {
        delete row;
        return FALSE;
    }
    try {
        // Growing past the end leaves gaps, which is why loops over m_rows skip null entries.
        m_rows.SetAtGrow(index, row);
    } catch (const std::exception&) {
        delete row;
        return FALSE;
    }
    return TRUE;
}

BOOL BDocCSV::DeleteRow(int index) {
    if (index >= 0 && index < m_rows.GetSize()) {
        delete m_rows[index];
        m_rows.RemoveAt(index);
    }
    return TRUE;
}

BOOL BDocCSV::GetColumnTexts(CStringArray& out) {
    // Every cell is padded to its column's width, so one very wide cell makes every row as long
    // as itself: such a table is refused, so that the work and the memory stay in proportion to
    // the table.
    unsigned long long table = 0, aligned = 0;
    // Each cell adds its length plus one to table. It adds its column width, one blank and its
    // length to aligned, which bounds the aligned piece even when a right-aligned text outgrows
    // its width.
    auto measure = [&](BDocCSV1* row) {
        const CStringArray& cells = row->GetLines();
        for (int i = 0; i < static_cast<int>(cells.GetSize()); ++i) {
            const unsigned long long len = static_cast<unsigned long long>(cells[i].GetLength());
            table += len + 1;
            aligned += GetColumnWidth(i) + 1ull + len;
        }
    };
    if (BDocCSV1* header = GetHeaderRow()) measure(header);
    for (BDocCSV1* row : m_rows)
        if (row) measure(row);
    // Example: one 100000-character cell in a column with 10000 one-character cells brings aligned
    // to about 10000 x 100002, near a billion. The limit is 16 x about 120000 + 1048576, near
    // three million, so the table is refused.
    if (aligned > kCsvAlignedGrowth * table + kCsvAlignedSlack) return FALSE;
    try {
        auto addRow = [&](BDocCSV1* row) {
            CString line;
            const CStringArray& cells = row->GetLines();
            for (int i = 0; i < static_cast<int>(cells.GetSize()); ++i)
                line += AlignedPiece(cells[i], GetColumnWidth(i), GetColumnFlag(i));
            // Lines are appended to out, which is not cleared first.
            out.Add(line);
        };
        if (BDocCSV1* header = GetHeaderRow()) addRow(header);
        for (BDocCSV1* row : m_rows)
            if (row) addRow(row);
    } catch (const std::exception&) {
        return FALSE;
    }
    return TRUE;
}

BOOL BDocCSV::LinesToRows() {
    // An empty separator falls back to a comma, and each character of a longer separator splits on
    // its own.
    if (m_separator.IsEmpty()) m_separator = kDefaultSeparator;
    ClearRows();
    try {
        const std::wstring& separator = m_separator.str();
        // Record 0 is the header, so up to kCsvMaxDrawnRows + 1 lines are split.
        const int count = std::min<int>(static_cast<int>(m_lines.GetSize()), kCsvMaxDrawnRows + 1);
        size_t cellsLeft = kCsvMaxCells;
        for (int i = 0; i < count; ++i) {
            auto row = std::make_unique<BDocCSV1>();
            SplitCells(m_lines[i].str(), separator, kCsvMaxDrawnColumns, row->GetLines());
            const size_t cells = static_cast<size_t>(row->GetLines().GetSize());
            // The row that would pass the cell budget is dropped along with all later rows: the
            // unique_ptr frees it, and the rows kept so far stay.
            if (cells > cellsLeft) break;
            cellsLeft -= cells;
            // Both take the row over, also when they fail.
            if (!(i == 0 ? SetHeaderRow(row.release()) : SetRow(i - 1, row.release())))
                throw std::bad_alloc();
        }
    } catch (const std::exception&) {
        ClearRows();
        return FALSE;
    }
    return ComputeColumns();
}

BOOL BDocCSV::RowsToLines() {
    if (m_separator.IsEmpty()) m_separator = kDefaultSeparator;
    m_lines.RemoveAll();
    try {
        auto lineOf = [&](BDocCSV1* row) {
            CStringArray cells;
            cells.Copy(row->GetLines());
            for (CString& cell : cells) {
                // A cell holding any separator character that is not already enclosed is wrapped
                // in double quotes, so splitting the line again gives one cell; quotes inside it
                // are left as they are.
                if (!IsEnclosedCell(cell) && cell.FindOneOf(m_separator) >= 0) cell = L'"' + cell + L'"';
            }
            CString line;
            if (!JoinStringArray(cells, line, m_separator)) throw std::bad_alloc();
            return line;
        };
        // Line indexes follow the rows: the header goes at 0 and data row j at j + 1.
        if (BDocCSV1* header = GetHeaderRow()) m_lines.SetAtGrow(0, lineOf(header));
        for (int j = 0; j < static_cast<int>(m_rows.GetSize()); ++j)
            if (BDocCSV1* row = m_rows[j]) m_lines.SetAtGrow(j + 1, lineOf(row));
    } catch (const std::exception&) {
        m_lines.RemoveAll();
        return FALSE;
    }
    return TRUE;
}

namespace {

// Whether a start of a text holds the records a table keeps, the last one ended by its break:
// then the rest of the text changes none of them.
bool HoldsKeptRecords(const std::wstring& start) {
    // One header plus kCsvMaxDrawnRows data records is all that LinesToRows keeps.
    const size_t most = static_cast<size_t>(kCsvMaxDrawnRows) + 1;
    size_t count = 0, end = 0;
    SplitRecords(start.data(), start.size(), most, [&](const wchar_t* p, size_t n) {
        ++count;
        end = static_cast<size_t>(p - start.data()) + n;
    });
    // end < size means a break character follows the last kept record, so more text cannot extend
    // it. The trailing piece of a text without a final break also adds to count, but it ends at
    // the size and so fails this test.
    return count == most && end < start.size();
}

}  // namespace

BOOL BDocCSV::ReadRecords(CArchive& ar) {
    m_lines.RemoveAll();
    std::wstring t;
    // Only the records kept are decoded of a long table.
    if (!ReadDocumentTextStart(ar, t, &HoldsKeptRecords)) return FALSE;
    // Records stop at the first NUL; without one, find gives npos and the whole text is used.
    const size_t len = std::min(t.size(), t.find(L'\0'));
    try {
        CStringArray records;
        SplitRecords(t.data(), len, static_cast<size_t>(kCsvMaxDrawnRows) + 1,
                     [&](const wchar_t* p, size_t n) { records.vec().emplace_back(p, static_cast<int>(n)); });
        m_lines.vec().swap(records.vec());
    } catch (const std::exception&) {
        return FALSE;
    }
    return TRUE;
}

BOOL BDocCSV::ComputeColumns() {
    m_widths.RemoveAll();
    m_flags.RemoveAll();
    try {
        size_t n = 0;
        // The column count is the most cells of any row, so a short row leaves its later columns
        // to be measured from other rows.
        if (BDocCSV1* header = GetHeaderRow()) n = static_cast<size_t>(header->GetLines().GetSize());
        for (BDocCSV1* row : m_rows)
            if (row) n = std::max(n, static_cast<size_t>(row->GetLines().GetSize()));
        // Widths start at 0 and flags at 1, so a column counts as numeric until a data cell says
        // otherwise.
        m_widths.vec().assign(n, 0);
        m_flags.vec().assign(n, 1);
        auto& widths = m_widths.vec();
        auto& flags = m_flags.vec();
        if (BDocCSV1* header = GetHeaderRow()) {
            const CStringArray& cells = header->GetLines();
            for (size_t j = 0; j < static_cast<size_t>(cells.GetSize()); ++j)
                widths[j] = std::max<DWORD>(widths[j], static_cast<DWORD>(DisplayWidth(cells[j])));
        }
        for (BDocCSV1* row : m_rows) {
            if (!row) continue;
            const CStringArray& cells = row->GetLines();
            for (size_t k = 0; k < static_cast<size_t>(cells.GetSize()); ++k) {
                // Header cells widen columns above but are never tested for numbers, so a text
                // header over numeric data still right-aligns. A column with cells only in the
                // header keeps flag 1.
                widths[k] = std::max<DWORD>(widths[k], static_cast<DWORD>(DisplayWidth(cells[k])));
                // Once a flag is 0 it stays 0, and IsNumberText is not called again for that
                // column.
                if (flags[k] == 1) flags[k] = IsNumberText(cells[k].str()) ? 1 : 0;
            }
        }
    } catch (const std::exception&) {
        m_widths.RemoveAll();
        m_flags.RemoveAll();
        return FALSE;
    }
    return TRUE;
}

UINT BDocCSV::GetColumnWidth(int index) {
    // An index outside the array gives width 0.
    if (index < 0 || index >= m_widths.GetSize()) return 0;
    return m_widths[index];
}

int BDocCSV::GetColumnFlag(int index) {
    // Flag 0 for an unknown column means its pieces are left-aligned.
    if (index < 0 || index >= m_flags.GetSize()) return 0;
    return m_flags[index];
}

BOOL BDocCSV::LinesFromRowTexts() {
    DeleteContents();
    try {
        // NewRow gives null when memory runs out, and then no header line is written; the probe
        // row only supplies the header text and is deleted.
        if (BDocCSV1* probe = NewRow()) {
            AddLine(probe->GetHeaderText() + m_headerSuffix);
            delete probe;
        }
        // RowAt is virtual, and a null row adds no line.
        for (int i = 0; i < GetLineCount(); ++i)
            if (BDocCSV1* row = RowAt(i)) AddLine(row->GetRecordText());
    } catch (const std::exception&) {
        return FALSE;
    }
    return TRUE;
}
