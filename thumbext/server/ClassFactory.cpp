#include "thumbext/server/ClassFactory.h"

#include <olectl.h>

#include <new>
#include <string>

#include "classlib/Handles.h"
#include "services/DbgDump.h"
#include "services/RegAccess.h"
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
    // The new object's own reference goes when `object` does: it lives on only if the query
    // handed out another.
    ComPtr<CParvelle> object;
    object.Attach(new (std::nothrow) CParvelle());
    if (!object) return E_OUTOFMEMORY;
    return object->QueryInterface(riid, ppv);
}

STDMETHODIMP ParvelleFactory::LockServer(BOOL lock) {
    if (lock)
        ++ServerLockCount();
    else
        --ServerLockCount();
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
        RegAccess reg;
        for (const auto& w : writes)
            if (!reg.PutStr(root, w.key.c_str(), nullptr, w.value.c_str())) return SELFREG_E_CLASS;
        return S_OK;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}
