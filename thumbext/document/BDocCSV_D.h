// The table document drawn as a table: one text line per data row (the header row only sizes
// the columns), cells one after the other in columns of fixed character width, numeric columns
// right-aligned. The extension builds one on the stack for a file of a CSV kind, loads it and
// records it with SaveAsEmf(cache, (0, 0)).
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <vector>

#include "classlib/CDC.h"
#include "thumbext/document/BDocCSV.h"

// The advance of each character in one font of a picture being recorded, asked of the context
// once per character: the platform's recorder asks it for every character of every text that
// comes without advances, and records the same values when they are given.
class CharWidths {
public:
    // For the font selected into dc now; only a picture recording context is served.
    explicit CharWidths(HDC dc);
    CharWidths(const CharWidths&) = delete;
    CharWidths& operator=(const CharWidths&) = delete;

    // The advances of s[0..n), and their sum in *total; null when dc is not the context and font
    // this was made for, or a width cannot be had (the caller then draws without them).
    const INT* Of(HDC dc, const wchar_t* s, int n, long long* total);

private:
    HDC m_dc;
    HGDIOBJ m_font;
    bool m_recording;
    std::array<std::unique_ptr<std::array<INT, 256>>, 256> m_pages;
    std::vector<INT> m_advances;
};

// One cell's text as the table picture draws it: what DrawText gives with DT_NOCLIP | DT_NOPREFIX
// (and DT_RIGHT when `right`), in fewer platform calls. With widths for the context (a picture
// being recorded) the text is recorded with its advances, asked once per character.
void DrawCellText(HDC dc, const CString& text, const RECT& rect, bool right, CharWidths* widths = nullptr);

class BDocCSV_D : public BDocCSV {
public:
    BDocCSV_D() = default;
    ~BDocCSV_D() override = default;

    // Draws the data rows from the top of the context's coordinates (whatever rect's top is),
    // row d at d row heights, in a font of CsvPointSize(GetLineCount()); nothing is clipped,
    // a cell's text runs on to the right. At most kCsvMaxDrawnRows rows, kCsvMaxDrawnColumns
    // character units of a row, kCsvMaxCells cell texts and kCsvMaxDrawnChars characters are
    // drawn. TRUE; FALSE only without a context or when memory ran out.
    BOOL Draw(CDC* dc, const RECT& rect) override;

    // Tenths of a point for a table of rows data rows: 120 from 30 rows on, else 3600 / rows
    // (no row counting as one).
    static int CsvPointSize(int rows);
};
