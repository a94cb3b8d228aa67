#include "thumbext/picture/ExtSettings.h"

#include <map>
#include <new>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "classlib/Handles.h"
#include "services/settings/Env.h"
#include "services/settings/ProfileINI.h"
#include "services/registry/RegAccess.h"
#include "services/settings/SettingsFolder.h"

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

// What the present thread's outermost SettingsLookScope has seen (only while one lives).
struct ScopeLooks {
    bool overrideKnown = false;
    std::wstring folderOverride;
    std::vector<std::pair<CString, ProductFileStamp>> stamps;
};
thread_local ScopeLooks* t_looks = nullptr;

// The override as the registry holds it now. The product's key stays open between looks, so a
// look is one registry call; a key deleted since (perhaps made again) is opened anew.
std::wstring ReadFolderOverride() {
    static std::mutex lock;
    static UniqueRegKey kept;
    std::lock_guard<std::mutex> hold(lock);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!kept && RegOpenKeyExW(HKEY_CURRENT_USER, GetProductRegKey(), 0, KEY_QUERY_VALUE, kept.put()) !=
                         ERROR_SUCCESS) {
            kept.reset();
            return std::wstring();
        }
        try {
            DWORD type = REG_NONE;
            std::vector<BYTE> data;
            LONG rc = ERROR_SUCCESS;
            if (ReadRegValue(kept.get(), L"IniFullBase", 1024 * sizeof(wchar_t), type, data, &rc)) {
                if (type != REG_SZ && type != REG_EXPAND_SZ) return std::wstring();
                const std::wstring text(reinterpret_cast<const wchar_t*>(data.data()),
                                        data.size() / sizeof(wchar_t));
                return text.substr(0, text.find(L'\0'));
            }
            if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_MORE_DATA) return std::wstring();
        } catch (const std::exception&) {
            return std::wstring();
        }
        kept.reset();
    }
    return std::wstring();
}

ProductFileStamp ReadSettledStamp(const CString& ini) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(ini, GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        ProductFileStamp none;
        none.missing = none.settled = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return none;
    }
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

}  // namespace

SettingsLookScope::SettingsLookScope() : m_outer(t_looks == nullptr) {
    if (m_outer) t_looks = new (std::nothrow) ScopeLooks;
}

SettingsLookScope::~SettingsLookScope() {
    if (!m_outer) return;
    delete t_looks;
    t_looks = nullptr;
}

std::wstring ProductFolderOverride() {
    ScopeLooks* looks = t_looks;
    if (!looks) return ReadFolderOverride();
    if (!looks->overrideKnown) {
        looks->folderOverride = ReadFolderOverride();
        looks->overrideKnown = true;
    }
    return looks->folderOverride;
}

ProductFileStamp SettledStamp(const CString& ini) {
    ScopeLooks* looks = t_looks;
    if (!looks) return ReadSettledStamp(ini);
    for (const auto& seen : looks->stamps)
        if (seen.first == ini) return seen.second;
    const ProductFileStamp stamp = ReadSettledStamp(ini);
    // A handful of files at most; beyond that each look goes to the file.
    if (looks->stamps.size() < 8) looks->stamps.emplace_back(ini, stamp);
    return stamp;
}

CString ProductFileName() {
    ProfileINI store(GetProductName());
    return store.GetFileName();
}

std::wstring RawProductValue(const CString& ini, LPCWSTR section, LPCWSTR key) {
    std::wstring text;
    ReadIniString(ini, section, key, L"\x01", text, 1u << 22);
    return text;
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
                StillHolds(it->second.stamp, it->second.ini,
                           [&] { return RawProductValue(it->second.ini, section, key) == it->second.raw; }))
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
