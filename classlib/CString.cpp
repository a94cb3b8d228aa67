/*
 * Implements CString's operations on its std::wstring. Extraction and search clamp or reject
 * out-of-range positions instead of failing. Trims and replacements edit in place and return the
 * object for chaining. Formatting grows a buffer until _vsnwprintf fits, and the buffer calls
 * expose the storage for Win32 APIs to fill.
 */
#include "classlib/CString.h"

#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// A null set or a NUL character never matches; without that check wcschr would find the set's
// terminator.
bool InSet(wchar_t ch, const wchar_t* set) { return set && ch && wcschr(set, ch) != nullptr; }

bool IsSpace(wchar_t ch) { return iswspace(ch) != 0; }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

CString::CString(const char* s) {
    if (!s || !*s) return;
    // The first call counts wide characters including the terminator, so n of 1 means only the
    // terminator and the string stays empty. The last resize drops the terminator.
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    if (n <= 1) return;
    m_s.resize(n);
    MultiByteToWideChar(CP_ACP, 0, s, -1, m_s.data(), n);
    m_s.resize(n - 1);
}

CString CString::Left(int n) const { return CString(m_s.substr(0, Clamp(n, 0, GetLength()))); }

CString CString::Right(int n) const {
    n = Clamp(n, 0, GetLength());
    // Clamping keeps size - n from going negative: Right(10) of "abc" gives "abc".
    return CString(m_s.substr(m_s.size() - n));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    first = Clamp(first, 0, GetLength());
    // count is clamped to what remains after first: Mid(2, 10) of "abcde" gives "cde".
    count = Clamp(count, 0, GetLength() - first);
    return CString(m_s.substr(first, count));
}

CString CString::SpanIncluding(const wchar_t* set) const {
    size_t i = 0;
    while (i < m_s.size() && InSet(m_s[i], set)) ++i;
    return CString(m_s.substr(0, i));
}

CString CString::SpanExcluding(const wchar_t* set) const {
    size_t i = 0;
    while (i < m_s.size() && !InSet(m_s[i], set)) ++i;
    return CString(m_s.substr(0, i));
}

int CString::Find(wchar_t ch, int start) const {
    // Unlike the substring Find, a start equal to the length already gives -1 here.
    if (start < 0 || start >= GetLength()) return -1;
    size_t p = m_s.find(ch, start);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const wchar_t* sub, int start) const {
    if (!sub || start < 0 || start > GetLength()) return -1;
    // An empty sub is found right at start, but not at the end of the text.
    if (!*sub) return start < GetLength() ? start : -1;
    size_t p = m_s.find(sub, start);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(wchar_t ch) const {
    size_t p = m_s.rfind(ch);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const wchar_t* set) const {
    for (size_t i = 0; i < m_s.size(); ++i)
        if (InSet(m_s[i], set)) return static_cast<int>(i);
    return -1;
}

CString& CString::MakeLower() {
    for (auto& c : m_s) c = towlower(c);
    return *this;
}

CString& CString::MakeUpper() {
    for (auto& c : m_s) c = towupper(c);
    return *this;
}

CString& CString::MakeReverse() {
    std::wstring r(m_s.rbegin(), m_s.rend());
    m_s.swap(r);
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(wchar_t ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const wchar_t* set) { return TrimRight(set).TrimLeft(set); }

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < m_s.size() && IsSpace(m_s[i])) ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(wchar_t ch) {
    size_t i = 0;
    while (i < m_s.size() && m_s[i] == ch) ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(const wchar_t* set) {
    size_t i = 0;
    while (i < m_s.size() && InSet(m_s[i], set)) ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimRight() {
    size_t n = m_s.size();
    while (n > 0 && IsSpace(m_s[n - 1])) --n;
    m_s.resize(n);
    return *this;
}

CString& CString::TrimRight(wchar_t ch) {
    size_t n = m_s.size();
    while (n > 0 && m_s[n - 1] == ch) --n;
    m_s.resize(n);
    return *this;
}

CString& CString::TrimRight(const wchar_t* set) {
    size_t n = m_s.size();
    while (n > 0 && InSet(m_s[n - 1], set)) --n;
    m_s.resize(n);
    return *this;
}

int CString::Replace(wchar_t from, wchar_t to) {
    int n = 0;
    // Returns the number of characters changed; from equal to to changes nothing and reports 0,
    // even when the character occurs.
    if (from == to) return 0;
    for (auto& c : m_s)
        if (c == from) {
            c = to;
            ++n;
        }
    return n;
}

int CString::Replace(const wchar_t* from, const wchar_t* to) {
    if (!from || !*from) return 0;
    std::wstring f(from), t(to ? to : L"");
    std::wstring out;
    int n = 0;
    size_t pos = 0;
    // The result is built in a second string, so a replacement that contains from is never
    // searched again: replacing "a" with "aa" in "aa" gives "aaaa" and returns 2.
    for (;;) {
        size_t hit = m_s.find(f, pos);
        if (hit == std::wstring::npos) break;
        out.append(m_s, pos, hit - pos);
        out += t;
        pos = hit + f.size();
        ++n;
    }
    if (n) {
        out.append(m_s, pos, std::wstring::npos);
        m_s.swap(out);
    }
    return n;
}

int CString::Remove(wchar_t ch) {
    size_t before = m_s.size();
    std::erase(m_s, ch);
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, wchar_t ch) {
    index = Clamp(index, 0, GetLength());
    m_s.insert(m_s.begin() + index, ch);
    return GetLength();
}

int CString::Insert(int index, const wchar_t* s) {
    index = Clamp(index, 0, GetLength());
    if (s) m_s.insert(index, s);
    return GetLength();
}

int CString::Delete(int index, int count) {
    if (index < 0) index = 0;
    // erase stops at the end of the text, so Delete(1, 99) of "abc" leaves "a". An index past the
    // end does nothing.
    if (count > 0 && index < GetLength()) m_s.erase(index, count);
    return GetLength();
}

CString CString::Tokenize(const wchar_t* delims, int& start) const {
    // start carries the scan position between calls and becomes -1 once no token is left; leading
    // delimiters are skipped. With "a,,b" and ",", the first call returns "a" and sets start to 2,
    // the second returns "b" and sets 4, and the third returns empty and sets -1.
    if (start < 0) return CString();
    int n = GetLength();
    int i = start;
    while (i < n && InSet(m_s[i], delims)) ++i;
    if (i >= n) {
        start = -1;
        return CString();
    }
    int j = i;
    while (j < n && !InSet(m_s[j], delims)) ++j;
    start = j + 1 <= n ? j + 1 : n;
    return Mid(i, j - i);
}

void CString::FormatV(const wchar_t* fmt, va_list args) {
    m_s.clear();
    AppendFormatV(fmt, args);
}

void CString::AppendFormatV(const wchar_t* fmt, va_list args) {
    if (!fmt) return;
    // msvcrt's _vsnwprintf reads "%s" as a wide string in a wide format. It answers -1 when
    // the buffer is too small, so grow until the text fits.
    std::vector<wchar_t> buf(256);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        // The text fits only when n is non-negative and below the space given. Each try works on a
        // fresh va_copy, because the arguments must be read again after a retry.
        int n = _vsnwprintf(buf.data(), buf.size() - 1, fmt, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < buf.size() - 1) {
            m_s.append(buf.data(), n);
            return;
        }
        // Doubling from 256 stops once the buffer passes 64u << 20 characters, and m_s then gets
        // none of the new text.
        if (buf.size() > (64u << 20)) return;  // a runaway format gives nothing more
        buf.resize(buf.size() * 2);
    }
}

void CString::Format(const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

void CString::AppendFormat(const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    AppendFormatV(fmt, args);
    va_end(args);
}

BOOL CString::LoadString(UINT id) {
    const wchar_t* p = nullptr;
    // With a buffer length of 0, LoadStringW stores a pointer to the resource text itself in p and
    // returns its length. That text is not NUL-terminated, so it is copied by length.
    int n = ::LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&p), 0);
    if (n <= 0 || !p) {
        m_s.clear();
        return FALSE;
    }
    m_s.assign(p, n);
    return TRUE;
}

// A null argument compares as the empty string.
int CString::Compare(const wchar_t* s) const { return wcscmp(m_s.c_str(), s ? s : L""); }

int CString::CompareNoCase(const wchar_t* s) const { return _wcsicmp(m_s.c_str(), s ? s : L""); }

int CString::Collate(const wchar_t* s) const { return wcscoll(m_s.c_str(), s ? s : L""); }

int CString::CollateNoCase(const wchar_t* s) const { return _wcsicoll(m_s.c_str(), s ? s : L""); }

LPWSTR CString::GetBuffer(int minLength) {
    // Only grows; a smaller minLength keeps the current length.
    if (minLength > GetLength()) m_s.resize(minLength);
    return m_s.data();
}

LPWSTR CString::GetBufferSetLength(int length) {
    m_s.resize(length > 0 ? length : 0);
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        // A negative newLength cuts the text at the first NUL the caller wrote; a length beyond
        // the current text is ignored.
        size_t n = wcsnlen(m_s.c_str(), m_s.size());
        m_s.resize(n);
    } else if (newLength <= GetLength()) {
        m_s.resize(newLength);
    }
}
