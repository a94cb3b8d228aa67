// The check of an enhanced metafile (EMF) before the platform's player is given it.
#pragma once

#include <windows.h>

#include <cstddef>

#include "thumbext/picture/PictureVerdict.h"

// An enhanced metafile: the header (size, signature, version, byte and record counts against the
// real size), every record (size, place, end-of-file last) and the fields of the records that
// hold counts, offsets, sizes or handle indices.
PictureVerdict CheckEmfBytes(const BYTE* data, size_t size);

// Records an EMF player is given: those the check knows. Others (colour spaces, OpenGL, printer
// escapes) are passed over, as they draw nothing in a thumbnail.
bool IsPlayedEmfRecord(DWORD type);
