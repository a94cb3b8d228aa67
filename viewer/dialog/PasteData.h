// What the paste takes from the clipboard, which holds another program's data: a picture only
// after the picture check (as a copy of the checked bytes), a size for its recording only from
// bounds that give one, and a text only as far as its memory block reaches.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/Handles.h"

// The most bytes of a pasted picture that are taken.
inline constexpr UINT kPastedPictureLimit = 64u * 1024 * 1024;
// The longest side, in pixels, that a pasted picture is recorded at.
inline constexpr LONG kPastedSideLimit = 32767;

// A picture of our own made from the clipboard picture's bytes when they pass the picture check
// (and are at most kPastedPictureLimit); null otherwise, with a line in the debug log for a
// picture that failed the check.
UniqueEmf CheckedPastedPicture(HENHMETAFILE emf);

// The size a picture with these bounds is recorded at: right - left by bottom - top, counted
// without overflow. A side longer than kPastedSideLimit scales both sides down with the
// proportions kept; bounds that give no size of at least 1 in both directions (an empty picture's
// bounds lie inside out) give the fallback.
SIZE PastedPictureSize(const RECTL& bounds, SIZE fallback);

// The text of a clipboard block: up to its first NUL, and never past the end of the block, which
// another program need not have ended with one. Empty when the block cannot be locked.
std::wstring PastedText(HANDLE block);
