// Splitting texts into fields and lines and joining them again, line-break and text
// replacement, and small operations on lists of strings, in the CString and std::wstring
// families.
//
// The quote-aware splitters (SplitByChars, SplitWS, SplitAtChar, SplitLines) keep a field that
// begins with '"' or '\'' whole up to its closing quote, delimiters inside it included; a
// field whose quote never closes runs to the end. Two adjacent delimiters give an empty field,
// a delimiter at the very end gives no empty last field, an empty text gives no field.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "classlib/CArray.h"
#include "classlib/CString.h"

// Fields at any one of the characters of delims; out is emptied first. TRUE.
BOOL SplitByChars(const CString& text, CStringArray& out, LPCWSTR delims);
// wholeString: fields at every occurrence of delim as a whole (an empty delim gives the whole
// text as one field); else at any one of the characters of delim.
std::vector<std::wstring> SplitWS(const std::wstring& text, bool wholeString, const std::wstring& delim);
std::vector<std::wstring> SplitAtChar(const std::wstring& text, wchar_t delim);
// The text up to its first NUL; wholeString: at every CR LF; else at every CR and every LF.
std::vector<std::wstring> SplitLines(LPCWSTR text, bool wholeString);
// No quote rules: fields at every occurrence of separator, appended to out (not emptied);
// empty fields between separators kept, an empty rest dropped. An empty separator appends the
// whole text as one field. TRUE.
BOOL SplitByString(LPCWSTR text, CStringArray& out, LPCWSTR separator);

// Every item followed by separator, the last separator dropped, then CR LF; appended to out.
BOOL JoinStringArray(const CStringArray& items, CString& out, LPCWSTR separator);
// The items with separator between each two.
std::wstring JoinWS(const std::vector<std::wstring>& items, LPCWSTR separator);
// Every item followed by CR LF; an empty list gives CR LF alone.
std::wstring JoinLines(const std::vector<std::wstring>& items);

// Every CR becomes spec's first character, every LF the rest of spec (an empty spec removes
// both).
CString ReplaceLineBreaks(const CString& text, const CString& spec);
std::wstring ReplaceLineBreaks(const std::wstring& text, const std::wstring& spec);
// Every occurrence of oldText, found without regard to case, replaced by newText as given.
// Replaced text is not searched again; an empty oldText leaves the text unchanged.
std::wstring ReplaceAll(LPCWSTR text, LPCWSTR oldText, LPCWSTR newText);

// Stable sort by CString::Collate. TRUE.
BOOL SortStrings(CStringArray& items);
// Later items equal (case-sensitive) to an earlier one removed; order kept. TRUE.
BOOL RemoveDuplicates(CStringArray& items);
std::vector<std::wstring> RemoveEmptyStrings(const std::vector<std::wstring>& items);
BOOL ReverseStringArray(CStringArray& items);

// Appends every item to out followed by separator, unless out already ends with it. TRUE.
BOOL JoinEachEnded(const CStringArray& items, CString& out, LPCWSTR separator);
// SplitByString under the name the extension's code gives it.
inline BOOL SplitString(LPCWSTR text, CStringArray& out, LPCWSTR separator) {
    return SplitByString(text, out, separator);
}
