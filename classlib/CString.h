// CString: the class library's UTF-16 string, on top of std::wstring.
// Copies are deep (no shared buffer), so a copy may be used on another thread.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>
#include <utility>

// Holds its text in one std::wstring. Indexes outside the text are ignored or read as L'\0'
// instead of failing, and a null text passed to the constructors, assignment and appending reads
// as empty.
class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const wchar_t* s) : m_s(s ? s : L"") {}
    // A len of zero or less gives an empty string. Any other len is taken as is, so s must hold
    // that many characters.
    CString(const wchar_t* s, int len) : m_s(s ? std::wstring(s, len > 0 ? len : 0) : std::wstring()) {}
    // CString(L'-', 3) gives "---"; a repeat below 1 gives an empty string.
    CString(wchar_t ch, int repeat = 1) : m_s(repeat > 0 ? repeat : 0, ch) {}
    CString(const std::wstring& s) : m_s(s) {}
    CString(std::wstring&& s) noexcept : m_s(std::move(s)) {}
    // A narrow text is taken in the ANSI code page, as the class library does.
    explicit CString(const char* s);

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const wchar_t* s) {
        m_s = s ? s : L"";
        return *this;
    }
    CString& operator=(wchar_t ch) {
        m_s.assign(1, ch);
        return *this;
    }
    CString& operator=(const std::wstring& s) {
        m_s = s;
        return *this;
    }

    // The pointer stays valid only until the string is next changed.
    operator LPCWSTR() const { return m_s.c_str(); }
    LPCWSTR GetString() const { return m_s.c_str(); }
    // Gives the storage by reference, including any embedded NULs that the LPCWSTR view hides.
    const std::wstring& str() const { return m_s; }

    int GetLength() const { return static_cast<int>(m_s.size()); }
    BOOL IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    // An out-of-range index reads as L'\0' and SetAt ignores it, so neither throws.
    wchar_t GetAt(int i) const { return (i >= 0 && i < GetLength()) ? m_s[i] : L'\0'; }
    void SetAt(int i, wchar_t ch) {
        if (i >= 0 && i < GetLength()) m_s[i] = ch;
    }
    // Read-only, because it returns a copy of the character; characters are changed through SetAt.
    wchar_t operator[](int i) const { return GetAt(i); }

    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString SpanIncluding(const wchar_t* set) const;
    CString SpanExcluding(const wchar_t* set) const;

    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(const wchar_t* set) const;

    CString& MakeLower();
    CString& MakeUpper();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(wchar_t ch);
    CString& Trim(const wchar_t* set);
    CString& TrimLeft();
    CString& TrimLeft(wchar_t ch);
    CString& TrimLeft(const wchar_t* set);
    CString& TrimRight();
    CString& TrimRight(wchar_t ch);
    CString& TrimRight(const wchar_t* set);

    int Replace(wchar_t from, wchar_t to);
    int Replace(const wchar_t* from, const wchar_t* to);
    int Remove(wchar_t ch);
    int Insert(int index, wchar_t ch);
    int Insert(int index, const wchar_t* s);
    int Delete(int index, int count = 1);
    CString Tokenize(const wchar_t* delims, int& start) const;

    // printf-style formatting; in a wide format "%s" is a wide string (as the class library
    // reads it), "%S" a narrow one.
    void Format(const wchar_t* fmt, ...);
    void AppendFormat(const wchar_t* fmt, ...);
    // FormatV replaces the text, while AppendFormatV keeps it and adds to it. When a format never
    // fits, neither adds anything.
    void FormatV(const wchar_t* fmt, va_list args);
    void AppendFormatV(const wchar_t* fmt, va_list args);
    // The resource text comes from the module of the running executable.
    BOOL LoadString(UINT id);

    int Compare(const wchar_t* s) const;
    int CompareNoCase(const wchar_t* s) const;
    int Collate(const wchar_t* s) const;
    int CollateNoCase(const wchar_t* s) const;

    // Direct access to the storage: at least minLength characters plus a terminator.
    LPWSTR GetBuffer(int minLength = 0);
    // Unlike GetBuffer, this also shrinks: the length becomes exactly length, or 0 for a negative
    // one.
    LPWSTR GetBufferSetLength(int length);
    // newLength < 0: the text ends at the first NUL of the buffer.
    void ReleaseBuffer(int newLength = -1);
    // Only reserves capacity; the length is unchanged.
    void Preallocate(int length) {
        if (length > 0) m_s.reserve(length);
    }

    CString& operator+=(const CString& s) {
        m_s += s.m_s;
        return *this;
    }
    CString& operator+=(const wchar_t* s) {
        if (s) m_s += s;
        return *this;
    }
    CString& operator+=(wchar_t ch) {
        m_s += ch;
        return *this;
    }
    // Appends exactly len characters, so embedded NULs are kept. A null pointer or a len below 1
    // adds nothing.
    CString& Append(const wchar_t* s, int len) {
        if (s && len > 0) m_s.append(s, len);
        return *this;
    }
    void AppendChar(wchar_t ch) { m_s += ch; }

    friend CString operator+(const CString& a, const CString& b) {
        CString r(a);
        r += b;
        return r;
    }
    // A null right-hand text adds nothing, through operator+=.
    friend CString operator+(const CString& a, const wchar_t* b) {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const wchar_t* a, const CString& b) {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const CString& a, wchar_t b) {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(wchar_t a, const CString& b) {
        CString r(a);
        r += b;
        return r;
    }

    // Compares the whole stored text, so two strings that differ only after an embedded NUL are
    // unequal. The overloads that take a text pointer go through wcscmp instead and stop at the
    // first NUL.
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const wchar_t* b) { return a.Compare(b) == 0; }
    friend bool operator==(const wchar_t* a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
    friend bool operator!=(const wchar_t* a, const CString& b) { return !(b == a); }
    // Ordering compares wchar_t code units, with no locale or case folding; Collate and
    // CompareNoCase give those.
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }
    friend bool operator>(const CString& a, const CString& b) { return a.m_s > b.m_s; }
    friend bool operator<=(const CString& a, const CString& b) { return a.m_s <= b.m_s; }
    friend bool operator>=(const CString& a, const CString& b) { return a.m_s >= b.m_s; }

private:
    std::wstring m_s;
};
