// The three lists of file extensions in the product store (section "DocIB" of Velmora.ini), and
// the two per-user shell handler keys that mark an extension as served by the thumbnail
// extension:
//   HKCU\Software\Classes\.<e>\ShellEx\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}   thumbnails
//   HKCU\Software\Classes\.<e>\ShellEx\{00021500-0000-0000-C000-000000000046}   info tips
// A list is a text of extensions without their dot, each followed by CR LF; it is stored escaped
// so that it stands on one INI line.
#pragma once

#include <windows.h>

#include "classlib/CString.h"
#include "services/journal/RollBack.h"
#include "services/registry/ServerClass.h"  // kParvelleClassId, the value of our handler keys

// The lists, unescaped; a missing file, section or key gives the default
// ("tga\r\nstl\r\n", "txt\r\nini\r\n", "csv\r\ntsv\r\nssv\r\n"). They open the product store
// for every call, so each sees what another program wrote since.
CString GetShellExtList();  // "File_ShellExt": other kinds served by the extension
CString GetTextExtList();   // "File_Text_Ext": text kinds
CString GetCsvExtList();    // "File_C_SV_Ext": CSV kinds
// Writes the three lists, each escaped as its reader unescapes it, through one store.
void PutExtLists(const CString& shell, const CString& text, const CString& csv);
void PutShellExtList(const CString& shell);

// Handler state of an extension.
enum ExtensionHandlerState {
    kHandlerNone = 0,   // both handler values are empty
    kHandlerOurs = 1,   // the thumbnail key, or else the info-tip key, holds our class id
    kHandlerOther = 2,  // neither holds our class id and at least one is not empty
};

// The state of extension e (without dot). Only reads, through the journal's registry part, so
// nothing is journalled.
int ProbeExtensionHandlers(RollBackP& journal, LPCWSTR e);

// on: writes our class id into both handler keys (creating them). Off: empties both, but only
// when the thumbnail key holds our class id. Every write goes through the journal, so it is undone
// unless the journal is committed. FALSE when nothing was written, when a write failed, or when e
// is no plain extension (empty, dots alone, or holding '\', '/', ':' or ".."): such a name would address
// another key, and the empty one would claim every file without extension. When a write was
// refused and failure is given, it receives the registry's error text of that write (it is left
// alone otherwise).
BOOL SetExtensionHandlers(RollBackP& journal, BOOL on, LPCWSTR e, CString* failure = nullptr);
