// FileWait: the library's waiting policy for files that another process holds for a moment.
// The static opens retry while the failure is a sharing violation.
//
// An object of the class is an advisory marker: while it lives, the current user's registry
// says that this process is writing a file, under the product's key "FileWait" (the values
// "Open_WriteMode", "Open_FilePath" and "Open_ExeName"). There is one marker per user: a later
// Begin overwrites an earlier one and any End clears it. Nothing waits on it. The marker's
// registry side belongs to the settings layer (services/settings/FileWaitMarker.cpp), which knows the
// product's key.
#pragma once

#include <windows.h>

#include "classlib/CString.h"

class CArchive;
class CFile;

class FileWait {
public:
    // Marks nothing.
    FileWait() = default;
    // Begin with the path of the archive's file, writing when the archive is storing.
    explicit FileWait(CArchive& ar);
    FileWait(const FileWait&) = delete;
    FileWait& operator=(const FileWait&) = delete;
    // Runs End.
    virtual ~FileWait();

    // Keeps the path; with `writing` set and an existing file, writes the marker (1, the
    // path, this program's path). FALSE only for an empty path, which writes nothing; a
    // registry that refuses is not a failure.
    virtual BOOL Begin(const CString& path, BOOL writing);
    // Clears the marker (0 and two empty texts), whatever Begin did, and forgets the path.
    virtual BOOL End();

    // An existing file is tried up to 100 times, 100 ms apart, while it is busy; a missing
    // file gets one plain try.
    static BOOL OpenRead(const wchar_t* path, CFile& file, UINT flags);
    // As OpenRead, but a missing file that cannot be created goes on to the retries.
    static BOOL OpenWrite(const wchar_t* path, CFile& file, UINT flags);

protected:
    CString m_path;
};

// "Open_WriteMode" of the marker: nonzero while some file (any file) is marked; 0 when the value
// or the key is missing.
DWORD IsFileBeingWritten();
