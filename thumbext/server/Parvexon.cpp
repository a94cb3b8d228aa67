// The DLL's entry points: the three exports the shell and the registration tools call.
#include <windows.h>
#include <olectl.h>

#include "foundation/Folders.h"
#include "services/start/ServiceReporting.h"
#include "thumbext/server/Exports.h"

namespace {

// Set at process attach; the unload query logs this module's path and registration writes it.
HMODULE g_module = nullptr;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        // The DLL needs no thread attach or detach calls.
        DisableThreadLibraryCalls(instance);
        InstallServiceReporting();
    }
    return TRUE;
}

// No exception may cross an export; any throw becomes E_UNEXPECTED.
extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    try {
        return ServerGetClassObject(rclsid, riid, ppv);
    } catch (...) {
        return E_UNEXPECTED;
    }
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    try {
        return ServerCanUnloadNow(g_module);
    } catch (...) {
        // A throw keeps the DLL loaded.
        return S_FALSE;
    }
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    const std::wstring path = GetModuleFilePath(g_module);
    // Without its own path the DLL cannot register itself.
    if (path.empty()) return SELFREG_E_CLASS;
    return RegisterParvelleClass(HKEY_CLASSES_ROOT, path.c_str());
}
