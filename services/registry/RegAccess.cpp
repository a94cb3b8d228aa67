/*
 * Reads, writes, deletes and enumerates registry values through a RegAccess object that opens one
 * key per call in m_key and closes it again before the public call returns. Failures leave a
 * message in m_error built from a fixed text, the subkey and, for value errors, the name in
 * brackets. The wider settings are built on the string and DWORD calls: 64-bit numbers as a
 * decimal text plus a high/low DWORD pair, and doubles, rectangles and points as texts under the
 * name plus a suffix.
 */
#include "services/registry/RegAccess.h"

#include <cstring>
#include <cwchar>
#include <exception>
#include <string>
#include <vector>

#include "foundation/Escape.h"

namespace {

// Every message is 13 characters wide (padded with U+3000) so that the key paths line up.
const wchar_t kCannotOpen[] = L"指定セクションを開けない　";
const wchar_t kNoEntry[] = L"エントリが存在しない　　　";
const wchar_t kNotDword[] = L"ＲＥＧ＿ＤＷＯＲＤでない　";
const wchar_t kNotSz[] = L"ＲＥＧ＿ＳＺでない　　　　";
const wchar_t kWriteFailed[] = L"登録に失敗　　　　　　　　";
const wchar_t kDeleteValueFailed[] = L"削除に失敗　　値　　　　　";
const wchar_t kDeleteKeyFailed[] = L"削除に失敗　　キー　　　　";

// Enumerated names start in a buffer of this many characters.
const DWORD kNameBuffer = 1024;

CString Suffixed(LPCWSTR name, const wchar_t* suffix) { return CString(name) + suffix; }

// Reads a REG_SZ value of about `bytes` bytes. The stored data need not end with a NUL and may
// have an odd length (written by other programs): only whole UTF-16 units count, up to the
// first NUL.
bool ReadSz(HKEY key, LPCWSTR name, DWORD bytes, std::wstring& out) {
    try {
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
        // The size from QueryType is only a first guess; ReadRegValue grows the buffer if the
        // value has grown since.
        if (!ReadRegValue(key, name, bytes, type, data) || type != REG_SZ) return false;
        // Dividing by the unit size drops a trailing odd byte: 7 bytes give 3 units.
        std::wstring units(data.size() / sizeof(wchar_t), L'\0');
        if (!units.empty()) memcpy(units.data(), data.data(), units.size() * sizeof(wchar_t));
        // Assigning through c_str stops at the first NUL, so a stored terminator or an embedded
        // NUL ends the text.
        out.assign(units.c_str());
        return true;
    } catch (const std::exception&) {
    }
    return false;
}

}  // namespace

// Asks with a buffer of `bytes` and retries on ERROR_MORE_DATA, giving up with false after eight
// tries. When status is given, it holds the last return code.
bool ReadRegValue(HKEY key, LPCWSTR name, DWORD bytes, DWORD& type, std::vector<BYTE>& data, LONG* status) {
    if (status) *status = ERROR_MORE_DATA;
    for (int tries = 0; tries < 8; ++tries) {
        // Never an empty buffer: asked without one, the registry only tells the size.
        std::vector<BYTE> buf(bytes ? bytes : 2);
        DWORD cb = static_cast<DWORD>(buf.size());
        DWORD got = REG_NONE;
        const LONG rc = RegQueryValueExW(key, name, nullptr, &got, buf.data(), &cb);
        if (status) *status = rc;
        if (rc == ERROR_MORE_DATA) {
            // A 100-byte buffer for a value that grew to 300 bytes retries with 300; if cb came
            // back no larger, the 100 becomes 200.
            bytes = cb > buf.size() ? cb : static_cast<DWORD>(buf.size() * 2);
            continue;
        }
        if (rc != ERROR_SUCCESS) return false;
        if (cb < buf.size()) buf.resize(cb);
        type = got;
        data.swap(buf);
        return true;
    }
    return false;
}

RegAccess::~RegAccess() { CloseKey(); }

// Closes any key already open and empties the error first; on failure m_key is empty and the
// result is null. With create, a failed open falls back to creating the key with read and write
// access, whatever access was asked.
HKEY RegAccess::OpenKey(HKEY root, LPCWSTR subkey, REGSAM access, BOOL create) {
    m_root = root;
    m_subkey = subkey;
    m_error.Empty();
    CloseKey();
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey, 0, access, &key) != ERROR_SUCCESS) {
        key = nullptr;
        if (!create || RegCreateKeyExW(root, subkey ? subkey : L"", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
            key = nullptr;
            m_error = kCannotOpen + m_subkey;
        }
    }
    m_key.reset(key);
    return m_key.get();
}

// Asks only for the type and size. A missing value records the no-entry error, closes the key and
// answers 0. A wrong type for an expected DWORD or string records an error and closes the key, but
// still answers the real type.
DWORD RegAccess::QueryType(LPCWSTR name, DWORD expected) {
    m_name = name;
    m_type = 0;
    m_size = 0;
    if (!m_key || RegQueryValueExW(m_key.get(), name, nullptr, &m_type, nullptr, &m_size) != ERROR_SUCCESS) {
        m_type = 0;
        m_size = 0;
        SetValueError(kNoEntry);
        CloseKey();
        return 0;
    }
    if ((expected == REG_DWORD || expected == REG_SZ) && m_type != expected) {
        SetValueError(expected == REG_DWORD ? kNotDword : kNotSz);
        CloseKey();
    }
    return m_type;
}

BOOL RegAccess::CloseKey() {
    m_key.reset();
    return TRUE;
}

void RegAccess::SetValueError(const wchar_t* message) { SetValueError(message, m_name); }

void RegAccess::SetValueError(const wchar_t* message, const CString& name) {
    m_error = message + m_subkey + L"\\[" + name + L"]";
}

CString RegAccess::GetErrorText() { return m_error; }

// Answers def when the key cannot be opened, when the value is missing or not REG_SZ, or when the
// read fails after the type check; that last case records the no-entry error.
CString RegAccess::GetStr(HKEY root, LPCWSTR subkey, LPCWSTR name, LPCWSTR def) {
    if (!OpenKey(root, subkey, KEY_QUERY_VALUE, FALSE)) return CString(def);
    if (QueryType(name, REG_SZ) != REG_SZ) return CString(def);
    std::wstring text;
    bool ok = ReadSz(m_key.get(), name, m_size, text);
    CloseKey();
    if (!ok) {
        SetValueError(kNoEntry);
        return CString(def);
    }
    return CString(text);
}

DWORD RegAccess::GetDword(HKEY root, LPCWSTR subkey, LPCWSTR name, DWORD def) {
    if (!OpenKey(root, subkey, KEY_QUERY_VALUE, FALSE)) return def;
    if (QueryType(name, REG_DWORD) != REG_DWORD) return def;
    DWORD value = 0;
    DWORD type = 0;
    DWORD cb = sizeof value;
    LONG rc = RegQueryValueExW(m_key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &cb);
    CloseKey();
    // A DWORD value of the wrong size, or one changed between the two queries, falls back to def.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || cb != sizeof value) {
        SetValueError(kNoEntry);
        return def;
    }
    return value;
}

// Writes to the key OpenKey left open, then closes it in every case. More than MAXDWORD bytes is
// refused without touching the registry.
BOOL RegAccess::PutOpenValue(LPCWSTR name, DWORD type, const void* data, size_t bytes) {
    m_name = name;
    const LONG rc = bytes > MAXDWORD
                        ? ERROR_INVALID_PARAMETER
                        : RegSetValueExW(m_key.get(), name, 0, type, static_cast<const BYTE*>(data),
                                         static_cast<DWORD>(bytes));
    CloseKey();
    if (rc != ERROR_SUCCESS) {
        SetValueError(kWriteFailed);
        return FALSE;
    }
    return TRUE;
}

BOOL RegAccess::PutStr(HKEY root, LPCWSTR subkey, LPCWSTR name, LPCWSTR text) {
    // The key is created even when the value is only to be deleted.
    if (!OpenKey(root, subkey, KEY_SET_VALUE, TRUE)) return FALSE;
    // A null text deletes the value instead; DeleteValue opens the key again itself.
    if (!text) return DeleteValue(root, subkey, name);
    // The byte count includes the terminating NUL: "ab" is written as 6 bytes.
    return PutOpenValue(name, REG_SZ, text, (wcslen(text) + 1) * sizeof(wchar_t));
}

BOOL RegAccess::PutDword(HKEY root, LPCWSTR subkey, LPCWSTR name, DWORD value) {
    if (!OpenKey(root, subkey, KEY_SET_VALUE, TRUE)) return FALSE;
    return PutOpenValue(name, REG_DWORD, &value, sizeof value);
}

BOOL RegAccess::DeleteValue(HKEY root, LPCWSTR subkey, LPCWSTR name) {
    if (!subkey || !name) return FALSE;
    if (!OpenKey(root, subkey, KEY_SET_VALUE, FALSE)) return FALSE;
    m_name = name;
    LONG rc = RegDeleteValueW(m_key.get(), name);
    CloseKey();
    if (rc != ERROR_SUCCESS) {
        SetValueError(kDeleteValueFailed);
        return FALSE;
    }
    return TRUE;
}

BOOL RegAccess::DeleteKey(HKEY root, LPCWSTR parent, LPCWSTR child) {
    // The registry reads an empty child name as the parent itself.
    if (!parent || !child || !*child) return FALSE;
    if (!OpenKey(root, parent, KEY_SET_VALUE, FALSE)) return FALSE;
    m_name.Empty();
    LONG rc = RegDeleteKeyW(m_key.get(), child);
    CloseKey();
    if (rc != ERROR_SUCCESS) {
        SetValueError(kDeleteKeyFailed, CString(child));
        return FALSE;
    }
    return TRUE;
}

// The enumeration ends at its first error of any kind, including the normal end of the list. The
// result is TRUE whenever the key opened.
BOOL RegAccess::EnumKeys(HKEY root, LPCWSTR subkey, CStringArray& out) {
    out.RemoveAll();
    if (!subkey) return FALSE;
    if (!OpenKey(root, subkey, KEY_READ, FALSE)) return FALSE;
    wchar_t name[kNameBuffer];
    for (DWORD i = 0;; ++i) {
        DWORD len = kNameBuffer;
        if (RegEnumKeyExW(m_key.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // len comes back as the name's length without its NUL, so it serves as the count.
        out.Add(CString(name, static_cast<int>(len)));
    }
    CloseKey();
    return TRUE;
}

BOOL RegAccess::EnumValues(HKEY root, LPCWSTR subkey, CStringArray& out) {
    out.RemoveAll();
    if (!subkey) return FALSE;
    if (!OpenKey(root, subkey, KEY_READ, FALSE)) return FALSE;
    // Value names may be far longer than key names; a long one is read with a larger buffer
    // rather than ending the list there.
    try {
        std::vector<wchar_t> name(kNameBuffer);
        for (DWORD i = 0;;) {
            DWORD len = static_cast<DWORD>(name.size());
            LONG rc = RegEnumValueW(m_key.get(), i, name.data(), &len, nullptr, nullptr, nullptr, nullptr);
            // The buffer grows fourfold without moving i on, so the same value is asked again:
            // 1024, 4096, 16384, then 65536 characters, after which a name still too long ends the
            // list.
            if (rc == ERROR_MORE_DATA && name.size() < 65536) {
                name.resize(name.size() * 4);
                continue;
            }
            if (rc != ERROR_SUCCESS) break;
            out.Add(CString(name.data(), static_cast<int>(len)));
            ++i;
        }
    } catch (const std::exception&) {
    }
    CloseKey();
    return TRUE;
}

LONGLONG RegAccess::GetI64(HKEY root, LPCWSTR subkey, LPCWSTR name, LONGLONG def) {
    // The pair below is the form every reader knows; the decimal text is only looked at.
    GetStr(root, subkey, Suffixed(name, L"_I64_"), std::to_wstring(def).c_str());
    // The result comes only from the DWORD pair, so a text holding a different number does not
    // change it.
    return GetI64Pair(root, subkey, name, def);
}

BOOL RegAccess::PutI64(HKEY root, LPCWSTR subkey, LPCWSTR name, LONGLONG value) {
    PutStr(root, subkey, Suffixed(name, L"_I64_"), std::to_wstring(value).c_str());
    return PutI64Pair(root, subkey, name, value);
}

double RegAccess::GetDouble(HKEY root, LPCWSTR subkey, LPCWSTR name, double def) {
    CString text = GetStr(root, subkey, Suffixed(name, L"_Flt_"), FormatDouble20(def));
    // A text with no number at its start gives 0.0.
    return wcstod(text, nullptr);
}

BOOL RegAccess::PutDouble(HKEY root, LPCWSTR subkey, LPCWSTR name, double value) {
    return PutStr(root, subkey, Suffixed(name, L"_Flt_"), FormatDouble20(value));
}

RECT RegAccess::GetRect(HKEY root, LPCWSTR subkey, LPCWSTR name, const RECT& def) {
    return ParseRect(GetStr(root, subkey, Suffixed(name, L"_LTRB"), RectToText(def)));
}

BOOL RegAccess::PutRect(HKEY root, LPCWSTR subkey, LPCWSTR name, const RECT& value) {
    return PutStr(root, subkey, Suffixed(name, L"_LTRB"), RectToText(value));
}

POINT RegAccess::GetPoint(HKEY root, LPCWSTR subkey, LPCWSTR name, POINT def) {
    return ParsePoint(GetStr(root, subkey, Suffixed(name, L"_L_XY"), PointToText(def)));
}

BOOL RegAccess::PutPoint(HKEY root, LPCWSTR subkey, LPCWSTR name, POINT value) {
    return PutStr(root, subkey, Suffixed(name, L"_L_XY"), PointToText(value));
}

// Each half falls back on its own half of def. For example, def = 0x100000002 gives the defaults 1
// for _H and 2 for _L.
LONGLONG RegAccess::GetI64Pair(HKEY root, LPCWSTR subkey, LPCWSTR name, LONGLONG def) {
    if (!subkey || !name) return def;
    ULONGLONG d = static_cast<ULONGLONG>(def);
    DWORD high = GetDword(root, subkey, Suffixed(name, L"_H"), static_cast<DWORD>(d >> 32));
    DWORD low = GetDword(root, subkey, Suffixed(name, L"_L"), static_cast<DWORD>(d));
    // The halves are joined as unsigned before the cast, so a high half of 0xFFFFFFFF gives a
    // negative number.
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(high) << 32) | low);
}

BOOL RegAccess::PutI64Pair(HKEY root, LPCWSTR subkey, LPCWSTR name, LONGLONG value) {
    if (!subkey || !name) return FALSE;
    ULONGLONG v = static_cast<ULONGLONG>(value);
    // Only the low half's write decides the result.
    PutDword(root, subkey, Suffixed(name, L"_H"), static_cast<DWORD>(v >> 32));
    return PutDword(root, subkey, Suffixed(name, L"_L"), static_cast<DWORD>(v));
}
