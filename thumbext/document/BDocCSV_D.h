// The table document drawn as a table: one text line per data row (the header row only sizes
// the columns), cells one after the other in columns of fixed character width, numeric columns
// right-aligned. The extension builds one on the stack for a file of a CSV kind, loads it and
// records it with SaveAsEmf(cache, (0, 0)).
#pragma once

#include <windows.h>

#include "classlib/CDC.h"
#include "thumbext/document/BDocCSV.h"

// One cell's text as the table picture draws it: what DrawText gives with DT_NOCLIP | DT_NOPREFIX
// (and DT_RIGHT when `right`), in fewer platform calls.
void DrawCellText(HDC dc, const CString& text, const RECT& rect, bool right);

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
