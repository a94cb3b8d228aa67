// The escaped form in which settings values are stored one to a line, and the small quote
// operations. The splitters and joiners that go with it are in foundation/Split.h.
//
// Escapers write TAB, LF, CR, '"', '\'', ',' and '\\' as "\t", "\n", "\r", "\x22", "\x27",
// "\x2c" and "\\" (the std::wstring escaper writes the backslash as "\x5c"). Unescapers also
// accept "\x20", "\x0d", "\x0a" and "\x09" (and the std::wstring one "\x5c"); any other
// backslash reads as " 'Error!' ".
#pragma once

#include <windows.h>

#include <string>

#include "classlib/CString.h"
#include "foundation/Split.h"

CString EscapeText(LPCWSTR text);
std::wstring EscapeTextWS(LPCWSTR text);
CString UnescapeText(LPCWSTR text);
std::wstring UnescapeTextWS(LPCWSTR text);

// Without one pair of enclosing double quotes or apostrophes; else the text unchanged.
CString StripQuotes(LPCWSTR text);
// c + text + c.
std::wstring Surround(const std::wstring& text, wchar_t c);
// open + text + its partner ('<' '>', '[' ']', '{' '}', '(' ')'); other characters close
// with themselves.
std::wstring EncloseInBrackets(const std::wstring& text, wchar_t open);

// StripQuotes under the name the CSV readers give it.
inline CString UnquoteCsvField(LPCWSTR text) { return StripQuotes(text); }
