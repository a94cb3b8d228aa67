// Path texts taken apart and put together, in the two string families of the library.
// Nothing here touches the file system and nothing fails: a missing part is an empty text,
// a placeholder or the whole input. A separator is '\' or '/'; the last (or first) backslash
// wins, a slash counts only in a text without any backslash.
//
// The families differ at their edges on purpose, and callers rely on it: for a text without
// separator the CString family answers with placeholders ("????????.???", "????????", "?:"),
// the standard-string family with the whole text or an empty one.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "classlib/CString.h"

inline bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// ---- CString family ----------------------------------------------------------------------

// Text before the last separator ("C:\a" of "C:\a\b.txt"); "\" for a text without separator.
CString GetFolderPart(const CString& path);
// Text after the last separator; "????????.???" for a text without separator.
CString GetFileNamePart(const CString& path);
// Text after the last '.' of the file name; a missing name ("", " ", "????????.???") is
// answered with the name itself.
CString GetExtension(const CString& path);
// File name without its last '.' and what follows; "????????" for a missing name.
CString GetBaseName(const CString& path);
// "X:" when the second character is ':', else "?:".
CString GetDrivePart(const CString& path);
// The drive, or "\\server\share" of a network path, else "?:".
CString GetPathRoot(const CString& path);
// TRUE when the text is not empty and ends with '\' or '/'. A null pointer gives FALSE.
BOOL EndsWithSeparator(const wchar_t* path);
// GetExtension of the text, lower-cased.
CString GetExtensionLower(const wchar_t* path);

// ---- standard-string family ---------------------------------------------------------------
// The Sz forms copy their C text first; a null pointer reads as the empty text.

std::wstring GetFolderPartWS(const std::wstring& path);
std::wstring GetFolderPartSz(const wchar_t* path);
// Text after the last separator; the whole text when there is none.
std::wstring GetFileNamePartWS(const std::wstring& path);
std::wstring GetFileNamePartSz(const wchar_t* path);
// Empty for a name that is empty, " ", holds a '?' or has no '.'.
std::wstring GetExtensionWS(const std::wstring& path);
std::wstring GetExtensionSz(const wchar_t* path);
// Empty for a name that is empty, " " or holds a '?'.
std::wstring GetBaseNameWS(const std::wstring& path);
std::wstring GetBaseNameSz(const wchar_t* path);
std::wstring GetExtensionLowerWS(const std::wstring& path);

// path + ch, unless path is empty or already ends with '\' or '/'.
std::wstring AddSeparator(const std::wstring& path, wchar_t ch);
// Drops one trailing (leading) '\' or '/', never more.
std::wstring RemoveSeparator(const std::wstring& path);
std::wstring RemoveSeparatorSz(const wchar_t* path);
std::wstring RemoveLeadingSeparator(const std::wstring& path);
// Folder + '\' + base name: "C:\x.tar" of "C:\x.tar.gz", "\n" of a bare "n.txt".
std::wstring RemoveExtension(const std::wstring& path);
// RemoveExtension + ext, with a '.' put in front of ext when it has none.
std::wstring ChangeExtension(const std::wstring& path, const wchar_t* ext);

// Fields of a path between the separator `sep`: adjacent separators give an empty field, an
// empty last field is dropped. A field that opens with a double quote runs to its closing
// quote, so a quoted part of a command line stays whole. An apostrophe is an ordinary
// character: folder names such as "'s x" are common and must not swallow the rest of a path.
std::vector<std::wstring> SplitPathFields(const std::wstring& path, wchar_t sep);

// The path with every separator written as ch, runs of separators collapsed, a trailing one
// dropped; a leading pair ("\\server") and a single leading separator survive.
std::wstring NormalizeSeparators(const std::wstring& path, wchar_t ch);
// "C:" or "\\server" (also "//server"); empty otherwise.
std::wstring GetDriveOrServerWS(const std::wstring& path);
// The path cut to at most maxLength characters for display, middle folders replaced by
// "...": "C:\Users\...\y\z.txt". A file name longer than the room is given alone, uncut.
std::wstring ShortenPath(const std::wstring& path, int maxLength);

// ---- separators of the CString family ---------------------------------------------------

// path + separator, unless path is empty or already ends with '\' or '/'.
CString AddLastSeparator(const CString& path, wchar_t separator = L'\\');
// Without one trailing (leading) '\' or '/', never more.
CString RemoveLastSeparator(const CString& path);
CString RemoveFirstSeparator(const CString& path);
