// Writes a bitmap handle to a .bmp (32-bit top-down rows turned bottom-up) or .png file.
#pragma once

#include <windows.h>

#include <string>

namespace shellhost {

bool SaveBitmap(HBITMAP bmp, const std::wstring& path);

}  // namespace shellhost
