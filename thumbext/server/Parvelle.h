// CParvelle: the extension's one creatable class. The shell hands it a document path
// (IPersistFile::Load) and a size (IExtractImage::GetLocation), then asks for a thumbnail
// (Extract) or an info tip (IQueryInfo::GetInfoTip). The object keeps only the path and the size;
// every request builds a fresh DocIB for the real work.
#pragma once
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <atomic>

#include "classlib/CString.h"
#include "services/registry/ServerClass.h"

// The server's object lock count: one per live object and one per LockServer(TRUE).
std::atomic<long>& ServerLockCount();

class CParvelle final : public IPersistFile, public IQueryInfo, public IExtractImage {
public:
    CParvelle();
    CParvelle(const CParvelle&) = delete;
    CParvelle& operator=(const CParvelle&) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IPersist / IPersistFile
    STDMETHODIMP GetClassID(CLSID* pClassID) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(LPCOLESTR pszFileName, DWORD dwMode) override;
    STDMETHODIMP Save(LPCOLESTR pszFileName, BOOL fRemember) override;
    STDMETHODIMP SaveCompleted(LPCOLESTR pszFileName) override;
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName) override;

    // IQueryInfo
    STDMETHODIMP GetInfoTip(DWORD dwFlags, LPWSTR* ppwszTip) override;
    STDMETHODIMP GetInfoFlags(DWORD* pdwFlags) override;

    // IExtractImage
    STDMETHODIMP GetLocation(LPWSTR pszPathBuffer, DWORD cch, DWORD* pdwPriority, const SIZE* prgSize,
                             DWORD dwRecClrDepth, DWORD* pdwFlags) override;
    STDMETHODIMP Extract(HBITMAP* phBmpThumbnail) override;

private:
    ~CParvelle();

    std::atomic<ULONG> m_refs{1};
    CString m_path;
    SIZE m_size{0, 0};
};

// A terminated copy of text in a task-memory block of 4n + 10 bytes for n characters (room for
// twice the text), or null when the block cannot be had. The caller frees it.
LPWSTR CopyTipToTaskMemory(const CString& text);

// The allocator of the copies; CoTaskMemAlloc unless a test stands in a failing one. Returns
// the one it replaces.
using TaskMemAllocator = LPVOID(WINAPI*)(SIZE_T);
TaskMemAllocator SetTaskMemAllocator(TaskMemAllocator alloc);
