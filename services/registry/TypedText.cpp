/*
 * Formats and parses the blank-separated texts of points, rectangles and doubles; parsing goes
 * through SplitBlankList and BlankListInts, and formatting through QuoteIfBlank.
 */
#include "services/registry/TypedText.h"

#include <cwchar>
#include <string>

#include "foundation/Escape.h"

CString QuoteIfBlank(LPCWSTR text) {
    CString s(text);
    if (s.FindOneOf(L", \t") >= 0) return L"\"" + s + L"\"";
    return s;
}

CString FormatDouble20(double value) {
    CString s;
    s.Format(L"%.20g", value);
    return s;
}

BOOL SplitBlankList(LPCWSTR text, CStringArray& items) {
    items.RemoveAll();
    // The added blank ends the last item like the others: "1  2" gives "1", "" and "2", and an
    // empty or null text gives one empty item.
    std::wstring rest = std::wstring(text ? text : L"") + L' ';
    size_t start = 0;
    for (size_t blank; (blank = rest.find(L' ', start)) != std::wstring::npos; start = blank + 1)
        items.Add(CString(rest.substr(start, blank - start)));
    return TRUE;
}

void BlankListInts(LPCWSTR text, int* out, int count) {
    CStringArray items;
    SplitBlankList(text, items);
    // Empty items, like missing ones, give 0 through _wtoi.
    for (int i = 0; i < count; ++i) out[i] = i < items.GetSize() ? _wtoi(items[i]) : 0;
}

CPoint ParsePoint(LPCWSTR text) {
    int v[2];
    BlankListInts(StripQuotes(text), v, 2);
    return CPoint(v[0], v[1]);
}

CRect ParseRect(LPCWSTR text) {
    int v[4];
    BlankListInts(StripQuotes(text), v, 4);
    return CRect(v[0], v[1], v[2], v[3]);
}

CString RectToText(const RECT& r) {
    CString s;
    s.Format(L"%d %d %d %d", static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
             static_cast<int>(r.bottom));
    // The text always holds blanks, so it always comes back in double quotes, for example 1 2 3 4
    // quoted.
    return QuoteIfBlank(s);
}

CString PointToText(POINT p) {
    CString s;
    s.Format(L"%d %d", static_cast<int>(p.x), static_cast<int>(p.y));
    return QuoteIfBlank(s);
}
