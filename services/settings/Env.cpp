/*
 * Env layers folder settings on Profile: an Env with an empty name falls back to the default store
 * and leaves a numbered note in the Log store, and the "FilePath" accessors give folder values a
 * trailing separator. GetListFolder and GetSystemFolder each keep their own product Env, built on
 * the first call.
 */
#include "services/settings/Env.h"

#include "foundation/Paths.h"
#include "services/settings/Log.h"
#include "services/settings/SettingsFolder.h"

namespace {

LONG g_unnamedEnvCount = 0;

}  // namespace

CString EnvNoteKey(int count) {
    CString digits;
    digits.Format(L"%d", count);
    // Count 7 is padded to "00007" and keeps "0007"; count -3 becomes "    -3" and keeps "  -3";
    // 12345 keeps "2345".
    if (digits.GetLength() < 4) digits = (digits.Find(L'-') >= 0 ? L"    " : L"0000") + digits;
    return L"Env__" + digits.Right(4);
}

Env::Env(LPCWSTR name) : Profile(name) {
    if (name && *name) return;
    const LONG count = InterlockedIncrement(&g_unnamedEnvCount);
    LogStr(EnvNoteKey(static_cast<int>(count)), L"Ｎｕｌｌのため \"" + GetFileName() + L"\" を使用");
}

CString Env::GetFilePath(LPCWSTR key, LPCWSTR def) {
    CString path = ReadStr(L"FilePath", key, def);
    if (path.IsEmpty()) path = L".\\";
    if (!EndsWithSeparator(path)) path += L'\\';
    return path;
}

BOOL Env::SetFilePath(LPCWSTR key, LPCWSTR path) {
    CString folder(path);
    // An empty path is stored empty, not as ".\", so the reader's default or ".\" applies later.
    if (!folder.IsEmpty() && !EndsWithSeparator(folder)) folder += L'\\';
    return WriteStr(L"FilePath", key, folder);
}

CString Env::GetListFolder() {
    static Env product(GetProductName());
    return product.GetFilePath(L"List", L".\\");
}

CString Env::GetSystemFolder() {
    static Env product(GetProductName());
    return product.GetFilePath(L"System", L".\\");
}
