// CFile, CFileException and CFileStatus: the class library's binary file over a Win32 handle,
// with its open-mode bits and failure causes. Nothing here throws: every operation that can
// fail says so in its result and, when the caller passes a CFileException, fills in the cause.
#pragma once

#include <windows.h>

#include "classlib/CString.h"
#include "classlib/CTime.h"

// Why a file operation failed, in the class library's cause numbers, with the platform's error.
class CFileException {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    CFileException() = default;
    CFileException(int cause, LONG osError = -1, LPCWSTR fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

    // The cause that a Win32 error code (GetLastError) stands for; genericException when no
    // closer cause fits.
    static int OsErrorToException(LONG osError);

    // Back to "no failure", so that one object can serve a loop of tries.
    void Clear() {
        m_cause = none;
        m_lOsError = -1;
        m_strFileName.Empty();
    }

    int m_cause = none;
    LONG m_lOsError = -1;  // the Win32 error code, -1 when the failure did not come from the platform
    CString m_strFileName;
};

// What the file system knows about one path; read and written by CFile::GetStatus/SetStatus.
struct CFileStatus {
    CTime m_ctime;  // creation
    CTime m_mtime;  // last modification
    CTime m_atime;  // last access
    ULONGLONG m_size = 0;
    DWORD m_attribute = 0;  // FILE_ATTRIBUTE_* bits, all 32 of them
    WCHAR m_szFullName[MAX_PATH] = {};
};

class CFile {
public:
    // The open-mode bits; a mode is one access value, one share value and any of the flags.
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,      // create, or truncate an existing file ...
        modeNoTruncate = 0x2000,  // ... unless this bit is set too: then open it as it is
        typeText = 0x4000,        // accepted for the class library's sake; files are always binary
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    // Seek's answer when it failed.
    static constexpr ULONGLONG kSeekFailed = ~0ULL;

    CFile() = default;
    // Takes over a file opened elsewhere (closed with this object).
    explicit CFile(HANDLE hFile) : m_hFile(hFile ? hFile : INVALID_HANDLE_VALUE) {}
    ~CFile();  // closes an open file; a failure then is not reported
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE when the file could not be opened (also when this object already holds a file);
    // pError, when given, receives the cause and the platform's error code. Without
    // modeNoInherit the handle is inheritable, as the class library makes it.
    BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* pError = nullptr);
    BOOL IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }

    // The number of bytes read: fewer than count at the end of the file, 0 on failure (pError
    // then tells the cause; at the end of the file it stays "none").
    UINT Read(void* buf, UINT count, CFileException* pError = nullptr);
    // TRUE only when every byte was written.
    BOOL Write(const void* buf, UINT count, CFileException* pError = nullptr);
    // The new position from the start, or kSeekFailed.
    ULONGLONG Seek(LONGLONG offset, UINT from, CFileException* pError = nullptr);
    // The length in bytes; 0 on failure (pError tells).
    ULONGLONG GetLength(CFileException* pError = nullptr) const;
    BOOL SetLength(ULONGLONG newLength, CFileException* pError = nullptr);
    BOOL Flush(CFileException* pError = nullptr);
    // Closing a file that is not open is no failure.
    BOOL Close(CFileException* pError = nullptr);

    // The full path the file was opened with (empty when nothing was opened).
    CString GetFilePath() const { return m_strFileName; }

    // Status of a path (file or folder; wildcards are not searched): FALSE when it cannot be
    // read. Times are whole seconds; the full name is the path made absolute.
    static BOOL GetStatus(LPCWSTR fileName, CFileStatus& status);
    // Writes the times that are not 0 (SetFileTime) and then the attribute bits. A read-only
    // file gets its times too. FALSE, with pError filled, when the platform refused.
    static BOOL SetStatus(LPCWSTR fileName, const CFileStatus& status, CFileException* pError = nullptr);
    static BOOL Remove(LPCWSTR fileName, CFileException* pError = nullptr);
    static BOOL Rename(LPCWSTR oldName, LPCWSTR newName, CFileException* pError = nullptr);

    HANDLE m_hFile = INVALID_HANDLE_VALUE;

private:
    CString m_strFileName;
};
