// The user-agent text of the update check: program, Windows version, program version, how the
// program was built, and the user. Built on first use and kept for the life of the process.
#pragma once

#include <windows.h>

#include <string>

// The text, built on the first call.
std::wstring BuildUserAgent();

// "Windows NT " + major number + " (" + product version + ")".
std::wstring WindowsVersionText();
// The product version of winver, where or explorer (the first found), else of the program.
std::wstring WindowsProductVersion();
// "(" + file name + ")" when the program name differs from it, then " Ver." + version + " ".
std::wstring ProgramVersionText();
// " Win64 " (or " WOW64 " in a 32-bit program under WOW64) + " UNICODE  AFXDLL  Win a00 ".
std::wstring BuildFlagsText();
// " MFC e00 ".
std::wstring MfcVersionText();
// " MSC 19.33 ".
std::wstring CompilerVersionText();
// The "FileVersion" of a file's version resource.
std::wstring FileVersionOf(const std::wstring& path);

// ---- the pieces from given values (the functions above hand in the live ones) ----

// From a product version such as "10.0.19041.1": "Windows NT 10 (10.0.19041.1)".
std::wstring WindowsVersionTextOf(const std::wstring& productVersion);
// fileVersion as read: blanks dropped, ',' written '.'.
std::wstring ProgramVersionTextOf(const std::wstring& programName, const std::wstring& programPath,
                                  const std::wstring& fileVersion);
std::wstring BuildFlagsTextOf(bool win64, bool wow64);
// The user name, empty when it cannot be read.
std::wstring UserNameText();

struct UserAgentParts {
    std::wstring programName, windowsVersion, programVersion, buildFlags, mfcVersion, compilerVersion, user;
};
// program name, " " + Windows, " " + program version, then flags, class library, compiler and
// user as they stand.
std::wstring JoinUserAgent(const UserAgentParts& parts);
