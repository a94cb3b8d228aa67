// ProfileINI: a settings store bound to one INI file by name. Its reads and writes go straight
// to the file through the platform's private-profile functions: no store lock, no value cache,
// no write-back or logging. The file lies in the settings folder unless the name has a folder;
// when the folder cannot be written, the store uses the temporary folder instead.
//
// The file is UTF-16LE with the mark FF FE (an old file without it is converted; a missing one
// is created holding only the mark just before the first write, so that no character is lost
// to the ANSI code page). Every write and the end of every store stamp the file's section
// "ProfileINI" and a registry mirror with the time; at construction the store checks whether
// something else changed the file since the last stamp.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/CString.h"
#include "services/settings/Profile.h"

class ProfileINI : public Profile {
public:
    // name: empty (the program's name + ".ini"), a file name, a name without extension (".ini"
    // is added unless the extension is "ini" in any case), or a path with a folder.
    explicit ProfileINI(LPCWSTR name);
    // Stamps the file (when it exists) and the registry mirror.
    virtual ~ProfileINI();
    ProfileINI(const ProfileINI&) = delete;
    ProfileINI& operator=(const ProfileINI&) = delete;

    int ReadInt(LPCWSTR section, LPCWSTR key, int def) override;
    // Stamps, then writes; also stamps when section or key is null (and returns FALSE).
    BOOL WriteInt(LPCWSTR section, LPCWSTR key, int value) override;
    // A value of any length comes back whole.
    CString ReadStr(LPCWSTR section, LPCWSTR key, LPCWSTR def) override;
    // As ReadStr, but a value longer than about maxChars characters comes back cut there: the
    // shell's threads read lists that no real setting makes long, and pay nothing for a huge one.
    CString ReadStrUpTo(LPCWSTR section, LPCWSTR key, LPCWSTR def, DWORD maxChars);
    BOOL WriteStr(LPCWSTR section, LPCWSTR key, LPCWSTR text) override;
    // The INI path.
    CString GetFileName() override;

    // The store moves to `path` as given; the file is converted to UTF-16 when it has no mark.
    virtual BOOL SetFileName(LPCWSTR path);
    // 1 when the construction-time check found the file changed by something else.
    virtual int IsChangedByOther();
    // The construction-time check (see the .cpp); FALSE when the file's status cannot be read.
    virtual BOOL CheckChangedByOther();
    // The current time into the registry mirror and, when the file exists, into its section
    // "ProfileINI" ("ThisMTimeS_..." and "ThisMTimeV"). TRUE.
    virtual BOOL StampWriteTime();

    // "ThisMTimeS_" + writer id + INI path: the name of this writer's stamp value.
    CString GetStampValueName();

protected:
    CString m_iniPath;
    int m_changedByOther = 0;
};

// 32 characters naming the computer, the user and the running program:
// computer + "_" + user + "_" + "_"..., cut to leave room for "_" + program file name + "_".
// A program file name of 30 characters or more leaves only "_" + name + "_".
CString GetIniWriterId();

// The full INI path of a store name (also declared with Profile): empty: the program's name; a
// name without '\' goes into the settings folder; ".ini" added unless the extension is "ini".
// Under the store lock, creates the file's folder when missing and converts an existing file
// without UTF-16 mark to UTF-16LE with mark, putting a three-line header before its text.
CString MakeIniFile(LPCWSTR name);
// Points the application's profile name at its INI file in the settings folder (a profile name
// with a folder keeps only its file name, unless its only '\' is the first character), so that
// the class library's profile functions and every store built with an empty name use that file.
// FALSE without an application object.
BOOL UseIniProfileName();

// Converts an existing non-empty file without UTF-16 mark to UTF-16LE with mark (no header).
// TRUE.
BOOL ConvertIniToUtf16(LPCWSTR path);
// Makes a missing or empty INI file UTF-16LE holding only the mark, so that the platform's
// private-profile write keeps every character. TRUE when the file begins with the mark (or
// already held text) afterwards. A file that already holds text is not opened for this: that
// would only widen the moments in which another writer finds it busy.
BOOL PrepareUnicodeIniFile(LPCWSTR path);
// The whole value of an INI key, or what the platform makes of `def` when the key is missing. The
// platform cuts a value to its buffer, so a full buffer is read again with a larger one. FALSE
// when the value does not fit even the largest buffer (`out` then holds what fit); throws
// std::bad_alloc when no buffer can be had.
// maxChars: the largest buffer, in characters (0: the library's limit of 64 Mi characters).
bool ReadIniString(LPCWSTR file, LPCWSTR section, LPCWSTR key, LPCWSTR def, std::wstring& out,
                   DWORD maxChars = 0);

// What an INI file holds under a key.
enum class IniKeyRead { Present, Missing, TooLong };
// The key's whole text (ReadIniString), told from a missing key, also from one holding the empty
// text, by asking with two defaults that no value holds. Throws std::bad_alloc as ReadIniString.
IniKeyRead ReadIniKey(LPCWSTR file, LPCWSTR section, LPCWSTR key, std::wstring& text);

// TRUE when a new empty test file could be made at `path` (or, when that name is taken or
// busy, at a name derived from it), showing that its folder can be written. The folder is
// created when missing. Safe on many threads and processes at once: a name held by someone
// else is never a reason to answer FALSE.
BOOL MakeWriteTestFile(LPCWSTR path);
