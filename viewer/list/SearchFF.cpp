/*
 * Walks folders with CFileFind to find files by pattern and to list folder trees, skipping reparse
 * points so no walk loops. SearchFile builds a folder list from the pattern's folder, extends it
 * by depth through AppendSubfolders and AddSubfolders, then matches the name in every listed
 * folder. SearchFolder lists subfolders once or collects them recursively. Both fill m_results,
 * which GetResults and GetResult read back. The folder list is only appended to between calls with
 * different depths, so FindFileUpwards's successive calls search an ever larger set of folders.
 */
#include "viewer/list/SearchFF.h"

#include "classlib/CFileFind.h"
#include "foundation/FileStat.h"
#include "foundation/Paths.h"
#include "viewer/list/ListFile.h"
#include "viewer/list/Message.h"

namespace {

// A directory entry that the walks may enter: a folder that is no junction or symbolic link
// (those may point anywhere, back up the tree included).
bool IsWalkableFolder(const CFileFind& ff) {
    return ff.IsDirectory() && !ff.MatchesMask(FILE_ATTRIBUTE_REPARSE_POINT);
}

// Appends the walkable directory entries of folder (with or without "." and "..").
void AppendSubfolders(const CString& folder, bool withDots, CStringArray& out) {
    CFileFind ff;
    // FindNextFile must run before each entry is read; its FALSE marks the last entry, which the
    // loop body still handles.
    BOOL more = ff.FindFile(folder + L"\\*.*");
    while (more) {
        more = ff.FindNextFile();
        if (!IsWalkableFolder(ff)) continue;
        if (!withDots && ff.IsDots()) continue;
        out.Add(ff.GetFilePath());
    }
}

}  // namespace

// ---- SearchFF ------------------------------------------------------------------------------

void SearchFF::SplitPattern(const CString& pattern, CString& folder, CString& name) {
    folder = GetFolderPart(pattern);
    name = GetFileNamePart(pattern);
}

BOOL SearchFF::Reset() {
    m_results.RemoveAll();
    m_pattern.Empty();
    m_folder.Empty();
    m_name.Empty();
    m_depth = 0;
    return TRUE;
}

BOOL SearchFF::GetResults(CStringArray& target, BOOL filesOnly, BOOL keepOrder) {
    target.RemoveAll();
    for (const CString& r : m_results) {
        // The attribute is read from disk at this call, not when the result was found.
        if (filesOnly && (GetPathAttributes(r) & FILE_ATTRIBUTE_DIRECTORY)) continue;
        target.Add(r);
    }
    if (!keepOrder) {
        RemoveDuplicatesCounted(target);
        SortStringsCounted(target);
    }
    return TRUE;
}

CString SearchFF::GetResult(int index) const {
    if (index < 0 || index >= GetCount()) return CString();
    return m_results[index];
}

BOOL SearchFF::Find(const CString& pattern, int /*depth*/) { return Search(pattern); }

// ---- SearchFile ----------------------------------------------------------------------------

BOOL SearchFile::Reset() {
    m_folders.RemoveAll();
    return SearchFF::Reset();
}

BOOL SearchFile::Begin(const CString& pattern) {
    SplitPattern(pattern, m_folder, m_name);
    m_results.RemoveAll();
    m_folders.RemoveAll();
    m_folders.Add(m_folder);
    // -1 equals the depth passed next, so Find skips the subfolder step and searches m_folder
    // alone.
    m_depth = -1;
    return Find(pattern, -1);
}

BOOL SearchFile::Find(const CString& pattern, int depth) {
    CString folder, name;
    SplitPattern(pattern, folder, name);
    // A new depth appends to the list already held: the folder's entries with "." and "..", so the
    // folder itself and its parent, then depth - 1 further levels.
    if (depth != m_depth) {
        AppendSubfolders(folder, true, m_folders);
        if (depth > 1) AddSubfolders(depth - 1, 0);
    }
    // A folder whose entries could not be listed is still searched itself.
    if (m_folders.IsEmpty()) m_folders.Add(folder);
    m_pattern = pattern;
    m_folder = folder;
    m_name = name;
    m_depth = depth;

    m_results.RemoveAll();
    for (const CString& f : m_folders) {
        CFileFind ff;
        BOOL more = ff.FindFile(f + L"\\" + name);
        while (more) {
            more = ff.FindNextFile();
            m_results.Add(ff.GetFilePath());
        }
    }
    return GetCount() > 0;
}

BOOL SearchFile::AddSubfolders(int levels, int start) {
    // One level per call, each below the folders the previous call added; the depth is bounded by
    // levels, and links are not entered.
    for (;;) {
        const int count = static_cast<int>(m_folders.GetSize());
        // Each pass covers the folders from start up to the size at the pass's start, so folders
        // added during the pass wait for the next one. Levels 1 makes two passes.
        for (int i = start < 0 ? 0 : start; i < count; ++i) {
            const CString folder = m_folders[i];
            AppendSubfolders(folder, false, m_folders);
        }
        if (levels <= 0) break;
        --levels;
        start = count;
    }
    return TRUE;
}

// ---- SearchFolder --------------------------------------------------------------------------

BOOL SearchFolder::ListSubfolders(const CString& pattern) {
    SplitPattern(pattern, m_folder, m_name);
    m_pattern = pattern;
    m_results.RemoveAll();
    CFileFind ff;
    BOOL more = ff.FindFile(pattern);
    while (more) {
        more = ff.FindNextFile();
        if (!IsWalkableFolder(ff) || ff.IsDots()) continue;
        m_results.Add(AddLastSeparator(ff.GetFilePath()));
    }
    return GetCount() > 0;
}

BOOL SearchFolder::CollectFolders(const CString& folder, BOOL recurse, BOOL firstCall) {
    CString start = folder;
    // A directory gets a trailing '\' so that the '*' appended below lists its contents.
    if ((GetPathAttributes(start) & FILE_ATTRIBUTE_DIRECTORY) && !start.IsEmpty() &&
        start[start.GetLength() - 1] != L'\\')
        start += L'\\';
    if (firstCall) {
        SplitPattern(start + L"*", m_folder, m_name);
        m_results.RemoveAll();
    }
    m_results.Add(start);

    // The message lives until this call returns, so each deeper call shows its own folder while it
    // runs.
    Message progress(start + L" を検索中...");
    SearchFolder sub;
    sub.ListSubfolders(start + L"*");
    CStringArray subfolders;
    // keepOrder TRUE keeps the listing order, so each folder is added before the folders below it.
    sub.GetResults(subfolders, FALSE, TRUE);
    if (recurse)
        for (const CString& s : subfolders) CollectFolders(s, TRUE, FALSE);
    return TRUE;
}

// ---- the two conveniences ------------------------------------------------------------------

CString FindFilesQuoted(const CString& pattern) {
    SearchFile search;
    CString out;
    if (!search.Begin(pattern)) return out;
    for (int i = 0; i < search.GetCount(); ++i) out += L"\"" + search.GetResult(i) + L"\" ";
    return out;
}

CString FindFileUpwards(const CString& path, int levels) {
    CString name = GetFileNamePart(path);
    CString folder = GetFolderPart(path) + L"\\";
    // A name beginning with '?' makes the whole path the name, searched without a folder prefix.
    if (!name.IsEmpty() && name[0] == L'?') {
        name = path;
        folder.Empty();
    }
    SearchFile search;
    // Each further try adds one more "..\" and raises the depth, so the folders searched grow with
    // every failure; the first result found wins.
    BOOL found = search.Find(folder + L".\\" + name, 1);
    if (!found && levels >= 2) found = search.Find(folder + L"..\\" + name, 2);
    if (!found && levels >= 3) found = search.Find(folder + L"..\\..\\" + name, 3);
    if (!found && levels > 3) found = search.Find(folder + L"..\\..\\..\\" + name, 4);
    return found ? search.GetResult(0) : path;
}
