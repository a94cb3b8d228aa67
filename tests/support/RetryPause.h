// A short pause between the retries of the library's file opens for the life of the object,
// so that tests of busy and missing files run fast; the pause before is put back at the end.
#pragma once

#include <windows.h>

#include "foundation/FileAccess.h"

class ShortRetryPause {
public:
    explicit ShortRetryPause(DWORD ms) : m_saved(GetFileRetryPauseMs()) { SetFileRetryPauseMs(ms); }
    ~ShortRetryPause() { SetFileRetryPauseMs(m_saved); }
    ShortRetryPause(const ShortRetryPause&) = delete;
    ShortRetryPause& operator=(const ShortRetryPause&) = delete;

private:
    DWORD m_saved;
};
