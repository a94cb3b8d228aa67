// The EMF cache: one picture per document (and, for images, per picture size) in a folder tree
// under the user's temporary folder. The names come from the document's path alone, so the
// extension and the viewer find each other's pictures without any index; a picture is there
// when a file of the computed name exists.
//
//   T\Cache.tmp\CachMF\DIB\<ext>\<size>\<name>.emf   image kinds
//   T\Cache.tmp\CachMF\_MF\<ext>\<name>              metafile kinds (no ".emf" added)
//   T\Cache.tmp\CachMF\Other\<ext>\<name>.emf        everything else
//
// The folders a process names are removed at unload when they are empty; pictures stay.
#pragma once

#include <windows.h>

#include <mutex>
#include <set>
#include <string>

#include "classlib/CFile.h"
#include "classlib/CString.h"
#include "foundation/DeleteList.h"
#include "foundation/Folders.h"
#include "foundation/StrUtil.h"

// Kinds with a fixed list of extensions (compared lower-cased): pictures that the extension
// cannot draw itself, and the two metafile formats.
BOOL IsImageKind(const CString& path);
BOOL IsMetafileKind(const CString& path);

// The cache name of the document for a picture size: 0 (and anything up to 10) is the
// extension's own size, the viewer asks for 500 and 1000. The folders are created; the file is
// not. When the folders cannot be made, the name lies directly in the temporary folder. Empty
// when there is no usable temporary folder (GetTempFolder).
CString MakeCacheEmfPath(const CString& path, int size);
// The name MakeCacheEmfPath gives when its folders exist, without making or listing any folder:
// for looking whether a picture is there. Empty without a usable temporary folder.
CString CacheEmfName(const CString& path, int size);
// T + name + "\" + every non-empty part, created when missing, with a trailing "\"; T + name
// (no separator) when it can be neither found nor made; empty without a usable temporary folder.
CString GetCacheFolder(LPCWSTR name, LPCWSTR p1, LPCWSTR p2, LPCWSTR p3, LPCWSTR p4);
// The part of a path that names its picture: the path itself up to a display width of 100,
// else its last levels (the grandparent cut to a width of 30).
CString ShortenCachePath(const CString& path);
// The text with the characters that no file name may hold replaced, length kept.
inline CString SafeFileNameOf(const CString& text) { return MakeSafeFileName(text); }

// Deletes an .emf picture whose modification time is more than 5 seconds away from its
// document's. TRUE when nothing was wrong (also when the picture is missing or read-only);
// FALSE for a name that is not ".emf" and when a status or the deletion failed.
BOOL DeleteStaleEmf(const CString& picture, const CString& document);

// The folders that this process's cache names live in, each listed once, removed at the end
// when empty (a folder that still holds pictures stays).
class CacheFolderList : public DelFileE {
public:
    CacheFolderList() = default;
    ~CacheFolderList() override = default;
    // Lists a folder the first time it is named; TRUE when it was new.
    BOOL Add(const CString& folder) override;
    // How many entries the list holds.
    size_t Count();

private:
    std::mutex m_seenLock;
    std::set<std::wstring> m_seen;  // lower-cased, without a trailing separator
};

// The process-wide list behind MakeCacheEmfPath, made on first use.
CacheFolderList& CacheFolderCleanup();

// One source document and the pictures made from it: compares, copies and dates them.
class CacheFile {
public:
    CacheFile() = default;
    virtual ~CacheFile() = default;
    CacheFile(const CacheFile&) = delete;
    CacheFile& operator=(const CacheFile&) = delete;

    // Stores the source and reads its status, unless it is the source already stored; TRUE
    // when the status could be read.
    virtual BOOL SetSource(const CString& source);
    // Deletes a picture (not read-only) that is more than 5 seconds away from the source, or
    // any such picture when the source cannot be read (then FALSE).
    virtual BOOL DropIfStale(const CString& picture, const CString& source);
    virtual BOOL Exists(const CString& path);
    // Copies the source over target, gives it the source's modification time and clears its
    // read-only bit.
    virtual BOOL CopyTo(const CString& target, const CString& source);
    // Gives an existing target the source's modification time.
    virtual BOOL CopyTimeTo(const CString& target, const CString& source);

protected:
    CString m_sourcePath;
    CFileStatus m_status;
    int m_statusValid = 0;
};
