// The settings program's dialogs driven in the test's own thread: one scratch settings folder for
// the whole test program (its product store holds the three extension lists and points the update
// check at a closed local port), a program folder with or without the extension's DLL beside the
// program, and the registry keys of the class registration removed before and after each case.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/AppCore.h"
#include "classlib/Handles.h"
#include "foundation/Escape.h"
#include "services/registry/ServerClass.h"
#include "tests/support/DialogKit.h"
#include "tests/support/HostRun.h"
#include "tests/support/IniTestSupport.h"
#include "tests/support/ScratchDir.h"

namespace torumitest {

inline const wchar_t kAppName[] = L"VelTorumiTest";
inline const wchar_t kThumbnailId[] = L"{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}";
inline const wchar_t kInfoTipId[] = L"{00021500-0000-0000-C000-000000000046}";
inline const wchar_t kOtherHandler[] = L"{11111111-2222-3333-4444-555555555555}";

inline initest::SettingsFolderOverride& Settings() {
    static initest::SettingsFolderOverride folder(L"torumi");
    return folder;
}

inline std::wstring ProductIni() { return Settings() / L"Velmora.ini"; }

// A fresh product store holding the three lists (unescaped list texts; null: the key is absent).
inline void WriteLists(const wchar_t* csv, const wchar_t* text, const wchar_t* other) {
    const std::wstring file = ProductIni();
    ScratchDir::Write(file, std::vector<BYTE>{0xFF, 0xFE});
    // Nothing listens on port 1: the update check at start fails at once.
    WritePrivateProfileStringW(L"Quom_update", L"server_name", L"127.0.0.1:1", file.c_str());
    if (csv) WritePrivateProfileStringW(L"DocIB", L"File_C_SV_Ext", EscapeText(csv), file.c_str());
    if (text) WritePrivateProfileStringW(L"DocIB", L"File_Text_Ext", EscapeText(text), file.c_str());
    if (other)
        WritePrivateProfileStringW(L"DocIB", L"File_ShellExt", EscapeTextWS(other).c_str(), file.c_str());
}

inline std::wstring ClassKey() { return std::wstring(L"Software\\Classes\\CLSID\\") + kParvelleClassId; }
inline std::wstring ProgIdKey() { return std::wstring(L"Software\\Classes\\") + kParvelleProgId; }
inline std::wstring HandlerKey(const std::wstring& e, const wchar_t* handler) {
    return L"Software\\Classes\\." + e + L"\\ShellEx\\" + handler;
}

inline void DeleteTree(HKEY root, const std::wstring& key) {
    RegDeleteTreeW(root, key.c_str()), RegDeleteKeyW(root, key.c_str());
}

inline void ForgetRegistration() {
    DeleteTree(HKEY_CURRENT_USER, ClassKey());
    DeleteTree(HKEY_CURRENT_USER, ProgIdKey());
}

// A folder that stands for the program's own: the extension's DLL lies beside it or not.
class ProgramFolder {
public:
    explicit ProgramFolder(bool withDll) : m_dir(L"torumiprog") {
        if (withDll) CopyFileW(hostrun::DllPath().c_str(), DllPath().c_str(), FALSE);
    }
    std::wstring ProgramPath() const { return m_dir / L"Torumi.exe"; }
    std::wstring DllPath() const { return m_dir / L"Parvexon.dll"; }
    const std::wstring& path() const { return m_dir.path(); }

private:
    ScratchDir m_dir;
};

}  // namespace torumitest
