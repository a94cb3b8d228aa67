/*
 * Builds the viewer's document list in two timed passes. FillDocumentList first makes one DImageS
 * record per path. For a path with no cache picture, it records an icon picture under a suffixed
 * name while a count budget and the pass time last. It then adds each path's text to the list,
 * with its cache picture, the recorded icon picture or the shell icon. Recorded names, and the
 * folders of those that succeed, go into one deletion list for the program's run. The horizontal
 * extent comes from a rough average-width estimate or from MeasureTextExtent.
 */
#include "viewer/DocumentList.h"

#include <shellapi.h>

#include <algorithm>

#include "classlib/AppCore.h"
#include "classlib/CDC.h"
#include "foundation/DeleteList.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "thumbext/picture/CachePath.h"
#include "thumbext/picture/MetaFile.h"
#include "viewer/ODListBox.h"
#include "viewer/ShellPicture.h"

namespace {

const int kMaxIndent = 50;
const RECT kIconPictureRect = {0, 0, 100, 100};

// The smaller of the two wrapped unsigned differences, so a tick count that wrapped past zero
// still gives a small value: since 0xFFFFFF00 and now 0x100 give 0x200.
DWORD Elapsed(DWORD since) {
    const DWORD a = GetTickCount() - since, b = since - GetTickCount();
    return std::min(a, b);
}

// The deletion list of the icon pictures, emptied when the program ends.
DelFileE& IconPictures() {
    // Built on first use and kept to the program's end, so the names gathered by every fill go
    // into one list.
    static DelFileE list;
    return list;
}

// Records the record's drawing (thumbnail or icon) into an EMF of the given name.
bool RecordIconPicture(DImageS& record, const CString& name) {
    MetaFile picture(MetaFile::kEmf);
    // When the file cannot be created nothing is drawn, and false keeps the caller from counting
    // it against the budget.
    if (!picture.Create(AfxGetMainWnd(), kIconPictureRect, name)) return false;
    record.Draw(picture.GetRefDC(), kIconPictureRect);
    picture.Close();
    return true;
}

}  // namespace

// With keepFullPath false, "C:\Pics\cat.png" becomes "cat.png"; a path with no separator reaches
// the placeholder, whose leading '?' sends it back to the whole path.
CString DocumentListText(const CString& path, bool keepFullPath, bool indent) {
    CString text = path;
    if (!keepFullPath) {
        const std::wstring& p = path.str();
        size_t at = p.find_last_of(L'\\');
        if (at == std::wstring::npos) at = p.find_last_of(L'/');
        const std::wstring name = at == std::wstring::npos ? std::wstring(L"????????.???") : p.substr(at + 1);
        text = (name.empty() || name[0] == L'?') ? path : CString(name);
    }
    if (indent && FolderExists(RemoveLastSeparator(path))) {
        const std::wstring& p = path.str();
        int blanks = 0;
        // Example: "C:\Data\Pics\" has '\' at 2, 7 and 12; the last is excluded, so it gets 2
        // blanks.
        for (size_t i = 2; i + 1 < p.size(); ++i)
            if (p[i] == L'\\') ++blanks;
        text = CString(std::wstring(static_cast<size_t>(std::min(blanks, kMaxIndent)), L' ')) + text;
    }
    return text;
}

BOOL FillDocumentList(const CStringArray& paths, ListBoxDocMF& list, CArray<DImageS>& pictures,
                      bool keepFullPaths, bool indentFolders) {
    DelFileE& recorded = IconPictures();
    pictures.RemoveAll();
    int budget = kIconPictureBudget;
    DWORD start = GetTickCount();
    for (const CString& path : paths) {
        DImageS record(path);
        // The same size-1000 cache name that the second pass looks up, so a cache picture made
        // earlier stops a new recording.
        const CString cache = MakeCacheEmfPath(path, 1000);
        if (!FileExistsNetAware(cache) && budget > 0 && Elapsed(start) < kPicturePassMs) {
            const CString name = cache + kIconPictureSuffix;
            // The name joins the deletion list before recording, so a file left by a failed
            // recording is removed at the end too; its folder joins only after a success.
            recorded.Add(name);
            if (RecordIconPicture(record, name)) {
                --budget;
                recorded.Add(GetFolderPart(name));
            }
        }
        pictures.Add(std::move(record));
    }

    start = GetTickCount();
    list.Clear();
    int longest = 0;
    // Both bounds agree because the first pass adds one record per path; list item i therefore
    // stands for paths[i].
    for (INT_PTR i = 0; i < pictures.GetSize() && i < paths.GetSize(); ++i) {
        const CString& path = paths[i];
        const CString text = DocumentListText(path, keepFullPaths, indentFolders);
        longest = std::max(longest, text.GetLength());
        list.AddDocument(text, path);
        // Once the pass runs past its time, later items still get their text but neither picture
        // nor icon.
        if (Elapsed(start) > kPicturePassMs) continue;
        CString picture = MakeCacheEmfPath(path, 1000);
        // No cache picture: the icon picture recorded in the first pass is tried under its
        // suffixed name.
        if (!FileExistsNetAware(picture)) picture += kIconPictureSuffix;
        if (FileExistsNetAware(picture))
            list.SetPicture(static_cast<int>(i), picture);
        else
            list.SetIcon(static_cast<int>(i), GetShellIcon(path));
    }

    // Zero means no item has any text. Otherwise the estimate uses the average character width: 7
    // pixels and 40 characters give 7 * 40 * 0.8 = 224.
    if (longest == 0) {
        MeasureTextExtent(list);
    } else if (list.GetSafeHwnd()) {
        // The context's own font, not the list's: a rough extent from the average width.
        CClientDC dc(&list);
        TEXTMETRICW tm = {};
        dc.GetTextMetrics(&tm);
        list.SetHorizontalExtent(static_cast<int>(tm.tmAveCharWidth * longest * 0.8));
    }
    return TRUE;
}

BOOL MeasureTextExtent(CListBox& list) {
    if (!list.GetSafeHwnd()) return FALSE;
    CClientDC dc(&list);
    const HFONT font = list.GetFont();
    // The list's own font is selected so the extents match what the list draws; the previous font
    // goes back before the context ends.
    const HGDIOBJ old = font ? dc.SelectObject(static_cast<HGDIOBJ>(font)) : nullptr;
    int widest = 0;
    const int count = list.GetCount();
    for (int i = 0; i < count; ++i) {
        CString text;
        list.GetText(i, text);
        text.TrimRight(L' ');
        widest = std::max(widest, static_cast<int>(dc.GetTextExtent(text).cx));
    }
    if (old) dc.SelectObject(old);
    // Example: widest text 300, edge 2, scroll bar 17 give 300 + 4 + 17 = 321.
    list.SetHorizontalExtent(widest + 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL));
    return TRUE;
}
