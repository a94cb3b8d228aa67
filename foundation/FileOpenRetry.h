// The retry loop behind FileWait's opens, with its policy as data, so each program can give
// its own number of tries, existence test and progress display.
#pragma once

#include <windows.h>

#include <functional>

class CFile;

class FileOpenRetry {
public:
    // Told about every sharing violation before the pause: the 1-based number of the busy try
    // and the total of tries.
    using BusyHandler = std::function<void(int busyCount, int totalTries)>;
    using ExistsTest = std::function<BOOL(const wchar_t* path)>;

    FileOpenRetry(int maxTries, ExistsTest exists, BusyHandler onBusy = nullptr);

    // The network-aware status test the library uses by default: FileExists(path, FALSE).
    static BOOL PlainExists(const wchar_t* path);

    BOOL OpenRead(const wchar_t* path, CFile& file, UINT flags) const;
    BOOL OpenWrite(const wchar_t* path, CFile& file, UINT flags) const;

    // Number of CFile::Open calls made by the last open of this object (for tests).
    int LastTryCount() const { return m_tries; }

private:
    BOOL RetryLoop(const wchar_t* path, CFile& file, UINT flags) const;

    int m_maxTries;
    ExistsTest m_exists;
    BusyHandler m_onBusy;
    mutable int m_tries = 0;
};
