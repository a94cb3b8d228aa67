// Texts of the typed setting forms, shared by the settings store and the registry access:
// rectangles as "%d %d %d %d", points as "%d %d", doubles as "%.20g", quoted when they hold a
// blank, a comma or a TAB.
#pragma once

#include <windows.h>

#include "classlib/CArray.h"
#include "classlib/CString.h"
#include "classlib/Geometry.h"

// The text in one pair of double quotes when it holds a comma, a TAB or a blank.
CString QuoteIfBlank(LPCWSTR text);
// "%.20g".
CString FormatDouble20(double value);
// Every blank ends one item (empty items kept); the text after the last blank is the last item.
BOOL SplitBlankList(LPCWSTR text, CStringArray& items);
// Items 1..count of the blank list as decimal integers; a missing item gives 0.
void BlankListInts(LPCWSTR text, int* out, int count);
// Quotes stripped, then items 1 and 2 (or 1 to 4) as decimal integers; missing items give 0.
CPoint ParsePoint(LPCWSTR text);
CRect ParseRect(LPCWSTR text);
// "%d %d %d %d" and "%d %d", quoted.
CString RectToText(const RECT& r);
CString PointToText(POINT p);
