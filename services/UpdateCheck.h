// The update check both programs run once at start: the product's download page is fetched,
// compared with the copy of the previous start, and changes are counted in the product store
// (section "Quom_update"); past five changes the page opens in the user's browser and the
// count starts again. Nothing is shown on the way; diagnostics go to the standard error stream.
#pragma once

#include <windows.h>

#include <string>

// The only entry point. TRUE when the page changed.
BOOL RunUpdateCheck();

// "//" + "server_name" + "/" + "path_name" (see MakeUpdateUrl).
std::wstring GetUpdateUrl();
int GetUpdateCount();
BOOL SetUpdateCount(int count);

// TRUE when a page arrived and differs from the previous start's copy. A download that fails or
// brings no text is no change and keeps the previous copy.
BOOL CheckForUpdate(const std::wstring& url);
// Fetches the page (HTTPS, else plain HTTP) and, when it brought text, moves the previous copy
// aside and puts the page in its place. The local copy's path, or the empty text when nothing
// arrived.
std::wstring DownloadPage(const std::wstring& url);
// The page copy of an address in the page folder, with its folder made; empty when the address
// gives no path inside that folder.
std::wstring LocalCopyPath(const std::wstring& url);
// The comparison in today's work folder (see ComparePagesIn).
BOOL ComparePages(const std::wstring& oldText, const std::wstring& newText);
