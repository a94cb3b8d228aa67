// Setting a file's times from outside the class library's status: the last-access time alone,
// or the modification time of another file.
#pragma once

#include <windows.h>

#include <ctime>

#include "classlib/CString.h"

// Sets the last-access time to t (0: now) and nothing else: the modification time keeps its
// exact value. FALSE for a missing file or when the system refuses; TRUE without a write when
// the file's access time already lies within the second t names.
BOOL TouchFile(const CString& path, __time64_t t);
// Gives target the modification time of source, in whole seconds. FALSE when either status
// cannot be read or the time cannot be set.
BOOL CopyModifiedTime(const CString& target, const CString& source);
// CopyModifiedTime when both files exist (FileExistsNetAware).
BOOL CopyModifiedTimeChecked(const CString& target, const CString& source);
