// The class factory of CParvelle: one static instance for the life of the DLL, handed out by
// DllGetClassObject. Its reference count starts at 1 for the DLL's own hold.
#pragma once
#include <windows.h>
#include <unknwn.h>

#include <atomic>

class ParvelleFactory final : public IClassFactory {
public:
    ParvelleFactory() = default;
    ParvelleFactory(const ParvelleFactory&) = delete;
    ParvelleFactory& operator=(const ParvelleFactory&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL lock) override;

    // References held from outside the DLL.
    long OutsideReferences() const { return m_refs.load() - 1; }

private:
    std::atomic<long> m_refs{1};
};

ParvelleFactory& TheParvelleFactory();

// The three exports' work, callable from tests.
HRESULT ServerGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
// Shuts GDI+ down (deferred while a drawing holds it), logs, and answers S_OK when no object
// and no outside factory reference is left, else S_FALSE.
HRESULT ServerCanUnloadNow(HMODULE module);
// Writes the standard registration of the class under root (the ProgID key with its class id,
// the class key with the ProgID and "InprocServer32"); SELFREG_E_CLASS when a write fails.
HRESULT RegisterParvelleClass(HKEY root, const wchar_t* dllPath);
