// Small pictures recorded into the extension's picture folder (MetaFileSE::PictureFolder()):
// the title picture of a document without a picture of its own (its file name, word-wrapped),
// and a family of makers for a coloured caption, an icon or bitmap resource and a file's shell
// icon. A picture that already exists under the same name is reused; every picture made is
// deleted when the extension unloads. Every maker returns the picture's path, also when
// nothing could be drawn: callers test the file where it matters.
#pragma once

#include <windows.h>

#include <cstddef>

#include "classlib/CString.h"

// The document's base name (without its last extension) as word-wrapped text, named
// "FT_MF\FT_" + the shortened, file-name-safe document path.
CString MakeTitleEmf(const CString& documentPath);
// The text in the colour, named "FT_MF\CAPTION_" + safe(colour in hex + "." + text).
CString MakeCaptionEmf(const CString& text, COLORREF color, BOOL singleLine);
// An icon resource of the extension's resource module, 32 x 32.
CString MakeIconEmf(UINT iconId);
// A bitmap resource copied with the raster operation, in its own size; nothing is recorded when
// it does not load.
CString MakeBitmapEmf(UINT bitmapId, DWORD rop);
// The file's shell icon, 16 x 16 (small) or 32 x 32; nothing is recorded for a missing file.
CString MakeFileIconEmf(const CString& filePath, BOOL small);
// The bitmap resource's width and height, 0 x 0 when it does not load.
SIZE GetBitmapSize(UINT bitmapId);

// The width a text picture starts from before it is measured: max(10, whole part of
// (sqrt(length) + 2)) x 50.
int TitleStartWidth(size_t textLength);
// The part of a bitmap picture's name that names the raster operation (".Src__Copy_" ...; any
// other value as "." + ten lower-case hexadecimal digits).
CString RasterOpName(DWORD rop);
