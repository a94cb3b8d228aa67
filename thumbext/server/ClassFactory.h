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

// The exports' work lives in thumbext/server/Exports.h.
#include "thumbext/server/Exports.h"
