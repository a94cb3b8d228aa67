// The work folders of the update check and the program runner, below the temporary folder's
// "Velmora.tmp", and the running program's path and name. Every folder is made on demand with
// all its missing levels; dates are today's "%Y%m%d".
#pragma once

#include <string>

// The program's module file name (at most 260 characters). The first call of a process writes
// the line "::get_arv() ... empty" to the standard error stream.
std::wstring GetProgramPathWS();
// The program name: "OriginalFilename" of the program's version resource, else the file-name part
// of the program's path; computed once per process.
std::wstring GetProgramName();

// temporary folder\Velmora.tmp\ (with the final '\'), made.
std::wstring GetTempWorkFolder();
// The work folder: temporary folder\Velmora.tmp\<program name without its extension>\ (today's
// date when the program name is empty), made. When it cannot be made: common documents
// \Temp\Temp\Velmora.tmp\<base name of the program file>\, noted in the debug dump log, not made.
std::wstring GetWorkFolderPath();
// The work folder's folder of today, with the final '\'; the work folder itself when that folder
// cannot be made.
std::wstring GetDatedWorkFolder();
// temporary folder\Velmora.tmp\<name> (no final '\'), made.
std::wstring GetWorkSubFolder(const wchar_t* name);
// temporary folder\Velmora.tmp\<name>\<today> (no final '\'), made.
std::wstring GetDatedSubFolder(const wchar_t* name);
