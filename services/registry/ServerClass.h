// The extension's COM class as the system registers it: its class id (as a GUID and as text),
// its ProgID, and the one table of keys and values that registers the class with its DLL. The
// DLL's self-registration, the shell client and the settings program all write through
// WriteServerClass.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class RegAccess;

// {E5DF01A5-DA8F-4398-A99D-94A04B04CA2F}
extern const CLSID CLSID_Parvelle;
extern const wchar_t kParvelleClassId[];
extern const wchar_t kParvelleProgId[];

// One value of the class registration: key relative to the classes root, value name (null: the
// key's default value) and text.
struct ServerClassValue {
    std::wstring key;
    const wchar_t* name;
    std::wstring text;
};

// The ProgID key with its class id, the class key with its ProgID and "InprocServer32" naming
// dllPath; with apartment, also "ThreadingModel" "Apartment" (the DLL's self-registration
// leaves it out).
std::vector<ServerClassValue> ServerClassValues(const std::wstring& dllPath, bool apartment);

// Writes the table under root\classesKey (classesKey may be empty: root is the classes root
// itself). FALSE at the first write that fails.
BOOL WriteServerClass(HKEY root, const wchar_t* classesKey, const std::wstring& dllPath, bool apartment);
// The same through the writer given (a journal, say); with on false, every value of the table is
// written as the empty text instead (the keys stay). FALSE at the first write that fails; the
// writer's error text then names it.
BOOL WriteServerClass(RegAccess& writer, HKEY root, const wchar_t* classesKey, const std::wstring& dllPath,
                      bool apartment, bool on);

// The text of "InprocServer32" (the DLL's path) below the class key under root\classesKey, read
// through the reader given; the empty text when it is missing.
std::wstring ReadServerClassDll(RegAccess& reader, HKEY root, const wchar_t* classesKey);
// TRUE when every value of the table below the class key under root\classesKey holds exactly its
// text (letter case included), read through the reader given. The ProgID key is not looked at.
BOOL ProbeServerClass(RegAccess& reader, HKEY root, const wchar_t* classesKey, const std::wstring& dllPath,
                      bool apartment);
