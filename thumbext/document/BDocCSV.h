// The table document of the CSV kinds: the decoded text of a file split into records, the first
// record the header row and every later one a data row of cells; every column measured in
// display columns and marked when its data look numeric. It can turn its rows back into CSV
// lines or into a text of aligned columns. BDocCSV1 is one row. The drawing of the table is
// BDocCSV_D.
//
// Every CSV kind is split at commas unless the separator is set ("tsv" and "ssv" files too).
// A cell keeps its quote characters exactly as they stood in the file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "classlib/CArray.h"
#include "classlib/CString.h"
#include "foundation/Split.h"  // ReplaceLineBreaks(text, replacement)
#include "thumbext/document/BaseDoc.h"

// Limits of a table picture. Explorer asks for a picture of every file it lists; these keep a
// pathological file (millions of tiny cells, one endless line) from costing the shell seconds of
// drawing, hundreds of megabytes of memory or a cache picture of that size. A table within them
// is loaded and drawn whole.
//
// Data rows that a loaded table keeps and that a picture draws.
inline constexpr int kCsvMaxDrawnRows = 10000;
// How far a row is drawn, in character units from its left edge: a cell that would start there
// or further right is left out, and a cell's text is cut there. A loaded row keeps at most this
// many cells, since every cell moves the next one at least one unit to the right.
inline constexpr int kCsvMaxDrawnColumns = 1024;
// Cells that a loaded table keeps (header row included; the rows after the one that would pass
// it are left out) and cell texts that a picture draws.
inline constexpr int kCsvMaxCells = 250000;
// Characters that a picture draws in all.
inline constexpr int kCsvMaxDrawnChars = 2000000;
// The aligned text of a table (GetColumnTexts) is at most this many times the table's characters,
// plus kCsvAlignedSlack: ordinary tables come to a few times their size.
inline constexpr unsigned long long kCsvAlignedGrowth = 16;
inline constexpr unsigned long long kCsvAlignedSlack = 1u << 20;

using CIntArray = CArray<int, int>;

// The records of a CSV text. Outside quotes, CR LF, a lone CR or a lone LF ends a record (the
// break is dropped); a double quote or an apostrophe opens a stretch that runs to the next one
// of its kind, line breaks included. Every ended record counts, empty ones too; the text after
// the last break counts only when it is not empty.
std::vector<std::wstring> SplitCsvRecords(const std::wstring& text);
// The same, stopping after maxRecords records.
std::vector<std::wstring> SplitCsvRecords(const std::wstring& text, std::size_t maxRecords);
// Replaces the target's content by the list; FALSE when no target is given.
BOOL CopyToStringArray(const std::vector<std::wstring>& list, CStringArray* target);
// A cell enclosed in like quotes: more than one character, first and last a '"' or a '\''.
BOOL IsEnclosedCell(const CString& cell);
// Without its leading and trailing white space and NULs, the text is empty or made only of
// digits, blanks, '"', '\'', '+', ',', '-', '.', 'E' and 'e'.
BOOL IsNumberText(const std::wstring& text);

// One row of a table: the cells are the lines of BDocText.
class BDocCSV1 : public BDocText {
public:
    BDocCSV1() = default;
    ~BDocCSV1() override;

    virtual CString GetHeaderText() { return L"Base,Class"; }
    virtual CString GetRecordText() { return L"Data,Item"; }
    virtual CString GetLabel() { return m_label; }
    virtual BOOL SetLabel(LPCWSTR label) {
        m_label = label;
        return TRUE;
    }

private:
    CString m_label;
};

class BDocCSV : public BDoc_Draw {
public:
    BDocCSV() = default;
    ~BDocCSV() override;

    // DeleteContents, then ClearRows; TRUE.
    BOOL Clear() override;
    // ReadRecords, then LinesToRows. FALSE (and an empty table) when the text could not be read.
    BOOL ReadContents(CArchive& ar) override;
    // Into a file named ".txt": the aligned columns; else the rows as CSV lines.
    BOOL WriteContents(CArchive& ar) override;
    // The number of data rows (the header row does not count).
    int GetLineCount() override { return static_cast<int>(m_rows.GetSize()); }

    // Deletes every row; empties the rows, widths and flags. TRUE.
    virtual BOOL ClearRows();
    virtual int GetHeaderRowCount() { return static_cast<int>(m_headerRows.GetSize()); }
    // Null when there is no header row.
    virtual BDocCSV1* GetHeaderRow();
    // Takes ownership of row. A row it replaces is not deleted: it stays the caller's.
    virtual BOOL SetHeaderRow(BDocCSV1* row);
    virtual BOOL DeleteHeaderRow();
    // Null when index < 0 or not below the number of data rows.
    virtual BDocCSV1* GetRow(int index);
    // Takes ownership of row (also when the index is negative: then it is deleted, FALSE). A row
    // it replaces is not deleted: it stays the caller's.
    virtual BOOL SetRow(int index, BDocCSV1* row);
    virtual BOOL DeleteRow(int index);
    virtual BOOL SetSeparator(LPCWSTR separator) {
        m_separator = separator;
        return TRUE;
    }
    virtual CString GetSeparator() { return m_separator; }
    // Appends one aligned line per row, the header row first. FALSE when memory ran out, or
    // (appending nothing) when the aligned text would be more than kCsvAlignedGrowth times the
    // table's own characters plus kCsvAlignedSlack.
    virtual BOOL GetColumnTexts(CStringArray& out);
    virtual CDWordArray& GetColumnWidths() { return m_widths; }
    virtual CIntArray& GetColumnFlags() { return m_flags; }
    // The rows from the lines (line 0 the header row), then ComputeColumns. Keeps at most
    // kCsvMaxDrawnColumns cells of a row and kCsvMaxCells cells in all.
    virtual BOOL LinesToRows();
    // The lines from the rows, as CSV lines ended by CR LF.
    virtual BOOL RowsToLines();
    // The lines become the records of the archive's text (at most kThumbReadLimit bytes of it,
    // at most 1 + kCsvMaxDrawnRows records). FALSE when the text could not be read.
    virtual BOOL ReadRecords(CArchive& ar);
    // Widths (display columns of the widest cell, header row included) and numeric flags (1 when
    // every data cell passes IsNumberText) of every column.
    virtual BOOL ComputeColumns();
    // 0 for an index outside the arrays.
    virtual UINT GetColumnWidth(int index);
    virtual int GetColumnFlag(int index);
    // "Base,Class" + the header suffix, then "Data,Item" for every data row.
    virtual BOOL LinesFromRowTexts();
    // A new empty row, owned by the caller.
    virtual BDocCSV1* NewRow() { return new (std::nothrow) BDocCSV1; }
    virtual CString GetHeaderSuffix() { return m_headerSuffix; }
    virtual BOOL SetHeaderSuffix(LPCWSTR suffix) {
        m_headerSuffix = suffix;
        return TRUE;
    }
    virtual BDocCSV1* RowAt(int index) { return GetRow(index); }

protected:
    CString m_separator;
    CArray<BDocCSV1*, BDocCSV1*> m_headerRows;
    CArray<BDocCSV1*, BDocCSV1*> m_rows;
    CDWordArray m_widths;
    CIntArray m_flags;
    CString m_headerSuffix;
};
