// The marker side of FileWait: the registry values under the product's key "FileWait".
#include <string>

#include "classlib/CArchive.h"
#include "foundation/FileWait.h"
#include "foundation/Folders.h"
#include "services/report/DbgDump.h"
#include "services/registry/RegAccess.h"
#include "services/settings/SettingsFolder.h"

namespace {

const wchar_t kWriteMode[] = L"Open_WriteMode";
const wchar_t kFilePath[] = L"Open_FilePath";
const wchar_t kExeName[] = L"Open_ExeName";

CString MarkerKey() { return GetProductRegKey() + L"FileWait"; }

// The executable of this process (also when the code runs inside a DLL), taken once.
const std::wstring& ExecutablePath() {
    static const std::wstring path = GetModuleFilePath(nullptr);
    return path;
}

}  // namespace

FileWait::FileWait(CArchive& ar) {
    const CFile* file = ar.GetFile();
    Begin(file ? file->GetFilePath() : CString(), ar.IsStoring());
}

FileWait::~FileWait() { End(); }

BOOL FileWait::Begin(const CString& path, BOOL writing) {
    m_path = path;
    if (path.IsEmpty()) return FALSE;
    if (writing && FileExists(path, FALSE)) {
        // The marker is advisory: a refused write is left in RegAccess's error text only.
        const CString key = MarkerKey();
        RegAccess reg;
        reg.PutDword(HKEY_CURRENT_USER, key, kWriteMode, 1);
        reg.PutStr(HKEY_CURRENT_USER, key, kFilePath, path);
        reg.PutStr(HKEY_CURRENT_USER, key, kExeName, ExecutablePath().c_str());
    }
    return TRUE;
}

BOOL FileWait::End() {
    const CString key = MarkerKey();
    RegAccess reg;
    reg.PutDword(HKEY_CURRENT_USER, key, kWriteMode, 0);
    reg.PutStr(HKEY_CURRENT_USER, key, kFilePath, L"");
    reg.PutStr(HKEY_CURRENT_USER, key, kExeName, L"");
    m_path.Empty();
    return TRUE;
}

DWORD IsFileBeingWritten() {
    RegAccess reg;
    return reg.GetDword(HKEY_CURRENT_USER, MarkerKey(), kWriteMode, 0);
}
