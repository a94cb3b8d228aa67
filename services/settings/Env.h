// Env: the store of product-wide settings. The product store is Env("Velmora"): Velmora.ini in
// the settings folder, the file that ProfileINI("Velmora") uses too. Env adds the section
// "FilePath" of folder values, each kept with a trailing separator.
#pragma once

#include <windows.h>

#include "classlib/CString.h"
#include "services/settings/Profile.h"

class Env : public Profile {
public:
    // An empty name uses the program's default store and leaves a note of it in the log store
    // ("Env__0001", "Env__0002", ... per process).
    explicit Env(LPCWSTR name);

    // ReadStr("FilePath", key, def); an empty result reads as ".\"; a '\' is added when the
    // folder does not end with '\' or '/'.
    virtual CString GetFilePath(LPCWSTR key, LPCWSTR def);
    // WriteStr("FilePath", key, path) with a '\' added to a non-empty path without one.
    virtual BOOL SetFilePath(LPCWSTR key, LPCWSTR path);

    // "FilePath"/"List" and "FilePath"/"System" of the product store (default ".\").
    static CString GetListFolder();
    static CString GetSystemFolder();
};

// The key of the note an Env with an empty name leaves: "Env__" + the count in four digits
// (the last four when longer; four blanks in front instead of zeros for a negative count).
CString EnvNoteKey(int count);
