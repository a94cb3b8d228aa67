/*
 * Keeps the last display's tick and its known flag as two separate atomics, and takes every tick
 * from TickNow.
 */
#include "services/progress/DisplayThrottle.h"

#include <algorithm>

#include "services/progress/TickClock.h"

bool DisplayThrottle::Allows() {
    const DWORD now = TickNow();
    if (m_known.load()) {
        const DWORD last = m_last.load();
        // Unsigned differences: right across the tick count's wrap as well.
        if (std::min<DWORD>(now - last, last - now) < m_interval) return false;
    }
    SetLast(now);
    return true;
}

void DisplayThrottle::Restart() { SetLast(TickNow()); }

// Setting the last tick back by exactly the interval makes the next Allows see a difference equal
// to it, which passes.
void DisplayThrottle::Open() { SetLast(TickNow() - m_interval); }

void DisplayThrottle::Forget() { m_known.store(false); }

void DisplayThrottle::SetLast(DWORD tick) {
    m_last.store(tick);
    m_known.store(true);
}
