// Finding files by a name pattern in a folder and in the folders around it, and listing folder
// trees. SearchFile looks for a name (with wildcards) in a list of folders that it builds from
// the pattern's folder: the folder alone, or with its parent (through its ".." entry) and a
// number of levels of subfolders. SearchFolder lists the subfolders of a folder, once or down the
// whole tree. Junctions and symbolic links to folders are never entered: a link that points back
// up the tree would make a walk endless.
#pragma once

#include <windows.h>

#include "classlib/CArray.h"
#include "classlib/CString.h"

class SearchFF {
public:
    SearchFF() = default;
    virtual ~SearchFF() = default;
    SearchFF(const SearchFF&) = delete;
    SearchFF& operator=(const SearchFF&) = delete;

    // Empties results, pattern, folder and name; depth 0. TRUE.
    virtual BOOL Reset();
    virtual int GetCount() const { return static_cast<int>(m_results.GetSize()); }
    // The results into target: with filesOnly only those that are not folders; without keepOrder
    // sorted by collation with repeats removed. TRUE.
    virtual BOOL GetResults(CStringArray& target, BOOL filesOnly, BOOL keepOrder);
    // The result at index; empty outside the results.
    virtual CString GetResult(int index) const;
    virtual CString GetFolder() const { return m_folder; }
    // Runs the search of the derived class on the pattern.
    virtual BOOL Find(const CString& pattern, int depth);
    virtual BOOL Search(const CString& pattern) = 0;

protected:
    // Splits a pattern into its folder (before the last '\', else '/') and name parts.
    static void SplitPattern(const CString& pattern, CString& folder, CString& name);

    CStringArray m_results;
    CString m_pattern;
    int m_depth = 0;
    CString m_folder;
    CString m_name;
};

class SearchFile : public SearchFF {
public:
    SearchFile() = default;
    ~SearchFile() override = default;

    BOOL Reset() override;
    // Looks for the pattern's name in the folder list for depth: -1 the pattern's folder alone;
    // otherwise the folder's directory entries ("." and ".." included, so the folder itself and
    // its parent) and, for a depth above 1, depth - 1 further levels below them. The list is kept
    // for later calls with the same depth. TRUE when something was found.
    BOOL Find(const CString& pattern, int depth) override;
    // A fresh search of the pattern in its own folder. TRUE when something was found.
    virtual BOOL Begin(const CString& pattern);
    BOOL Search(const CString& pattern) override { return Begin(pattern); }
    // Adds the subfolders of the folders from start on, then (levels above 0) one more level
    // below those. TRUE.
    virtual BOOL AddSubfolders(int levels, int start);

    const CStringArray& GetFolderList() const { return m_folders; }

protected:
    CStringArray m_folders;
};

class SearchFolder : public SearchFF {
public:
    SearchFolder() = default;
    ~SearchFolder() override = default;

    // The directory entries matching the pattern, "." and ".." left out, each ended by '\'.
    // TRUE when something was found.
    virtual BOOL ListSubfolders(const CString& pattern);
    BOOL Search(const CString& pattern) override { return ListSubfolders(pattern); }
    // Appends the folder and (with recurse) every folder below it, each before its subfolders,
    // each ended by '\'; firstCall starts the results afresh. Shows the folder being searched as
    // progress. TRUE.
    virtual BOOL CollectFolders(const CString& folder, BOOL recurse, BOOL firstCall);
};

// Every file that SearchFile::Begin finds for the pattern, each in double quotes followed by a
// blank; empty when nothing is found.
CString FindFilesQuoted(const CString& pattern);
// The first file of the path's name found in its folder, else (as levels allow, up to 4) in the
// folders one, two and three levels up with their subfolders; the path itself when none is.
CString FindFileUpwards(const CString& path, int levels);
