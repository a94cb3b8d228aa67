// The update check both programs run once at start: the product's download page is fetched,
// compared with the copy of the previous start, and changes are counted in the product store
// (section "Quom_update"); past five changes the page opens in the user's browser and the
// count starts again. Nothing is shown on the way; diagnostics go to the standard error stream.
#pragma once

#include <windows.h>

#include <string>

// The whole check on the calling thread: the address, CheckForUpdate, then FinishUpdateCheck.
// TRUE when the page changed. The programs run it beside their main dialog instead
// (UpdateCheckTask), so that the dialog never waits for the network.
BOOL RunUpdateCheck();

// The address to check, from the settings; empty (with a line to the standard error stream) when
// it is not plainly a host and a path, and then there is nothing to check or open.
std::wstring CheckedUpdateUrl();
// After a check of url, on the thread of the program's main window: "update count" is raised when
// the page changed; past 5 the page opens in the browser (owned by that window) and the count
// starts again.
void FinishUpdateCheck(const std::wstring& url, BOOL changed);

// The time one check's download may take from its first request's start, the attempts over
// HTTPS and HTTP and their redirects together: 30 seconds. Tests make it shorter.
DWORD GetUpdateCheckDeadlineMs();
void SetUpdateCheckDeadlineMs(DWORD ms);

// "//" + "server_name" + "/" + "path_name" (see MakeUpdateUrl).
std::wstring GetUpdateUrl();
int GetUpdateCount();
BOOL SetUpdateCount(int count);

// TRUE when a page arrived and differs from the previous start's copy. A download that fails or
// brings no text is no change and keeps the previous copy. stop: an event that ends the check's
// download and comparison early when it is set (null for none); a stopped check is no change.
BOOL CheckForUpdate(const std::wstring& url, HANDLE stop = nullptr);
// Fetches the page (HTTPS, else plain HTTP, within one deadline) and, when it brought text,
// moves the previous copy aside and puts the page in its place. The local copy's path, or the
// empty text when nothing arrived.
std::wstring DownloadPage(const std::wstring& url, HANDLE stop = nullptr);
// The page copy of an address in the page folder, with its folder made; empty when the address
// gives no path inside that folder, or a name that no file can have.
std::wstring LocalCopyPath(const std::wstring& url);
// The comparison in today's work folder (see ComparePagesIn).
BOOL ComparePages(const std::wstring& oldText, const std::wstring& newText, HANDLE stop = nullptr);
