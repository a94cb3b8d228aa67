// The viewer's opens of busy files: the read open takes its number of tries from the registry
// value "Wait_MaxCount_sec" (seconds, default 10) and both opens show their waiting in the
// viewer's progress display. Linked instead of the library's FileWait.cpp.
#include "foundation/FileWait.h"

#include "foundation/FileOpenRetry.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "viewer/dialog/FileWaitViewer.h"
#include "viewer/list/Message.h"

namespace {

const int kWriteTries = 100;
const int kReadBarColor = 0x8000C0;
const int kWriteBarColor = 0xC0;

BOOL OpenShowingProgress(const wchar_t* path, CFile& file, UINT flags, bool write) {
    const int tries = write ? kWriteTries : ViewerReadTries();
    Message progress;
    auto onBusy = [&](int busyCount, int totalTries) {
        if (busyCount == 1) {
            const CString text = CString(write ? L"FileWait OpenWrite " : L"FileWait OpenRead  ") +
                                 GetFileNamePart(CString(path));
            progress.SetTextTotal(text, totalTries, write ? kWriteBarColor : kReadBarColor);
        }
        progress.Step();
    };
    const FileOpenRetry retry(
        tries, [](const wchar_t* p) { return FileExists(CString(p)); }, onBusy);
    return write ? retry.OpenWrite(path, file, flags) : retry.OpenRead(path, file, flags);
}

}  // namespace

BOOL FileWait::OpenRead(const wchar_t* path, CFile& file, UINT flags) {
    return OpenShowingProgress(path, file, flags, false);
}

BOOL FileWait::OpenWrite(const wchar_t* path, CFile& file, UINT flags) {
    return OpenShowingProgress(path, file, flags, true);
}
