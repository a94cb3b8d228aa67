// The viewer's waiting policy for busy files, read by its form of FileWait's opens.
#pragma once

#include <windows.h>

// Tries of the viewer's read open: 10 x the DWORD "Wait_MaxCount_sec" of the key "FileWait"
// below the product's registry key (HKEY_CURRENT_USER), 10 seconds when it is missing; at
// least one try and at most an hour's worth.
int ViewerReadTries();
