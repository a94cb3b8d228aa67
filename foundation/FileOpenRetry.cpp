/*
 * Opens a CFile under a retry policy held as data: a file the existence test calls missing gets
 * one plain open, while an existing one, or for writes one that could not be created, goes through
 * a loop that retries only on sharing violations, pausing between tries; every Open call is
 * counted in m_tries.
 */
#include "foundation/FileOpenRetry.h"

#include "classlib/CFile.h"
#include "foundation/FileAccess.h"
#include "foundation/Folders.h"

FileOpenRetry::FileOpenRetry(int maxTries, ExistsTest exists, BusyHandler onBusy)
    : m_maxTries(maxTries), m_exists(std::move(exists)), m_onBusy(std::move(onBusy)) {}

BOOL FileOpenRetry::PlainExists(const wchar_t* path) { return FileExists(path, FALSE); }

BOOL FileOpenRetry::OpenRead(const wchar_t* path, CFile& file, UINT flags) const {
    m_tries = 0;
    if (!path || !*path) return FALSE;
    // A path the test calls missing gets exactly one Open and no retries, whatever that Open
    // returns.
    if (!(m_exists ? m_exists(path) : PlainExists(path))) {
        ++m_tries;
        return file.Open(path, flags);
    }
    return RetryLoop(path, file, flags);
}

BOOL FileOpenRetry::OpenWrite(const wchar_t* path, CFile& file, UINT flags) const {
    m_tries = 0;
    if (!path || !*path) return FALSE;
    if (!(m_exists ? m_exists(path) : PlainExists(path))) {
        ++m_tries;
        if (file.Open(path, flags)) return TRUE;
    }
    return RetryLoop(path, file, flags);
}

// Only a sharing violation is worth waiting for; any other failure will not go away.
BOOL FileOpenRetry::RetryLoop(const wchar_t* path, CFile& file, UINT flags) const {
    for (int i = 1; i <= m_maxTries; ++i) {
        CFileException error;
        ++m_tries;
        if (file.Open(path, flags, &error)) return TRUE;
        if (error.m_cause != CFileException::sharingViolation) return FALSE;
        if (m_onBusy) m_onBusy(i, m_maxTries);
        // No pause follows the last try, so 100 tries wait through at most 99 pauses.
        if (i < m_maxTries) Sleep(GetFileRetryPauseMs());
    }
    return FALSE;
}
