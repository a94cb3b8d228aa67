// The extension's own small file and text helpers (CString family): file times, sizes and
// attributes, separators, the temporary folder, deletion at unload, the head of a placeable
// metafile, integer texts and a line joiner. The viewer uses several of them too.
// GetExtensionLower lives with the other path operations in foundation/Paths.h.
#pragma once

#include <windows.h>

#include <ctime>

#include "classlib/CArray.h"
#include "classlib/CString.h"
#include "foundation/Escape.h"
#include "foundation/Paths.h"
#include "foundation/Split.h"

class CArchive;

// The status's modification time (seconds since 1970) and size; 0 when it cannot be read.
__time64_t GetFileMTime(const CString& path);
__int64 GetFileSizeOf(const CString& path);
// The FILE_ATTRIBUTE_* bits of the path (one trailing separator dropped); 0 when it is missing.
DWORD GetPathAttributes(const CString& path);
// A server path ("\\...") exists when its file status can be read, any other path when the
// run time's access test passes.
BOOL FileExistsNetAware(const CString& path);

// path + separator, unless path is empty or already ends with '\' or '/'.
CString AddLastSeparator(const CString& path, wchar_t separator = L'\\');
// Without one trailing (leading) '\' or '/', never more.
CString RemoveLastSeparator(const CString& path);
CString RemoveFirstSeparator(const CString& path);
// The extension, as written, of the file that the archive reads or writes.
CString ArchiveFileExtension(const CArchive& ar);

// The long form of the path, however long it is; the path itself when it has none.
CString GetLongPath(const CString& path);
// The user's temporary folder in its long form, ending with the separator the system gives.
// Unlike GetTempFolderWS, a folder inside the Windows folder is kept. Empty when the system
// cannot name it or it is no existing folder named in full: nothing is then written anywhere
// in its place (a relative name would land beside the host's current folder).
CString GetTempFolder();
// A folder that exists and is named in full (drive or server); where pictures may be written.
BOOL IsUsableFolder(const CString& path);

// Sets the last-access time to t (0: now) and nothing else: the modification time keeps its
// exact value. FALSE for a missing file or when the system refuses.
BOOL TouchFile(const CString& path, __time64_t t);
// Gives target the modification time of source, in whole seconds. FALSE when either status
// cannot be read or the time cannot be set.
BOOL CopyModifiedTime(const CString& target, const CString& source);
// CopyModifiedTime when both files exist (FileExistsNetAware).
BOOL CopyModifiedTimeChecked(const CString& target, const CString& source);
// Puts the path on a list that is deleted when the module unloads or the program ends. Safe to
// call from any thread. TRUE.
BOOL DeleteAtExit(const CString& path);

// The 22-byte head that precedes a placeable Windows metafile, as it lies in the file.
#pragma pack(push, 2)
struct PlaceableHeader {
    DWORD key;  // kPlaceableKey
    WORD handle;
    SHORT left, top, right, bottom;  // bounding box in metafile units
    WORD unitsPerInch;
    DWORD reserved;
    WORD checksum;
};
#pragma pack(pop)
static_assert(sizeof(PlaceableHeader) == 22, "the placeable head is 22 bytes on disk");
inline constexpr DWORD kPlaceableKey = 0x9AC6CDD7;

// The file's first 22 bytes when they begin with kPlaceableKey, else all zeros. FALSE (and a
// debug dump line) only when the file could not be opened within 10 seconds.
BOOL ReadPlaceableHeader(const CString& path, PlaceableHeader& out);

// Digits in radix 2..36 (clamped), lower-case letters above 9. Only radix 10 writes a '-';
// other radices show a negative value's two's complement ("ffffffff" for -1 in radix 16).
CString IntToCString(int v, int radix);
CString Int64ToCString(__int64 v, int radix);
// IntToCString padded on the left to width characters with '0', or with blanks for a negative
// value in radix 10 ("0005", "  -5"); never cut.
CString IntToTextPadded(int v, int radix, int width);

// Appends every item to out followed by separator, unless out already ends with it. TRUE.
BOOL JoinEachEnded(const CStringArray& items, CString& out, LPCWSTR separator);

// The names the extension's code gives to two text operations of the library.
inline BOOL SplitString(LPCWSTR text, CStringArray& out, LPCWSTR separator) {
    return SplitByString(text, out, separator);
}
inline CString UnquoteCsvField(LPCWSTR text) { return StripQuotes(text); }
