/*
 * Builds the registration table of the COM class and writes, reads back or checks it through a
 * RegAccess. ServerClassValues is the single source of keys, names and texts; WriteServerClass
 * walks it in order and stops at the first refused write, while ProbeServerClass reads the same
 * table back and compares only the entries below the class key.
 */
#include "services/registry/ServerClass.h"

#include "services/registry/RegAccess.h"

const CLSID CLSID_Parvelle = {0xE5DF01A5, 0xDA8F, 0x4398, {0xA9, 0x9D, 0x94, 0xA0, 0x4B, 0x04, 0xCA, 0x2F}};
const wchar_t kParvelleClassId[] = L"{E5DF01A5-DA8F-4398-A99D-94A04B04CA2F}";
const wchar_t kParvelleProgId[] = L"Parv.Elle";

namespace {

std::wstring ClassKey() { return std::wstring(L"CLSID\\") + kParvelleClassId; }
std::wstring ServerKey() { return ClassKey() + L"\\InprocServer32"; }

// classesKey with one trailing backslash; empty when classesKey is.
std::wstring ClassesPrefix(const wchar_t* classesKey) {
    // A null classesKey counts as empty, so the keys stay relative to root itself.
    std::wstring prefix = classesKey ? classesKey : L"";
    if (!prefix.empty() && prefix.back() != L'\\') prefix += L'\\';
    return prefix;
}

}  // namespace

std::vector<ServerClassValue> ServerClassValues(const std::wstring& dllPath, bool apartment) {
    const std::wstring progId(kParvelleProgId);
    const std::wstring classKey = ClassKey();
    // The order matters to WriteServerClass, which stops at the first failure: ProgID default,
    // ProgID\CLSID, class default, class\ProgID, then the InprocServer32 default.
    std::vector<ServerClassValue> values = {
        {progId, nullptr, progId},       {progId + L"\\CLSID", nullptr, kParvelleClassId},
        {classKey, nullptr, progId},     {classKey + L"\\ProgID", nullptr, progId},
        {ServerKey(), nullptr, dllPath},
    };
    // This gives five entries, or six with apartment.
    if (apartment) values.push_back({ServerKey(), L"ThreadingModel", L"Apartment"});
    return values;
}

BOOL WriteServerClass(HKEY root, const wchar_t* classesKey, const std::wstring& dllPath, bool apartment) {
    RegAccess reg;
    return WriteServerClass(reg, root, classesKey, dllPath, apartment, true);
}

BOOL WriteServerClass(RegAccess& writer, HKEY root, const wchar_t* classesKey, const std::wstring& dllPath,
                      bool apartment, bool on) {
    const std::wstring prefix = ClassesPrefix(classesKey);
    for (const auto& v : ServerClassValues(dllPath, apartment))
        if (!writer.PutStr(root, (prefix + v.key).c_str(), v.name, on ? v.text.c_str() : L"")) return FALSE;
    return TRUE;
}

std::wstring ReadServerClassDll(RegAccess& reader, HKEY root, const wchar_t* classesKey) {
    return reader.GetStr(root, (ClassesPrefix(classesKey) + ServerKey()).c_str(), L"", L"").str();
}

BOOL ProbeServerClass(RegAccess& reader, HKEY root, const wchar_t* classesKey, const std::wstring& dllPath,
                      bool apartment) {
    const std::wstring prefix = ClassesPrefix(classesKey);
    const std::wstring classKey = ClassKey();
    for (const auto& v : ServerClassValues(dllPath, apartment)) {
        // The values of the class key and below it; the ProgID key is not looked at.
        if (v.key.compare(0, classKey.size(), classKey) != 0) continue;
        // A null name reads the key's default value, and a missing value reads as the empty text,
        // so it fails unless the expected text is empty too.
        if (reader.GetStr(root, (prefix + v.key).c_str(), v.name ? v.name : L"", L"").str() != v.text)
            return FALSE;
    }
    return TRUE;
}
