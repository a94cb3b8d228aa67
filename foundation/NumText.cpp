/*
 * Turns numbers and times into text. Every integer form ends in UIntToText, which writes digits
 * right to left into a 64-slot buffer. The signed forms negate in unsigned arithmetic and put a
 * '-' in front, and the CString forms write a '-' only in radix 10. Floating-point values go
 * through string streams, byte counts take a unit from a table of limits, and times pass through
 * wcsftime into a fixed buffer. Exceptions from streams or allocation are caught and give empty
 * text.
 */
#include "foundation/NumText.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <new>
#include <sstream>
#include <stdexcept>

namespace {

// A radix outside 2..36 would divide by zero (0), never end (1) or run out of digit letters.
int ClampRadix(int radix) { return radix < 2 ? 2 : (radix > 36 ? 36 : radix); }

}  // namespace

// The do/while runs once even for 0, which gives "0". Example: 255 in radix 16: 255 % 16 = 15
// writes 'f', 15 % 16 = 15 writes 'f', then v is 0 and the text is "ff".
std::wstring UIntToText(unsigned long long v, int radix) {
    const unsigned long long r = static_cast<unsigned long long>(ClampRadix(radix));
    wchar_t digits[64];  // radix 2 needs at most 64 digits
    int at = 64;
    do {
        const unsigned d = static_cast<unsigned>(v % r);
        digits[--at] = static_cast<wchar_t>(d < 10 ? L'0' + d : L'a' + (d - 10));
        v /= r;
    } while (v != 0);
    return std::wstring(digits + at, digits + 64);
}

std::wstring Int64ToText(long long v, int radix, BOOL negative) {
    // Negating in unsigned arithmetic keeps the most negative value exact (2^63, not overflow).
    unsigned long long magnitude = static_cast<unsigned long long>(v);
    std::wstring text;
    if (negative) {
        text = L"-";
        // Example: v = -5 gives magnitude 2^64 - 5, and 0 minus that wraps to 5.
        magnitude = 0ULL - magnitude;
    }
    return text + UIntToText(magnitude, radix);
}

std::wstring IntToText(int v, int radix, BOOL negative) {
    unsigned int magnitude = static_cast<unsigned int>(v);
    std::wstring text;
    if (negative) {
        text = L"-";
        magnitude = 0U - magnitude;
    }
    return text + UIntToText(magnitude, radix);
}

std::wstring UIntToPaddedText(unsigned int v, int radix, int width) {
    return PadLeft(UIntToText(v, radix), width, L'0');
}

// A width of 0 or less, or one not above the text's length, returns the text unchanged; a failed
// allocation gives the empty text. Example: "7", width 3, fill '0' gives "007".
std::wstring PadLeft(const std::wstring& text, int width, wchar_t fill) {
    if (width <= 0 || text.size() >= static_cast<size_t>(width)) return text;
    try {
        return std::wstring(static_cast<size_t>(width) - text.size(), fill) + text;
    } catch (const std::exception&) {
        return std::wstring();
    }
}

std::wstring FormatDouble(double x, int width, int precision, std::ios_base::fmtflags flags) {
    try {
        std::wostringstream os;
        // Non-zero flags replace the stream's whole flag set rather than adding to it; past +-1e50
        // only scientific is set and the other flags passed are dropped.
        if (flags != 0) {
            // Fixed notation of such a value would run to fifty digits and more.
            if (x > 1e50 || x < -1e50)
                os.flags(std::ios_base::scientific);
            else
                os.flags(flags);
        }
        os.precision(precision);
        os.width(width);
        os << x;
        return os.str();
    } catch (const std::exception&) {
        return std::wstring();
    }
}

CString FormatDoubleStream(double value, int precision) {
    try {
        std::ostringstream os;
        os.precision(precision);
        std::string s;
        // Fixed notation makes precision count the digits after the point, so 0.25 at precision 6
        // becomes "0.250000" and trimming leaves "0.25". At precision 0, -0.3 writes "-0",
        // trimming leaves "-", and the next line restores "-0".
        if (value != 0 && std::fabs(value) < 1) {
            os << std::fixed << value;
            s = os.str();
            while (s.size() > 1 && s.back() == '0') s.pop_back();
            if (s == "-") s = "-0";
        } else {
            os << value;
            s = os.str();
        }
        return CString(std::wstring(s.begin(), s.end()));  // the stream writes ASCII only
    } catch (const std::exception&) {
        return CString();
    }
}

std::wstring TrimFractionZeros(const std::wstring& text, wchar_t fill) {
    if (fill == L'0' || text.find_first_of(L"eE") != std::wstring::npos ||
        text.find(L'.') == std::wstring::npos)
        return text;
    std::wstring r = text;
    // Walks from the end: zeros become fill, the point becomes fill and ends the walk, a digit
    // 1..9 ends it, and any other character returns the text untouched. Example: "12.500" with
    // fill ' ' gives "12.5  ", with fill 0 "12.5".
    for (size_t i = r.size(); i-- > 0;) {
        const wchar_t c = r[i];
        if (c == L'\0') continue;
        if (c == L'0') {
            r[i] = fill;
            continue;
        }
        if (c == L'.') {
            r[i] = fill;
            break;
        }
        if (c >= L'1' && c <= L'9') break;
        return text;
    }
    // With fill 0 the replaced characters are terminators, so the text is cut at the first one.
    const size_t nul = r.find(L'\0');
    if (nul != std::wstring::npos) r.resize(nul);
    return r;
}

// Only the blank character is dropped, not tabs. Example: "1 234,5" gives "1234.5".
std::wstring ToDecimalPoint(const wchar_t* text) {
    std::wstring r;
    if (!text) return r;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L' ') continue;
        r += (*p == L',') ? L'.' : *p;
    }
    return r;
}

double TextToDouble(const wchar_t* text) { return text ? wcstod(text, nullptr) : 0.0; }

CString FormatByteSize(long long n) {
    CString s;
    // Exactly 1024 still counts as bytes. Above it, the first table limit not below n chooses the
    // unit, and counts above 2^50 keep the P default. Example: 1536 is below 2^20, so 1536 / 1024
    // prints "  1.50 K".
    if (n <= 1024) {
        s.Format(L"%6d  ", static_cast<int>(static_cast<unsigned int>(n)));
        return s;
    }
    static const struct {
        long long limit;
        float unit;
        wchar_t name;
    } kUnits[] = {
        {1LL << 20, 1024.0f, L'K'},
        {1LL << 30, 1048576.0f, L'M'},
        {1LL << 40, 1073741824.0f, L'G'},
        {1LL << 50, 1099511627776.0f, L'T'},
    };
    float unit = 1125899906842624.0f;  // 2^50
    wchar_t name = L'P';
    for (const auto& u : kUnits) {
        if (n <= u.limit) {
            unit = u.unit;
            name = u.name;
            break;
        }
    }
    // Single precision, as the column has always been computed.
    const float q = static_cast<float>(n) / unit;
    s.Format(L"%6.2f %c", static_cast<double>(q), name);
    return s;
}

std::wstring FormatTime(const tm& t, const wchar_t* format) {
    if (!format) return std::wstring();
    wchar_t buf[256] = {};
    // Passing 255 for a 256-slot zeroed buffer keeps at most 254 characters.
    const size_t limit = 255;
    const size_t len = wcsftime(buf, limit, format, &t);
    // Some run times fill the whole limit and return it instead of 0 when the text does not
    // fit; a text that leaves no room for the terminator did not fit either.
    return (len > 0 && len < limit) ? std::wstring(buf, len) : std::wstring();
}

std::wstring FormatNow(const wchar_t* format) {
    const __time64_t now = _time64(nullptr);
    tm local = {};
    if (_localtime64_s(&local, &now) != 0) return std::wstring();
    return FormatTime(local, format);
}

CString IntToCString(int v, int radix) {
    const int r = ClampRadix(radix);
    if (r == 10 && v < 0) return IntToText(v, 10, TRUE);
    return UIntToText(static_cast<unsigned int>(v), r);
}

CString Int64ToCString(__int64 v, int radix) {
    const int r = ClampRadix(radix);
    if (r == 10 && v < 0) return Int64ToText(v, 10, TRUE);
    return UIntToText(static_cast<unsigned long long>(v), r);
}

CString IntToTextPadded(int v, int radix, int width) {
    const std::wstring s = IntToCString(v, radix).str();
    if (width <= 0 || s.size() >= static_cast<size_t>(width)) return s;
    // Only radix 10 writes '-', so this test means v < 0 there; blanks keep zeros from landing
    // before the sign.
    const wchar_t fill = (radix == 10 && s.find(L'-') != std::wstring::npos) ? L' ' : L'0';
    return std::wstring(static_cast<size_t>(width) - s.size(), fill) + s;
}
