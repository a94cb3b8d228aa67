// Icons and bitmaps drawn into a rectangle of a device context, at their own size or fitted
// (see PictureFit.h for where they land).
#pragma once

#include <windows.h>

class CDC;

// Nonzero when drawn; 0 for a null context or picture.
BOOL DrawIconInRect(CDC* dc, int x1, int y1, int x2, int y2, HICON icon, BOOL scale, BOOL stretch);
BOOL DrawBitmapInRect(CDC* dc, int x1, int y1, int x2, int y2, HBITMAP bitmap, BOOL scale, BOOL stretch);
// The whole bitmap stretched to width x height at x, y (0 and 0: its own size), with halftone
// stretching. FALSE when the bitmap cannot be selected (it is selected elsewhere) or the copy
// fails.
BOOL StretchBitmapTo(CDC* dc, int x, int y, HBITMAP bitmap, int width, int height);
// The size of the icon's colour bitmap: width in the low 32 bits, height in the high 32 bits;
// 0 when the icon has no colour bitmap or cannot be read.
unsigned long long GetIconSize(HICON icon);
// The size of a bitmap; 0 x 0 when it cannot be read.
SIZE GetBitmapSize(HBITMAP bitmap);
