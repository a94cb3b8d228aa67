// Numbers and times as texts: integers in any radix, padded fields, floating-point values
// through a formatting stream, byte counts with a unit, and local times through a time format.
#pragma once

#include <windows.h>

#include <ctime>
#include <ios>
#include <string>

#include "classlib/CString.h"

// Digits of v in radix 2..36 (a radix outside that range is clamped), lower-case letters for
// the digit values 10..35; 0 gives "0".
std::wstring UIntToText(unsigned long long v, int radix);
// With negative set the text starts with '-' and holds the digits of -v; callers pass v < 0.
std::wstring Int64ToText(long long v, int radix, BOOL negative);
std::wstring IntToText(int v, int radix, BOOL negative);
// The digits of v padded on the left with '0' up to width characters (never cut).
std::wstring UIntToPaddedText(unsigned int v, int radix, int width);
std::wstring PadLeft(const std::wstring& text, int width, wchar_t fill);

// x written through a wide stream with the given field width and precision; flags 0 keeps the
// stream's default notation, and beyond +-1e50 any other flags become scientific notation.
std::wstring FormatDouble(double x, int width, int precision, std::ios_base::fmtflags flags);
// A number through a narrow stream; magnitudes below 1 (but not 0) are written in fixed
// notation without their trailing zeros.
CString FormatDoubleStream(double value, int precision);
// The zeros at the end of a fraction (and the point, once no digit is left after it) replaced
// by fill; with fill 0 they disappear. Texts in exponent notation stay as they are.
std::wstring TrimFractionZeros(const std::wstring& text, wchar_t fill);

// For numbers typed with a decimal comma: blanks dropped and ',' turned into '.'.
std::wstring ToDecimalPoint(const wchar_t* text);
// The leading number of the text ('.' as the decimal point), 0 when none begins it.
double TextToDouble(const wchar_t* text);

// A byte count in a column of eight characters: "%6d  " up to 1024, else "%6.2f " with the
// unit K, M, G, T or P.
CString FormatByteSize(long long n);

// strftime of a broken-down local time; the empty text when the result would not fit in 254
// characters or the format gives nothing.
std::wstring FormatTime(const tm& t, const wchar_t* format);
std::wstring FormatNow(const wchar_t* format);

// Digits in radix 2..36 (clamped), lower-case letters above 9. Only radix 10 writes a '-';
// other radices show a negative value's two's complement ("ffffffff" for -1 in radix 16).
CString IntToCString(int v, int radix);
CString Int64ToCString(__int64 v, int radix);
// IntToCString padded on the left to width characters with '0', or with blanks for a negative
// value in radix 10 ("0005", "  -5"); never cut.
CString IntToTextPadded(int v, int radix, int width);
