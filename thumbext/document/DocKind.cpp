#include "thumbext/document/DocKind.h"

#include "foundation/Paths.h"
#include "foundation/Split.h"
#include "services/ExtLists.h"

namespace {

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
    return ExtensionInList(ext, GetCsvExtList());
}

BOOL IsTextKind(const CString& path) {
    CString ext = GetExtensionLower(path);
    if (ext == L"txt") return TRUE;
    return ExtensionInList(ext, GetTextExtList());
}

BOOL IsShellExtKind(const CString& path) {
    return ExtensionInList(GetExtensionLower(path), GetShellExtList());
}
