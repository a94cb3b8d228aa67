// RegAccess: the system's one way into the registry. Every call opens its key, reads, writes or
// deletes one value and closes the key again; the last failure is kept as a Japanese text with the
// key path and value name for callers that want to show or log it.
#pragma once

#include <windows.h>

#include <vector>

#include "classlib/CArray.h"
#include "classlib/CString.h"
#include "classlib/Handles.h"
#include "services/registry/Point3.h"
#include "services/registry/TypedText.h"

class RegAccess {
public:
    RegAccess() = default;
    RegAccess(const RegAccess&) = delete;
    RegAccess& operator=(const RegAccess&) = delete;
    // Closes a key that OpenKey or QueryType left open.
    virtual ~RegAccess();

    // Texts are REG_SZ, integers REG_DWORD; a value of another type reads as the default.
    virtual CString GetStr(HKEY root, LPCWSTR subkey, LPCWSTR name, LPCWSTR def);
    virtual DWORD GetDword(HKEY root, LPCWSTR subkey, LPCWSTR name, DWORD def);
    // Writes create the key when missing; a null text deletes the value.
    virtual BOOL PutStr(HKEY root, LPCWSTR subkey, LPCWSTR name, LPCWSTR text);
    virtual BOOL PutDword(HKEY root, LPCWSTR subkey, LPCWSTR name, DWORD value);

    // Typed values: name + "_I64_" (beside the "_H"/"_L" pair), "_Flt_", "_LTRB", "_L_XY".
    virtual LONGLONG GetI64(HKEY root, LPCWSTR subkey, LPCWSTR name, LONGLONG def);
    virtual BOOL PutI64(HKEY root, LPCWSTR subkey, LPCWSTR name, LONGLONG value);
    virtual double GetDouble(HKEY root, LPCWSTR subkey, LPCWSTR name, double def);
    virtual BOOL PutDouble(HKEY root, LPCWSTR subkey, LPCWSTR name, double value);
    virtual RECT GetRect(HKEY root, LPCWSTR subkey, LPCWSTR name, const RECT& def);
    virtual BOOL PutRect(HKEY root, LPCWSTR subkey, LPCWSTR name, const RECT& value);
    // name + "_P_3_", the typed form only; read back exactly.
    virtual Point3 GetPoint3(HKEY root, LPCWSTR subkey, LPCWSTR name, const Point3& def);
    virtual POINT GetPoint(HKEY root, LPCWSTR subkey, LPCWSTR name, POINT def);
    virtual BOOL PutPoint3(HKEY root, LPCWSTR subkey, LPCWSTR name, const Point3& value);
    virtual BOOL PutPoint(HKEY root, LPCWSTR subkey, LPCWSTR name, POINT value);
    virtual LONGLONG GetI64Pair(HKEY root, LPCWSTR subkey, LPCWSTR name, LONGLONG def);
    virtual BOOL PutI64Pair(HKEY root, LPCWSTR subkey, LPCWSTR name, LONGLONG value);

    virtual BOOL DeleteValue(HKEY root, LPCWSTR subkey, LPCWSTR name);
    // Deletes the child key of parent; a child that has subkeys of its own stays.
    virtual BOOL DeleteKey(HKEY root, LPCWSTR parent, LPCWSTR child);
    // Names only, in the registry's order; a key without entries gives TRUE and nothing.
    virtual BOOL EnumKeys(HKEY root, LPCWSTR subkey, CStringArray& out);
    virtual BOOL EnumValues(HKEY root, LPCWSTR subkey, CStringArray& out);

    virtual CString GetErrorText();

    // The building blocks of the operations above. The key opened here stays open until
    // CloseKey or the next OpenKey; it belongs to this object.
    virtual HKEY OpenKey(HKEY root, LPCWSTR subkey, REGSAM access, BOOL create);
    // Type of the value in the open key. A missing value, or one that is not of the expected
    // REG_DWORD or REG_SZ, closes the key and leaves an error text.
    virtual DWORD QueryType(LPCWSTR name, DWORD expected);
    virtual BOOL CloseKey();

protected:
    // Writes one value into the key OpenKey opened and closes it; FALSE, with the write error
    // text, when the registry refuses.
    BOOL PutOpenValue(LPCWSTR name, DWORD type, const void* data, size_t bytes);
    void SetValueError(const wchar_t* message);
    void SetValueError(const wchar_t* message, const CString& name);

    HKEY m_root = nullptr;
    CString m_subkey;
    CString m_name;
    UniqueRegKey m_key;
    DWORD m_type = 0;
    DWORD m_size = 0;
    CString m_error;
};

// The type and bytes of a value of an open key, read whole: `bytes` is the size to try first
// (0 will do), and a value that grows meanwhile is read again with the size it has then. FALSE,
// with type and data untouched, when the value is missing or cannot be read; throws
// std::bad_alloc when no buffer can be had. status (when given): the registry's last answer.
bool ReadRegValue(HKEY key, LPCWSTR name, DWORD bytes, DWORD& type, std::vector<BYTE>& data,
                  LONG* status = nullptr);
