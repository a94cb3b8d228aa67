// What the file system knows of one path at the moment of asking. Both classes are built on
// the stack for one question and never refresh themselves.
#pragma once

#include <windows.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "classlib/CString.h"

// The C run time's status record of a path (size, times, kind). A failed object reports
// zeros: size 0, times 0, mode 0.
class F_Stat {
public:
    // A null or empty path fails (ENOENT) without asking the run time.
    explicit F_Stat(const wchar_t* path);

    virtual BOOL Failed() const { return m_error != 0; }
    virtual __int64 GetSize() const { return m_status.st_size; }
    virtual __time64_t GetATime() const { return m_status.st_atime; }
    virtual __time64_t GetMTime() const { return m_status.st_mtime; }
    virtual __time64_t GetCTime() const { return m_status.st_ctime; }
    virtual unsigned short GetMode() const { return m_status.st_mode; }
    virtual BOOL IsFile() const { return (m_status.st_mode & 0xF000) == 0x8000; }
    virtual BOOL IsFolder() const { return (m_status.st_mode & 0xF000) == 0x4000; }

protected:
    using StatCall = int (*)(const wchar_t*, struct _stat64*);
    // The status call is a parameter so that a test can stand in for a run-time refusal.
    F_Stat(const wchar_t* path, StatCall statCall);

    struct _stat64 m_status;
    int m_error;  // the run time's error number of the failed status call, 0 when valid
};

// The platform's attribute bits of a path, with operations to set and clear bits. The bits
// are those read at construction: Set and Clear compute from them, so two calls on one object
// do not add up.
class F_Attribute {
public:
    // The path is normalised (separators unified, a trailing one dropped) before it is read.
    explicit F_Attribute(std::wstring path);
    // A null pointer reads as the empty path, which is missing.
    explicit F_Attribute(const wchar_t* path);

    virtual BOOL IsMissing() const { return m_attributes == INVALID_FILE_ATTRIBUTES; }
    virtual DWORD Get() const { return m_attributes; }
    // The normalised path, or empty when the path did not exist at construction.
    virtual std::wstring GetPath() const { return m_path; }
    virtual DWORD Has(DWORD mask) const { return m_attributes & mask; }
    virtual BOOL Clear(DWORD mask);
    virtual BOOL Set(DWORD mask);
    // Removes the read-only, hidden and system bits when any of them is set.
    virtual BOOL MakeWritable();
    // Clear(mask) when any bit of mask is set; else TRUE without touching the file.
    virtual BOOL ClearIfSet(DWORD mask);

protected:
    std::wstring m_path;
    DWORD m_attributes;
};

// The status's modification time (seconds since 1970) and size; 0 when it cannot be read.
__time64_t GetFileMTime(const CString& path);
__int64 GetFileSizeOf(const CString& path);
// The FILE_ATTRIBUTE_* bits of the path (one trailing separator dropped); 0 when it is missing.
DWORD GetPathAttributes(const CString& path);
