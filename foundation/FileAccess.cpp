/*
 * File helpers built on stdio and the class library. stdio opens are retried on a pause shared by
 * every caller and adjustable while running. Whole files are read into a std::vector or CByteArray
 * only after FitsInMemory accepts their size, and writes count as done only when the stream or
 * archive closes without error. The remaining helpers copy files, list files by pattern and read
 * file status.
 */
#include "foundation/FileAccess.h"

#include <share.h>

#include <atomic>
#include <limits>
#include <new>

#include "classlib/CArchive.h"
#include "classlib/CFile.h"
#include "classlib/CFileFind.h"
#include "foundation/EncodingConvert.h"
#include "foundation/FileStat.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "foundation/Report.h"

namespace {

// The atomic lets any thread change the pause. The default of 100 ms matches the ten tries per
// second that OpenRetried counts.
std::atomic<DWORD> g_retryPauseMs{100};

const UINT kReadDenyWrite = CFile::modeRead | CFile::shareDenyWrite;                             // 32
const UINT kCreateExclusive = CFile::modeCreate | CFile::shareExclusive | CFile::modeReadWrite;  // 4114

// The number k when the title of the pattern (before its first '.') is k question marks.
int QuestionMarkTitle(const CString& pattern) {
    int dot = pattern.Find(L'.');
    CString title = dot < 0 ? pattern : pattern.Left(dot);
    int k = title.GetLength();
    if (k < 1 || k > 80) return 0;
    for (int i = 0; i < k; ++i)
        if (title[i] != L'?') return 0;
    return k;
}

}  // namespace

DWORD GetFileRetryPauseMs() { return g_retryPauseMs.load(); }
void SetFileRetryPauseMs(DWORD ms) { g_retryPauseMs.store(ms); }

BOOL FitsInMemory(unsigned long long bytes) {
    // Room for the terminators the text readers append.
    if (bytes > std::numeric_limits<size_t>::max() / 2 - 16) return FALSE;
    MEMORYSTATUSEX ms = {};
    ms.dwLength = sizeof(ms);
    if (GlobalMemoryStatusEx(&ms) && (bytes > ms.ullAvailVirtual || bytes > ms.ullAvailPageFile))
        return FALSE;
    return TRUE;
}

namespace {

// `open` (answering a stream or null) retried every pause for `seconds` seconds, at least once.
template <class Open>
FilePtr OpenRetried(const wchar_t* path, const wchar_t* mode, int seconds, Open open) {
    if (!path || !*path || !mode) return FilePtr();
    // The try count assumes the default pause: 10 seconds gives 100 tries, which take about 10 s
    // at 100 ms each. A longer pause makes the wait longer, and seconds <= 0 still gives one try.
    // The pause also runs after the last failed try.
    int tries = seconds * 10;
    if (tries <= 0) tries = 1;
    // Our own reporter starts the overall totals afresh.
    ProgressReport progress(L"::Open_File ...", static_cast<uint64_t>(tries), true);
    for (int i = 0; i < tries; ++i) {
        if (FILE* f = open()) return FilePtr(f);
        Sleep(GetFileRetryPauseMs());
        progress.Step();
    }
    return FilePtr();
}

}  // namespace

FilePtr Open_File(const wchar_t* path, const wchar_t* mode, int seconds) {
    // The lambda captures path and mode by reference; it runs only inside OpenRetried, while both
    // still live.
    return OpenRetried(path, mode, seconds, [&]() -> FILE* {
        FILE* f = nullptr;
        return _wfopen_s(&f, path, mode) == 0 ? f : nullptr;
    });
}

FilePtr Open_FileShared(const wchar_t* path, const wchar_t* mode, int share, int seconds) {
    return OpenRetried(path, mode, seconds, [&] { return _wfsopen(path, mode, share); });
}

std::vector<BYTE> ReadFileBytes(const wchar_t* path) {
    // Opening waits up to 10 seconds. A failed stat or a size of 0 gives the same empty result as
    // an empty file.
    FilePtr f = Open_File(path, L"rb", 10);
    if (!f) {
        ReportLogLine(L"Can't open rb  " + CopyToWString(path));
        return {};
    }
    __int64 size = F_Stat(path).GetSize();
    if (size <= 0) return {};
    if (!FitsInMemory(static_cast<unsigned long long>(size))) {
        ReportLogLine(L"Too large rb  " + CopyToWString(path));
        return {};
    }
    std::vector<BYTE> bytes;
    try {
        // Catching std::exception covers both std::bad_alloc and std::length_error from resize.
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::exception&) {
        ReportLogLine(L"Too large rb  " + CopyToWString(path));
        return {};
    }
    size_t got = fread(bytes.data(), 1, bytes.size(), f.get());
    // A read cut short (a locked range, a file that shrank) must not pass zeros off as content.
    bytes.resize(got);
    return bytes;
}

BOOL WriteFileBytes(const wchar_t* path, std::vector<BYTE> bytes, int depth) {
    FilePtr f = Open_File(path, L"wb", 10);
    if (!f) {
        ReportLogLine(L"Can't open wb  " + CopyToWString(path));
        return FALSE;
    }
    // An empty vector writes nothing, but the "wb" open has still created or truncated the file.
    size_t put = bytes.empty() ? 0 : fwrite(bytes.data(), 1, bytes.size(), f.get());
    // The stream's buffer is only written out on closing; a failure there loses data as well.
    bool closed = CloseWritten(f);
    if (put != bytes.size() || !closed) {
        ReportLogLine(L"Can't write wb  " + CopyToWString(path));
        return FALSE;
    }
    if (bytes.empty()) return TRUE;
    // When the new content shows a size of 0, the file is written again after a tenth of the
    // pause. Starting from depth 0, it is written at most 12 times before FALSE.
    if (F_Stat(path).GetSize() != 0) return TRUE;
    // Some network and virus-checked volumes show the new content only a moment later.
    if (depth > 10) return FALSE;
    Sleep(GetFileRetryPauseMs() / 10);
    return WriteFileBytes(path, std::move(bytes), depth + 1);
}

BOOL CanOpenRead(const CString& path, UINT flags) {
    CFile file;
    if (!FileWait::OpenRead(path, file, flags)) return FALSE;
    file.Close();
    return TRUE;
}

BOOL CanOpenWrite(const CString& path, UINT flags) {
    BOOL existed = FileExists(path, FALSE);
    CFile file;
    // modeNoTruncate keeps an existing file's content. A file that appears only because of this
    // probe is deleted again.
    BOOL opened = FileWait::OpenWrite(path, file, flags | CFile::modeNoTruncate);
    if (opened) file.Close();
    if (!existed && FileExists(path, FALSE)) DeleteFileW(path);
    return opened;
}

BOOL ReadFileToByteArray(const CString& path, CByteArray* out) {
    if (out) out->RemoveAll();
    CFile file;
    if (!FileWait::OpenRead(path, file, kReadDenyWrite)) return FALSE;
    ULONGLONG len = file.GetLength();
    // The 32-bit limit is there because CArchive::Read takes a UINT count.
    if (!FitsInMemory(len) || len > 0xFFFFFFFFull) {
        ReportLogLine(L"Too large rb  " + path.str());
        return FALSE;
    }
    CByteArray bytes;
    try {
        bytes.SetSize(static_cast<INT_PTR>(len));
    } catch (const std::exception&) {
        ReportLogLine(L"Too large rb  " + path.str());
        return FALSE;
    }
    if (len) {
        CArchive ar(&file, CArchive::load, 4096);
        UINT got = ar.Read(bytes.GetData(), static_cast<UINT>(len));
        // A failed read gives nothing rather than a buffer with a zeroed tail.
        if (!ar.Close() || got != len) return FALSE;
    }
    file.Close();
    // With a null out the file is still read, but the result is FALSE. An empty file also gives
    // FALSE through the size check below.
    if (!out) return FALSE;
    out->Copy(bytes);
    return out->GetSize() > 0;
}

BOOL WriteByteArrayToFile(const CString& path, const CByteArray& bytes) {
    CFile file;
    // A create open truncates an existing file and shuts out other handles while writing. TRUE
    // needs both the archive and the file to close successfully.
    if (!FileWait::OpenWrite(path, file, kCreateExclusive)) return FALSE;
    CArchive ar(&file, CArchive::store, 4096);
    if (bytes.GetSize() > 0) ar.Write(bytes.GetData(), static_cast<UINT>(bytes.GetSize()));
    BOOL stored = ar.Close();
    return file.Close() && stored;
}

BOOL CopyFileTo(const wchar_t* source, const wchar_t* target, BOOL failIfExists) {
    if (!source || !target || !FileExistsWS(source, FALSE)) return FALSE;
    if (failIfExists && FileExistsWS(target, FALSE)) return FALSE;
    std::wstring folder = GetFolderPartSz(target);
    if (!FolderExistsWS(folder.c_str()) && !CreateFolderTreeWS(folder)) return FALSE;
    return CopyFileW(source, target, failIfExists);
}

BOOL CopyIfNewer(const wchar_t* source, const wchar_t* target) {
    // source == target compares the pointers, not the paths.
    if (!source || !*source || !target || source == target) return FALSE;
    if (!FileExists(source, FALSE)) return FALSE;
    CreateFolderTree(GetFolderPart(target));
    CFileStatus targetStatus;
    if (CFile::GetStatus(target, targetStatus)) {
        CFileStatus sourceStatus;
        CFile::GetStatus(source, sourceStatus);
        // Copies only when the target is strictly older; a missing target is always copied over.
        if (!(targetStatus.m_mtime < sourceStatus.m_mtime)) return FALSE;
    }
    return CopyFileW(source, target, FALSE);
}

BOOL CopyFilesByPattern(const CString& source, const CString& targetFolder, BOOL move, BOOL failIfExists) {
    CString folder, pattern;
    // A folder source copies every file in it; otherwise the source's name part is used as the
    // pattern.
    if (IsFolder(source)) {
        folder = RemoveSeparator(source.str());
        pattern = L"*.*";
    } else {
        folder = GetFolderPart(source);
        pattern = GetFileNamePart(source);
    }
    const CString target(RemoveSeparator(targetFolder.str()));
    if (folder == target || !FolderExists(folder)) return FALSE;
    if (!FolderExists(target) && !CreateFolderTree(target)) return FALSE;
    CStringArray files;
    ListMatchingFiles(folder, &files, pattern, TRUE);
    for (INT_PTR i = 0; i < files.GetSize(); ++i) {
        CString dest = target + L"\\" + GetFileNamePart(files[i]);
        // A failed copy is skipped and does not change the TRUE result. With move set, a source is
        // removed only after its copy succeeded.
        if (CopyFileW(files[i], dest, failIfExists) && move) CFile::Remove(files[i]);
    }
    return TRUE;
}

int ListMatchingFiles(const CString& folder, CStringArray* out, const CString& pattern, BOOL skipDots) {
    const CString spec(AddSeparator(folder.str(), L'\\') + pattern.str());
    // Windows lets a run of '?' before the dot match shorter titles too; callers mean exactly k.
    const int exactTitle = QuestionMarkTitle(pattern);
    CStringArray found;
    CFileFind finder;
    BOOL more = finder.FindFile(spec);
    while (more) {
        // Each FindNextFile makes the next entry current, and the last entry is still handled
        // after more turns FALSE.
        more = finder.FindNextFile();
        if (skipDots && finder.IsDots()) continue;
        if (exactTitle && finder.GetFileTitle().GetLength() != exactTitle) continue;
        found.Add(finder.GetFilePath());
    }
    finder.Close();
    if (out) out->Copy(found);
    return static_cast<int>(found.GetSize());
}

__time64_t GetFileModifiedTime(const CString& path) {
    CFileStatus st;
    // Returns 0 when the status cannot be read.
    if (!CFile::GetStatus(path, st)) return 0;
    return st.m_mtime.GetTime();
}

__int64 FileSizeOf(const wchar_t* path) { return F_Stat(path).GetSize(); }
