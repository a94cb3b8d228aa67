// Checks of EMF and WMF pictures before the platform is given them. The platform's players trust
// every size, count, offset and handle index a picture holds, so a damaged or crafted file makes
// them read past the picture or write past their handle table. A picture that fails a check is
// treated as no picture; one that passes is played record by record within a budget.
#pragma once

#include <windows.h>

#include <cstddef>

struct PictureVerdict {
    bool ok = false;
    const char* why = "";  // what failed, for logs and tests; empty when ok
    size_t records = 0;    // records of a good picture
    size_t bytes = 0;      // bytes the picture takes (EMF: the header's byte count)
    unsigned type = 0;     // the type (EMF) or function (WMF) of the record that failed
};

// An enhanced metafile: the header (size, signature, version, byte and record counts against the
// real size), every record (size, place, end-of-file last) and the fields of the records that
// hold counts, offsets, sizes or handle indices.
PictureVerdict CheckEmfBytes(const BYTE* data, size_t size);
// A Windows metafile body (the placeable head, when there is one, already taken off).
PictureVerdict CheckWmfBytes(const BYTE* data, size_t size);

// Records an EMF player is given: those the check knows. Others (colour spaces, OpenGL, printer
// escapes) are passed over, as they draw nothing in a thumbnail.
bool IsPlayedEmfRecord(DWORD type);
// Records a WMF player is given; the check refuses a picture with any other record.
bool IsPlayedWmfRecord(WORD function);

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
