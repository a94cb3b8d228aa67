// DiskInfo: what the drive that holds a path is: its type, the volume's name, serial number and
// file system, and its free and total space. Every query works on the root of the stored path
// ("X:\" or "\\server\share\"); a failed query leaves its fields cleared and answers FALSE.
#pragma once

#include <windows.h>

#include "classlib/CArray.h"
#include "classlib/CString.h"

class DiskInfo {
public:
    // Queries nothing: type 0, empty texts, zero sizes.
    DiskInfo() = default;
    // Stores the path and runs the three queries.
    explicit DiskInfo(const CString& path);
    virtual ~DiskInfo() = default;

    virtual BOOL SetPath(const CString& path);
    virtual CString GetPath();
    // The getters below query the stored path again, except GetSerial, which gives what the
    // last volume query found.
    virtual UINT GetType();
    virtual CString GetVolumeName();
    virtual DWORD GetSerial();
    virtual CString GetFileSystem();
    // Size texts of the bytes free to the caller and of the total bytes (FormatByteSize).
    virtual CString GetFreeText();
    virtual CString GetTotalText();
    // The type's name, twelve characters wide.
    virtual CString GetTypeText();
    // A non-null path is stored first. QueryType answers TRUE whenever the path is not empty;
    // the other two only when the platform answered.
    virtual BOOL QueryType(LPCWSTR path = nullptr);
    virtual BOOL QueryVolume(LPCWSTR path = nullptr);
    virtual BOOL QueryFreeSpace(LPCWSTR path = nullptr);

    ULONGLONG GetFreeBytes() const { return m_freeToCaller; }
    ULONGLONG GetTotalBytes() const { return m_totalBytes; }

    // One line per drive of the machine: root, free and total size, file system, volume name and
    // type text. TRUE.
    static BOOL ListDrives(CStringArray& out);

    // The root that the queries ask about: the first three characters when they are "X:\",
    // else the drive or "\\server\share" followed by '\' ("?:\" when the path has neither).
    static CString RootOf(const CString& path);
    // The name of a drive type, twelve characters wide ("??????????  " for an unknown value).
    static CString TypeText(UINT type);
    // One line of ListDrives.
    static CString DriveLine(const CString& root, ULONGLONG freeBytes, ULONGLONG totalBytes,
                             const CString& fileSystem, const CString& volume, const CString& typeText);

protected:
    CString m_path;
    UINT m_type = 0;
    CString m_volumeName;
    DWORD m_serial = 0;
    DWORD m_maxComponent = 0;
    DWORD m_fileSystemFlags = 0;
    CString m_fileSystem;
    ULONGLONG m_freeToCaller = 0;
    ULONGLONG m_totalBytes = 0;
    ULONGLONG m_totalFree = 0;
    DWORD m_sectorsPerCluster = 0;
    DWORD m_bytesPerSector = 0;
    DWORD m_freeClusters = 0;
    DWORD m_totalClusters = 0;
};
