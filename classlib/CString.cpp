#include "classlib/CString.h"

#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

bool InSet(wchar_t ch, const wchar_t* set) { return set && ch && wcschr(set, ch) != nullptr; }

bool IsSpace(wchar_t ch) { return iswspace(ch) != 0; }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

CString::CString(const char* s) {
    if (!s || !*s) return;
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    if (n <= 1) return;
    s_.resize(n);
    MultiByteToWideChar(CP_ACP, 0, s, -1, s_.data(), n);
    s_.resize(n - 1);
}

CString CString::Left(int n) const { return CString(s_.substr(0, Clamp(n, 0, GetLength()))); }

CString CString::Right(int n) const {
    n = Clamp(n, 0, GetLength());
    return CString(s_.substr(s_.size() - n));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    first = Clamp(first, 0, GetLength());
    count = Clamp(count, 0, GetLength() - first);
    return CString(s_.substr(first, count));
}

CString CString::SpanIncluding(const wchar_t* set) const {
    size_t i = 0;
    while (i < s_.size() && InSet(s_[i], set)) ++i;
    return CString(s_.substr(0, i));
}

CString CString::SpanExcluding(const wchar_t* set) const {
    size_t i = 0;
    while (i < s_.size() && !InSet(s_[i], set)) ++i;
    return CString(s_.substr(0, i));
}

int CString::Find(wchar_t ch, int start) const {
    if (start < 0 || start >= GetLength()) return -1;
    size_t p = s_.find(ch, start);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const wchar_t* sub, int start) const {
    if (!sub || start < 0 || start > GetLength()) return -1;
    if (!*sub) return start < GetLength() ? start : -1;
    size_t p = s_.find(sub, start);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(wchar_t ch) const {
    size_t p = s_.rfind(ch);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const wchar_t* set) const {
    for (size_t i = 0; i < s_.size(); ++i)
        if (InSet(s_[i], set)) return static_cast<int>(i);
    return -1;
}

CString& CString::MakeLower() {
    for (auto& c : s_) c = towlower(c);
    return *this;
}

CString& CString::MakeUpper() {
    for (auto& c : s_) c = towupper(c);
    return *this;
}

CString& CString::MakeReverse() {
    std::wstring r(s_.rbegin(), s_.rend());
    s_.swap(r);
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(wchar_t ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const wchar_t* set) { return TrimRight(set).TrimLeft(set); }

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < s_.size() && IsSpace(s_[i])) ++i;
    s_.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(wchar_t ch) {
    size_t i = 0;
    while (i < s_.size() && s_[i] == ch) ++i;
    s_.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(const wchar_t* set) {
    size_t i = 0;
    while (i < s_.size() && InSet(s_[i], set)) ++i;
    s_.erase(0, i);
    return *this;
}

CString& CString::TrimRight() {
    size_t n = s_.size();
    while (n > 0 && IsSpace(s_[n - 1])) --n;
    s_.resize(n);
    return *this;
}

CString& CString::TrimRight(wchar_t ch) {
    size_t n = s_.size();
    while (n > 0 && s_[n - 1] == ch) --n;
    s_.resize(n);
    return *this;
}

CString& CString::TrimRight(const wchar_t* set) {
    size_t n = s_.size();
    while (n > 0 && InSet(s_[n - 1], set)) --n;
    s_.resize(n);
    return *this;
}

int CString::Replace(wchar_t from, wchar_t to) {
    int n = 0;
    if (from == to) return 0;
    for (auto& c : s_)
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
    for (;;) {
        size_t hit = s_.find(f, pos);
        if (hit == std::wstring::npos) break;
        out.append(s_, pos, hit - pos);
        out += t;
        pos = hit + f.size();
        ++n;
    }
    if (n) {
        out.append(s_, pos, std::wstring::npos);
        s_.swap(out);
    }
    return n;
}

int CString::Remove(wchar_t ch) {
    size_t before = s_.size();
    std::erase(s_, ch);
    return static_cast<int>(before - s_.size());
}

int CString::Insert(int index, wchar_t ch) {
    index = Clamp(index, 0, GetLength());
    s_.insert(s_.begin() + index, ch);
    return GetLength();
}

int CString::Insert(int index, const wchar_t* s) {
    index = Clamp(index, 0, GetLength());
    if (s) s_.insert(index, s);
    return GetLength();
}

int CString::Delete(int index, int count) {
    if (index < 0) index = 0;
    if (count > 0 && index < GetLength()) s_.erase(index, count);
    return GetLength();
}

CString CString::Tokenize(const wchar_t* delims, int& start) const {
    if (start < 0) return CString();
    int n = GetLength();
    int i = start;
    while (i < n && InSet(s_[i], delims)) ++i;
    if (i >= n) {
        start = -1;
        return CString();
    }
    int j = i;
    while (j < n && !InSet(s_[j], delims)) ++j;
    start = j + 1 <= n ? j + 1 : n;
    return Mid(i, j - i);
}

void CString::FormatV(const wchar_t* fmt, va_list args) {
    s_.clear();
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
        int n = _vsnwprintf(buf.data(), buf.size() - 1, fmt, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < buf.size() - 1) {
            s_.append(buf.data(), n);
            return;
        }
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
    int n = ::LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&p), 0);
    if (n <= 0 || !p) {
        s_.clear();
        return FALSE;
    }
    s_.assign(p, n);
    return TRUE;
}

int CString::Compare(const wchar_t* s) const { return wcscmp(s_.c_str(), s ? s : L""); }

int CString::CompareNoCase(const wchar_t* s) const { return _wcsicmp(s_.c_str(), s ? s : L""); }

int CString::Collate(const wchar_t* s) const { return wcscoll(s_.c_str(), s ? s : L""); }

int CString::CollateNoCase(const wchar_t* s) const { return _wcsicoll(s_.c_str(), s ? s : L""); }

LPWSTR CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) s_.resize(minLength);
    return s_.data();
}

LPWSTR CString::GetBufferSetLength(int length) {
    s_.resize(length > 0 ? length : 0);
    return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        size_t n = wcsnlen(s_.c_str(), s_.size());
        s_.resize(n);
    } else if (newLength <= GetLength()) {
        s_.resize(newLength);
    }
}
