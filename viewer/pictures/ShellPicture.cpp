#include "viewer/pictures/ShellPicture.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "classlib/Handles.h"
#include "foundation/Paths.h"

namespace {

// An item list from the shell, freed with the shell's allocator.
class ItemList {
public:
    explicit ItemList(IMalloc* allocator) : m_allocator(allocator) {}
    ~ItemList() {
        if (m_idList) m_allocator->Free(m_idList);
    }
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    LPITEMIDLIST* put() { return &m_idList; }
    LPITEMIDLIST get() const { return m_idList; }

private:
    IMalloc* m_allocator;
    LPITEMIDLIST m_idList = nullptr;
};

HRESULT ParseName(IShellFolder* folder, const std::wstring& name, ItemList& out) {
    // The shell may write into the name it parses, so it gets a copy of its own.
    std::wstring copy = name;
    return folder->ParseDisplayName(nullptr, nullptr, copy.data(), nullptr, out.put(), nullptr);
}

// One size: GetLocation, then Extract when the extractor is willing. flags carries what the
// extractor left in it on to the next size.
HBITMAP ExtractAt(IExtractImage* extractor, int width, int height, DWORD& flags) {
    wchar_t location[MAX_PATH] = {};
    DWORD priority = 0;
    SIZE size = {width, height};
    const HRESULT hr = extractor->GetLocation(location, MAX_PATH, &priority, &size, 32, &flags);
    if (hr != S_OK && hr != E_PENDING) return nullptr;
    UniqueGdi<HBITMAP> bitmap;
    if (FAILED(extractor->Extract(bitmap.put()))) return nullptr;
    return bitmap.release();
}

}  // namespace

HBITMAP GetShellThumbnail(const CString& path, int width, int height) {
    ComPtr<IMalloc> allocator;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator) return nullptr;
    ComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return nullptr;

    std::wstring folderPart = GetFolderPart(path).str();
    // A drive's root is parsed as "C:\", not as the drive's current folder.
    if (folderPart.size() == 2 && folderPart[1] == L':') folderPart += L'\\';
    const std::wstring namePart = GetFileNamePart(path).str();
    // The shell's names of the era were limited to MAX_PATH characters.
    if (folderPart.empty() || folderPart.size() >= MAX_PATH || namePart.empty()) return nullptr;

    ItemList folderItems(allocator.Get()), fileItems(allocator.Get());
    if (FAILED(ParseName(desktop.Get(), folderPart, folderItems))) return nullptr;
    ComPtr<IShellFolder> folder;
    if (FAILED(desktop->BindToObject(folderItems.get(), nullptr, IID_PPV_ARGS(&folder))) || !folder)
        return nullptr;
    if (FAILED(ParseName(folder.Get(), namePart, fileItems))) return nullptr;

    ComPtr<IExtractImage> extractor;
    LPCITEMIDLIST child = fileItems.get();
    HRESULT hr = folder->GetUIObjectOf(nullptr, 1, &child, IID_IExtractImage, nullptr,
                                       reinterpret_cast<void**>(extractor.GetAddressOf()));
    if (hr == CO_E_NOTINITIALIZED) {
        CoInitialize(nullptr);
        hr = folder->GetUIObjectOf(nullptr, 1, &child, IID_IExtractImage, nullptr,
                                   reinterpret_cast<void**>(extractor.ReleaseAndGetAddressOf()));
    }
    if (FAILED(hr) || !extractor) return nullptr;

    DWORD flags = IEIFLAG_ORIGSIZE;
    if (HBITMAP b = ExtractAt(extractor.Get(), width, height, flags)) return b;
    for (const int side : kShellThumbnailSteps) {
        if (HBITMAP b = ExtractAt(extractor.Get(), side, side, flags)) return b;
    }
    return nullptr;
}

HICON GetShellIcon(const CString& path) {
    SHFILEINFOW info = {};
    if (!SHGetFileInfoW(path, 0, &info, sizeof(info), SHGFI_ICON)) return nullptr;
    return info.hIcon;
}
