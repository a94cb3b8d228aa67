#include "foundation/FileTimes.h"

#include "classlib/CFile.h"
#include "classlib/CTime.h"
#include "classlib/Handles.h"
#include "foundation/Folders.h"

namespace {

BOOL SetAccessTime(const wchar_t* path, const FILETIME& accessed) {
    const UniqueFile file(CreateFileW(path, FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return FALSE;
    // Null creation and write times are left exactly as they are, to the 100 ns.
    return SetFileTime(file.get(), nullptr, &accessed, nullptr) ? TRUE : FALSE;
}

}  // namespace

BOOL TouchFile(const CString& path, __time64_t t) {
    if (t == 0) t = _time64(nullptr);
    CFileStatus st;
    if (!CFile::GetStatus(path, st)) return FALSE;
    FILETIME accessed;
    if (!CTime(t).GetAsFileTime(accessed)) return FALSE;
    // A file whose access time already lies within that second (a read may have set it a moment
    // after the second began; the status holds it in whole seconds) is not opened: a thumbnail
    // touches its picture each time it is drawn, mostly within the same second.
    if (st.m_atime.GetTime() == t) return TRUE;
    if (SetAccessTime(path, accessed)) return TRUE;
    // A read-only file may refuse the handle; lift the bit for the moment and put it back.
    if (!(st.m_attribute & FILE_ATTRIBUTE_READONLY)) return FALSE;
    if (!SetFileAttributesW(path, st.m_attribute & ~FILE_ATTRIBUTE_READONLY)) return FALSE;
    const BOOL done = SetAccessTime(path, accessed);
    SetFileAttributesW(path, st.m_attribute);
    return done;
}

BOOL CopyModifiedTime(const CString& target, const CString& source) {
    CFileStatus from, to;
    if (!CFile::GetStatus(source, from)) return FALSE;
    if (!CFile::GetStatus(target, to)) return FALSE;
    to.m_ctime = CTime();
    to.m_atime = CTime();
    to.m_mtime = from.m_mtime;
    CFileException error;
    return CFile::SetStatus(target, to, &error);
}

BOOL CopyModifiedTimeChecked(const CString& target, const CString& source) {
    if (!FileExistsNetAware(source) || !FileExistsNetAware(target)) return FALSE;
    return CopyModifiedTime(target, source);
}
