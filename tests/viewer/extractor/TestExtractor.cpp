// A thumbnail extractor for the viewer's shell-client tests: an in-process COM server whose
// IExtractImage delivers a bitmap only when asked for 256 x 256 pixels. It remembers every size
// and flag word that it was asked with, for the test to read through TestExtractorCalls.
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <atomic>
#include <new>

namespace {

// {6F1C2A3B-8D4E-4F5A-9B6C-7D8E9F0A1B2C}
const CLSID kClassId = {0x6f1c2a3b, 0x8d4e, 0x4f5a, {0x9b, 0x6c, 0x7d, 0x8e, 0x9f, 0x0a, 0x1b, 0x2c}};
// Extract yields a bitmap only when the most recent GetLocation asked for exactly this side in
// both directions; any other size, including a null size (stored as 0 x 0), gives E_FAIL.
const int kAnswerSide = 256;
const COLORREF kColor = RGB(10, 200, 30);

// Live Extractor objects and outstanding LockServer locks; DllCanUnloadNow answers S_OK only when
// both are zero.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

const int kMaxCalls = 32;
// Keeps counting past kMaxCalls, so TestExtractorCalls reports the true number of calls even
// though only the first 32 are stored.
int g_calls = 0;
int g_sides[kMaxCalls][2];
DWORD g_flags[kMaxCalls];

class Extractor : public IExtractImage, public IPersistFile {
public:
    Extractor() { ++g_objects; }
    virtual ~Extractor() { --g_objects; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IExtractImage)
            *ppv = static_cast<IExtractImage*>(this);
        else if (riid == IID_IPersistFile || riid == IID_IPersist)
            *ppv = static_cast<IPersistFile*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    // IExtractImage
    HRESULT STDMETHODCALLTYPE GetLocation(LPWSTR path, DWORD cch, DWORD*, const SIZE* size, DWORD,
                                          DWORD* flags) override {
        if (path && cch) path[0] = L'\0';
        // Remembered for the following Extract, so GetLocation must come first on each object.
        size_ = size ? *size : SIZE{0, 0};
        if (g_calls < kMaxCalls) {
            g_sides[g_calls][0] = size_.cx;
            g_sides[g_calls][1] = size_.cy;
            // Stored before IEIFLAG_CACHE is added below, so each entry is the flag word exactly
            // as the caller passed it.
            g_flags[g_calls] = flags ? *flags : 0;
        }
        ++g_calls;
        // The caller carries the flags on to its next size.
        if (flags) *flags |= IEIFLAG_CACHE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Extract(HBITMAP* bitmap) override {
        if (!bitmap) return E_POINTER;
        *bitmap = nullptr;
        if (size_.cx != kAnswerSide || size_.cy != kAnswerSide) return E_FAIL;
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = kAnswerSide;
        bi.bmiHeader.biHeight = kAnswerSide;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!b) return E_OUTOFMEMORY;
        auto* p = static_cast<DWORD*>(bits);
        // Packs the colour as 0x00RRGGBB for a 32-bit DIB: RGB(10, 200, 30) becomes 0x000AC81E.
        const DWORD px = (GetRValue(kColor) << 16) | (GetGValue(kColor) << 8) | GetBValue(kColor);
        // Fills all 256 x 256 = 65,536 pixels with the one colour, so the upward row order of a
        // positive height does not matter.
        for (int i = 0; i < kAnswerSide * kAnswerSide; ++i) p[i] = px;
        *bitmap = b;
        return S_OK;
    }

    // IPersistFile
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
        if (!id) return E_POINTER;
        *id = kClassId;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* name) override {
        if (name) *name = nullptr;
        return E_NOTIMPL;
    }

private:
    // Starts at one for the creator; CreateInstance drops that reference after QueryInterface, so
    // on success only the caller's reference remains and on failure the object deletes itself.
    std::atomic<ULONG> refs_{1};
    SIZE size_{0, 0};
};

class Factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // g_factory is a static object, so the counts are fixed and Release never deletes it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* e = new (std::nothrow) Extractor();
        if (!e) return E_OUTOFMEMORY;
        const HRESULT hr = e->QueryInterface(riid, ppv);
        e->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock)
            ++g_locks;
        else
            --g_locks;
        return S_OK;
    }
};

Factory g_factory;

}  // namespace

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    // Only kClassId is served; the factory's QueryInterface then accepts IUnknown or
    // IClassFactory.
    if (clsid != kClassId) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}

extern "C" HRESULT __stdcall DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

// The sizes (width, height pairs) and flag words of every GetLocation so far, at most max of
// them; answers the number of calls. reset: forget them afterwards.
extern "C" int __stdcall TestExtractorCalls(int* sides, DWORD* flags, int max, BOOL reset) {
    const int n = g_calls;
    // Copies min(n, max, 32) entries: after 40 calls with max 50, it copies 32 and returns 40.
    for (int i = 0; i < n && i < max && i < kMaxCalls; ++i) {
        if (sides) {
            sides[2 * i] = g_sides[i][0];
            sides[2 * i + 1] = g_sides[i][1];
        }
        if (flags) flags[i] = g_flags[i];
    }
    // Only the count is cleared; the stored entries stay until later calls overwrite them.
    if (reset) g_calls = 0;
    return n;
}
