// The viewer's list file and the list operations it applies to its paths. The list file holds
// one document path per line, most recent first, ended by CR LF: Recent\Kalvo.yxd in the
// viewer's work folder. It is read in whatever encoding a user's editor saved it and written
// in code page 932 when the system's ANSI code page is 932 and every path converts, else as
// UTF-16LE with mark.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "classlib/CArray.h"
#include "classlib/CString.h"

// The viewer's work folder: Temp\Velmora in the common documents folder, without a trailing
// separator.
std::wstring GetWorkFolder();
// The list file's path, work folder + "\Recent\Kalvo.yxd"; a missing file is created empty
// (with its folders) when it can be.
std::wstring GetSideFilePath();

// Repeats removed (exact comparison), first occurrence and order kept.
std::vector<std::wstring> RemoveDuplicateLines(const std::vector<std::wstring>& lines);
// The same in place, with a progress text from 1000 items on. TRUE.
BOOL RemoveDuplicatesCounted(CStringArray& items);
// Ascending by collation, equal items keeping their order, with a progress text from 1000 items
// on. TRUE.
BOOL SortStringsCounted(CStringArray& items);
// Reverses the order, with a progress text from 10000 items on. TRUE.
BOOL ReverseStringsCounted(CStringArray& items);
// The CR LF separated entries sorted, repeats removed, each ended by CR LF.
CString SortUniqueLines(const CString& text);

// The most of the list file that is read. The file lies in a folder that every local user can
// write, so its size says nothing about what reading it may cost.
inline constexpr size_t kListFileReadLimit = size_t{16} * 1024 * 1024;

// What one reading of a list file took (for the program's own checks and its tests).
struct ListFileRead {
    ULONGLONG length = 0;  // the file's length in bytes
    size_t bytesRead = 0;  // bytes read of it
    bool cut = false;      // the file went on past kListFileReadLimit: the rest was ignored
};

// The list file's lines: split at CR LF (an empty line between two others is an empty entry, an
// empty tail is none) with repeats removed. A missing or unreadable file gives no lines. Of a
// file longer than kListFileReadLimit only the lines that end within that many bytes are taken,
// and one line in the debug log tells of the rest.
BOOL ReadDocumentList(const CString& path, CStringArray& paths, ListFileRead* read = nullptr);
// Writes the paths whole, each followed by CR LF unless the text written so far already ends with
// one (so an empty entry adds no line). FALSE, with the old file left, when it cannot be written.
BOOL WriteDocumentList(const CString& path, const CStringArray& paths);
