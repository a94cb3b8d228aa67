/*
 * Text helpers for display columns, case-insensitive search, trimming, hex dumps and field
 * cleanup, for Japanese width and kana conversion, and for counts over a CString's storage read as
 * multibyte bytes. Column widths come from WidthOf. Case-insensitive work uses Lowered, which
 * lowers each character on its own and so keeps lengths and positions. The width and kana
 * conversions go through MapText over LCMapStringW.
 */
#include "foundation/StrUtil.h"

#include <mbctype.h>

#include <cwchar>
#include <cwctype>
#include <new>
#include <vector>

namespace {

// One column for ASCII and for the half-width range U+FF61 to U+FF9F, two for every other
// character.
int WidthOf(wchar_t ch) { return (ch <= 0x7F || (ch >= 0xFF61 && ch <= 0xFF9F)) ? 1 : 2; }

std::wstring Lowered(const std::wstring& text) {
    std::wstring r(text);
    for (auto& c : r) c = towlower(c);
    return r;
}

// One LCMapStringW pass into a buffer of factor times the input's length; the input itself
// when the mapping fails.
std::wstring MapText(const std::wstring& text, DWORD flags, size_t factor) {
    // Capping the length at 0x7FFFFFF keeps the size times the factor, at most 4 here, within int
    // for the LCMapStringW call.
    if (text.empty() || text.size() > 0x7FFFFFF) return text;
    try {
        std::vector<wchar_t> buf(text.size() * factor + 1);
        int n = LCMapStringW(LOCALE_USER_DEFAULT, flags, text.c_str(), static_cast<int>(text.size()),
                             buf.data(), static_cast<int>(buf.size() - 1));
        // n is the number of characters written and sets the result's length; a failed or empty
        // mapping returns the input unchanged.
        if (n <= 0) return text;
        return std::wstring(buf.data(), n);
    } catch (const std::bad_alloc&) {
        return text;
    }
}

// Appends every element formatted with fmt, converted to unsigned first, with no separator beyond
// what fmt itself holds.
template <class Array, class Element>
CString HexDump(const Array& data, const wchar_t* fmt) {
    CString out;
    for (const Element& e : data) out.AppendFormat(fmt, static_cast<unsigned>(e));
    return out;
}

const unsigned char* StorageBytes(const CString& text) {
    return reinterpret_cast<const unsigned char*>(text.GetString());
}

// The lead bytes met walking the first n storage bytes (n <= GetLength()).
int LeadBytesWithin(const CString& text, int n) {
    // A lead byte counts once and skips its trail byte. Example: the bytes lead, trail, 'a' with n
    // 3 give one lead.
    const unsigned char* b = StorageBytes(text);
    int leads = 0;
    for (int p = 0; p < n;) {
        if (_ismbblead(b[p])) {
            ++leads;
            p += 2;
        } else {
            ++p;
        }
    }
    return leads;
}

}  // namespace

// Characters that are awkward in file names are mapped one for one: breaks, tabs and list
// punctuation to '.', blanks and path or drive marks to '_', '*' to 'x', and angle brackets to
// parentheses. The length never changes.
CString MakeSafeFileName(const CString& text) {
    std::wstring s = text.str();
    for (auto& c : s) {
        switch (c) {
            case L'\t':
            case L'\n':
            case L'\r':
            case L'"':
            case L',':
            case L';':
            case L'|':
                c = L'.';
                break;
            case L' ':
            case L'/':
            case L':':
            case L'?':
            case L'\\':
                c = L'_';
                break;
            case L'*':
                c = L'x';
                break;
            case L'<':
                c = L'(';
                break;
            case L'>':
                c = L')';
                break;
            default:
                break;
        }
    }
    return CString(s);
}

int DisplayWidth(const CString& text) {
    int w = 0;
    for (wchar_t c : text.str()) w += WidthOf(c);
    return w;
}

CString TruncateToWidth(const CString& text, int width, wchar_t pad) {
    // A width of zero or less yields an empty text, whatever pad is.
    if (width <= 0) return CString();
    const std::wstring& s = text.str();
    std::wstring out;
    int wide = 0;
    size_t i = 0;
    // Each copied character takes one column plus one more when it is wide, so this stops at
    // most one wide character past the limit.
    while (i < s.size() && static_cast<int>(out.size()) < width - wide) {
        if (WidthOf(s[i]) == 2) ++wide;
        out += s[i++];
    }
    // The loop can overshoot only through a wide character as its last step, so dropping that one
    // character is enough. Example: width 5 and "aあbい" copy all four characters (6 columns), drop
    // "い" to leave "aあb" at 4 columns, and pad then adds one.
    if (static_cast<int>(out.size()) + wide > width) {
        out.pop_back();
        --wide;
    }
    // A pad of 0 leaves the result as short as it came out.
    if (pad) {
        int fill = width - static_cast<int>(out.size()) - wide;
        if (fill > 0) out.append(static_cast<size_t>(fill), pad);
    }
    return CString(out);
}

CString AlignRightToWidth(const CString& text, int width) {
    if (width <= 0) return CString();
    int w = DisplayWidth(text);
    // A text as wide as width or wider is cut and blank-filled to exactly width columns instead.
    if (w >= width) return TruncateToWidth(text, width, L' ');
    int len = text.GetLength();
    // "%*s" would pad to width characters; the wide characters take back one blank each.
    int blanks = width - len - (w - len);
    // blanks works out to width minus the display width. Example: width 6 and "aあ" (3 columns) get
    // three blanks.
    return CString(L' ', blanks) + text;
}

// An exact match is tried first and returned even when a match in another case comes earlier; the
// lowered search runs only when there is no exact match. Null texts read as empty, and an empty
// what gives 0.
int FindNoCase(LPCWSTR text, LPCWSTR what) {
    std::wstring t(text ? text : L""), w(what ? what : L"");
    size_t p = t.find(w);
    if (p == std::wstring::npos) p = Lowered(t).find(Lowered(w));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

// Follows the same order as FindNoCase, starting at start; gives npos when neither search finds
// what.
size_t FindNoCaseWS(const std::wstring& text, const std::wstring& what, size_t start) {
    size_t p = text.find(what, start);
    if (p != std::wstring::npos) return p;
    return Lowered(text).find(Lowered(what), start);
}

BOOL EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    if (a == b) return TRUE;
    return Lowered(a) == Lowered(b) ? TRUE : FALSE;
}

std::wstring ToLowerWS(const std::wstring& text) { return Lowered(text); }

std::wstring TrimLeftWS(const std::wstring& text, wchar_t c) {
    size_t i = 0;
    // With c zero, NUL characters and whitespace by iswspace are trimmed; otherwise only repeats
    // of c are trimmed.
    if (c)
        while (i < text.size() && text[i] == c) ++i;
    else
        while (i < text.size() && (text[i] == L'\0' || iswspace(text[i]))) ++i;
    return text.substr(i);
}

std::wstring TrimRightWS(const std::wstring& text, wchar_t c) {
    size_t n = text.size();
    if (c)
        while (n > 0 && text[n - 1] == c) --n;
    else
        while (n > 0 && (text[n - 1] == L'\0' || iswspace(text[n - 1]))) --n;
    return text.substr(0, n);
}

std::wstring TrimWS(const std::wstring& text) { return TrimRightWS(TrimLeftWS(text, 0), 0); }

// Bytes print as two hex digits and a blank, words as four digits and two blanks, and double words
// and unsigned ints as eight digits and four blanks.
CString HexDumpBytes(const CByteArray& data) { return HexDump<CByteArray, BYTE>(data, L"%02x "); }
CString HexDumpWords(const CWordArray& data) { return HexDump<CWordArray, WORD>(data, L"%04x  "); }
CString HexDumpDWords(const CDWordArray& data) { return HexDump<CDWordArray, DWORD>(data, L"%08x    "); }
CString HexDumpUInts(const CUIntArray& data) { return HexDump<CUIntArray, UINT>(data, L"%08x    "); }

// An empty text gives TRUE.
BOOL IsAllDigits(const CString& text) {
    for (wchar_t c : text.str())
        if (!iswdigit(c)) return FALSE;
    return TRUE;
}

CString RemoveBlanks(const CString& text) {
    CString r(text);
    // Every blank is removed, inner ones too, not only those at the ends.
    r.Trim();
    r.Remove(L' ');
    return r;
}

CString CleanFieldText(const CString& text, int* hadControl, int* replaced) {
    if (hadControl) *hadControl = 0;
    if (replaced) *replaced = 0;
    // A text that is exactly CR LF still has its breaks blanked and removed, but it does not count
    // as holding control characters.
    const bool lineBreakOnly = text.str() == L"\r\n";
    std::wstring s = text.str();
    for (auto& c : s) {
        if (iswcntrl(c) && !iswprint(c)) {
            c = L' ';
            if (replaced) *replaced = 1;
            if (hadControl && !lineBreakOnly) *hadControl = 1;
        }
    }
    // Blanks, including those made from control characters, are removed before commas become
    // blanks, so the blanks made from commas stay in the result.
    CString r = RemoveBlanks(CString(s));
    r.Replace(L',', L' ');
    // A result that is the single ideographic space U+3000 is treated as empty.
    if (r.str() == L"\x3000") r.Empty();
    return r;
}

CString ToFullWidth(LPCWSTR text) { return CString(MapText(text ? text : L"", LCMAP_FULLWIDTH, 4)); }

CString ToHalfWidthKatakana(LPCWSTR text) {
    // Two passes are made, first to katakana and then to half-width; each pass falls back to its
    // own input when LCMapStringW fails.
    std::wstring s = MapText(text ? text : L"", LCMAP_KATAKANA, 3);
    return CString(MapText(s, LCMAP_HALFWIDTH, 3));
}

CString KanaKeysToAscii(LPCWSTR text) {
    // Half-width kana and the ASCII character on the same key of a Japanese keyboard. Order
    // matters: for a kana listed twice the first pair wins.
    static const struct {
        wchar_t kana, ascii;
    } kKeys[] = {
        {0x0020, L' '}, {0xFF67, L'#'},  {0xFF69, L'$'}, {0xFF6A, L'%'}, {0xFF6B, L'&'}, {0xFF6C, L'\''},
        {0xFF6D, L'('}, {0xFF6E, L')'},  {0xFF79, L'*'}, {0xFF9A, L'+'}, {0xFF88, L','}, {0xFF8E, L'-'},
        {0xFF99, L'.'}, {0xFF92, L'/'},  {0xFF9C, L'0'}, {0xFF87, L'1'}, {0xFF8C, L'2'}, {0xFF71, L'3'},
        {0xFF73, L'4'}, {0xFF74, L'5'},  {0xFF75, L'6'}, {0xFF94, L'7'}, {0xFF95, L'8'}, {0xFF96, L'9'},
        {0xFF64, L'<'}, {0xFF61, L'>'},  {0xFF65, L'?'}, {0xFF9E, L'@'}, {0xFF81, L'A'}, {0xFF7A, L'B'},
        {0xFF7F, L'C'}, {0xFF7C, L'D'},  {0xFF72, L'E'}, {0xFF8A, L'F'}, {0xFF77, L'G'}, {0xFF78, L'H'},
        {0xFF86, L'I'}, {0xFF8F, L'J'},  {0xFF89, L'K'}, {0xFF98, L'L'}, {0xFF93, L'M'}, {0xFF90, L'N'},
        {0xFF97, L'O'}, {0xFF7E, L'P'},  {0xFF80, L'Q'}, {0xFF7D, L'R'}, {0xFF84, L'S'}, {0xFF76, L'T'},
        {0xFF85, L'U'}, {0xFF8B, L'V'},  {0xFF83, L'W'}, {0xFF7B, L'X'}, {0xFF9D, L'Y'}, {0xFF82, L'Z'},
        {0xFF9F, L'['}, {0xFF70, L'\\'}, {0xFF91, L']'}, {0xFF8D, L'^'}, {0xFF9B, L'_'}, {0xFF9E, L'`'},
        {0xFF62, L'{'}, {0xFF70, L'|'},  {0xFF63, L'}'}, {0xFF8D, L'~'}, {0x0020, L' '}, {0xFF66, L'0'},
        {0xFF68, L'E'}, {0xFF6F, L'Z'},
    };
    static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == 68);
    std::wstring s(text ? text : L"");
    for (auto& c : s) {
        // Only characters in U+FF61 to U+FF9F are looked up; a kana without an entry, and every
        // other character, is left unchanged.
        if (c < 0xFF61 || c > 0xFF9F) continue;
        for (const auto& k : kKeys) {
            if (k.kana == c) {
                c = k.ascii;
                break;
            }
        }
    }
    return CString(s);
}

int CountLeadBytes(const CString& text) { return LeadBytesWithin(text, text.GetLength()); }

int CountMultiByteChars(const CString& text, int n) {
    const int len = text.GetLength();
    // n is clamped to the range 0 through GetLength().
    if (n < 0) n = 0;
    if (n > len) n = len;
    // Each double-byte character spends two of the n bytes but counts once, so n minus the lead
    // bytes is the character count; with the bytes lead, trail, 'a' and n 3 this gives 2.
    return n - LeadBytesWithin(text, n);
}

int MultiByteOffset(const CString& text, int n) {
    const int len = text.GetLength();
    const unsigned char* b = StorageBytes(text);
    int p = 0;
    // Gives the byte offset after n characters, stopping at GetLength(); a lead byte advances two
    // bytes, any other byte one.
    for (int step = 0; step < n && p < len; ++step) p += _ismbblead(b[p]) ? 2 : 1;
    return p;
}
