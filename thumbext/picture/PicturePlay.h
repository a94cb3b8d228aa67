// Playing a checked picture record by record within a budget of records and time, and ending it
// before a record that would ask one drawing call to cover more than a thumbnail ever needs.
#pragma once

#include <windows.h>

#include <cstddef>

// How much playing one picture may cost.
struct PlayBudget {
    size_t maxRecords = 200000;
    DWORD maxMilliseconds = 1500;
};

// Plays a checked picture record by record into dc, within the budget: the EMF fitted into rect,
// the WMF in the context's present mapping. The number of records played; playing stops at the
// budget's end, so a picture drawn in part shows what came before.
size_t PlayEmfWithin(HDC dc, HENHMETAFILE emf, const RECT& rect, const PlayBudget& budget = PlayBudget());
size_t PlayWmfWithin(HDC dc, HMETAFILE wmf, const PlayBudget& budget = PlayBudget());
