#include "services/report/DbgDump.h"

#include <share.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/DeleteList.h"
#include "foundation/EncodingConvert.h"
#include "foundation/FileAccess.h"
#include "foundation/Folders.h"
#include "foundation/NumText.h"
#include "foundation/Paths.h"
#include "foundation/Split.h"
#include "foundation/StrUtil.h"

namespace {

const wchar_t kTimeFormat[] = L"%Y/%m/%d %H:%M:%S";

// Cleared by the first write of the process, which cleans up old log files once.
std::atomic<bool> g_cleanupPending{true};

// Set while this thread writes a record: a failure met on the way (a folder that cannot be
// created, say) must not start another record.
thread_local bool t_writing = false;

struct WritingScope {
    WritingScope() { t_writing = true; }
    ~WritingScope() { t_writing = false; }
};

std::wstring UserName() {
    wchar_t buf[257] = {};
    DWORD n = 257;
    if (!GetUserNameW(buf, &n)) return std::wstring();
    return buf;
}

// Temp\Temp\DbgDump of the common documents folder.
std::wstring DumpFolder() {
    std::wstring f = GetShellFolder(CSIDL_COMMON_DOCUMENTS);
    for (const wchar_t* level : {L"Temp", L"Temp", L"DbgDump"}) f = AddSeparator(f, L'\\') + level;
    return f;
}

// "time TAB user TAB TAB temp TAB TAB current TAB TAB program TAB TAB CR LF".
std::wstring HeaderLine() {
    std::wstring fields = UserName() + L"\r\n" + GetTempFolderWS() + L"\r\n" + GetCurrentFolder() + L"\r\n" +
                          GetModuleFilePath(nullptr) + L"\r\n";
    return FormatNow(kTimeFormat) + L"\t" + ReplaceLineBreaks(fields, std::wstring(L"\t\t")) + L"\r\n";
}

bool WriteAll(FILE* f, const std::vector<unsigned char>& bytes) {
    return bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

}  // namespace

BOOL DbgDump(std::vector<BYTE> bytes) {
    if (t_writing) return FALSE;
    WritingScope writing;

    std::wstring name = FormatNow(L"%m%d_%H");
    std::wstring folder = DumpFolder();
    bool cleanup = g_cleanupPending.exchange(false);
    if (cleanup) DeleteOldFiles((folder + L"\\.txt").c_str(), 10);
    folder = AddSeparator(folder, L'\\') + L"WC";
    CreateFolderTreeWS(folder);
    if (cleanup) DeleteOldFiles((folder + L"\\.txt").c_str(), 10);

    std::wstring path = folder + L"\\" + name + L".txt";
    // Every program and the extension append to this file: one writer at a time, so that no
    // record is written over another's; readers are welcome.
    FilePtr f = Open_FileShared(path.c_str(), L"ab", _SH_DENYWR, 10);
    if (!f) return FALSE;
    bool ok = true;
    if (FileSizeOf(path.c_str()) == 0) {
        std::vector<unsigned char> head{0xFF, 0xFE};
        std::vector<unsigned char> line = WideToBytes(HeaderLine());
        head.insert(head.end(), line.begin(), line.end());
        ok = WriteAll(f.get(), head);
    }
    ok = ok && WriteAll(f.get(), bytes);
    // A record that did not reach the disk is reported as not written.
    if (!CloseWritten(f)) ok = false;
    return ok ? TRUE : FALSE;
}

BOOL DbgDumpText(const std::wstring& text) {
    const std::wstring program = GetFileNamePartWS(GetModuleFilePath(nullptr));
    std::wstring line = FormatNow(kTimeFormat) + L"\t" + program + L"\t" +
                        ReplaceLineBreaks(text, std::wstring(L"\t\t")) + L"\r\n";
    return DbgDump(WideToBytes(line));
}

BOOL DbgDumpTextSz(const wchar_t* text) {
    DbgDumpText(text ? text : L"");
    return TRUE;
}
