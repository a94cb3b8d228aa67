#include "foundation/Encoding.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The first position from p on (at most end) whose byte has its high bit set, or end. ASCII
// runs, most of any text, are passed a vector (or a machine word) at a time.
size_t SkipLowBytes(const unsigned char* b, size_t p, size_t end) {
#if defined(__SSE2__)
    while (p + 16 <= end) {
        const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p)));
        if (mask != 0) return p + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        p += 16;
    }
#else
    while (p + 8 <= end) {
        unsigned long long w;
        std::memcpy(&w, b + p, 8);
        if (w & 0x8080808080808080ull) break;
        p += 8;
    }
#endif
    while (p < end && b[p] < 0x80) ++p;
    return p;
}

// The first position from p on (at most end) whose byte is below 0x80, or end.
size_t SkipHighBytes(const unsigned char* b, size_t p, size_t end) {
#if defined(__SSE2__)
    while (p + 16 <= end) {
        const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p))) ^ 0xFFFF;
        if (mask != 0) return p + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        p += 16;
    }
#endif
    while (p < end && b[p] >= 0x80) ++p;
    return p;
}

// The length of the run of whole three-byte UTF-8 sequences (a lead E0-EF and two
// continuation bytes each) that starts at p, looked at up to 15 bytes ahead: a multiple of 3,
// 0 when none starts there. Japanese text is mostly such runs.
size_t ThreeByteRun(const unsigned char* b, size_t p, size_t end) {
#if defined(__SSE2__)
    if (p + 16 <= end) {
        const __m128i keep =
            _mm_setr_epi8(static_cast<char>(0xF0), static_cast<char>(0xC0), static_cast<char>(0xC0),
                          static_cast<char>(0xF0), static_cast<char>(0xC0), static_cast<char>(0xC0),
                          static_cast<char>(0xF0), static_cast<char>(0xC0), static_cast<char>(0xC0),
                          static_cast<char>(0xF0), static_cast<char>(0xC0), static_cast<char>(0xC0),
                          static_cast<char>(0xF0), static_cast<char>(0xC0), static_cast<char>(0xC0), 0);
        const __m128i want =
            _mm_setr_epi8(static_cast<char>(0xE0), static_cast<char>(0x80), static_cast<char>(0x80),
                          static_cast<char>(0xE0), static_cast<char>(0x80), static_cast<char>(0x80),
                          static_cast<char>(0xE0), static_cast<char>(0x80), static_cast<char>(0x80),
                          static_cast<char>(0xE0), static_cast<char>(0x80), static_cast<char>(0x80),
                          static_cast<char>(0xE0), static_cast<char>(0x80), static_cast<char>(0x80), 0);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p));
        const unsigned match =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(bytes, keep), want)));
        const unsigned miss = ~match & 0x7FFFu;
        const unsigned good = miss == 0 ? 15u : static_cast<unsigned>(__builtin_ctz(miss));
        return good / 3 * 3;
    }
#endif
    size_t q = p;
    while (q + 3 <= end && q - p < 15 && (b[q] & 0xF0) == 0xE0 && (b[q + 1] & 0xC0) == 0x80 &&
           (b[q + 2] & 0xC0) == 0x80)
        q += 3;
    return q - p;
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

int DetectEncodingOf(const std::vector<unsigned char>& buffer, size_t* markLengthOut) {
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
    if (markLengthOut) *markLengthOut = markLength;
    return code;
}

int DetectEncoding(std::vector<unsigned char>& buffer) {
    size_t markLength = 0;
    const int code = DetectEncodingOf(buffer, &markLength);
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
    const unsigned char* const b = buffer.data();

    // A Shift-JIS pair anywhere decides. Runs of high bytes that pair with nothing are passed
    // over whole, so the trail bytes of UTF-8 sequences are never taken as leads.
    bool highLead = false;
    size_t p = 0;
    while (p + 1 < n) {
        // The last byte never leads a pair.
        p = SkipLowBytes(b, p, n - 1);
        if (p + 1 >= n) break;
        const unsigned a = b[p];
        const unsigned c = b[p + 1];
        highLead = true;
        if (IsSjisPair(a, c)) return kEncSjis;
        p += 2;
        if (c >= 0x80) p = SkipHighBytes(b, p, n);
    }
    if (!highLead) return kEncAscii;

    // Well-formed sequences only: the first stray byte (a lone continuation byte, FE or FF)
    // decides against UTF-8. A sequence cut by the end of the buffer, or one whose trail bytes
    // do not fit, counts neither way.
    bool good = false;
    size_t q = 0;
    while (q < n) {
        if (b[q] < 0x80) {
            q = SkipLowBytes(b, q, n);
            continue;
        }
        const size_t run = ThreeByteRun(b, q, n);
        if (run != 0) {
            good = true;
            q += run;
            continue;
        }
        const unsigned lead = b[q];
        const int trail = Utf8TrailCount(lead);
        if (trail == 0) return kEncUndecided;
        if (n - q - 1 < static_cast<size_t>(trail)) {
            ++q;
            continue;
        }
        bool fits = true;
        for (int k = 1; k <= trail && fits; ++k) fits = IsContinuation(b[q + static_cast<size_t>(k)]);
        if (fits) {
            good = true;
            q += static_cast<size_t>(trail) + 1;
        } else {
            ++q;
        }
    }
    return good ? kEncUtf8 : kEncUndecided;
}

std::wstring DecodeText(std::vector<unsigned char> bytes) { return DecodeText(std::move(bytes), nullptr); }

std::wstring DecodeText(std::vector<unsigned char> bytes, int* codeOut) {
    if (codeOut) *codeOut = kEncUndecided;
    try {
        const int code = DetectEncoding(bytes);
        if (codeOut) *codeOut = code;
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

namespace {

// A piece of single- or double-byte text decoded; empty when it does not decode.
std::wstring DecodePiece(UINT codePage, const unsigned char* raw, size_t length) {
    if (length == 0 || length > static_cast<size_t>(INT_MAX)) return std::wstring();
    const char* text = reinterpret_cast<const char*>(raw);
    const int n = MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w(static_cast<size_t>(n), L'\0');
    const int m = MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), w.data(), n);
    w.resize(m > 0 ? static_cast<size_t>(m) : 0);
    return w;
}

// The whole text as DecodeText gives it, from a copy of the bytes; empty, with no code, when
// the memory for the copy is not there.
TextStart WholeText(const std::vector<unsigned char>& bytes) {
    TextStart t;
    try {
        t.text = DecodeText(bytes, &t.code);
    } catch (const std::exception&) {
        t.code = kEncUndecided;
        t.text.clear();
    }
    return t;
}

}  // namespace

size_t TextStart::Length() const {
    if (whole) return text.size();
    const int n = MultiByteToWideChar(m_codePage, 0, reinterpret_cast<const char*>(m_raw),
                                      static_cast<int>(m_rawLength), nullptr, 0);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t TextStart::LengthAtLeast() const {
    if (whole) return text.size();
    return m_codePage == CP_UTF8 ? m_rawLength / 4 : m_rawLength / 2;
}

namespace {

// The first of the growing pieces of raw[0, length) that settles, decoded, into `start`.
bool SettledPiece(const unsigned char* raw, size_t length, UINT codePage,
                  bool (*settled)(const std::wstring&), std::wstring& start) {
    try {
        for (size_t piece = size_t{64} << 10; piece < length; piece *= 4) {
            // Cut after a byte below 80: in UTF-8 and in a double-byte code page such a byte
            // ends the character it belongs to, so the piece decodes to exactly the start.
            size_t cut = piece;
            while (cut > 0 && raw[cut - 1] >= 0x80) --cut;
            if (cut == 0) continue;
            std::wstring decoded = DecodePiece(codePage, raw, cut);
            if (!decoded.empty() && settled(decoded)) {
                start = std::move(decoded);
                return true;
            }
        }
    } catch (const std::bad_alloc&) {
    }
    return false;
}

}  // namespace

TextStart DecodeTextStart(const std::vector<unsigned char>& bytes,
                          bool (*settled)(const std::wstring& start)) {
    TextStart t;
    size_t markLength = 0;
    t.code = DetectEncodingOf(bytes, &markLength);
    const bool wide =
        t.code == kEncUtf16LE || t.code == kEncUtf16BE || t.code == kEncUtf32LE || t.code == kEncUtf32BE;
    if (wide || !settled) return WholeText(bytes);
    // As DecodeText reads them: after the mark, up to the first zero byte (or the end, where it
    // puts one).
    const unsigned char* raw = bytes.data() + markLength;
    const size_t rest = bytes.size() - markLength;
    const void* zero = rest ? std::memchr(raw, 0, rest) : nullptr;
    t.m_raw = raw;
    t.m_rawLength = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - raw) : rest;
    t.m_codePage = t.code == kEncUtf8 ? CP_UTF8 : 932;
    if (SettledPiece(raw, t.m_rawLength, t.m_codePage, settled, t.text)) {
        t.whole = false;
        return t;
    }
    return WholeText(bytes);
}

bool DecodeStartOfHead(const std::vector<unsigned char>& head, bool (*settled)(const std::wstring& start),
                       std::wstring& start) {
    // A head of four bytes or more has the mark (or none) of the whole text, and a Shift-JIS pair
    // that the guess finds in the head is the one it finds first in the whole text.
    if (!settled || head.size() < 4) return false;
    size_t markLength = 0;
    if (DetectEncodingOf(head, &markLength) != kEncSjis || markLength != 0) return false;
    // A zero byte in the head may end the text (or be taken into a pair): left to the whole.
    if (std::memchr(head.data(), 0, head.size())) return false;
    // The pieces that lie within the head are the whole text's first pieces.
    return SettledPiece(head.data(), head.size(), 932, settled, start);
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
