// Small stateless operations on single texts: file-name-safe forms, display widths of mixed
// Japanese text, case-blind searches, trimming, hexadecimal dumps and character-class maps.
// Functions ending in WS work on std::wstring; the others on CString or wide C texts.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/CArray.h"
#include "classlib/CString.h"

// Tabs, line breaks, quotes, path separators and wildcards replaced; the length is kept.
CString MakeSafeFileName(const CString& text);

// Display columns: U+0000-U+007F and U+FF61-U+FF9F count 1, every other character 2.
int DisplayWidth(const CString& text);

// The head of text that fits in width columns (a wide character that would straddle the limit
// is left out); with pad != 0 it is padded with pad up to width columns. width <= 0 gives "".
CString TruncateToWidth(const CString& text, int width, wchar_t pad = 0);
// Exactly width columns: right-aligned with blanks in front, or cut and blank-padded.
CString AlignRightToWidth(const CString& text, int width);

// The first exact occurrence, else the first occurrence ignoring case; -1 when absent.
int FindNoCase(LPCWSTR text, LPCWSTR what);
// The same from start; an exact occurrence anywhere after start wins over a case-blind one.
// std::wstring::npos when absent.
size_t FindNoCaseWS(const std::wstring& text, const std::wstring& what, size_t start = 0);
BOOL EqualsNoCase(const std::wstring& a, const std::wstring& b);
// Lower-cased with the run time's towlower (current locale).
std::wstring ToLowerWS(const std::wstring& text);

// c == 0 trims white space and NUL characters; any other c trims that character.
std::wstring TrimWS(const std::wstring& text);
std::wstring TrimLeftWS(const std::wstring& text, wchar_t c = 0);
std::wstring TrimRightWS(const std::wstring& text, wchar_t c = 0);

// Every element in lower-case hex, each followed by its blanks ("%02x ", "%04x  ", "%08x    ").
CString HexDumpBytes(const CByteArray& data);
CString HexDumpWords(const CWordArray& data);
CString HexDumpDWords(const CDWordArray& data);
CString HexDumpUInts(const CUIntArray& data);

// TRUE when every character is a decimal digit (also for the empty text).
BOOL IsAllDigits(const CString& text);
// Trimmed at both ends, then every blank (U+0020) removed.
CString RemoveBlanks(const CString& text);
// A table cell made plain: control characters to blanks, blanks and commas handled, a lone
// U+3000 emptied. *hadControl is set when the text held a control character (except for a
// text that is exactly CR LF), *replaced whenever one was replaced. Both start at 0.
CString CleanFieldText(const CString& text, int* hadControl = nullptr, int* replaced = nullptr);

// Mapped with the user's default locale; the text unchanged when the mapping fails.
CString ToFullWidth(LPCWSTR text);
// Hiragana to katakana, then to half-width forms.
CString ToHalfWidthKatakana(LPCWSTR text);
// Half-width kana typed with the kana lock on turned back into the ASCII of the same keys.
CString KanaKeysToAscii(LPCWSTR text);

// Walks the storage of text byte by byte with the run time's multibyte lead-byte test
// (_ismbblead, so the result follows the ANSI code page), stepping two bytes after a lead
// byte. Only the first GetLength() bytes are looked at.
// The number of lead bytes met.
int CountLeadBytes(const CString& text);
// n minus the lead bytes met within the first n bytes (n clamped to 0..GetLength()).
int CountMultiByteChars(const CString& text, int n);
// The byte offset reached after n steps (stops at GetLength() bytes).
int MultiByteOffset(const CString& text, int n);
