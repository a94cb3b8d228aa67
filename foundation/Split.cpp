/*
 * Splits texts into fields, joins lists back into texts, and rewrites line breaks and occurrences
 * of a text. The quote-aware splitters share QuoteAwareSplit, the line-break replacers share
 * ReplaceBreaks, and the CString forms convert to std::wstring and back. Most routines catch
 * std::bad_alloc and answer with FALSE or an empty result instead of throwing.
 */
#include "foundation/Split.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "foundation/StrUtil.h"

namespace {

// The quote-aware splitter behind SplitByChars, SplitWS, SplitAtChar and SplitLines.
std::vector<std::wstring> QuoteAwareSplit(const std::wstring& text, bool wholeString,
                                          const std::wstring& delim) {
    std::vector<std::wstring> fields;
    // An empty whole-string delimiter matches nowhere, so the text stays one field instead of
    // yielding empty fields without end.
    const size_t skip = wholeString ? delim.size() : 1;
    // Character mode finds the nearest of any delimiter character, whole-string mode the next full
    // occurrence; an empty delimiter finds nothing in either mode.
    auto findDelim = [&](size_t from) {
        if (delim.empty()) return std::wstring::npos;
        return wholeString ? text.find(delim, from) : text.find_first_of(delim, from);
    };
    size_t p = 0;
    for (;;) {
        size_t from = p;
        // For a field that opens with a double quote or an apostrophe, the delimiter search starts
        // after its closing quote, so delimiters inside stay in the field; the quotes themselves
        // stay in the field too.
        if (p < text.size() && (text[p] == L'"' || text[p] == L'\'')) {
            size_t close = text.find(text[p], p + 1);
            // An unclosed quote ends the loop, and the rest from p, quote included, becomes the
            // last field below.
            if (close == std::wstring::npos) break;
            from = close + 1;
        }
        size_t d = findDelim(from);
        if (d == std::wstring::npos) break;
        fields.push_back(text.substr(p, d - p));
        // Example: for text "a,,b" with delimiter ",", fields "a" and "" are pushed and p lands on
        // 'b'; no further delimiter is found, and "b" is added as the rest.
        p = d + skip;
    }
    // A delimiter at the very end leaves p at text.size(), so no empty last field is added; an
    // empty text yields no field at all.
    if (p < text.size()) fields.push_back(text.substr(p));
    return fields;
}

std::wstring ReplaceBreaks(const std::wstring& text, const std::wstring& spec) {
    std::wstring out;
    out.reserve(text.size());
    // The first character of spec replaces each CR and the remainder replaces each LF. Example:
    // spec ";|" turns "a\r\nb" into "a;|b", and a one-character spec drops every LF.
    const std::wstring lf = spec.size() > 1 ? spec.substr(1) : std::wstring();
    for (wchar_t c : text) {
        if (c == L'\r') {
            if (!spec.empty()) out += spec[0];
        } else if (c == L'\n') {
            out += lf;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

BOOL SplitByChars(const CString& text, CStringArray& out, LPCWSTR delims) {
    out.RemoveAll();
    try {
        // A null delims reads as empty, which gives the whole text as one field, or none when the
        // text is empty.
        for (auto& f : QuoteAwareSplit(text.str(), false, delims ? delims : L"")) out.Add(CString(f));
    } catch (const std::bad_alloc&) {
        out.RemoveAll();
        return FALSE;
    }
    return TRUE;
}

std::vector<std::wstring> SplitWS(const std::wstring& text, bool wholeString, const std::wstring& delim) {
    try {
        return QuoteAwareSplit(text, wholeString, delim);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::vector<std::wstring> SplitAtChar(const std::wstring& text, wchar_t delim) {
    return SplitWS(text, false, std::wstring(1, delim));
}

std::vector<std::wstring> SplitLines(LPCWSTR text, bool wholeString) {
    if (!text || !*text) return {};
    return SplitWS(text, wholeString, L"\r\n");
}

BOOL SplitByString(LPCWSTR text, CStringArray& out, LPCWSTR separator) {
    // An empty or null text appends nothing and still reports success.
    if (!text || !*text) return TRUE;
    const std::wstring s(text), sep(separator ? separator : L"");
    try {
        size_t p = 0;
        // An empty separator matches nowhere: the whole text is one field.
        if (!sep.empty()) {
            for (size_t d; (d = s.find(sep, p)) != std::wstring::npos; p = d + sep.size())
                out.Add(CString(s.substr(p, d - p)));
        }
        if (p < s.size()) out.Add(CString(s.substr(p)));
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

BOOL JoinStringArray(const CStringArray& items, CString& out, LPCWSTR separator) {
    const std::wstring sep(separator ? separator : L"");
    try {
        std::wstring s = out.str();
        for (const CString& item : items) {
            s += item.str();
            s += sep;
        }
        // The separator left after the last item is cut off; with no items, a separator at the end
        // of out's earlier text is cut instead.
        if (!sep.empty() && s.ends_with(sep)) s.resize(s.size() - sep.size());
        s += L"\r\n";
        out = s;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

std::wstring JoinWS(const std::vector<std::wstring>& items, LPCWSTR separator) {
    const wchar_t* sep = separator ? separator : L"";
    try {
        std::wstring s;
        for (size_t i = 0; i < items.size(); ++i) {
            // The separator goes before every item but the first, so none trails.
            if (i) s += sep;
            s += items[i];
        }
        return s;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::wstring JoinLines(const std::vector<std::wstring>& items) {
    try {
        std::wstring s;
        for (const auto& item : items) {
            s += item;
            s += L"\r\n";
        }
        // An empty list still yields one line break.
        if (items.empty()) s = L"\r\n";
        return s;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

CString ReplaceLineBreaks(const CString& text, const CString& spec) {
    try {
        return CString(ReplaceBreaks(text.str(), spec.str()));
    } catch (const std::bad_alloc&) {
        return CString();
    }
}

std::wstring ReplaceLineBreaks(const std::wstring& text, const std::wstring& spec) {
    try {
        return ReplaceBreaks(text, spec);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::wstring ReplaceAll(LPCWSTR text, LPCWSTR oldText, LPCWSTR newText) {
    try {
        const std::wstring s(text ? text : L""), from(oldText ? oldText : L""), to(newText ? newText : L"");
        // An empty text or an empty oldText is returned as it is.
        if (s.empty() || from.empty()) return s;
        // Searching the lower-cased copy finds the earliest occurrence in any case, exact ones
        // included, so none is passed over; the search resumes after the replaced occurrence,
        // so a replacement that holds the searched text cannot be found again.
        const std::wstring low = ToLowerWS(s), lowFrom = ToLowerWS(from);
        std::wstring out;
        size_t p = 0;
        // ToLowerWS lowers one character to one, so positions found in low line up with those in
        // s. Example: "Ab ab" with oldText "AB" and newText "x" gives "x x".
        for (size_t hit; p < s.size() && (hit = low.find(lowFrom, p)) != std::wstring::npos;
             p = hit + from.size()) {
            out.append(s, p, hit - p);
            out += to;
        }
        if (p < s.size()) out.append(s, p, std::wstring::npos);
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

BOOL SortStrings(CStringArray& items) {
    // The sort is stable, so items that Collate calls equal keep their relative order.
    std::stable_sort(items.begin(), items.end(),
                     [](const CString& a, const CString& b) { return a.Collate(b) < 0; });
    return TRUE;
}

BOOL RemoveDuplicates(CStringArray& items) {
    try {
        std::unordered_set<std::wstring> seen;
        std::vector<CString> kept;
        for (const CString& s : items)
            if (seen.insert(s.str()).second) kept.push_back(s);
        // The array is replaced only after the whole pass, so a failed allocation leaves items
        // untouched.
        items.vec().swap(kept);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

std::vector<std::wstring> RemoveEmptyStrings(const std::vector<std::wstring>& items) {
    std::vector<std::wstring> r;
    for (const auto& s : items)
        if (!s.empty()) r.push_back(s);
    return r;
}

BOOL ReverseStringArray(CStringArray& items) {
    std::reverse(items.begin(), items.end());
    return TRUE;
}

namespace {

// True when tail is empty or when text ends with it exactly.
bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

BOOL JoinEachEnded(const CStringArray& items, CString& out, LPCWSTR separator) {
    const std::wstring sep = separator ? separator : L"";
    std::wstring text = out.str();
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        text += items[i].str();
        // The check looks at the whole text built so far, so an item that already ends with the
        // separator gets none added; with an empty separator nothing is ever added.
        if (!EndsWith(text, sep)) text += sep;
    }
    out = text;
    return TRUE;
}
