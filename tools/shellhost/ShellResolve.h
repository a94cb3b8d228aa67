// How the shell finds the handler of a file: the extension's handler key names a class id,
// the class's InProcServer32 names the DLL. Per-user classes first, then the machine's.
#pragma once

#include <windows.h>

#include <string>

namespace shellhost {

extern const wchar_t kExtractImageIid[];  // handler key of thumbnails
extern const wchar_t kQueryInfoIid[];     // handler key of info tips

// Default value of a key below HKCU\Software\Classes, else HKLM\Software\Classes.
std::wstring ReadClassesDefault(const std::wstring& subkey);

// The class id registered as handler `iid` for the extension of `path` (directly under the
// extension's key, else under the extension's ProgID); empty when there is none.
std::wstring HandlerOf(const std::wstring& path, const wchar_t* iid);

// The DLL path of a class id's InProcServer32; empty when not registered.
std::wstring InProcServerOf(const std::wstring& clsid);

// Writes the per-user class registration of the extension (services/registry/ServerClass.h) with
// "ThreadingModel" "Apartment", as the shell wants it.
bool WriteClassRegistration(const std::wstring& dllPath);

}  // namespace shellhost
