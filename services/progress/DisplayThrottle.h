// The throttle of the progress displays: it lets a display through once the interval has passed
// since the last display it let through, on the clock of services/progress/TickClock.h. The two
// tick counts are compared both ways round, so a display just before the count's wrap and one
// just after it are close, and so is a display "later" on a clock that was set back. Each kind of
// display keeps one throttle for all its reporters; reporters on several threads may share it.
#pragma once

#include <windows.h>

#include <atomic>

class DisplayThrottle {
public:
    // Begins knowing no display: the first one is let through.
    constexpr explicit DisplayThrottle(DWORD interval) : m_interval(interval) {}
    // Begins as if a display was made at the tick `last`.
    constexpr DisplayThrottle(DWORD interval, DWORD last)
        : m_interval(interval), m_last(last), m_known(true) {}
    DisplayThrottle(const DisplayThrottle&) = delete;
    DisplayThrottle& operator=(const DisplayThrottle&) = delete;

    // True when no display is known or the interval has passed since the last one; then now is
    // the last display.
    bool Allows();
    // Now is the last display.
    void Restart();
    // The next display is let through: the last one is put back by the interval from now.
    void Open();
    // Forgets the last display.
    void Forget();
    // Whether a display is known, and its tick.
    bool IsKnown() const { return m_known.load(); }
    DWORD GetLast() const { return m_last.load(); }
    void SetLast(DWORD tick);

private:
    const DWORD m_interval;
    std::atomic<DWORD> m_last{0};
    std::atomic<bool> m_known{false};
};
