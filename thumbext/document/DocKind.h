// Kinds of documents by their extension (lower-cased), as the thumbnail road sorts them. The CSV,
// text and other-kinds tests also consult the lists of the product store, read again whenever
// its file changed, so that a change of the settings program shows at once. The image and metafile tests
// (fixed names) live with the cache paths in thumbext/CachePath.h.
#pragma once
#include <windows.h>
#include "classlib/CString.h"

// "csv", "tsv", "ssv", or an entry of the list "File_C_SV_Ext".
BOOL IsCsvKind(const CString& path);
// "txt", or an entry of the list "File_Text_Ext".
BOOL IsTextKind(const CString& path);
// An entry of the list "File_ShellExt"; no built-in names.
BOOL IsShellExtKind(const CString& path);
// True when the list text (entries separated by CR LF; a trailing empty entry dropped) holds
// the extension exactly.
BOOL ExtensionInList(const CString& ext, const CString& listText);
