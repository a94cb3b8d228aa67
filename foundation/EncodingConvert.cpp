#include "foundation/EncodingConvert.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

const UINT kCodePageSjis = 932;

// Lengths handed to the platform converters are ints; longer texts are refused rather than cut
// in the middle of a character.
bool FitsInt(size_t n, size_t spare = 1) { return n <= static_cast<size_t>(INT_MAX) - spare; }

}  // namespace

std::wstring SjisToWString(const char* text) {
    if (!text) return std::wstring();
    const size_t len = strlen(text);
    if (len == 0 || !FitsInt(len)) return std::wstring();
    try {
        // Counted first, then decoded into a buffer of just that length: a buffer of one unit per
        // byte, filled before decoding, took a third more memory than the text of a long
        // double-byte document needs.
        const int count = MultiByteToWideChar(kCodePageSjis, 0, text, static_cast<int>(len), nullptr, 0);
        if (count <= 0) return std::wstring();
        std::wstring buf(static_cast<size_t>(count), L'\0');
        const int n = MultiByteToWideChar(kCodePageSjis, 0, text, static_cast<int>(len), buf.data(), count);
        if (n <= 0) return std::wstring();
        // The text up to its first NUL, in the buffer it was decoded into: a document of 16 MiB
        // would otherwise be held twice over.
        buf.resize(static_cast<size_t>(n));
        buf.resize(wcslen(buf.c_str()));
        return buf;
    } catch (const std::bad_alloc&) {
        return std::wstring();
    }
}

CString SjisToWide(const char* text) {
    if (!text) return CString();
    const size_t len = strlen(text);
    if (len == 0 || !FitsInt(2 * len, 2)) return CString();
    try {
        std::vector<wchar_t> buf(2 * len + 2, L'\0');
        const int n = MultiByteToWideChar(kCodePageSjis, 0, text, static_cast<int>(len + 1), buf.data(),
                                          static_cast<int>(buf.size()));
        if (n <= 0) return CString();
        return CString(buf.data());
    } catch (const std::bad_alloc&) {
        return CString();
    }
}

CString Utf8ToCString(const char* bytes, int count) {
    if (!bytes || count == 0) return CString();
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes, count, nullptr, 0);
    if (n <= 0) return CString();
    try {
        // One unit more than the converter asks for: the terminator goes after its n units.
        std::vector<wchar_t> units(static_cast<size_t>(n) + 1, L'\0');
        const int m = MultiByteToWideChar(CP_UTF8, 0, bytes, count, units.data(), n);
        if (m <= 0) return CString();
        units[static_cast<size_t>(m)] = L'\0';
        return CString(units.data());
    } catch (const std::bad_alloc&) {
        return CString();
    }
}

std::wstring Utf8ToWide(const char* bytes, int count) {
    if (!bytes || count == 0) return std::wstring();
    if (count < 0) {
        const size_t len = strlen(bytes);
        if (len == 0 || !FitsInt(len, 0)) return std::wstring();
        count = static_cast<int>(len);
    }
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes, count, nullptr, 0);
    if (n <= 0) return std::wstring();
    try {
        std::wstring w(static_cast<size_t>(n), L'\0');
        const int m = MultiByteToWideChar(CP_UTF8, 0, bytes, count, w.data(), n);
        if (m <= 0) return std::wstring();
        w.resize(static_cast<size_t>(m));
        return w;
    } catch (const std::bad_alloc&) {
        return std::wstring();
    }
}

std::wstring CopyToWString(const wchar_t* text) {
    if (!text) return std::wstring();
    try {
        return std::wstring(text);
    } catch (const std::bad_alloc&) {
        return std::wstring();
    }
}

std::vector<unsigned char> WideToBytes(const std::wstring& text) {
    std::vector<unsigned char> bytes;
    try {
        bytes.reserve(text.size() * 2);
        for (wchar_t ch : text) {
            const unsigned unit = static_cast<unsigned>(ch) & 0xFFFFu;
            bytes.push_back(static_cast<unsigned char>(unit & 0xFFu));
            bytes.push_back(static_cast<unsigned char>(unit >> 8));
        }
    } catch (const std::bad_alloc&) {
        bytes.clear();
    }
    return bytes;
}

std::wstring Utf16LEToWide(const unsigned char* bytes, size_t count) {
    std::wstring text;
    if (!bytes) return text;
    for (size_t i = 0; i + 1 < count; i += 2) {
        const wchar_t unit = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) break;
        text += unit;
    }
    return text;
}

std::string WideToUtf8(const wchar_t* text) {
    if (!text || !*text) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    try {
        std::string s(static_cast<size_t>(n), '\0');
        const int m = WideCharToMultiByte(CP_UTF8, 0, text, -1, s.data(), n, nullptr, nullptr);
        if (m <= 0) return std::string();
        s.resize(static_cast<size_t>(m - 1));  // without the terminator the converter wrote
        return s;
    } catch (const std::bad_alloc&) {
        return std::string();
    }
}

std::vector<unsigned char> StringToBytes(const std::string& text) {
    try {
        return std::vector<unsigned char>(text.begin(), text.end());
    } catch (const std::bad_alloc&) {
        return std::vector<unsigned char>();
    }
}

std::wstring EnsureBom(std::wstring text) {
    const size_t first = text.find_first_not_of(L'\uFEFF');
    text.erase(0, first == std::wstring::npos ? text.size() : first);
    try {
        text.insert(text.begin(), L'\uFEFF');
    } catch (const std::bad_alloc&) {
        return std::wstring();
    }
    return text;
}
