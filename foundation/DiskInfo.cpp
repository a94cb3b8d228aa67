/*
 * Answers questions about the drive that holds a stored path by asking the platform about that
 * path's root. The constructor runs the type, volume and free-space queries once. GetType,
 * GetVolumeName, GetFileSystem and the text getters run their query again on each call, so they
 * reflect the drive at that moment. GetSerial, GetFreeBytes and GetTotalBytes give what the last
 * query left. ListDrives builds one DiskInfo per reported drive and formats a line from it.
 */
#include "foundation/DiskInfo.h"

#include "foundation/NumText.h"
#include "foundation/Paths.h"

namespace {
// The buffers hold one more character than the length passed to the platform, and they start
// zeroed, so the last character always stays a terminator.
const DWORD kNameChars = 1024;
}

DiskInfo::DiskInfo(const CString& path) : m_path(path) {
    QueryType();
    QueryVolume();
    QueryFreeSpace();
}

// Only stores the path; the fields keep the previous drive's answers until a query runs.
BOOL DiskInfo::SetPath(const CString& path) {
    m_path = path;
    return TRUE;
}

CString DiskInfo::GetPath() { return m_path; }

UINT DiskInfo::GetType() {
    QueryType();
    return m_type;
}

CString DiskInfo::GetVolumeName() {
    QueryVolume();
    return m_volumeName;
}

DWORD DiskInfo::GetSerial() { return m_serial; }

CString DiskInfo::GetFileSystem() {
    QueryVolume();
    return m_fileSystem;
}

CString DiskInfo::GetFreeText() {
    QueryFreeSpace();
    return FormatByteSize(static_cast<long long>(m_freeToCaller));
}

CString DiskInfo::GetTotalText() {
    QueryFreeSpace();
    return FormatByteSize(static_cast<long long>(m_totalBytes));
}

CString DiskInfo::GetTypeText() { return TypeText(GetType()); }

CString DiskInfo::RootOf(const CString& path) {
    // "C:\data\x.txt" gives "C:\"; shorter forms such as "C:" fall through to GetPathRoot.
    if (path.GetLength() >= 3 && path[1] == L':' && path[2] == L'\\') return path.Left(3);
    return GetPathRoot(path) + L"\\";
}

CString DiskInfo::TypeText(UINT type) {
    static const wchar_t* const kNames[] = {L"UNKNOWN     ", L"NO_ROOT_DIR ", L"REMOVABLE   ",
                                            L"FIXED       ", L"REMOTE      ", L"CDROM       ",
                                            L"RAMDISK     "};
    // GetDriveTypeW values 0 to 6 index the table, e.g. 3 gives "FIXED       "; any larger value
    // gets the question marks.
    return type < sizeof kNames / sizeof kNames[0] ? CString(kNames[type]) : CString(L"??????????  ");
}

BOOL DiskInfo::QueryType(LPCWSTR path) {
    if (path) m_path = path;
    if (m_path.IsEmpty()) return FALSE;
    m_type = GetDriveTypeW(RootOf(m_path));
    return TRUE;
}

BOOL DiskInfo::QueryVolume(LPCWSTR path) {
    if (path) m_path = path;
    if (m_path.IsEmpty()) return FALSE;
    // Clearing first means a failed call leaves empty fields rather than the previous volume's
    // answers.
    m_volumeName.Empty();
    m_fileSystem.Empty();
    m_serial = m_maxComponent = m_fileSystemFlags = 0;
    wchar_t volume[kNameChars + 1] = {};
    wchar_t fileSystem[kNameChars + 1] = {};
    DWORD serial = 0, maxComponent = 0, flags = 0;
    if (!GetVolumeInformationW(RootOf(m_path), volume, kNameChars, &serial, &maxComponent, &flags, fileSystem,
                               kNameChars))
        return FALSE;
    m_volumeName = volume;
    m_fileSystem = fileSystem;
    m_serial = serial;
    m_maxComponent = maxComponent;
    m_fileSystemFlags = flags;
    return TRUE;
}

BOOL DiskInfo::QueryFreeSpace(LPCWSTR path) {
    if (path) m_path = path;
    if (m_path.IsEmpty()) return FALSE;
    m_freeToCaller = m_totalBytes = m_totalFree = 0;
    m_sectorsPerCluster = m_bytesPerSector = m_freeClusters = m_totalClusters = 0;
    const CString root = RootOf(m_path);
    // Example: 8 sectors of 512 bytes make 4096-byte clusters, and 1,000,000 free clusters make
    // 4,096,000,000 bytes. The ULONGLONG product keeps that beyond 32 bits. If the extended call
    // below fails, these figures stay but the result is FALSE.
    if (GetDiskFreeSpaceW(root, &m_sectorsPerCluster, &m_bytesPerSector, &m_freeClusters, &m_totalClusters)) {
        const ULONGLONG cluster = ULONGLONG(m_sectorsPerCluster) * m_bytesPerSector;
        m_totalBytes = cluster * m_totalClusters;
        m_freeToCaller = m_totalFree = cluster * m_freeClusters;
    }
    // The extended call knows volumes beyond 2 GB and the caller's quota; it has the last word.
    ULARGE_INTEGER freeToCaller{}, total{}, totalFree{};
    if (!GetDiskFreeSpaceExW(root, &freeToCaller, &total, &totalFree)) return FALSE;
    m_freeToCaller = freeToCaller.QuadPart;
    m_totalBytes = total.QuadPart;
    m_totalFree = totalFree.QuadPart;
    return TRUE;
}

CString DiskInfo::DriveLine(const CString& root, ULONGLONG freeBytes, ULONGLONG totalBytes,
                            const CString& fileSystem, const CString& volume, const CString& typeText) {
    CString head, names;
    head.Format(L"%2s  %8sB %8sB ", root.GetString(),
                FormatByteSize(static_cast<long long>(freeBytes)).GetString(),
                FormatByteSize(static_cast<long long>(totalBytes)).GetString());
    names.Format(L"%-8s %-20s ", fileSystem.GetString(), volume.GetString());
    return head + names + typeText;
}

BOOL DiskInfo::ListDrives(CStringArray& out) {
    out.RemoveAll();
    const DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 30; ++i) {
        if (!(mask & (1u << i))) continue;
        CString root;
        // Bit i of the mask stands for the letter 'A' + i, e.g. bit 2 gives "C:\".
        root.Format(L"%c:\\", L'A' + i);
        DiskInfo disk(root);
        // The volume fields are read directly, as the constructor's queries left them, instead of
        // through getters that would query again.
        out.Add(DriveLine(root, disk.GetFreeBytes(), disk.GetTotalBytes(), disk.m_fileSystem,
                          disk.m_volumeName, disk.GetTypeText()));
    }
    return TRUE;
}
