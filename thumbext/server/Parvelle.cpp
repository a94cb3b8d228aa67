/*
 * Implements the shell's object. The shell loads a path, GetLocation stores a size, and Extract or
 * GetInfoTip build a fresh DocIB from the two. Live objects and LockServer calls share
 * ServerLockCount, which the unload query reads. Strings go out through CopyTipToTaskMemory, using
 * an allocator a test can replace. Every request catches its own exceptions, so none leaves
 * through COM.
 */
#include "thumbext/server/Parvelle.h"

#include <cstdint>

#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "thumbext/builder/DocIB.h"

// A function-local static exists before any object is made, whatever order static objects are
// built in.
std::atomic<long>& ServerLockCount() {
    static std::atomic<long> count{0};
    return count;
}

namespace {
std::atomic<TaskMemAllocator> g_taskMemAlloc{&CoTaskMemAlloc};
}  // namespace

// A null argument puts CoTaskMemAlloc back.
TaskMemAllocator SetTaskMemAllocator(TaskMemAllocator alloc) {
    return g_taskMemAlloc.exchange(alloc ? alloc : &CoTaskMemAlloc);
}

LPWSTR CopyTipToTaskMemory(const CString& text) {
    const size_t n = static_cast<size_t>(text.GetLength());
    // Keeps 4n + 10 from wrapping; text that long yields null, which callers report as
    // E_OUTOFMEMORY.
    if (n > (SIZE_MAX - 10) / 4) return nullptr;
    // For n = 5 the block is 30 bytes, 15 characters, of which 6 are used.
    auto* block = static_cast<LPWSTR>(g_taskMemAlloc.load()(4 * n + 10));
    if (!block) return nullptr;
    // Room for 2n + 5 characters: the text and its terminating zero always fit.
    wmemcpy(block, static_cast<LPCWSTR>(text), n);
    block[n] = L'\0';
    return block;
}

// Each live object holds the server lock once, so the unload query answers S_FALSE until every
// object is gone.
CParvelle::CParvelle() { ++ServerLockCount(); }

CParvelle::~CParvelle() { --ServerLockCount(); }

STDMETHODIMP CParvelle::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // IUnknown and IPersist are answered through the IPersistFile base.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPersistFile) ||
        IsEqualIID(riid, IID_IPersist))
        *ppv = static_cast<IPersistFile*>(this);
    else if (IsEqualIID(riid, IID_IQueryInfo))
        *ppv = static_cast<IQueryInfo*>(this);
    else if (IsEqualIID(riid, IID_IExtractImage))
        *ppv = static_cast<IExtractImage*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CParvelle::AddRef() { return ++m_refs; }

STDMETHODIMP_(ULONG) CParvelle::Release() {
    const ULONG left = --m_refs;
    // The count starts at 1; the last release deletes the object, and its destructor drops its
    // server lock.
    if (left == 0) delete this;
    return left;
}

STDMETHODIMP CParvelle::GetClassID(CLSID* pClassID) {
    if (!pClassID) return E_POINTER;
    *pClassID = CLSID_Parvelle;
    return S_OK;
}

STDMETHODIMP CParvelle::IsDirty() { return S_FALSE; }

// Always S_OK; a path that cannot be copied leaves the path empty, and later requests build their
// DocIB from that.
STDMETHODIMP CParvelle::Load(LPCOLESTR pszFileName, DWORD) {
    try {
        m_path = pszFileName ? CString(pszFileName) : CString();
    } catch (...) {
        m_path.Empty();
    }
    return S_OK;
}

STDMETHODIMP CParvelle::Save(LPCOLESTR, BOOL) { return E_NOTIMPL; }

STDMETHODIMP CParvelle::SaveCompleted(LPCOLESTR) { return E_NOTIMPL; }

STDMETHODIMP CParvelle::GetCurFile(LPOLESTR* ppszFileName) {
    if (!ppszFileName) return E_POINTER;
    *ppszFileName = nullptr;
    try {
        *ppszFileName = CopyTipToTaskMemory(m_path);
    } catch (...) {
    }
    return *ppszFileName ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CParvelle::GetInfoTip(DWORD, LPWSTR* ppwszTip) {
    if (!ppwszTip) return E_POINTER;
    *ppwszTip = nullptr;
    CString text;
    try {
        DocIB doc(m_path);
        text = doc.GetInfoTipText();
    } catch (...) {
        // Out of memory half-way: the name alone, which needs the least.
        text.Empty();
        try {
            // The fallback tip is the file name, or kMissingFileTip when the file is gone.
            text = FileExistsWS(m_path) ? GetFileNamePart(m_path) : CString(kMissingFileTip);
        } catch (...) {
        }
    }
    try {
        *ppwszTip = CopyTipToTaskMemory(text);
    } catch (...) {
    }
    return *ppwszTip ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CParvelle::GetInfoFlags(DWORD* pdwFlags) {
    if (!pdwFlags) return E_POINTER;
    *pdwFlags = 0;
    return E_NOTIMPL;
}

STDMETHODIMP CParvelle::GetLocation(LPWSTR, DWORD, DWORD*, const SIZE* prgSize, DWORD, DWORD* pdwFlags) {
    if (!prgSize) return E_POINTER;
    m_size = *prgSize;
    const DWORD flags = pdwFlags ? *pdwFlags : 0;
    // With IEIFLAG_ASYNC the answer is E_PENDING; the size is stored either way.
    return (flags & IEIFLAG_ASYNC) ? E_PENDING : S_OK;
}

STDMETHODIMP CParvelle::Extract(HBITMAP* phBmpThumbnail) {
    if (!phBmpThumbnail) return E_POINTER;
    *phBmpThumbnail = nullptr;
    try {
        DocIB doc(m_path);
        *phBmpThumbnail = doc.GetBitmap(&m_size);
    } catch (...) {
        *phBmpThumbnail = nullptr;
    }
    // S_OK even when no bitmap was made, leaving the handle null.
    return S_OK;
}
