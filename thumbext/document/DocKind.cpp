#include "thumbext/document/DocKind.h"

#include <mutex>
#include <string>
#include <vector>

#include "foundation/Paths.h"
#include "foundation/Split.h"
#include "services/journal/ExtLists.h"
#include "thumbext/picture/ExtSettings.h"

namespace {

// The three lists as the product store holds them.
struct KindLists {
    CString csv, text, shell;
};

// The three stored values as the file holds them.
std::vector<std::wstring> StoredValues(const CString& ini) {
    std::vector<std::wstring> values;
    for (const wchar_t* key : {L"File_C_SV_Ext", L"File_Text_Ext", L"File_ShellExt"})
        values.push_back(RawProductValue(ini, L"DocIB", key));
    return values;
}

// Every kind test of a thumbnail reads a list, and a store on the product file costs several
// registry and file operations. The lists are read through a store again only when the values
// in the file (or the choice of its folder) changed since they were last read (a file not
// written since, by its settled size and time, is not read again); lists whose
// values changed while they were being read are not kept.
KindLists CurrentLists() {
    static std::mutex lock;
    static bool known = false;
    static std::wstring knownOverride;
    static CString knownIni;
    static std::vector<std::wstring> knownValues;
    static ProductFileStamp knownStamp;
    static KindLists knownLists;
    try {
        const std::wstring folderOverride = ProductFolderOverride();
        {
            std::lock_guard<std::mutex> hold(lock);
            if (known && folderOverride == knownOverride &&
                StillHolds(knownStamp, knownIni, [&] { return StoredValues(knownIni) == knownValues; }))
                return knownLists;
        }
        const CString ini = ProductFileName();
        const ProductFileStamp stamp = SettledStamp(ini);
        const std::vector<std::wstring> before = StoredValues(ini);
        KindLists lists{GetCsvExtList(), GetTextExtList(), GetShellExtList()};
        if (StoredValues(ini) == before && ProductFolderOverride() == folderOverride) {
            std::lock_guard<std::mutex> hold(lock);
            knownOverride = folderOverride;
            knownIni = ini;
            knownValues = before;
            knownStamp = stamp;
            knownLists = lists;
            known = true;
        }
        return lists;
    } catch (const std::exception&) {
        return KindLists{GetCsvExtList(), GetTextExtList(), GetShellExtList()};
    }
}

BOOL IsOneOf(const CString& ext, std::initializer_list<LPCWSTR> names) {
    for (LPCWSTR n : names)
        if (ext == n) return TRUE;
    return FALSE;
}

}  // namespace

BOOL ExtensionInList(const CString& ext, const CString& listText) {
    CStringArray entries;
    SplitString(listText, entries, L"\r\n");
    for (INT_PTR i = 0; i < entries.GetSize(); i++)
        if (entries[i] == ext) return TRUE;
    return FALSE;
}

BOOL IsCsvKind(const CString& path) {
    CString ext = GetExtensionLower(path);
    if (IsOneOf(ext, {L"csv", L"tsv", L"ssv"})) return TRUE;
    return ExtensionInList(ext, CurrentLists().csv);
}

BOOL IsTextKind(const CString& path) {
    CString ext = GetExtensionLower(path);
    if (ext == L"txt") return TRUE;
    return ExtensionInList(ext, CurrentLists().text);
}

BOOL IsShellExtKind(const CString& path) {
    return ExtensionInList(GetExtensionLower(path), CurrentLists().shell);
}
