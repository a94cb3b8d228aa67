// The work of the DLL's exports, callable from tests: the class object (ClassFactory.cpp), the
// unload query (Unload.cpp) and the self-registration (Registration.cpp).
#pragma once
#include <windows.h>

HRESULT ServerGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
// Shuts GDI+ down (deferred while a drawing holds it), logs, and answers S_OK when no object
// and no outside factory reference is left, else S_FALSE.
HRESULT ServerCanUnloadNow(HMODULE module);
// Writes the class registration (services/registry/ServerClass.h) under root, without "ThreadingModel";
// SELFREG_E_CLASS when a write fails.
HRESULT RegisterParvelleClass(HKEY root, const wchar_t* dllPath);
