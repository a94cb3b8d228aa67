#include "thumbext/server/ClassFactory.h"

#include <olectl.h>

#include <new>
#include <string>

#include "services/DbgDump.h"
#include "services/UseGdiPlus.h"
#include "thumbext/server/Parvelle.h"

ParvelleFactory& TheParvelleFactory() {
    static ParvelleFactory factory;
    return factory;
}

STDMETHODIMP ParvelleFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

// The factory lives as long as the DLL; the count only tells the unload query who still holds it.
STDMETHODIMP_(ULONG) ParvelleFactory::AddRef() { return static_cast<ULONG>(++m_refs); }

STDMETHODIMP_(ULONG) ParvelleFactory::Release() { return static_cast<ULONG>(--m_refs); }

STDMETHODIMP ParvelleFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    CParvelle* object = new (std::nothrow) CParvelle();
    if (!object) return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

STDMETHODIMP ParvelleFactory::LockServer(BOOL lock) {
    if (lock) ++ServerLockCount();
    else --ServerLockCount();
    return S_OK;
}

HRESULT ServerGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualCLSID(rclsid, CLSID_Parvelle)) return CLASS_E_CLASSNOTAVAILABLE;
    return TheParvelleFactory().QueryInterface(riid, ppv);
}

HRESULT ServerCanUnloadNow(HMODULE module) {
    // A drawing on another thread keeps GDI+ until it ends; the shut-down then follows it.
    UseGdiPlus::ShutDown();
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(module, path, MAX_PATH);
    LogMessage((std::wstring(L"Unload\t") + path).c_str());
    if (ServerLockCount().load() != 0 || TheParvelleFactory().OutsideReferences() > 0) return S_FALSE;
    return S_OK;
}

namespace {

LSTATUS SetDefault(HKEY root, const std::wstring& subkey, const wchar_t* name, const std::wstring& value) {
    HKEY key = nullptr;
    LSTATUS rc = RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return rc;
}

}  // namespace

HRESULT RegisterParvelleClass(HKEY root, const wchar_t* dllPath) {
    try {
        wchar_t clsid[64] = L"";
        StringFromGUID2(CLSID_Parvelle, clsid, 64);
        const std::wstring progId(kParvelleProgId);
        const std::wstring classKey = std::wstring(L"CLSID\\") + clsid;
        const struct {
            std::wstring key;
            std::wstring value;
        } writes[] = {
            {progId, progId},
            {progId + L"\\CLSID", clsid},
            {classKey, progId},
            {classKey + L"\\ProgID", progId},
            {classKey + L"\\InprocServer32", dllPath ? dllPath : L""},
        };
        for (const auto& w : writes)
            if (SetDefault(root, w.key, nullptr, w.value) != ERROR_SUCCESS) return SELFREG_E_CLASS;
        return S_OK;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}
