// The one place where the programs hand a file, program or page to the shell (ShellExecuteW).
// Tests put their own function in its place to record what would have been started.
#pragma once

#include <windows.h>

using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                                LPCWSTR directory, INT showCommand);

// Calls the shell (or the function put in its place); same arguments and answer as ShellExecuteW.
HINSTANCE CallShellExecute(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                           INT showCommand);
// Puts fn in the shell's place (null: the shell again); answers the function it replaced.
ShellExecuteFunction SetShellExecuteFunction(ShellExecuteFunction fn);
