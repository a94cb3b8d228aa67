// The programs' wide entry point: the application object, a global of the program, takes over.
// Only a program linked for the wide Windows entry pulls this in; test programs keep their main.
#include <windows.h>

#include "classlib/AppCore.h"

extern "C" int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow) {
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
