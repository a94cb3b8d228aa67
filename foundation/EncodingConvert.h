// Converters between narrow texts (code page 932, UTF-8), byte buffers and the two string
// families (CString and std::wstring). Every one of them gives the empty result when the
// platform converter fails or the input is empty or null.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "classlib/CString.h"

// A NUL-terminated narrow text decoded with code page 932, whatever the ANSI code page is.
std::wstring SjisToWString(const char* text);
CString SjisToWide(const char* text);

// count bytes decoded as UTF-8 (count -1: up to the first zero byte); the text ends at the
// first NUL character.
CString Utf8ToCString(const char* bytes, int count);
inline CString Utf8ToCString(const unsigned char* bytes, int count) {
    return Utf8ToCString(reinterpret_cast<const char*>(bytes), count);
}
std::wstring Utf8ToWide(const char* bytes, int count);

// The characters before the first NUL.
std::wstring CopyToWString(const wchar_t* text);
// Every 16-bit unit of the text, little-endian, with no mark and no terminator.
std::vector<unsigned char> WideToBytes(const std::wstring& text);
// The way back: little-endian 16-bit units of count bytes up to the first zero unit (an odd
// last byte is no unit). Unlike the rest it lets std::bad_alloc pass, so that a reader can
// tell a text it could not hold from an empty one.
std::wstring Utf16LEToWide(const unsigned char* bytes, size_t count);
// The UTF-8 bytes of the text up to its first NUL, without a terminator.
std::string WideToUtf8(const wchar_t* text);
std::vector<unsigned char> StringToBytes(const std::string& text);

// The text with exactly one U+FEFF in front (any run of them collapses to one).
std::wstring EnsureBom(std::wstring text);
