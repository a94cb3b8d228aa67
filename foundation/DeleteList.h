// Deletion lists: files that are no longer needed are put on a list and deleted when the list
// dies (a function-local static list deletes at process exit, a local one when its function
// returns). A list may also copy a file to a paired target before deleting it. Deletion is best
// effort: failures are ignored and a file that cannot go simply stays; a failed copy keeps its
// source. Every list may be filled from several threads at once.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "classlib/CArray.h"
#include "classlib/CObject.h"
#include "classlib/CString.h"

// Standard-string list. DeleteAll removes in descending path order, so a folder's contents go
// before the folder; a folder is removed only when it is empty by then.
class DelFF_E {
public:
    DelFF_E() = default;
    DelFF_E(const DelFF_E&) = delete;
    DelFF_E& operator=(const DelFF_E&) = delete;
    // CopyPairs, then DeleteAll.
    virtual ~DelFF_E();

    // Appends the path unchanged (a trailing separator is dealt with at deletion time).
    virtual BOOL AddFile(const std::wstring& path);
    virtual BOOL AddFile(const wchar_t* path);
    // Moves every entry in; `paths` is left empty.
    virtual BOOL AddFiles(std::vector<std::wstring>& paths);
    // Appends the path and puts `target` at its index: CopyPairs copies the file there first.
    virtual BOOL AddPair(const std::wstring& path, const std::wstring& target);
    // Copies each existing path to its target (creating the target's folder); a failed copy
    // empties the path's entry so the file is not deleted. The targets are then cleared.
    virtual BOOL CopyPairs();
    // Deletes what the list holds and empties it; the list can collect again afterwards.
    virtual BOOL DeleteAll();

protected:
    // A list made for cleaning a folder that other users can write: it deletes only plain
    // files and empty folders reached without passing a junction or a symbolic link, and it
    // never deletes a link's target.
    struct NoLinks {};
    explicit DelFF_E(NoLinks) : noLinks_(true) {}

    std::vector<std::wstring> paths_;
    std::vector<std::wstring> targets_;  // parallel to paths_; may be shorter; "" = none

private:
    std::mutex lock_;
    bool noLinks_ = false;
};

// CString list. DeleteAll keeps the order of the list (first occurrence of a repeated path);
// folders that are not empty yet get two more chances after the files.
class DelFileE {
public:
    DelFileE() = default;
    DelFileE(const DelFileE&) = delete;
    DelFileE& operator=(const DelFileE&) = delete;
    // CopyPairs, then DeleteAll.
    virtual ~DelFileE();

    // Appends the path without one trailing separator.
    virtual BOOL Add(const CString& path);
    // Appends every entry unchanged.
    virtual BOOL AddAll(const CStringArray& paths);
    // Appends the path unchanged, with `target` at its index.
    virtual BOOL AddPair(const CString& path, const CString& target);
    // Copies each existing path to its target (no folder is created); a failed copy keeps
    // the source. The targets are then cleared.
    virtual BOOL CopyPairs();
    virtual BOOL DeleteAll();

protected:
    CStringArray paths_;
    CStringArray targets_;  // parallel to paths_ by index

private:
    std::mutex lock_;
};

// Frees heap blocks (from malloc) and deletes class-library objects when it dies.
class LateDelete {
public:
    LateDelete() = default;
    LateDelete(const LateDelete&) = delete;
    LateDelete& operator=(const LateDelete&) = delete;
    virtual ~LateDelete();

    // Frees every block, then deletes every object; both arrays end empty.
    virtual BOOL DeleteAll();
    virtual BOOL AddObject(CObject* object);
    virtual BOOL AddBlock(void* block);

protected:
    std::vector<void*> blocks_;
    std::vector<CObject*> objects_;

private:
    std::mutex lock_;
};

// Old-file clean-up beside `path` (a folder and a file name whose base name and extension give
// the pattern base*.ext). Candidates go on a static list that deletes them at process exit.
// Entries that are junctions or symbolic links are never candidates, and nothing is cleaned
// in a folder reached through one.
// TRUE when nothing was put on the list.
// Empty files whose modification time is at least 10 days old.
BOOL DeleteStaleEmptyFiles(const wchar_t* path);
// Files that are not read-only and at least `days` days old, whatever their size.
BOOL DeleteOldFiles(const wchar_t* path, int days);

// Entries of the folder of `path` (the path itself when it is a folder, else its folder
// part), each as a full path; folders end with a backslash, files do not.
std::vector<std::wstring> ListFolderOf(const wchar_t* path, BOOL skipDots);
std::vector<std::wstring> ListFolderEntries(const std::wstring& folder, BOOL skipDots);
// The file entries (not ending with a separator) whose names match `pattern`, in order.
std::vector<std::wstring> FilterFilesByPattern(const std::vector<std::wstring>& entries,
                                               const std::wstring& pattern);
// Case-insensitive match of the file-name part of `path`: "" and "*" match all, "*.*" every
// name with a '.'; otherwise the pieces between '*' must appear in order, anchored at the
// start (end) unless the pattern begins (ends) with '*'. '?' is an ordinary character.
BOOL MatchesFilePattern(const std::wstring& path, const std::wstring& pattern);

// TRUE when the folder holds nothing besides "." and "..". IsEmptyFolderWS looks at the
// folder part when the path is not a folder.
BOOL IsEmptyFolderWS(const wchar_t* path);
BOOL IsEmptyFolder(const CString& folder);

// Puts the path on a list that is deleted when the module unloads or the program ends. Safe to
// call from any thread. TRUE.
BOOL DeleteAtExit(const CString& path);
