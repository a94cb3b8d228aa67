// FileWait: the library's waiting policy for files that another process holds for a moment.
// The static opens retry while the failure is a sharing violation.
#pragma once

#include <windows.h>

class CFile;

class FileWait {
public:
    // An existing file is tried up to 100 times, 100 ms apart, while it is busy; a missing
    // file gets one plain try.
    static BOOL OpenRead(const wchar_t* path, CFile& file, UINT flags);
    // As OpenRead, but a missing file that cannot be created goes on to the retries.
    static BOOL OpenWrite(const wchar_t* path, CFile& file, UINT flags);
};
