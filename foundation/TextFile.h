// Text files in both string families: read with encoding detection, written as code page
// 932, UTF-16LE with mark or UTF-8; line ends CR LF.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "classlib/CArray.h"
#include "classlib/CString.h"

class CArchive;

// CString family, through CFile/CArchive and FileWait's opens.
BOOL LoadTextFile(const CString& path, CString& out);
BOOL LoadTextLines(const CString& path, CStringArray& lines);
BOOL ReadTextFromArchive(CArchive& ar, CString& out, BOOL utf16);
// Without utf16: code page 932 only on a 932 system when the text comes back unchanged,
// else UTF-16LE with mark.
BOOL SaveTextFile(const CString& path, const CString& text, BOOL utf16);
BOOL WriteLinesFile(const CString& path, const CStringArray& lines, BOOL utf16);
BOOL WideToAnsiFile(CArchive& ar, const CString& text, BOOL utf16);
// FALSE, with the file untouched, when a non-empty file cannot be read.
BOOL MakeFileUnicode(const CString& path);

// Lines through an archive the caller opened.
BOOL ArchiveLines(CArchive& ar, CStringArray& lines, BOOL utf16);
BOOL ReplaceInTextFile(const CString& find, const CString& replacement, const CString& sourcePath,
                       const CString& targetPath);
BOOL ReplaceAllInArray(const CString& find, const CString& replacement, CStringArray& lines);
BOOL ArchiveStringArray(CArchive& ar, CStringArray& lines, int count);
BOOL ArchiveStringArrayEx(CArchive& ar, CStringArray& lines, int count, BOOL wide);

// Standard-string family, whole files through ReadFileBytes/WriteFileBytes.
std::wstring ReadTextFile(const wchar_t* path);
std::vector<std::wstring> ReadLines(const wchar_t* path);
// Characters code page 932 cannot hold become '_'.
BOOL WriteTextFileSjis(const wchar_t* path, const std::wstring& text);
// The same in another code page, without byte-order mark.
BOOL WriteTextFileInCodePage(const wchar_t* path, const std::wstring& text, UINT codePage);
BOOL WriteTextFileUtf16(const wchar_t* path, const std::wstring& text);
BOOL WriteTextFileUtf8(const wchar_t* path, const std::wstring& text, BOOL withMark);

class CArchive;

// The extension, as written, of the file that the archive reads or writes.
CString ArchiveFileExtension(const CArchive& ar);
