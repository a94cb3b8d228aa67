// Where a picture lands when it is fitted into a rectangle: the rules that the icon and bitmap
// drawing functions and the memory image share, as plain arithmetic.
#pragma once

#include <windows.h>

// The place of a picture of the given size drawn into the rectangle (x1, y1)-(x2, y2), either
// corner first. With scale and stretch on (and a non-empty rectangle) it fills the rectangle;
// else a picture that fits and is not to be scaled sits centred at its own size; else it is
// scaled to fit with its aspect ratio kept, centred; a picture without a size sits at the
// rectangle's corner at its own size. A rectangle of width or height 0 takes the picture's.
RECT FitPictureToRect(int x1, int y1, int x2, int y2, int pictureWidth, int pictureHeight, bool scale,
                      bool stretch);

// The memory image's rule: the picture scaled to fit the rectangle with its aspect ratio kept,
// placed about the rectangle's centre. An empty rectangle gives the picture's own size at 0, 0.
RECT FitImageAtCentre(const RECT& rect, int imageWidth, int imageHeight);

// Bytes in one row of a bottom-up DIB: bits per row rounded up to 32-bit units.
inline LONG DibStride(int width, int bitCount) { return ((bitCount * width + 31) / 32) * 4; }
