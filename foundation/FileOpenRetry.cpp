#include "foundation/FileOpenRetry.h"

#include "classlib/CFile.h"
#include "foundation/FileAccess.h"
#include "foundation/Folders.h"

FileOpenRetry::FileOpenRetry(int maxTries, ExistsTest exists, BusyHandler onBusy)
    : maxTries_(maxTries), exists_(std::move(exists)), onBusy_(std::move(onBusy)) {}

BOOL FileOpenRetry::PlainExists(const wchar_t* path) { return FileExists(path, FALSE); }

BOOL FileOpenRetry::OpenRead(const wchar_t* path, CFile& file, UINT flags) const {
    tries_ = 0;
    if (!path || !*path) return FALSE;
    if (!(exists_ ? exists_(path) : PlainExists(path))) {
        ++tries_;
        return file.Open(path, flags);
    }
    return RetryLoop(path, file, flags);
}

BOOL FileOpenRetry::OpenWrite(const wchar_t* path, CFile& file, UINT flags) const {
    tries_ = 0;
    if (!path || !*path) return FALSE;
    if (!(exists_ ? exists_(path) : PlainExists(path))) {
        ++tries_;
        if (file.Open(path, flags)) return TRUE;
    }
    return RetryLoop(path, file, flags);
}

// Only a sharing violation is worth waiting for; any other failure will not go away.
BOOL FileOpenRetry::RetryLoop(const wchar_t* path, CFile& file, UINT flags) const {
    for (int i = 1; i <= maxTries_; ++i) {
        CFileException error;
        ++tries_;
        if (file.Open(path, flags, &error)) return TRUE;
        if (error.m_cause != CFileException::sharingViolation) return FALSE;
        if (onBusy_) onBusy_(i, maxTries_);
        if (i < maxTries_) Sleep(GetFileRetryPauseMs());
    }
    return FALSE;
}
