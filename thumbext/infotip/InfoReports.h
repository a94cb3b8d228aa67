// The content reports of a file's info tip: the text encoding and first lines of a text file,
// the header of a TGA image, the kind of an STL model, the test that tells a text file, and the
// small texts the reports share. Lines end with U+3000, a blank and CR LF; values are labelled
// with a Japanese word, a full-width colon and a blank. Every read is bounded by
// kThumbReadLimit: these run on Explorer's thread for every file it shows a tip for.
#pragma once

#include <windows.h>

#include "classlib/CString.h"
#include "foundation/FileStat.h"

// Name, type, time, size (with the encoding and "  BOM" when the file has a mark), up to 15 lines
// of the file (then "..."), folder. "ファイルが存在しません．TXT" for a missing file.
CString ReportTextFile(const CString& path);
// Name, type, time, size, dimensions, depth and image type of the 18-byte header (missing
// bytes read as 0), folder. Empty when the extension is not "tga" or the file does not open;
// "ファイルが存在しません．TGA" for a missing file.
CString ReportTgaImage(const CString& path);
// Name, type, time, size, "STL ASCII" when the first 80 bytes hold "facet" or "FACET", folder.
// Empty when the extension is not "stl", the file does not open or is shorter than 80 bytes;
// "ファイルが存在しません．STL" for a missing file.
CString ReportStlModel(const CString& path);
// FALSE for a ZIP archive (an office document) and for content with NUL characters; TRUE for
// anything that declares XML or an encoding.
BOOL IsTextFile(const CString& path);
// IsTextFile(path) ? ReportTextFile(path) : empty, from one read and one decoding of the file.
CString ReportIfTextFile(const CString& path);

// FormatByteSize of the file's size followed by "バイト".
CString GetSizeText(const CString& path);
// The same of a status already taken (a failed one counts as size 0).
CString FileSizeText(const F_Stat& status);
// One of the status's times as local "%Y/%m/%d %H:%M:%S"; empty when the status failed or the
// time does not convert.
CString FileTimeText(const F_Stat& status, __time64_t t);
// The local modification time "%Y/%m/%d %H:%M:%S"; empty when it cannot be had.
CString GetModifiedTimeText(const CString& path);
// The shell's type name of an existing file; empty otherwise.
CString GetShellTypeName(const CString& path);
// The folder part of the path when the path exists, else empty.
CString FolderIfExists(const CString& path);
