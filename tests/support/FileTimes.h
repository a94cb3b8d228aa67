// Setting the modification time of a file or a folder in tests.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/Handles.h"

// To `ticks` (100 ns units since 1601, UTC); false when the path cannot be opened or the time
// not set.
inline bool SetModifiedTicks(const std::wstring& path, ULONGLONG ticks) {
    UniqueFile h(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return false;
    const FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const bool set = SetFileTime(h.get(), nullptr, nullptr, &ft) != FALSE;
    h.reset();
    return set;
}

// To `unixSeconds` (seconds since 1970, UTC).
inline bool SetModifiedAt(const std::wstring& path, long long unixSeconds) {
    return SetModifiedTicks(path, (static_cast<ULONGLONG>(unixSeconds) + 11644473600ULL) * 10000000ULL);
}

// `seconds` away from now; a negative count goes into the past.
inline bool SetModifiedFromNow(const std::wstring& path, double seconds) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return SetModifiedTicks(path,
                            ticks + static_cast<ULONGLONG>(static_cast<LONGLONG>(seconds * 10000000.0)));
}
