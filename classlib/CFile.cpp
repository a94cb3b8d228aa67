/*
 * Wraps a Win32 file handle with open, read, write, seek, length, flush and close, plus path
 * operations (status, remove, rename) that need no open file. Each failure can be recorded in an
 * optional CFileException through Report, which stores a cause, the OS error code and the file
 * name; OsErrorToException derives the cause from the code. Operations on an open file pass
 * through Ready first, which clears the exception and rejects a closed object. Close leaves
 * m_hFile at INVALID_HANDLE_VALUE and empties the name that Open set to the full path.
 */
#include "classlib/CFile.h"

#include <cstring>

#include "classlib/Handles.h"

namespace {

// A null pError makes this a no-op, so every caller passes its pointer through unchecked.
void Report(CFileException* pError, int cause, LONG osError, LPCWSTR fileName) {
    if (!pError) return;
    pError->m_cause = cause;
    pError->m_lOsError = osError;
    pError->m_strFileName = fileName;
}

// The cause follows the code, e.g. ERROR_SHARING_VIOLATION gives sharingViolation and an unlisted
// code gives genericException.
void ReportOs(CFileException* pError, DWORD osError, LPCWSTR fileName) {
    const LONG err = static_cast<LONG>(osError);
    Report(pError, CFileException::OsErrorToException(err), err, fileName);
}

// The attribute bits SetFileAttributesW accepts; the others (folder, reparse point, ...) are
// the file system's own.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Every operation on an open file starts with a cleared error; one that is not open fails as
// "invalid file".
bool Ready(const CFile& file, CFileException* pError) {
    // The exception is cleared before the open check, so a stale error never survives a successful
    // call.
    if (pError) pError->Clear();
    if (file.IsOpen()) return true;
    Report(pError, CFileException::invalidFile, ERROR_INVALID_HANDLE, file.GetFilePath());
    return false;
}

// Lets GetStatus refuse patterns: "C:\\dir\\*.txt" has one, while in "\\\\?\\C:\\a" the question
// mark of the prefix is skipped and does not count.
bool HasWildcard(LPCWSTR path) {
    // The long-path prefix \\?\ is not a wildcard.
    if (std::wcsncmp(path, L"\\\\?\\", 4) == 0) path += 4;
    return std::wcspbrk(path, L"*?") != nullptr;
}

}  // namespace

// Groups OS codes by what a caller can do about them; NO_ERROR maps to none and any code not
// listed to genericException.
int CFileException::OsErrorToException(LONG osError) {
    switch (osError) {
        case NO_ERROR:
            return none;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_NO_MORE_FILES:
            return fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_NOT_SAME_DEVICE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_PARAMETER:
            return badPath;
        case ERROR_TOO_MANY_OPEN_FILES:
            return tooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        // An existing file or folder in the way counts as access denied, which is how Rename's
        // destination clash is reported.
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
        case ERROR_DIR_NOT_EMPTY:
        case ERROR_NETWORK_ACCESS_DENIED:
            return accessDenied;
        case ERROR_INVALID_HANDLE:
        case ERROR_INVALID_ACCESS:
            return invalidFile;
        case ERROR_CURRENT_DIRECTORY:
            return removeCurrentDir;
        case ERROR_CANNOT_MAKE:
            return directoryFull;
        case ERROR_SEEK:
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK_ON_DEVICE:
            return badSeek;
        case ERROR_BAD_UNIT:
        case ERROR_NOT_READY:
        case ERROR_CRC:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_NETWORK_BUSY:
        case ERROR_UNEXP_NET_ERR:
        case ERROR_IO_DEVICE:
            return hardIO;
        case ERROR_SHARING_VIOLATION:
        case ERROR_SHARING_BUFFER_EXCEEDED:
            return sharingViolation;
        case ERROR_LOCK_VIOLATION:
        case ERROR_DRIVE_LOCKED:
            return lockViolation;
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL:
            return diskFull;
        case ERROR_HANDLE_EOF:
            return endOfFile;
        default:
            return genericException;
    }
}

// Errors from closing here are lost; Close is the way to see them.
CFile::~CFile() {
    if (IsOpen()) ::CloseHandle(m_hFile);
}

BOOL CFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* pError) {
    if (pError) pError->Clear();
    // A null name is treated as the empty path, so reports carry an empty file name.
    if (!fileName) fileName = L"";
    // A second Open fails with OS error -1 and leaves the open file untouched.
    if (IsOpen()) {
        Report(pError, CFileException::genericException, -1, fileName);
        return FALSE;
    }

    DWORD access = 0;
    // The low two bits select read, write or both; any other value there is rejected before the
    // file system is touched.
    switch (openFlags & 0x3) {
        case modeRead:
            access = GENERIC_READ;
            break;
        case modeWrite:
            access = GENERIC_WRITE;
            break;
        case modeReadWrite:
            access = GENERIC_READ | GENERIC_WRITE;
            break;
        default:
            Report(pError, CFileException::genericException, -1, fileName);
            return FALSE;
    }

    DWORD share = 0;
    // Bits 0x70 select the sharing mode; an unknown combination is rejected.
    switch (openFlags & 0x70) {
        case shareCompat:  // the old compatibility mode shares nothing either
        case shareExclusive:
            share = 0;
            break;
        case shareDenyWrite:
            share = FILE_SHARE_READ;
            break;
        case shareDenyRead:
            share = FILE_SHARE_WRITE;
            break;
        case shareDenyNone:
            share = FILE_SHARE_READ | FILE_SHARE_WRITE;
            break;
        default:
            Report(pError, CFileException::genericException, -1, fileName);
            return FALSE;
    }

    DWORD disposition = OPEN_EXISTING;
    // Without modeCreate the file must exist; modeCreate alone empties an existing file, and with
    // modeNoTruncate an existing file keeps its contents.
    if (openFlags & modeCreate) disposition = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    // The handle is inherited by child processes unless modeNoInherit is set.
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, (openFlags & modeNoInherit) ? FALSE : TRUE};
    HANDLE h = ::CreateFileW(fileName, access, share, &sa, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        ReportOs(pError, ::GetLastError(), fileName);
        return FALSE;
    }
    m_hFile = h;

    WCHAR full[MAX_PATH];
    const DWORD n = ::GetFullPathNameW(fileName, MAX_PATH, full, nullptr);
    // GetFullPathNameW returns the length without the NUL when it fits and the needed size
    // otherwise, so n >= MAX_PATH means truncation and the name is kept as given; "data.txt" in
    // C:\work becomes "C:\work\data.txt".
    m_strFileName = (n > 0 && n < MAX_PATH) ? CString(full) : CString(fileName);
    return TRUE;
}

UINT CFile::Read(void* buf, UINT count, CFileException* pError) {
    // Zero comes back for a closed file, a zero count, end of file and failure alike; only pError
    // tells them apart.
    if (!Ready(*this, pError)) return 0;
    if (count == 0) return 0;
    DWORD got = 0;
    if (!::ReadFile(m_hFile, buf, count, &got, nullptr)) {
        const DWORD err = ::GetLastError();
        // Reading at the end of a file is not a failure.
        if (err == ERROR_HANDLE_EOF) return 0;
        ReportOs(pError, err, m_strFileName);
        return 0;
    }
    return got;
}

BOOL CFile::Write(const void* buf, UINT count, CFileException* pError) {
    if (!Ready(*this, pError)) return FALSE;
    // A zero-byte write succeeds without calling WriteFile, once the file is known to be open.
    if (count == 0) return TRUE;
    DWORD put = 0;
    if (!::WriteFile(m_hFile, buf, count, &put, nullptr)) {
        ReportOs(pError, ::GetLastError(), m_strFileName);
        return FALSE;
    }
    if (put != count) {
        // A short write without an error means the medium is full.
        Report(pError, CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
        return FALSE;
    }
    return TRUE;
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from, CFileException* pError) {
    // The answer is the new absolute position, or kSeekFailed.
    if (!Ready(*this, pError)) return kSeekFailed;
    DWORD method = FILE_BEGIN;
    switch (from) {
        case begin:
            method = FILE_BEGIN;
            break;
        case current:
            method = FILE_CURRENT;
            break;
        case end:
            method = FILE_END;
            break;
        default:
            Report(pError, CFileException::badSeek, ERROR_INVALID_PARAMETER, m_strFileName);
            return kSeekFailed;
    }
    LARGE_INTEGER dist;
    dist.QuadPart = offset;
    LARGE_INTEGER pos;
    // A target before the start fails here with ERROR_NEGATIVE_SEEK, reported as badSeek.
    if (!::SetFilePointerEx(m_hFile, dist, &pos, method)) {
        ReportOs(pError, ::GetLastError(), m_strFileName);
        return kSeekFailed;
    }
    return static_cast<ULONGLONG>(pos.QuadPart);
}

ULONGLONG CFile::GetLength(CFileException* pError) const {
    // Zero is returned on failure too, so pError separates an empty file from an error.
    if (!Ready(*this, pError)) return 0;
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(m_hFile, &size)) {
        ReportOs(pError, ::GetLastError(), m_strFileName);
        return 0;
    }
    return static_cast<ULONGLONG>(size.QuadPart);
}

BOOL CFile::SetLength(ULONGLONG newLength, CFileException* pError) {
    if (pError) pError->Clear();
    // The current position is saved first; this Seek also fails a closed file.
    const ULONGLONG old = Seek(0, current, pError);
    if (old == kSeekFailed) return FALSE;
    // Lengths above MAXLONGLONG cannot be expressed as the signed offset Seek takes.
    if (newLength > static_cast<ULONGLONG>(MAXLONGLONG)) {
        Report(pError, CFileException::badSeek, ERROR_NEGATIVE_SEEK, m_strFileName);
        return FALSE;
    }
    // SetEndOfFile cuts or extends at the file pointer, so the pointer must sit at the new length
    // first.
    if (Seek(static_cast<LONGLONG>(newLength), begin, pError) == kSeekFailed) return FALSE;
    if (!::SetEndOfFile(m_hFile)) {
        ReportOs(pError, ::GetLastError(), m_strFileName);
        // This Seek gets no pError, so the SetEndOfFile error stays the one reported.
        Seek(static_cast<LONGLONG>(old), begin);
        return FALSE;
    }
    // Keep the caller's place unless it now lies past the end.
    if (old < newLength) Seek(static_cast<LONGLONG>(old), begin);
    return TRUE;
}

BOOL CFile::Flush(CFileException* pError) {
    if (pError) pError->Clear();
    // Flushing a closed file succeeds with nothing to do.
    if (!IsOpen()) return TRUE;
    if (!::FlushFileBuffers(m_hFile)) {
        const DWORD err = ::GetLastError();
        // A handle without write access has nothing to flush.
        if (err == ERROR_ACCESS_DENIED || err == ERROR_INVALID_HANDLE) return TRUE;
        ReportOs(pError, err, m_strFileName);
        return FALSE;
    }
    return TRUE;
}

BOOL CFile::Close(CFileException* pError) {
    if (pError) pError->Clear();
    BOOL ok = TRUE;
    // Closing a closed file succeeds, and a failed CloseHandle still leaves the object closed.
    if (IsOpen()) {
        if (!::CloseHandle(m_hFile)) {
            ReportOs(pError, ::GetLastError(), m_strFileName);
            ok = FALSE;
        }
    }
    m_hFile = INVALID_HANDLE_VALUE;
    m_strFileName.Empty();
    return ok;
}

BOOL CFile::GetStatus(LPCWSTR fileName, CFileStatus& status) {
    // Reset first, so status holds defaults whenever FALSE is returned.
    status = CFileStatus();
    if (!fileName || !*fileName || HasWildcard(fileName)) return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(fileName, GetFileExInfoStandard, &data)) return FALSE;
    // The full path must fit MAX_PATH characters including the NUL, or the call fails.
    const DWORD n = ::GetFullPathNameW(fileName, MAX_PATH, status.m_szFullName, nullptr);
    if (n == 0 || n >= MAX_PATH) {
        status = CFileStatus();
        return FALSE;
    }
    status.m_ctime = CTime::FromFileTime(data.ftCreationTime);
    status.m_atime = CTime::FromFileTime(data.ftLastAccessTime);
    status.m_mtime = CTime::FromFileTime(data.ftLastWriteTime);
    // The size joins the two 32-bit halves: high 1 and low 0 make 4294967296 bytes.
    status.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    status.m_attribute = data.dwFileAttributes;
    return TRUE;
}

BOOL CFile::SetStatus(LPCWSTR fileName, const CFileStatus& status, CFileException* pError) {
    if (pError) pError->Clear();
    // A null or empty name fails as badPath with no OS call.
    if (!fileName || !*fileName) {
        Report(pError, CFileException::badPath, ERROR_PATH_NOT_FOUND, L"");
        return FALSE;
    }
    DWORD current = ::GetFileAttributesW(fileName);
    if (current == INVALID_FILE_ATTRIBUTES) {
        ReportOs(pError, ::GetLastError(), fileName);
        return FALSE;
    }

    FILETIME created, accessed, modified;
    // A time GetAsFileTime cannot convert is passed as null, which SetFileTime treats as leaving
    // that time unchanged.
    const FILETIME* pCreated = status.m_ctime.GetAsFileTime(created) ? &created : nullptr;
    const FILETIME* pAccessed = status.m_atime.GetAsFileTime(accessed) ? &accessed : nullptr;
    const FILETIME* pModified = status.m_mtime.GetAsFileTime(modified) ? &modified : nullptr;
    // With no time to set, no handle is opened and only attributes are handled.
    if (pCreated || pAccessed || pModified) {
        // A read-only file refuses the handle that sets times, so the bit is lifted for the
        // moment; the wanted attributes are applied below in any case.
        const bool readOnly = (current & FILE_ATTRIBUTE_READONLY) != 0;
        if (readOnly) {
            if (!::SetFileAttributesW(fileName, current & ~FILE_ATTRIBUTE_READONLY)) {
                ReportOs(pError, ::GetLastError(), fileName);
                return FALSE;
            }
        }
        DWORD err = NO_ERROR;
        // FILE_WRITE_ATTRIBUTES is the access SetFileTime needs, and FILE_FLAG_BACKUP_SEMANTICS
        // lets folders open too.
        UniqueFile h(::CreateFileW(fileName, FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!h) {
            err = ::GetLastError();
        } else if (!::SetFileTime(h.get(), pCreated, pAccessed, pModified)) {
            err = ::GetLastError();
        }
        // The handle is closed before attributes change again.
        h.reset();
        if (err != NO_ERROR) {
            // On failure the original attributes are put back and the earlier error is reported.
            if (readOnly) ::SetFileAttributesW(fileName, current);
            ReportOs(pError, err, fileName);
            return FALSE;
        }
        // current now reflects the lifted bit, so a status that still asks for read-only gets it
        // set again below.
        if (readOnly) current &= ~FILE_ATTRIBUTE_READONLY;
    }

    DWORD wanted = status.m_attribute & kSettableAttributes;
    if (wanted != (current & kSettableAttributes)) {
        // Only settable bits are compared: current 0x21 (read-only, archive) against a wanted 0x20
        // sets archive alone; a wanted value of 0 becomes FILE_ATTRIBUTE_NORMAL, the platform's
        // value for none.
        if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
        if (!::SetFileAttributesW(fileName, wanted)) {
            ReportOs(pError, ::GetLastError(), fileName);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CFile::Remove(LPCWSTR fileName, CFileException* pError) {
    if (pError) pError->Clear();
    if (!fileName) fileName = L"";
    // Failures carry the name as given, an empty one when it was null.
    if (!::DeleteFileW(fileName)) {
        ReportOs(pError, ::GetLastError(), fileName);
        return FALSE;
    }
    return TRUE;
}

BOOL CFile::Rename(LPCWSTR oldName, LPCWSTR newName, CFileException* pError) {
    if (pError) pError->Clear();
    if (!oldName) oldName = L"";
    if (!newName) newName = L"";
    // MoveFileW fails when newName exists, which maps to accessDenied; the report names the old
    // file.
    if (!::MoveFileW(oldName, newName)) {
        ReportOs(pError, ::GetLastError(), oldName);
        return FALSE;
    }
    return TRUE;
}
