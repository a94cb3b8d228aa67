// The one message box of the system. It is shown only when the calling thread has a main
// window; otherwise the style's default button answers. Shown or not, the box (icon, buttons,
// default button, answer, text) is written to the debug dump log.
#pragma once

#include <windows.h>

#include <string>

int MessageBoxLog(const wchar_t* text, UINT style = MB_OK, UINT helpContextId = 0);

// The answer of the style's default button, as a box without a user would give it.
int MessageBoxDefaultAnswer(UINT style);
// The logged record: four fixed-width fields (icon 5, buttons 16, default button 9, answer 8
// and a TAB), CR LF, the text, CR LF.
std::wstring MessageBoxRecord(UINT style, int answer, const wchar_t* text);
