// UndoAttribute: makes a file writable for one operation and puts its attributes back when the
// object dies. It lives on the stack around the writing of a file that a user may have made
// read-only, hidden or system (a cached picture, for instance).
#pragma once

#include <windows.h>

#include "foundation/FileStat.h"

class UndoAttribute : public F_Attribute {
public:
    // Reads the attributes of the path now; the caller then clears what it needs.
    explicit UndoAttribute(const wchar_t* path) : F_Attribute(path) {}
    // When the attributes differ from those read at construction, they are set back (a path that
    // was missing then is left alone). Failures are ignored.
    virtual ~UndoAttribute();
    UndoAttribute(const UndoAttribute&) = delete;
    UndoAttribute& operator=(const UndoAttribute&) = delete;

    virtual BOOL ClearReadOnly() { return ClearIfSet(FILE_ATTRIBUTE_READONLY); }
    virtual BOOL ClearHidden() { return ClearIfSet(FILE_ATTRIBUTE_HIDDEN); }
    virtual BOOL ClearSystem() { return ClearIfSet(FILE_ATTRIBUTE_SYSTEM); }
};
