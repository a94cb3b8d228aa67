// The millisecond clock of throttles and time budgets (GetTickCount by default). Tests put their
// own clock in its place to move time on without waiting.
#pragma once

#include <windows.h>

using TickFunction = DWORD (*)();

DWORD TickNow();
// Puts fn in GetTickCount's place (null: GetTickCount again); answers the function it replaced.
TickFunction SetTickFunction(TickFunction fn);
