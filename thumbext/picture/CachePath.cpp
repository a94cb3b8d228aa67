/*
 * Builds the names of cached EMF pictures and the folders that hold them, and compares or copies
 * pictures against their documents by modification time. CacheEmfPathOf builds a name from the
 * document's kind, its shortened path and the picture size. When asked, it creates the folders
 * through CacheFolderIn and hands each cache folder it names to the process-wide
 * CacheFolderCleanup list, which keeps one entry per folder. DeleteStaleEmf and CacheFile treat a
 * picture as out of date when its modification time is more than kSameTimeSeconds from its
 * document's. CacheFile keeps the status of the last source it was given, so its methods read each
 * source path's status once.
 */
#include "thumbext/picture/CachePath.h"

#include <cstdlib>

#include "foundation/FileTimes.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"

namespace {

const wchar_t kCacheRoot[] = L"Cache.tmp";
const wchar_t kCacheBase[] = L"CachMF";

// Widths above which a path, and a grandparent folder, are cut for the picture's name.
const int kFullPathWidth = 100;
const int kGrandparentWidth = 30;

// Pictures kept apart from each other beyond this many seconds count as different versions.
const __time64_t kSameTimeSeconds = 5;

// Walks a nullptr-ended array of lower-case names; the path's extension is lower-cased first, so
// "Photo.PNG" matches "png".
BOOL ExtensionIn(const CString& path, const wchar_t* const* names) {
    const CString ext = GetExtensionLower(path);
    for (const wchar_t* const* n = names; *n; ++n)
        if (ext == *n) return TRUE;
    return FALSE;
}

// The unsigned cast puts 0 through 10 into the folder of the extension's own size; other sizes
// become five-digit names, so 500 gives "00500" and 1000 gives "01000".
CString SizeFolder(int size) {
    if (static_cast<unsigned int>(size) <= 10) return L"00256";
    CString z;
    z.Format(L"%05d", size);
    return z;
}

CString CacheExtensionFolder(const CString& path) {
    CString ext = GetExtension(path);
    if (ext == L"???") ext = L"___";
    ext.MakeLower();
    return ext;
}

// Only folders inside the cache tree under the temporary folder `temp` are listed for removal:
// after a fall-back the name's folder is the temporary folder itself, which is not ours to remove.
void ListFolderOf(const CString& name, const CString& temp) {
    const CString folder = GetFolderPart(name);
    // With temp "C:\T\" the root is "C:\T\Cache.tmp\": a folder is listed only when it is longer
    // and starts with it, ignoring case. The fall-back name "C:\T\Cache.tmpX.emf" has a shorter
    // folder part, so it is skipped.
    const CString root = temp + kCacheRoot + L"\\";
    if (folder.GetLength() <= root.GetLength() || folder.Left(root.GetLength()).CompareNoCase(root) != 0)
        return;
    CacheFolderCleanup().Add(folder);
}

__time64_t Distance(__time64_t a, __time64_t b) { return a > b ? a - b : b - a; }

// GetCacheFolder under the temporary folder `temp`; with `create` off, the folder's name alone,
// whether it exists or not.
// Empty without a usable temporary folder: the cache is never made anywhere else.
CString CacheFolderIn(const CString& temp, LPCWSTR name, LPCWSTR p1, LPCWSTR p2, LPCWSTR p3, LPCWSTR p4,
                      bool create = true) {
    if (temp.IsEmpty()) return CString();
    CString folder = temp + name;
    // Null and empty parts are skipped, so the older image layout, which passes "" as its last
    // part, gets one level fewer.
    for (LPCWSTR part : {p1, p2, p3, p4})
        if (part && *part) folder += CString(L"\\") + part;
    if (!create) return folder + L"\\";
    CFileStatus st;
    // A file that is not a directory but has the folder's name counts as missing, so
    // CreateFolderTree is tried.
    const BOOL present = CFile::GetStatus(folder, st) && (st.m_attribute & FILE_ATTRIBUTE_DIRECTORY);
    if (present || CreateFolderTree(folder)) return folder + L"\\";
    // This fall-back has no separator, so the caller's file name is joined directly to the name
    // after temp.
    return temp + name;
}

}  // namespace

BOOL IsImageKind(const CString& path) {
    static const wchar_t* const kImages[] = {L"bmp", L"tga", L"zev", L"zof", L"jpg", L"pcx", L"ppm", L"pgm",
                                             L"pbm", L"png", L"tif", L"voh", L"wuv", L"mub", nullptr};
    return ExtensionIn(path, kImages);
}

BOOL IsMetafileKind(const CString& path) {
    static const wchar_t* const kMetafiles[] = {L"emf", L"wmf", nullptr};
    return ExtensionIn(path, kMetafiles);
}

// ---- names -----------------------------------------------------------------------------------

CString GetCacheFolder(LPCWSTR name, LPCWSTR p1, LPCWSTR p2, LPCWSTR p3, LPCWSTR p4) {
    return CacheFolderIn(GetTempFolder(), name, p1, p2, p3, p4);
}

CString ShortenCachePath(const CString& path) {
    // Example: name width 20, parent 15, grandparent 40 cut to 30 gives 65, under 100, so the
    // result is g\p\n. A name of width 90 with a parent of 15 reaches 105, so only the name is
    // returned. Separators are not counted.
    if (DisplayWidth(path) <= kFullPathWidth) return path;
    const CString n = GetFileNamePart(path);
    const CString parent = GetFolderPart(path);
    const CString p = GetFileNamePart(parent);
    CString g = GetFileNamePart(GetFolderPart(parent));
    if (DisplayWidth(g) > kGrandparentWidth) g = TruncateToWidth(g, kGrandparentWidth, L' ');
    const int wn = DisplayWidth(n), wp = DisplayWidth(p), wg = DisplayWidth(g);
    if (wn + wp + wg >= kFullPathWidth) return wn + wp >= kFullPathWidth ? n : p + L"\\" + n;
    return g + L"\\" + p + L"\\" + n;
}

namespace {

// MakeCacheEmfPath, or with `create` off CacheEmfName: the same names, without a folder made or
// listed.
CString CacheEmfPathOf(const CString& path, int size, bool create) {
    // Makes the process-wide list before any folder is listed; the name-only form does not touch
    // it.
    if (create) CacheFolderCleanup();
    const CString ext = CacheExtensionFolder(path);
    const CString name = SafeFileNameOf(ShortenCachePath(path));
    // Asked once for the whole name: the long form looks up every level of the folder.
    const CString temp = GetTempFolder();
    // Without a temporary folder no name is built at all, which matches CacheFolderIn's empty
    // result.
    if (temp.IsEmpty()) return CString();
    auto list = [&](const CString& named) {
        if (create) ListFolderOf(named, temp);
    };

    if (IsImageKind(path)) {
        const CString z = SizeFolder(size);
        const CString first =
            CacheFolderIn(temp, kCacheRoot, kCacheBase, L"DIB", ext, z, create) + name + L".emf";
        // Lists the size folder that holds the picture and, through its folder part, the extension
        // folder above it, so both can go at unload when empty.
        list(first);
        list(GetFolderPart(first));
        // The current layout wins when its file exists. Otherwise the older layout is tried, which
        // has no extension level and uses the unshortened path as its name. When neither exists,
        // the current name is returned so that new pictures go there.
        if (FileExists(first)) return first;
        // Pictures written before the extension level existed lie directly in the size folder.
        const CString older = CacheFolderIn(temp, kCacheRoot, kCacheBase, L"DIB", z, L"", create) +
                              SafeFileNameOf(path) + L".emf";
        list(older);
        return FileExists(older) ? older : first;
    }
    if (IsMetafileKind(path)) {
        // A metafile keeps its own name, which already ends in its extension, so no ".emf" is
        // added.
        const CString r = CacheFolderIn(temp, kCacheRoot, kCacheBase, L"_MF", ext, L"", create) + name;
        list(r);
        return r;
    }
    const CString r =
        CacheFolderIn(temp, kCacheRoot, kCacheBase, L"Other", ext, L"", create) + name + L".emf";
    list(r);
    return r;
}

}  // namespace

CString MakeCacheEmfPath(const CString& path, int size) { return CacheEmfPathOf(path, size, true); }

CString CacheEmfName(const CString& path, int size) { return CacheEmfPathOf(path, size, false); }

// ---- clean-up list ----------------------------------------------------------------------------

BOOL CacheFolderList::Add(const CString& folder) {
    // The trailing separator is dropped and the key is lower-cased, so "C:\T\A\" and "c:\t\a"
    // count as one folder; DelFileE still gets the caller's spelling. An empty key is refused.
    CString key = RemoveLastSeparator(folder);
    if (key.IsEmpty()) return FALSE;
    key.MakeLower();
    std::lock_guard<std::mutex> guard(m_seenLock);
    // The insert under m_seenLock decides whether the folder is new, so a second caller naming the
    // same folder gets FALSE and adds nothing.
    if (!m_seen.insert(key.str()).second) return FALSE;
    return DelFileE::Add(folder);
}

size_t CacheFolderList::Count() {
    std::lock_guard<std::mutex> guard(m_seenLock);
    return static_cast<size_t>(m_paths.GetSize());
}

CacheFolderList& CacheFolderCleanup() {
    // A function-local static is built once, on the first call, even when several threads call at
    // the same time.
    static CacheFolderList list;
    return list;
}

// ---- time comparisons -----------------------------------------------------------------------

BOOL DeleteStaleEmf(const CString& picture, const CString& document) {
    // Non-EMF names are refused before any file access, and a read-only picture is kept. Example:
    // a document modified at 1000 s and a picture at 1007 s are 7 apart, more than 5, so Remove's
    // result is returned; a picture at 1004 is kept.
    if (GetExtension(picture).CompareNoCase(L"emf") != 0) return FALSE;
    if (!FileExistsNetAware(picture)) return TRUE;
    CFileStatus pic, doc;
    if (!CFile::GetStatus(picture, pic)) return FALSE;
    if (pic.m_attribute & FILE_ATTRIBUTE_READONLY) return TRUE;
    if (!CFile::GetStatus(document, doc)) return FALSE;
    if (Distance(doc.m_mtime.GetTime(), pic.m_mtime.GetTime()) > kSameTimeSeconds)
        return CFile::Remove(picture);
    return TRUE;
}

BOOL CacheFile::SetSource(const CString& source) {
    // A repeated path returns the stored validity without reading again, so a source that changed
    // since keeps its first status until a different source is set.
    if (source == m_sourcePath) return m_statusValid;
    m_sourcePath = source;
    // The status is cleared before the read, so a failed read keeps no fields of the previous
    // source.
    m_status = CFileStatus();
    m_statusValid = CFile::GetStatus(source, m_status) ? 1 : 0;
    return m_statusValid;
}

BOOL CacheFile::DropIfStale(const CString& picture, const CString& source) {
    const BOOL valid = SetSource(source);
    CFileStatus pic;
    // Only an existing picture that is neither read-only nor a directory is ever deleted.
    const BOOL removable = CFile::GetStatus(picture, pic) && !(pic.m_attribute & FILE_ATTRIBUTE_READONLY) &&
                           !(pic.m_attribute & FILE_ATTRIBUTE_DIRECTORY);
    if (!valid) {
        // When the source cannot be read, FALSE is returned whatever the deletion gives.
        if (removable) CFile::Remove(picture);
        return FALSE;
    }
    if (removable && Distance(m_status.m_mtime.GetTime(), pic.m_mtime.GetTime()) > kSameTimeSeconds)
        return CFile::Remove(picture);
    return TRUE;
}

BOOL CacheFile::Exists(const CString& path) { return FileExists(path); }

BOOL CacheFile::CopyTo(const CString& target, const CString& source) {
    if (!SetSource(source) || target.IsEmpty()) return FALSE;
    // Passing FALSE lets CopyFileW overwrite an existing target.
    if (!CopyFileW(source, target, FALSE)) return FALSE;
    CFileStatus st;
    if (!CFile::GetStatus(target, st)) return FALSE;
    // The copy takes the modification time that SetSource read, so DropIfStale finds it within 5
    // seconds of its source and keeps it.
    st.m_ctime = CTime();
    st.m_atime = CTime();
    st.m_mtime = m_status.m_mtime;
    st.m_attribute &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    CFileException error;
    return CFile::SetStatus(target, st, &error);
}

BOOL CacheFile::CopyTimeTo(const CString& target, const CString& source) {
    // Requires a readable source and an existing target; CopyModifiedTime then sets the time.
    if (!SetSource(source) || target.IsEmpty() || !Exists(target)) return FALSE;
    return CopyModifiedTime(target, source);
}
