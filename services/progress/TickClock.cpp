/*
 * Holds an optional replacement clock in an atomic; when it is null, GetTickCount is used.
 */
#include "services/progress/TickClock.h"

#include <atomic>

namespace {
std::atomic<TickFunction> g_tick{nullptr};
}

DWORD TickNow() {
    TickFunction fn = g_tick.load();
    return fn ? fn() : ::GetTickCount();
}

TickFunction SetTickFunction(TickFunction fn) { return g_tick.exchange(fn); }
