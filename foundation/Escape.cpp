/*
 * Converts text to and from the escaped one-line form and offers small quoting helpers. Two
 * internal workers do the work: Escape takes the form a backslash is written as, and Unescape
 * takes whether it reads "\x5c". The public wrappers only pick these settings, so each escaper
 * round-trips with its own unescaper.
 */
#include "foundation/Escape.h"

#include <cwchar>

namespace {

// The switch catches each special character; every other character, including any non-ASCII one,
// is copied unchanged.
std::wstring Escape(LPCWSTR text, const wchar_t* backslashForm) {
    std::wstring out;
    if (!text) return out;
    for (const wchar_t* p = text; *p; ++p) {
        switch (*p) {
            case L'\t':
                out += L"\\t";
                break;
            case L'\n':
                out += L"\\n";
                break;
            case L'\r':
                out += L"\\r";
                break;
            case L'"':
                out += L"\\x22";
                break;
            case L'\'':
                out += L"\\x27";
                break;
            case L',':
                out += L"\\x2c";
                break;
            case L'\\':
                out += backslashForm;
                break;
            default:
                out += *p;
                break;
        }
    }
    return out;
}

std::wstring Unescape(LPCWSTR text, bool acceptHexBackslash) {
    struct Form {
        const wchar_t* text;
        size_t length;
        wchar_t ch;
    };
    // At each backslash the forms are tried in order and the first matching prefix wins. wcsncmp
    // stops at the terminator, so a form longer than the rest of the text cannot match. Only
    // lowercase hex is known, so "\x5C" is an error.
    static const Form kForms[] = {
        {L"\\x20", 4, L' '},  {L"\\x22", 4, L'"'},  {L"\\x27", 4, L'\''}, {L"\\x2c", 4, L','},
        {L"\\x5c", 4, L'\\'}, {L"\\x0d", 4, L'\r'}, {L"\\x0a", 4, L'\n'}, {L"\\x09", 4, L'\t'},
        {L"\\r", 2, L'\r'},   {L"\\n", 2, L'\n'},   {L"\\t", 2, L'\t'},   {L"\\\\", 2, L'\\'},
    };
    std::wstring out;
    if (!text) return out;
    for (const wchar_t* p = text; *p;) {
        if (*p != L'\\') {
            out += *p++;
            continue;
        }
        const Form* hit = nullptr;
        for (const Form& f : kForms) {
            // Without acceptHexBackslash, "\x5c" fails here and becomes the error text followed by
            // "x5c" read as plain text.
            if (f.ch == L'\\' && f.length == 4 && !acceptHexBackslash) continue;
            if (wcsncmp(p, f.text, f.length) == 0) {
                hit = &f;
                break;
            }
        }
        // For example, "a\qb" gives "a 'Error!' qb".
        if (hit) {
            out += hit->ch;
            p += hit->length;
        } else {
            // Only the backslash is consumed; what follows it is read as ordinary text.
            out += L" 'Error!' ";
            ++p;
        }
    }
    return out;
}

}  // namespace

CString EscapeText(LPCWSTR text) { return CString(Escape(text, L"\\\\")); }

std::wstring EscapeTextWS(LPCWSTR text) { return Escape(text, L"\\x5c"); }

CString UnescapeText(LPCWSTR text) { return CString(Unescape(text, false)); }

std::wstring UnescapeTextWS(LPCWSTR text) { return Unescape(text, true); }

CString StripQuotes(LPCWSTR text) {
    CString s(text);
    int n = s.GetLength();
    // n > 1 keeps a lone quote character as it is, while "''" becomes empty. Mismatched ends such
    // as 'a" are returned unchanged.
    if (n > 1 && s[0] == s[n - 1] && (s[0] == L'"' || s[0] == L'\'')) return s.Mid(1, n - 2);
    return s;
}

std::wstring Surround(const std::wstring& text, wchar_t c) { return c + text + c; }

std::wstring EncloseInBrackets(const std::wstring& text, wchar_t open) {
    // Any character with no partner in the switch closes with itself, so '|' gives |text|.
    wchar_t close = open;
    switch (open) {
        case L'<':
            close = L'>';
            break;
        case L'[':
            close = L']';
            break;
        case L'{':
            close = L'}';
            break;
        case L'(':
            close = L')';
            break;
        default:
            break;
    }
    return open + text + close;
}
