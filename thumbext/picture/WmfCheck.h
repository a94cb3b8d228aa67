// The check of a Windows metafile (WMF) before the platform's player is given it.
#pragma once

#include <windows.h>

#include <cstddef>

#include "thumbext/picture/PictureVerdict.h"

// A Windows metafile body (the placeable head, when there is one, already taken off).
PictureVerdict CheckWmfBytes(const BYTE* data, size_t size);

// Records a WMF player is given; the check refuses a picture with any other record.
bool IsPlayedWmfRecord(WORD function);
