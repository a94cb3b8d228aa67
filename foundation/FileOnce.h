// Opens and reads for the shell's threads: one try, never a wait for a file that another program
// holds, sharing reading, writing and deleting with everyone, and only files on a disk (a pipe or
// device name would block the reader). The programs keep their retrying opens (FileWait).
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

#include "classlib/Handles.h"

// The open file, or an empty owner when it is missing, held exclusively or no disk file.
UniqueFile OpenFileOnce(const wchar_t* path);
// Up to `count` bytes from the current position of an open file into `into`, in pieces of at
// most 1 MiB; the number of bytes read (fewer at the end of the file or on a failed read).
size_t ReadFileUpTo(HANDLE file, BYTE* into, size_t count);
// Up to `limit` bytes from the start of the file into `bytes`; FALSE (bytes empty) when the file
// does not open at the first try or cannot be held in memory. `whole` tells whether the file
// ended within the limit.
BOOL ReadFileOnce(const wchar_t* path, size_t limit, std::vector<BYTE>& bytes, bool* whole = nullptr);
