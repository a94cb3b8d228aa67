// File access with retries: C run-time opens that wait for a busy file, whole-file byte I/O,
// the class-library opens of FileWait, copies and two status shortcuts.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "classlib/CArray.h"
#include "classlib/CString.h"
#include "classlib/Handles.h"
#include "foundation/FileOpenRetry.h"
#include "foundation/FileWait.h"

// Pause between two tries of every retrying open (100 ms); process-wide so tests can make the
// waits short. The pause before a whole-file write is repeated is a tenth of it.
DWORD GetFileRetryPauseMs();
void SetFileRetryPauseMs(DWORD ms);

// FALSE when a buffer of `bytes` bytes cannot be held: beyond the address space or the memory
// the system can still commit. Readers check it before they allocate a whole file.
BOOL FitsInMemory(unsigned long long bytes);

// _wfopen_s retried every pause for `seconds` seconds (at least one try), whatever the cause,
// with a progress display. Empty path: no try.
FilePtr Open_File(const wchar_t* path, const wchar_t* mode, int seconds);
// The same through _wfsopen with the sharing given (_SH_DENYWR: others may read, nobody else
// write), for files several processes write to in turn: the sharing the runtime chooses for
// _wfopen_s differs between hosts.
FilePtr Open_FileShared(const wchar_t* path, const wchar_t* mode, int share, int seconds);
// The whole file, or empty (logged) when it cannot be opened, read or held in memory.
std::vector<BYTE> ReadFileBytes(const wchar_t* path);
// TRUE only when every byte reached the file.
BOOL WriteFileBytes(const wchar_t* path, std::vector<BYTE> bytes, int depth = 0);

// Mode bits: 32 read share-deny-write, 4114 create exclusive read-write, 0x2000 no truncate.
BOOL CanOpenRead(const CString& path, UINT flags);
// Leaves nothing behind when the file did not exist before.
BOOL CanOpenWrite(const CString& path, UINT flags);
// TRUE when out is given and the file held at least one byte.
BOOL ReadFileToByteArray(const CString& path, CByteArray* out);
BOOL WriteByteArrayToFile(const CString& path, const CByteArray& bytes);

BOOL CopyFileTo(const wchar_t* source, const wchar_t* target, BOOL failIfExists);
// Copies only when the target is missing or older than the source.
BOOL CopyIfNewer(const wchar_t* source, const wchar_t* target);
// source: a folder (all its files) or a folder and a file-name pattern.
BOOL CopyFilesByPattern(const CString& source, const CString& targetFolder, BOOL move, BOOL failIfExists);
// Full paths of the entries of folder\pattern; a title of k '?' keeps titles of exactly k
// characters. Returns the number of entries.
int ListMatchingFiles(const CString& folder, CStringArray* out, const CString& pattern, BOOL skipDots);

// Seconds since 1970 (UTC), 0 when the status cannot be read.
__time64_t GetFileModifiedTime(const CString& path);
// 0 for a missing file.
__int64 FileSizeOf(const wchar_t* path);
