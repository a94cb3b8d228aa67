// Encoding probes of a file on disk: its byte-order mark, or the encoding its XML head declares.
#pragma once

#include <windows.h>

// 16, 17 or 8 from the mark, else 0 (also for a missing, empty or unreadable file).
int DetectFileBom(const wchar_t* path);
// TRUE when the file begins with FF FE or FE FF.
BOOL HasUnicodeBom(const wchar_t* path);
// The mark's code, else the code the XML declaration names, else 0.
int DetectFileEncoding(const wchar_t* path);
