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

// The list file's lines: split at CR LF (an empty line between two others is an empty entry, an
// empty tail is none) with repeats removed. A missing or unreadable file gives no lines.
BOOL ReadDocumentList(const CString& path, CStringArray& paths);
// Writes the paths whole, each followed by CR LF unless the text written so far already ends with
// one (so an empty entry adds no line). FALSE, with the old file left, when it cannot be written.
BOOL WriteDocumentList(const CString& path, const CStringArray& paths);
