/*
 * Finds the folder that holds the product's INI files and builds the product's registry key paths.
 * The base word is read once per process from the registry and cached in a function-local static;
 * each resolution writes its result back. The settings folder is the product's folder under the
 * common documents. When that folder is missing, a folder under Temp is used instead; it is
 * created when missing and listed for removal. A non-empty override value in the product key
 * replaces the settings folder. GetIniPathOnDrive picks a different place on removable, remote and
 * RAM drives, and JoinPath and StripOuterSeparators join path parts with exactly one backslash.
 */
#include "services/settings/SettingsFolder.h"

#include <shlobj.h>

#include "classlib/AppCore.h"
#include "foundation/DeleteList.h"
#include "foundation/DiskInfo.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "services/report/DbgDump.h"
#include "services/registry/RegAccess.h"

namespace {

const wchar_t kProductWord[] = L"Velmora";
const wchar_t kBaseKey[] = L"Software\\Velmora";
const wchar_t kBaseUsedValue[] = L"RegKey_Base は";
const wchar_t kIniFullBase[] = L"IniFullBase";
const wchar_t kIniFullBaseUsed[] = L"IniFullBase は";

CString WithSeparator(const CString& path) { return CString(AddSeparator(path.str(), L'\\')); }

// The parent as the settings-folder clean-up walks up: the text before the last '\' (else the
// last '/') of the path without one trailing separator; "\" when there is none.
CString ParentOf(const CString& path) { return GetFolderPart(CString(RemoveSeparator(path.str()))); }

// Folders made for a settings folder that never received a file go when the program ends.
DelFileE& CreatedSettingFolders() {
    // Function-local, so the list is built on first use, when the first folder is created.
    static DelFileE list;
    return list;
}

// No trailing backslash; GetProductRegKey adds one, and GetStampRegKey appends its own subkey.
CString ProductKey() { return L"Software\\" + GetRegKeyBase() + L"\\" + kProductWord; }

}  // namespace

CString GetProductName() { return kProductWord; }

CString GetDataFolderName() { return GetProductName(); }

// Reads the key's default value. A missing or empty value falls back to the product word. Every
// call records the word in use under kBaseUsedValue.
CString ResolveRegKeyBase() {
    RegAccess reg;
    CString word = reg.GetStr(HKEY_CURRENT_USER, kBaseKey, L"", L"");
    if (word.IsEmpty()) word = kProductWord;
    RegAccess writer;
    writer.PutStr(HKEY_CURRENT_USER, kBaseKey, kBaseUsedValue, word);
    return word;
}

CString GetRegKeyBase() {
    // The static initialisation runs once, and C++ makes it safe on many threads. Only the first
    // call touches the registry.
    static const CString word = ResolveRegKeyBase();
    return word;
}

CString GetProductRegKey() { return ProductKey() + L"\\"; }

CString GetProductKeyName() { return GetRegKeyBase() + L"\\" + kProductWord; }

CString GetStampRegKey() { return ProductKey() + L"\\ProfileINI"; }

// JoinPath with an empty first part gives the product word alone, so the result has no leading
// separator.
CString GetSettingFolderName() { return JoinPath(JoinPath(L"", kProductWord), L"_Setting"); }

CString GetDefaultIniFolderUnder(const CString& documents) {
    const CString base = WithSeparator(documents);
    CString r = base + GetSettingFolderName();
    if (!FolderExists(r)) r = base + L"Temp\\" + GetSettingFolderName();
    // Only a folder that this call creates is listed, together with its parents. With documents
    // "D:\Docs", that is ...\Temp\<word>\_Setting, then ...\Temp\<word>, then D:\Docs\Temp.
    if (!FolderExists(r)) {
        CreateFolderTree(r);
        DelFileE& list = CreatedSettingFolders();
        list.Add(r);
        CString cur = r;
        for (int i = 0; i < 10; ++i) {
            cur = ParentOf(cur);
            // The walk stops when the parent's text equals `documents` exactly; otherwise it ends
            // after ten parents.
            if (cur == documents) break;
            list.Add(cur);
        }
    }
    return r;
}

CString GetDefaultIniFolder() {
    // 530 characters is more than the MAX_PATH buffer that SHGetFolderPathW needs. On failure an
    // empty documents path is passed on.
    wchar_t buf[530] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, buf)))
        buf[0] = 0;
    return GetDefaultIniFolderUnder(CString(buf));
}

CString GetIniBaseFolder() {
    // The default folder is resolved (and made) first, also when an override is set.
    CString r = GetDefaultIniFolder();
    const CString key = ProductKey();
    RegAccess reg;
    // Every call writes the folder in use to the registry, whether it came from the override or
    // from the default.
    CString over = reg.GetStr(HKEY_CURRENT_USER, key, kIniFullBase, L"");
    if (!over.IsEmpty()) r = over;
    RegAccess writer;
    writer.PutStr(HKEY_CURRENT_USER, key, kIniFullBaseUsed, r);
    return r;
}

CString GetProfileRegKey(LPCWSTR profileName, LPCWSTR section) {
    CWinApp* app = AfxGetApp();
    if (!app) return CString(section);
    CString regKey = app->m_pszRegistryKey ? app->m_pszRegistryKey : L"";
    // Example: registry key "Maker", profile "App" and section "View" give
    // "Software\Maker\App\View". A null registry key leaves that part empty.
    return L"Software\\" + regKey + L"\\" + CString(profileName) + L"\\" + CString(section);
}

CString StripOuterSeparators(LPCWSTR text) {
    CString s(text);
    if (s.IsEmpty()) return s;
    // One trailing, then one leading separator a pass.
    for (int i = 0; i < 10000; ++i) {
        const int before = s.GetLength();
        s = CString(RemoveLeadingSeparator(RemoveSeparator(s.str())));
        if (s.GetLength() == before) break;
    }
    return s;
}

CString JoinPath(LPCWSTR first, LPCWSTR second) {
    const CString a = StripOuterSeparators(first);
    const CString b = StripOuterSeparators(second);
    // Example: ("a\", "\b") gives "a\b"; ("", "\b\") gives "b".
    if (a.IsEmpty() || b.IsEmpty()) return a + b;
    return WithSeparator(a) + b;
}

CString GetIniPathOnDrive(LPCWSTR p, LPCWSTR name) {
    // A null name uses the running program's base file name.
    const CString n = name ? CString(name) : CString(GetBaseNameWS(GetModuleFilePath(nullptr)));
    const CString file = n + L".ini";
    const CString place(p);
    if (place.IsEmpty()) return file;
    // The drive type of the place's root ("X:\" or "\\server\share\").
    DiskInfo disk;
    disk.SetPath(place);
    const UINT type = disk.GetType();
    // Example: p "E:\" on a removable drive with name "Tool" gives E:\ProgData\<data
    // folder>\Tool.ini when that file exists, else E:\Document\Temp\<word>\_Setting\Tool.ini; no
    // folder is created for it.
    if (type == DRIVE_REMOVABLE || type == DRIVE_REMOTE || type == DRIVE_RAMDISK) {
        const CString own = WithSeparator(place) + L"ProgData\\" + GetDataFolderName() + L"\\" + file;
        if (FileExists(own)) return own;
        return WithSeparator(place) + L"Document\\Temp\\" + GetSettingFolderName() + L"\\" + file;
    }
    // Only this branch resolves the settings folder, with its registry writes and folder creation.
    return WithSeparator(GetIniBaseFolder()) + file;
}
