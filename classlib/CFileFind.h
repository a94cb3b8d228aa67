// CFileFind: walks the entries that match a path with wildcards, one at a time.
// Usage as in the class library:
//     CFileFind ff;
//     BOOL more = ff.FindFile(L"C:\\dir\\*.txt");
//     while (more) { more = ff.FindNextFile(); ... ff.GetFilePath() ... }
// Paths are built from the folder text exactly as given in the pattern (no normalising), so
// "C:\a\.\x*" gives entries such as "C:\a\.\x.ini".
#pragma once

#include <windows.h>

#include "classlib/CString.h"
#include "classlib/Handles.h"

class CFileFind {
public:
    CFileFind() = default;
    ~CFileFind() { Close(); }
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // Starts a search (a null or empty pattern means "*.*"); TRUE when something matches.
    // The first entry becomes current only with the first FindNextFile.
    BOOL FindFile(LPCWSTR pattern = nullptr);
    // Makes the next entry current; TRUE when at least one more entry follows it, FALSE when
    // the entry now current is the last one (or there was none left).
    BOOL FindNextFile();
    void Close();

    // About the current entry (empty, 0 or FALSE before the first FindNextFile).
    CString GetFileName() const;
    CString GetFilePath() const;   // the pattern's folder text + the name
    CString GetFileTitle() const;  // the name without its last extension
    ULONGLONG GetLength() const;
    BOOL MatchesMask(DWORD mask) const;
    BOOL IsDots() const;  // "." or ".."
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
    BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
    BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }
    BOOL IsTemporary() const { return MatchesMask(FILE_ATTRIBUTE_TEMPORARY); }
    BOOL IsCompressed() const { return MatchesMask(FILE_ATTRIBUTE_COMPRESSED); }

private:
    UniqueFindFile m_hFind;
    CString m_prefix;  // the pattern up to and including its last separator
    WIN32_FIND_DATAW m_next = {};
    WIN32_FIND_DATAW m_current = {};
    bool m_hasNext = false;
    bool m_hasCurrent = false;
};
