#include "services/update/UpdateCheck.h"

#include <atomic>
#include <cstdio>

#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "foundation/TextFile.h"
#include "services/settings/Env.h"
#include "services/update/HttpRequest.h"
#include "services/update/PageCompare.h"
#include "services/update/PageCopies.h"
#include "services/runner/ProgramRunner.h"
#include "services/update/UpdateUrl.h"
#include "services/update/UserAgent.h"
#include "services/runner/WorkFolder.h"

namespace {

const wchar_t kSection[] = L"Quom_update";
// The update server; a setting, so that a test or a mirror can point the check elsewhere.
const wchar_t kDefaultServer[] = L"www.velmora.example";
const wchar_t kDefaultPath[] = L"Velmora/download/";

std::atomic<DWORD> g_deadlineMs{30000};

bool IsSet(HANDLE event) { return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

void ErrorLine(const std::wstring& text) {
    fputws(text.c_str(), stderr);
    fputws(L"\n", stderr);
    fflush(stderr);
}

Env& ServerStore() {
    static Env store(L"Velmora");
    return store;
}
Env& PathStore() {
    static Env store(L"Velmora");
    return store;
}
Env& CountStore() {
    static Env store(L"Velmora");
    return store;
}

bool SamePath(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

// The note of a check that brought no page: never under the copy's own name, so it cannot
// become the next start's previous page.
void WriteNoPageNote(const std::wstring& url, const std::wstring& local) {
    std::wstring note = ChangeExtension(local, L"txt");
    if (SamePath(note, local)) note = ChangeExtension(local, L"diag.txt");
    const std::wstring text = url + L"\r\n" + UrlToLocalPath(url) + L"\r\n" + note + L"\r\n";
    ErrorLine(text);
    WriteTextFileUtf16(note.c_str(), text);
}

}  // namespace

std::wstring GetUpdateUrl() {
    return MakeUpdateUrl(ServerStore().ReadStr(kSection, L"server_name", kDefaultServer).str(),
                         PathStore().ReadStr(kSection, L"path_name", kDefaultPath).str());
}

int GetUpdateCount() { return CountStore().ReadInt(kSection, L"update count", 3); }

BOOL SetUpdateCount(int count) { return CountStore().WriteInt(kSection, L"update count", count); }

std::wstring LocalCopyPath(const std::wstring& url) {
    GetWorkFolderPath();
    const std::wstring path = PageCopyPath(GetWorkSubFolder(L"Ostrel"), url);
    if (!path.empty()) CreateFolderTreeWS(GetFolderPartWS(path));
    return path;
}

DWORD GetUpdateCheckDeadlineMs() { return g_deadlineMs.load(); }
void SetUpdateCheckDeadlineMs(DWORD ms) { g_deadlineMs.store(ms ? ms : 1); }

std::wstring DownloadPage(const std::wstring& url, HANDLE stop) {
    const std::wstring local = LocalCopyPath(url);
    if (local.empty()) return std::wstring();
    const std::wstring address = MakeSchemeRelative(url);
    // The page arrives beside the copy and takes its place only when it brought text.
    const std::wstring fresh = local + L".download";
    const std::wstring agent = BuildUserAgent();
    if (IsSet(stop)) return std::wstring();
    // Both attempts share one deadline from the first request's start.
    HttpLimits limits;
    limits.totalMs = GetUpdateCheckDeadlineMs();
    limits.timeoutMs = limits.totalMs;
    limits.deadline = GetTickCount64() + limits.totalMs;
    limits.stop = stop;
    if (!HttpDownload(L"https:", address, fresh, agent, limits) && !IsSet(stop) &&
        GetTickCount64() < limits.deadline)
        HttpDownload(L"http:", address, fresh, agent, limits);
    if (IsSet(stop) || ReadTextFile(fresh.c_str()).empty()) {
        DeleteFileW(fresh.c_str());
        return std::wstring();
    }
    RotatePreviousCopy(local);
    if (!MoveFileExW(fresh.c_str(), local.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(fresh.c_str());
        return std::wstring();
    }
    return local;
}

BOOL ComparePages(const std::wstring& oldText, const std::wstring& newText, HANDLE stop) {
    return ComparePagesIn(GetDatedWorkFolder(), oldText, newText, stop);
}

BOOL CheckForUpdate(const std::wstring& url, HANDLE stop) {
    const std::wstring local = LocalCopyPath(url);
    if (local.empty()) {
        ErrorLine(L"no page copy for |" + url);
        return FALSE;
    }
    const std::wstring oldText = ReadTextFile(local.c_str());
    const std::wstring got = DownloadPage(url, stop);
    if (IsSet(stop)) return FALSE;
    const std::wstring newText = got.empty() ? std::wstring() : ReadTextFile(got.c_str());
    if (newText.empty()) {
        WriteNoPageNote(url, local);
        return FALSE;
    }
    if (oldText.empty()) {
        ErrorLine(L"new");
        return FALSE;
    }
    if (PagesEqual(oldText, newText)) {
        ErrorLine(L"no update");
        return FALSE;
    }
    return !ComparePages(oldText, newText, stop) && !IsSet(stop);
}

std::wstring CheckedUpdateUrl() {
    const std::wstring url = GetUpdateUrl();
    // Host and path come from a file any local user can write: an address that is not a plain
    // host and path is neither fetched nor opened.
    if (!IsUpdateUrlSafe(url)) {
        ErrorLine(L"Bad update address |" + url);
        return std::wstring();
    }
    return url;
}

void FinishUpdateCheck(const std::wstring& url, BOOL changed) {
    if (changed) SetUpdateCount(GetUpdateCount() + 1);
    if (GetUpdateCount() > 5) {
        // The address goes to the shell as it is, as what to open: never looked up as a program.
        S_Exec browser;
        browser.SetVerb(L"open");
        browser.SetParams((L"https:" + url).c_str());
        browser.Execute();
        SetUpdateCount(0);
    }
}

BOOL RunUpdateCheck() {
    const std::wstring url = CheckedUpdateUrl();
    if (url.empty()) return FALSE;
    const BOOL changed = CheckForUpdate(url);
    FinishUpdateCheck(url, changed);
    return changed;
}
