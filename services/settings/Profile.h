// Profile: the one settings store of the system. A store is a value object built on the stack
// with a name; every operation addresses one value by section and key. Reads never fail (a
// missing section, key, file or registry value yields the default); writes answer TRUE/FALSE.
//
// Values live in an INI file (the normal case) or, when the running application object carries a
// registry key, below HKCU\Software\<registry key>\<store name>\<section>. The choice is made
// again on every read and write. Typed values (64-bit integers, doubles, rectangles, points) are
// written twice: under the key with a type suffix ("_I64_", "_Flt_", "_LTRB", "_L_XY") and in an
// older form under the plain key; the typed readers answer with the older form's value.
//
// Derived stores replace ReadInt, WriteInt, ReadStr, WriteStr and GetFileName; everything else
// reaches the storage only through those and GetInt/PutInt/GetStr/PutStr, as virtual calls.
//
// Three-value settings (Point3) have the typed pair ReadPoint3/WritePoint3 (suffix "_P_3_") and
// the plain pair ReadPoint3F/WritePoint3F. The shell extension is their user; the programs carry
// them unused.
#pragma once

#include <windows.h>

#include "classlib/CArray.h"
#include "classlib/CString.h"
#include "classlib/Geometry.h"
#include "services/registry/Point3.h"
#include "services/registry/TypedText.h"

class CWnd;
class _CriticalS_;

class Profile {
public:
    // name: empty (or null) for the program's default store; a name without '\' lies in the
    // settings folder; ".ini" is always appended to a non-empty name of an INI store.
    explicit Profile(LPCWSTR name = nullptr);
    // Deliberately not virtual: stores are used by value, never deleted through a base pointer.
    ~Profile() = default;
    Profile(const Profile&) = default;
    Profile& operator=(const Profile&) = default;

    // ---- the replaceable reads and writes (under the store lock) ----
    virtual int ReadInt(LPCWSTR section, LPCWSTR key, int def);
    virtual BOOL WriteInt(LPCWSTR section, LPCWSTR key, int value);
    // def may be null (the empty text).
    virtual CString ReadStr(LPCWSTR section, LPCWSTR key, LPCWSTR def);
    // A null text deletes the key.
    virtual BOOL WriteStr(LPCWSTR section, LPCWSTR key, LPCWSTR text);
    // Write only when the key is missing; FALSE when it exists.
    virtual BOOL WriteStrIfAbsent(LPCWSTR section, LPCWSTR key, LPCWSTR text);
    virtual BOOL WriteIntIfAbsent(LPCWSTR section, LPCWSTR key, int value);

    // ---- typed values: the typed key, then the older form ----
    virtual LONGLONG ReadI64(LPCWSTR section, LPCWSTR key, LONGLONG def);
    virtual BOOL WriteI64(LPCWSTR section, LPCWSTR key, LONGLONG value);
    virtual double ReadDouble(LPCWSTR section, LPCWSTR key, double def);
    virtual BOOL WriteDouble(LPCWSTR section, LPCWSTR key, double value);
    virtual CRect ReadRect(LPCWSTR section, LPCWSTR key, const RECT& def);
    virtual BOOL WriteRect(LPCWSTR section, LPCWSTR key, const RECT& value);
    // The typed text is read for its side effects only; the plain form answers.
    virtual Point3 ReadPoint3(LPCWSTR section, LPCWSTR key, const Point3& def);
    virtual CPoint ReadPoint(LPCWSTR section, LPCWSTR key, POINT def);
    // Both forms, the typed one first.
    virtual BOOL WritePoint3(LPCWSTR section, LPCWSTR key, const Point3& value);
    virtual BOOL WritePoint(LPCWSTR section, LPCWSTR key, POINT value);

    // ---- the older forms alone ----
    // key + "_H" (high 32 bits) and key + "_L" (low 32 bits), each an integer.
    virtual LONGLONG ReadI64Pair(LPCWSTR section, LPCWSTR key, LONGLONG def);
    virtual BOOL WriteI64Pair(LPCWSTR section, LPCWSTR key, LONGLONG value);
    // "%g": six significant digits.
    virtual double ReadDoubleG(LPCWSTR section, LPCWSTR key, double def);
    virtual BOOL WriteDoubleG(LPCWSTR section, LPCWSTR key, double value);
    // "%09d %09d %09d %09d" and "%09d %09d".
    virtual CRect ReadRect09(LPCWSTR section, LPCWSTR key, const RECT& def);
    virtual BOOL WriteRect09(LPCWSTR section, LPCWSTR key, const RECT& value);
    // "%f %f %f".
    virtual Point3 ReadPoint3F(LPCWSTR section, LPCWSTR key, const Point3& def);
    virtual CPoint ReadPoint09(LPCWSTR section, LPCWSTR key, POINT def);
    virtual BOOL WritePoint3F(LPCWSTR section, LPCWSTR key, const Point3& value);
    virtual BOOL WritePoint09(LPCWSTR section, LPCWSTR key, POINT value);

    // ---- the unlocked reads and writes, through the value cache ----
    virtual int GetInt(LPCWSTR section, LPCWSTR key, int def);
    virtual BOOL PutInt(LPCWSTR section, LPCWSTR key, int value);
    virtual CString GetStr(LPCWSTR section, LPCWSTR key, LPCWSTR def);
    virtual BOOL PutStr(LPCWSTR section, LPCWSTR key, LPCWSTR text);

    // The store name: the INI file's full path, or the registry profile name.
    virtual CString GetFileName();

    // ---- window placement ("Position\Dialog_2002_08", "Position\MainFrame") ----
    // rect null: the window's own screen rectangle (a minimised window is not saved).
    virtual BOOL SaveWindowRect(CWnd* wnd, LPCWSTR name, LPCRECT rect);
    virtual BOOL SaveFramePlacement(CWnd* frame, LPCRECT rect);
    virtual BOOL RestoreWindowRect(CWnd* wnd, LPCWSTR name);
    virtual BOOL RestoreFramePlacement(CWnd* frame);
    virtual BOOL SaveWindowRectAs(LPCWSTR key, const RECT& rect);

    // ---- the process-wide value cache (services/settings/ProfileCache.cpp) ----
    // Index of the entry of (GetFileName(), section, key), or -1. The index is a snapshot:
    // another thread may empty the cache right after.
    virtual int FindIntCache(LPCWSTR section, LPCWSTR key);
    virtual int FindStrCache(LPCWSTR section, LPCWSTR key);
    // FALSE when the cache is switched off for the process.
    virtual BOOL CacheInt(LPCWSTR section, LPCWSTR key, int value);
    virtual BOOL CacheStr(LPCWSTR section, LPCWSTR key, LPCWSTR text);
    // Empties both caches when more than 10 seconds have passed since the last emptying.
    virtual BOOL FlushCaches();

    // ---- fixed-key accessors ----
    int ReadColor1() { return ReadInt(L"Mouse", L"Color1", 255); }
    BOOL WriteColor1(int v) { return WriteInt(L"Mouse", L"Color1", v); }
    int ReadColor2() { return ReadInt(L"Mouse", L"Color2", 0xFFFF); }
    BOOL WriteColor2(int v) { return WriteInt(L"Mouse", L"Color2", v); }
    int ReadColorP() { return ReadInt(L"Mouse", L"ColorP", 0x808080); }
    BOOL WriteColorP(int v) { return WriteInt(L"Mouse", L"ColorP", v); }
    int ReadColorM() { return ReadInt(L"Mouse", L"ColorM", 0xFF0000); }
    BOOL WriteColorM(int v) { return WriteInt(L"Mouse", L"ColorM", v); }
    int ReadColorS() { return ReadInt(L"Mouse", L"ColorS", 0x800080); }
    BOOL WriteColorS(int v) { return WriteInt(L"Mouse", L"ColorS", v); }
    int ReadDrawMax() { return ReadInt(L"EyeChg", L"DrawMax", -1); }
    BOOL WriteDrawMax(int v) { return WriteInt(L"EyeChg", L"DrawMax", v); }
    int ReadMetaFileIsWMF() { return ReadInt(L"Recent", L"MetaFileIsWMF", 0); }
    BOOL WriteMetaFileIsWMF(int v) { return WriteInt(L"Recent", L"MetaFileIsWMF", v); }
    CString ReadMetaFile() { return ReadStr(L"Recent", L"MetaFile", L""); }
    BOOL WriteMetaFile(LPCWSTR path) { return WriteStr(L"Recent", L"MetaFile", path); }
    // "Mouse"/"SearchMM" is kept in millimetres (default 4.0) and offered in pixels.
    int ReadSearchPixels();
    BOOL WriteSearchPixels(int pixels);
    // Pixels per millimetre of the main window's client area; 0 without a device context,
    // 3.0 without a main window.
    static double PixelsPerMM();

    // The debug switches read at construction.
    int GetWriteBackSwitch() const { return m_writeBackSwitch; }
    int GetLogSwitch() const { return m_logSwitch; }

protected:
    // TRUE when the running application object carries a registry key (asked on every call).
    static BOOL UsesRegistry();
    // "Software\" + registry key + "\" + store name + "\" + section.
    CString RegistryPath(LPCWSTR section) const;

    CString m_storeName;        // INI path, or the registry profile name
    int m_writeBackSwitch = 0;  // "Debug"/"Write": reads write their value back
    int m_logSwitch = 0;        // "Debug"/"Log": reads and cache emptying are logged
};

// The process-wide store lock (a critical section in the extension, a held flag in the
// programs). Held by ReadInt/WriteInt/ReadStr/WriteStr and by the preparation of an INI file.
_CriticalS_& ProfileStoreLock();

// Holds the store lock for a scope, released on every path.
class ProfileLockGuard {
public:
    ProfileLockGuard();
    ~ProfileLockGuard();
    ProfileLockGuard(const ProfileLockGuard&) = delete;
    ProfileLockGuard& operator=(const ProfileLockGuard&) = delete;
};

// TRUE when an INI file keeps the write as one value: FALSE, with one line logged, when the
// section, key or text holds CR or LF, the section holds ']' or the key holds '=' (the file would
// take the rest for sections and keys of its own). Null parts are not looked at. The stores and
// the journal ask before every write of a value into a store; texts that hold line breaks are
// written escaped by their callers.
BOOL IsStorableSetting(LPCWSTR section, LPCWSTR key, LPCWSTR text);

// Defined with the INI store (ProfileINI): the full path of the INI file for a store name
// (a name without '\' goes into the settings folder; ".ini" added unless present); prepares
// the folder and converts an old file to UTF-16.
CString MakeIniFile(LPCWSTR name);
