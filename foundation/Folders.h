// Existence tests, folder-tree creation, empty files and the well-known folders (current,
// shell folders, module path, temporary folder), in both string families.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/CString.h"

// Two leading backslashes: a server path, tested with _waccess instead of a status call.
BOOL IsNetworkPath(const wchar_t* path);

// With nonEmpty set a zero-length plain file counts as missing (also on a network path).
BOOL FileExists(const CString& path, BOOL nonEmpty = FALSE);
// A network path only needs _waccess, whatever the flag.
BOOL FileExistsWS(const wchar_t* path, BOOL nonEmpty = FALSE);
BOOL FolderExists(const CString& path);
BOOL FolderExistsWS(const wchar_t* path);
// Like FolderExists but without the network-path rule.
BOOL IsFolder(const CString& path);

// Every missing level is created from the top down; FALSE (and a log line) when one fails.
BOOL CreateFolderTree(const CString& path);
BOOL CreateFolderTreeWS(const std::wstring& path);
// Creates (or truncates) the file and its folder; tells the user when it cannot.
BOOL CreateEmptyFile(const CString& path);
// As CreateEmptyFile, silently.
BOOL CreateEmptyFileWS(const std::wstring& path);

std::wstring GetCurrentFolder();
// Empty when the shell does not know the folder.
std::wstring GetShellFolder(int csidl);
// The full path of a module's file (null: the program's executable), read whole however deep
// its folder is; empty when the module is unknown.
std::wstring GetModuleFilePath(HMODULE module = nullptr);
CString DllModulePath(HMODULE module);
// The path itself when it has no long form.
std::wstring GetLongPathWS(const std::wstring& path);
// The temporary folder, asked afresh on every call. A temporary path inside the Windows
// folder is replaced by Temp\Temp of the common documents folder.
std::wstring GetTempFolderWS();

// A server path ("\\...") exists when its file status can be read, any other path when the
// run time's access test passes.
BOOL FileExistsNetAware(const CString& path);
// The long form of the path, however long it is; the path itself when it has none.
CString GetLongPath(const CString& path);
// The user's temporary folder in its long form, ending with the separator the system gives.
// Unlike GetTempFolderWS, a folder inside the Windows folder is kept. Empty when the system
// cannot name it or it is no existing folder named in full: nothing is then written anywhere
// in its place (a relative name would land beside the host's current folder).
CString GetTempFolder();
// A folder that exists and is named in full (drive or server); where pictures may be written.
BOOL IsUsableFolder(const CString& path);
