// The opens of the extension and the settings program. Kept alone in this file so that a
// program with its own form of the opens can link that form instead.
#include "foundation/FileWait.h"

#include "foundation/FileOpenRetry.h"

namespace {
const int kBusyTries = 100;
}

BOOL FileWait::OpenRead(const wchar_t* path, CFile& file, UINT flags) {
    return FileOpenRetry(kBusyTries, &FileOpenRetry::PlainExists).OpenRead(path, file, flags);
}

BOOL FileWait::OpenWrite(const wchar_t* path, CFile& file, UINT flags) {
    return FileOpenRetry(kBusyTries, &FileOpenRetry::PlainExists).OpenWrite(path, file, flags);
}
