#include "thumbext/server/ClassFactory.h"

#include <new>

#include "classlib/Handles.h"
#include "thumbext/server/Exports.h"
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
    const ComPtr<CParvelle> object = AdoptComPtr(new (std::nothrow) CParvelle());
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
