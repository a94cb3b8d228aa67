// The programs' wide entry point: the application object, a global of the program, takes over.
// A program links this object (variant_winmain) itself: the run time asks for the entry point
// only after the libraries were searched. Test programs keep their main.
#include <windows.h>

#include "classlib/AppCore.h"

extern "C" int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow) {
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
