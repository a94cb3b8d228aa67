#include "foundation/FileStat.h"

#include <cerrno>
#include <cstring>

#include "classlib/CFile.h"
#include "foundation/FileAccess.h"
#include "foundation/Paths.h"

F_Stat::F_Stat(const wchar_t* path) : F_Stat(path, &_wstat64) {}

F_Stat::F_Stat(const wchar_t* path, StatCall statCall) : m_error(0) {
    std::memset(&m_status, 0, sizeof(m_status));
    // The run time treats a null path as a fatal invalid argument; neither a null nor an
    // empty path can name a file, so both are simply missing.
    if (!path || !*path) {
        m_error = ENOENT;
        return;
    }
    errno = 0;
    if (statCall(path, &m_status) == 0) return;
    m_error = errno ? errno : ENOENT;
    std::memset(&m_status, 0, sizeof(m_status));
    if (m_error != EINVAL) return;

    // Some names the run time rejects outright are still readable through the platform.
    CFileStatus fs;
    if (!CFile::GetStatus(path, fs)) return;
    m_status.st_size = static_cast<__int64>(fs.m_size);
    m_status.st_atime = fs.m_atime.GetTime();
    m_status.st_mtime = fs.m_mtime.GetTime();
    m_status.st_ctime = fs.m_ctime.GetTime();
    F_Attribute attr(path);
    m_status.st_mode = (!attr.IsMissing() && attr.Has(FILE_ATTRIBUTE_DIRECTORY)) ? 0x4000 : 0x8000;
    m_error = 0;
}

F_Attribute::F_Attribute(std::wstring path) : m_attributes(INVALID_FILE_ATTRIBUTES) {
    std::wstring normal = RemoveSeparator(NormalizeSeparators(path, L'\\'));
    if (normal.empty()) return;
    m_attributes = GetFileAttributesW(normal.c_str());
    if (m_attributes != INVALID_FILE_ATTRIBUTES) m_path = normal;
}

F_Attribute::F_Attribute(const wchar_t* path) : F_Attribute(std::wstring(path ? path : L"")) {}

// A missing path has no stored path: there is nothing to change.
BOOL F_Attribute::Clear(DWORD mask) {
    if (m_path.empty()) return FALSE;
    return SetFileAttributesW(m_path.c_str(), m_attributes & ~mask);
}

BOOL F_Attribute::Set(DWORD mask) {
    if (m_path.empty()) return FALSE;
    return SetFileAttributesW(m_path.c_str(), m_attributes | mask);
}

BOOL F_Attribute::MakeWritable() {
    return ClearIfSet(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

BOOL F_Attribute::ClearIfSet(DWORD mask) {
    if (Has(mask)) return Clear(mask);
    return TRUE;
}

__time64_t GetFileMTime(const CString& path) { return F_Stat(path).GetMTime(); }

__int64 GetFileSizeOf(const CString& path) { return FileSizeOf(path); }

DWORD GetPathAttributes(const CString& path) {
    CFileStatus st;
    if (!CFile::GetStatus(RemoveLastSeparator(path), st)) return 0;
    return st.m_attribute;
}
