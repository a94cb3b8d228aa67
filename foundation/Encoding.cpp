#include "foundation/Encoding.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <new>

#include "classlib/CArray.h"
#include "foundation/Split.h"
#include "foundation/StrUtil.h"

namespace {

using Bytes = std::vector<unsigned char>;

bool StartsWith(const Bytes& b, std::initializer_list<unsigned char> mark) {
    return b.size() >= mark.size() && std::equal(mark.begin(), mark.end(), b.begin());
}

bool InRange(unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; }

// A lead byte of code page 932 followed by a byte that may trail it. The 0xE0-0xFC leads
// accept only the upper trail range, so a UTF-8 lead E0-EF (always followed by 80-BF) never
// passes for one.
bool IsSjisPair(unsigned a, unsigned b) {
    if (InRange(a, 0x81, 0x9F)) return InRange(b, 0x40, 0x7E) || InRange(b, 0x80, 0xFC);
    if (InRange(a, 0xE0, 0xFC)) return InRange(b, 0x40, 0x7E) || InRange(b, 0xC0, 0xFC);
    return false;
}

bool IsContinuation(unsigned b) { return InRange(b, 0x80, 0xBF); }

// Number of continuation bytes a UTF-8 lead byte announces (the old five- and six-byte forms
// included); 0 for bytes that cannot lead.
int Utf8TrailCount(unsigned lead) {
    if (InRange(lead, 0xC0, 0xDF)) return 1;
    if (InRange(lead, 0xE0, 0xEF)) return 2;
    if (InRange(lead, 0xF0, 0xF7)) return 3;
    if (InRange(lead, 0xF8, 0xFB)) return 4;
    if (InRange(lead, 0xFC, 0xFD)) return 5;
    return 0;
}

// Little-endian UTF-32 groups as UTF-16. U+0000 is dropped rather than ending the text;
// characters beyond the first plane become surrogate pairs, and values beyond U+10FFFF the
// replacement character.
std::wstring Utf32ToUtf16(const Bytes& b) {
    std::wstring text;
    for (size_t i = 0; i + 3 < b.size(); i += 4) {
        const unsigned long v =
            static_cast<unsigned long>(b[i]) | (static_cast<unsigned long>(b[i + 1]) << 8) |
            (static_cast<unsigned long>(b[i + 2]) << 16) | (static_cast<unsigned long>(b[i + 3]) << 24);
        if (v == 0) continue;
        if (v <= 0xFFFF) {
            text += static_cast<wchar_t>(v);
        } else if (v <= 0x10FFFF) {
            const unsigned long s = v - 0x10000;
            text += static_cast<wchar_t>(0xD800 + (s >> 10));
            text += static_cast<wchar_t>(0xDC00 + (s & 0x3FF));
        } else {
            text += L'\uFFFD';
        }
    }
    return text;
}

}  // namespace

int DetectEncoding(std::vector<unsigned char>& buffer) {
    int code;
    size_t markLength = 0;
    if (StartsWith(buffer, {0xFF, 0xFE, 0x00, 0x00})) {
        code = kEncUtf32LE;
        markLength = 4;
    } else if (StartsWith(buffer, {0xFF, 0xFE})) {
        code = kEncUtf16LE;
        markLength = 2;
    } else if (StartsWith(buffer, {0x00, 0x00, 0xFE, 0xFF})) {
        code = kEncUtf32BE;
        markLength = 4;
    } else if (StartsWith(buffer, {0xFE, 0xFF})) {
        code = kEncUtf16BE;
        markLength = 2;
    } else if (StartsWith(buffer, {0xEF, 0xBB, 0xBF})) {
        code = kEncUtf8;
        markLength = 3;
    } else {
        code = GuessEncoding(buffer);
    }
    const size_t zeros = (code == kEncUtf32LE || code == kEncUtf32BE)   ? 4
                         : (code == kEncUtf16LE || code == kEncUtf16BE) ? 2
                                                                        : 1;
    try {
        // Reserve first so that the buffer is changed either wholly or not at all.
        buffer.reserve(buffer.size() - markLength + zeros);
    } catch (const std::exception&) {
        return code;
    }
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(markLength));
    buffer.insert(buffer.end(), zeros, 0);
    return code;
}

int GuessEncoding(const std::vector<unsigned char>& buffer) {
    const size_t n = buffer.size();
    if (n < 2) return kEncAscii;

    // A Shift-JIS pair anywhere decides. Runs of high bytes that pair with nothing are passed
    // over whole, so the trail bytes of UTF-8 sequences are never taken as leads.
    bool highLead = false;
    size_t p = 0;
    while (p + 1 < n) {
        const unsigned a = buffer[p];
        const unsigned b = buffer[p + 1];
        if (a < 0x80) {
            ++p;
            continue;
        }
        highLead = true;
        if (IsSjisPair(a, b)) return kEncSjis;
        p += 2;
        if (b >= 0x80)
            while (p < n && buffer[p] >= 0x80) ++p;
    }
    if (!highLead) return kEncAscii;

    int good = 0;
    int bad = 0;
    for (size_t q = 0; q < n; ++q) {
        const unsigned lead = buffer[q];
        if (lead < 0x80) continue;
        const int trail = Utf8TrailCount(lead);
        if (trail == 0) {
            ++bad;  // a stray continuation byte, FE or FF
            continue;
        }
        // A sequence cut by the end of the buffer does not fit (and so counts neither way).
        if (n - q - 1 < static_cast<size_t>(trail)) continue;
        bool fits = true;
        for (int k = 1; k <= trail && fits; ++k) fits = IsContinuation(buffer[q + k]);
        if (fits) {
            ++good;
            q += static_cast<size_t>(trail);
        }
    }
    return (bad == 0 && good > 0) ? kEncUtf8 : kEncUndecided;
}

std::wstring DecodeText(std::vector<unsigned char> bytes) {
    try {
        const int code = DetectEncoding(bytes);
        switch (code) {
            case kEncUtf16BE:
                for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
                return Utf16LEToWide(bytes.data(), bytes.size());
            case kEncUtf16LE:
                return Utf16LEToWide(bytes.data(), bytes.size());
            case kEncUtf32BE:
                for (size_t i = 0; i + 3 < bytes.size(); i += 4)
                    std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(i + 4));
                return Utf32ToUtf16(bytes);
            case kEncUtf32LE:
                return Utf32ToUtf16(bytes);
            default:
                break;
        }
        const auto nul = std::find(bytes.begin(), bytes.end(), 0);
        if (nul == bytes.end()) return std::wstring();  // no room was left for the terminator
        const size_t length = static_cast<size_t>(nul - bytes.begin());
        const char* text = reinterpret_cast<const char*>(bytes.data());
        if (code == kEncUtf8) {
            if (length > static_cast<size_t>(INT_MAX)) return std::wstring();
            return Utf8ToWide(text, static_cast<int>(length));
        }
        return SjisToWString(text);
    } catch (const std::exception&) {
        return std::wstring();
    }
}

int DetectXmlEncoding(const wchar_t* text) {
    if (!text) return kEncUndecided;
    CStringArray lines;
    try {
        SplitByString(text, lines, L"\r\n");
    } catch (const std::exception&) {
        return kEncUndecided;
    }
    const INT_PTR count = std::min<INT_PTR>(lines.GetSize(), 10);
    for (INT_PTR i = 0; i < count; ++i) {
        const CString& line = lines[i];
        const int x = line.Find(L"xml");
        if (x < 0) continue;
        const int e = line.Find(L"encoding", x + 1);
        if (e < 0) continue;
        // Without '=' the value is read from the start of the line.
        const int eq = line.Find(L'=', e + 1);
        const CString value = line.Mid(eq + 1, 20);
        if (FindNoCase(value, L"UTF-8") >= 0) return kEncUtf8;
        if (FindNoCase(value, L"UTF-16") >= 0) return kEncUtf16LE;
        if (FindNoCase(value, L"Shift_JIS") >= 0) return kEncSjis;
        return kEncUndecided;
    }
    return kEncUndecided;
}
