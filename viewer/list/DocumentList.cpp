#include "viewer/list/DocumentList.h"

#include <shellapi.h>

#include <algorithm>

#include "classlib/AppCore.h"
#include "classlib/CDC.h"
#include "foundation/DeleteList.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "thumbext/picture/CachePath.h"
#include "thumbext/picture/MetaFile.h"
#include "viewer/list/ODListBox.h"
#include "viewer/pictures/ShellPicture.h"

namespace {

const int kMaxIndent = 50;
const INT_PTR kTopIndexStep = 256;
const RECT kIconPictureRect = {0, 0, 100, 100};

FillClock g_clock = nullptr;
FillWork g_work;

DWORD Now() { return g_clock ? g_clock() : GetTickCount(); }

// Unsigned differences: right also across the tick count's wrap.
DWORD Elapsed(DWORD since) {
    const DWORD now = Now();
    return std::min(now - since, since - now);
}

// The deletion list of the icon pictures, emptied when the program ends.
DelFileE& IconPictures() {
    static DelFileE list;
    return list;
}

// Records the record's drawing (thumbnail or icon) into an EMF of the given name.
bool RecordIconPicture(DImageS& record, const CString& name) {
    MetaFile picture(MetaFile::kEmf);
    if (!picture.Create(AfxGetMainWnd(), kIconPictureRect, name)) return false;
    record.Draw(picture.GetRefDC(), kIconPictureRect);
    picture.Close();
    return true;
}

}  // namespace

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
        for (size_t i = 2; i + 1 < p.size(); ++i)
            if (p[i] == L'\\') ++blanks;
        text = CString(std::wstring(static_cast<size_t>(std::min(blanks, kMaxIndent)), L' ')) + text;
    }
    return text;
}

const FillWork& LastFillWork() { return g_work; }

void SetFillClock(FillClock clock) { g_clock = clock; }

BOOL FillDocumentList(const CStringArray& paths, ListBoxDocMF& list, CArray<DImageS>& pictures,
                      bool keepFullPaths, bool indentFolders) {
    DelFileE& recorded = IconPictures();
    g_work = FillWork();
    pictures.RemoveAll();
    pictures.vec().reserve(static_cast<size_t>(paths.GetSize()));

    // First pass: a record per path; inside the time and the budget, the cache picture is
    // looked for and, when missing, an icon picture recorded.
    int budget = kIconPictureBudget;
    DWORD start = Now();
    for (const CString& path : paths) {
        DImageS record(path);
        if (budget > 0 && Elapsed(start) < kPicturePassMs) {
            const CString cache = CacheEmfName(path, 1000);
            ++g_work.first.cacheNames;
            if (!cache.IsEmpty() && !PictureFileExists(cache)) {
                const CString name = cache + kIconPictureSuffix;
                recorded.Add(name);
                // The recording makes the picture's folder; it goes at the end when empty.
                recorded.Add(GetFolderPart(name));
                if (RecordIconPicture(record, name)) {
                    --budget;
                    ++g_work.first.recorded;
                }
            }
        }
        pictures.Add(std::move(record));
        ++g_work.first.entries;
    }
    g_work.first.milliseconds = Elapsed(start);

    // Second pass: every item into the list, then, from the first item on and inside the time,
    // each item's picture or icon. The items come first: adding them costs little, but for a list
    // of a hundred thousand documents it costs as much as the pictures may, and the pictures that
    // matter are those of the first items, which the list shows.
    start = Now();
    // Drawn once when it is full: a list shown on the screen would otherwise redraw itself and
    // its scroll bar for every item added.
    const bool shown = list.GetSafeHwnd() != nullptr;
    if (shown) list.SetRedraw(FALSE);
    list.Clear();
    int longest = 0;
    const INT_PTR count = std::min(pictures.GetSize(), paths.GetSize());
    for (INT_PTR i = 0; i < count; ++i) {
        const CString text = DocumentListText(paths[i], keepFullPaths, indentFolders);
        longest = std::max(longest, text.GetLength());
        list.AddDocument(text, paths[i]);
        ++g_work.second.entries;
        // A list whose items have heights of their own finds an item's place by adding up the
        // heights from its top item down; kept near the end while it grows, adding an item costs
        // the same at the hundred-thousandth item as at the tenth.
        if (shown && i % kTopIndexStep == kTopIndexStep - 1)
            list.SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(i));
    }
    for (INT_PTR i = 0; i < count && Elapsed(start) <= kPicturePassMs; ++i) {
        const CString& path = paths[i];
        CString picture = CacheEmfName(path, 1000);
        ++g_work.second.cacheNames;
        if (!picture.IsEmpty() && !PictureFileExists(picture)) picture += kIconPictureSuffix;
        if (!picture.IsEmpty() && PictureFileExists(picture)) {
            list.SetPicture(static_cast<int>(i), picture);
            ++g_work.second.pictures;
        } else {
            list.SetIcon(static_cast<int>(i), GetShellIcon(path));
            ++g_work.second.icons;
        }
    }

    if (shown) {
        list.SendMessage(LB_SETTOPINDEX, 0);
        list.SetRedraw(TRUE);
        list.Invalidate();
    }
    if (longest == 0) {
        MeasureTextExtent(list);
    } else if (list.GetSafeHwnd()) {
        // The context's own font, not the list's: a rough extent from the average width.
        CClientDC dc(&list);
        TEXTMETRICW tm = {};
        dc.GetTextMetrics(&tm);
        list.SetHorizontalExtent(static_cast<int>(tm.tmAveCharWidth * longest * 0.8));
    }
    g_work.second.milliseconds = Elapsed(start);
    return TRUE;
}

BOOL MeasureTextExtent(CListBox& list) {
    if (!list.GetSafeHwnd()) return FALSE;
    CClientDC dc(&list);
    const HFONT font = list.GetFont();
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
    list.SetHorizontalExtent(widest + 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL));
    return TRUE;
}
