// The settings folder that holds every INI file of the product, and the product's registry keys.
// Each resolution writes what it found back into the registry under a value name ending in
// " は", so that a user can see which folder and which base word are in use.
//
// Registry (all below HKEY_CURRENT_USER):
//   Software\Velmora                      default value: the base word (optional)
//                                         "RegKey_Base は": the base word in use
//   Software\<base word>\Velmora          "IniFullBase": overrides the settings folder
//                                         "IniFullBase は": the settings folder in use
//   Software\<base word>\Velmora\ProfileINI   the write stamps' mirror
#pragma once

#include <windows.h>

#include "classlib/CString.h"

// "Velmora".
CString GetProductName();
// The product word as a folder name (GetIniPathOnDrive).
CString GetDataFolderName();

// The base word: the default value of "Software\Velmora" when it is a non-empty REG_SZ, else
// the product word. Resolved once per process.
CString GetRegKeyBase();
// Resolves the base word afresh and records it as "RegKey_Base は".
CString ResolveRegKeyBase();
// "Software\" + base word + "\Velmora\" (ends with a backslash).
CString GetProductRegKey();
// base word + "\Velmora".
CString GetProductKeyName();
// "Software\" + base word + "\Velmora\ProfileINI".
CString GetStampRegKey();

// "Velmora\_Setting": the folder "_Setting" inside a folder named by the product word.
CString GetSettingFolderName();
// common documents\Velmora\_Setting when it exists, else common documents\Temp\Velmora\_Setting
// (created when missing; the folders made for it go when the program ends, if still empty).
CString GetDefaultIniFolder();
// GetDefaultIniFolder with the documents folder given: the rule itself, for callers that know
// the folder (and for checking the rule on a folder of one's own).
CString GetDefaultIniFolderUnder(const CString& documents);
// The value "IniFullBase" of the product key when it is non-empty (used as it is), else the
// default folder, which is resolved (and created) in either case. Recorded as "IniFullBase は".
CString GetIniBaseFolder();

// Key path of a section of a registry-backed store: "Software\" + the application's registry
// key + "\" + profile name + "\" + section; the section alone without an application object.
CString GetProfileRegKey(LPCWSTR profileName, LPCWSTR section);

// first + '\' + second, both without separators at their ends; the non-empty one alone when
// the other is empty.
CString JoinPath(LPCWSTR first, LPCWSTR second);
// Removes '\' and '/' from both ends.
CString StripOuterSeparators(LPCWSTR text);

// The INI path of `name` (null: the program's name) for a drive or folder: a bare file name
// when p is empty; on removable, remote and RAM drives p\ProgData\Velmora\<name>.ini when it
// exists, else p\Document\Temp\Velmora\_Setting\<name>.ini; else in the settings folder.
CString GetIniPathOnDrive(LPCWSTR p, LPCWSTR name);
