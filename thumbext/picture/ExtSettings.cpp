#include "thumbext/picture/ExtSettings.h"

#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "services/Env.h"
#include "services/ProfileINI.h"
#include "services/SettingsFolder.h"

namespace {

// One setting as last read through a store, with the raw text the file held for it then.
struct KeptInt {
    std::wstring folderOverride;
    CString ini;
    ProductFileStamp stamp;
    std::wstring raw;
    int value = 0;
};

unsigned long long Ticks(const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace

std::wstring ProductFolderOverride() {
    const CString key = GetProductRegKey();
    std::vector<wchar_t> value(1024);
    for (int tries = 0; tries < 4; ++tries) {
        DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        const LSTATUS r = RegGetValueW(HKEY_CURRENT_USER, key, L"IniFullBase", RRF_RT_REG_SZ, nullptr,
                                       value.data(), &bytes);
        if (r == ERROR_SUCCESS) return std::wstring(value.data());
        if (r != ERROR_MORE_DATA) return std::wstring();
        value.resize(bytes / sizeof(wchar_t) + 1);
    }
    return std::wstring(L"\x01");
}

ProductFileStamp SettledStamp(const CString& ini) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(ini, GetFileExInfoStandard, &data)) return ProductFileStamp();
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // Written within the last two seconds: it may be written again within the same tick of its
    // clock, at the same size.
    if (Ticks(data.ftLastWriteTime) + 2ull * 10000000 > Ticks(now)) return ProductFileStamp();
    ProductFileStamp stamp;
    stamp.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.written = Ticks(data.ftLastWriteTime);
    stamp.settled = true;
    return stamp;
}

CString ProductFileName() {
    ProfileINI store(GetProductName());
    return store.GetFileName();
}

std::wstring RawProductValue(const CString& ini, LPCWSTR section, LPCWSTR key) {
    std::vector<wchar_t> buf(1024);
    for (;;) {
        const DWORD n =
            GetPrivateProfileStringW(section, key, L"\x01", buf.data(), static_cast<DWORD>(buf.size()), ini);
        if (n + 2 < buf.size() || buf.size() >= (1u << 22)) return std::wstring(buf.data(), n);
        buf.resize(buf.size() * 4);
    }
}

int ReadProductInt(LPCWSTR section, LPCWSTR key, int def) {
    // A store on the product file costs several registry and file operations, and the picture
    // player asks on every thumbnail: a value is read through a store again only when the
    // file's text for it (or the choice of the settings folder) changed since.
    static std::mutex lock;
    static std::map<std::tuple<std::wstring, std::wstring, int>, KeptInt> kept;
    try {
        const auto id =
            std::make_tuple(std::wstring(section ? section : L""), std::wstring(key ? key : L""), def);
        const std::wstring folderOverride = ProductFolderOverride();
        {
            std::lock_guard<std::mutex> hold(lock);
            const auto it = kept.find(id);
            if (it != kept.end() && it->second.folderOverride == folderOverride &&
                (it->second.stamp.SameAs(SettledStamp(it->second.ini)) ||
                 RawProductValue(it->second.ini, section, key) == it->second.raw))
                return it->second.value;
        }
        const CString ini = ProductFileName();
        const ProductFileStamp stamp = SettledStamp(ini);
        const std::wstring raw = RawProductValue(ini, section, key);
        int value;
        {
            Env product(GetProductName());
            value = product.ReadInt(section, key, def);
        }
        if (RawProductValue(ini, section, key) == raw && ProductFolderOverride() == folderOverride) {
            std::lock_guard<std::mutex> hold(lock);
            // The extension asks for a handful of settings; more would be a caller's mistake.
            if (kept.size() < 64 || kept.count(id))
                kept[id] = KeptInt{folderOverride, ini, stamp, raw, value};
        }
        return value;
    } catch (const std::exception&) {
        Env product(GetProductName());
        return product.ReadInt(section, key, def);
    }
}
