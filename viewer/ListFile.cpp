/*
 * Locates the viewer's list file and works on string lists. GetSideFilePath builds the path from
 * the common documents folder and creates an empty file when none exists. ReadDocumentList and
 * WriteDocumentList load and save the file through the text file helpers. The counted operations
 * remove repeats from, sort or reverse an array, with a Message showing progress for large lists.
 * Removing repeats and sorting build a new array and copy it back; the reverse swaps in place.
 */
#include "viewer/ListFile.h"

#include <shlobj.h>

#include <algorithm>
#include <unordered_set>

#include "classlib/Handles.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "foundation/Split.h"
#include "foundation/TextFile.h"
#include "foundation/Split.h"
#include "viewer/Message.h"

namespace {

const wchar_t kListFileName[] = L"Kalvo.yxd";
const int kGreen = 0x8000;

// The progress of a counted list operation: a text from `shownFrom` items on, a percentage only
// from `minimumTotal` steps on.
class CountedProgress {
public:
    // Below shownFrom items the text stays empty: 999 items with shownFrom 1000 show none.
    CountedProgress(INT_PTR items, LPCWSTR what, INT_PTR shownFrom, int minimumTotal, INT_PTR total) {
        CString text;
        if (items >= shownFrom) text.Format(L"%d%s", static_cast<int>(items), what);
        message_.SetMinimumTotal(minimumTotal);
        message_.SetTextTotal(text, static_cast<int>(total), kGreen);
    }
    void Step() { message_.Step(); }

private:
    Message message_;
};

}  // namespace

std::wstring GetWorkFolder() {
    std::wstring documents = RemoveSeparator(GetShellFolder(CSIDL_COMMON_DOCUMENTS));
    return NormalizeSeparators(documents + L"/Temp/Velmora/", L'\\');
}

std::wstring GetSideFilePath() {
    const std::wstring path = NormalizeSeparators(GetWorkFolder() + L"\\Recent\\" + kListFileName, L'\\');
    if (!FileExistsWS(path.c_str())) {
        const std::wstring folder = GetFolderPartWS(path);
        // CREATE_NEW fails when the file appeared meanwhile, so an existing list is never
        // truncated. The handle closes as soon as created leaves scope, and the path is returned
        // even when creation failed.
        if (FolderExistsWS(folder.c_str()) || CreateFolderTreeWS(folder)) {
            // Nobody else may read or write it before it exists whole (it is empty).
            UniqueFile created(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        }
    }
    return path;
}

std::vector<std::wstring> RemoveDuplicateLines(const std::vector<std::wstring>& lines) {
    std::vector<std::wstring> out;
    std::unordered_set<std::wstring> seen;
    for (const auto& line : lines) {
        // insert's second member is false for a line already seen, so only first occurrences are
        // pushed.
        if (seen.insert(line).second) out.push_back(line);
    }
    return out;
}

BOOL RemoveDuplicatesCounted(CStringArray& items) {
    CountedProgress progress(items.GetSize(), L" 個をチェック中...", 1000, 1000, items.GetSize());
    CStringArray kept;
    std::unordered_set<std::wstring> seen;
    for (const CString& item : items) {
        if (seen.insert(item.str()).second) kept.Add(item);
        progress.Step();
    }
    items.Copy(kept);
    return TRUE;
}

BOOL SortStringsCounted(CStringArray& items) {
    CountedProgress progress(items.GetSize(), L" 個をソート中...", 1000, 1000, items.GetSize());
    CStringArray sorted;
    auto& out = sorted.vec();
    // Each item is placed by binary search into the already sorted output: b, a, b(2) give a, b,
    // b(2).
    for (const CString& item : items) {
        // Before the first item that collates after it: equal items keep their order.
        const auto at = std::upper_bound(out.begin(), out.end(), item,
                                         [](const CString& a, const CString& b) { return a.Collate(b) < 0; });
        out.insert(at, item);
        progress.Step();
    }
    items.Copy(sorted);
    return TRUE;
}

BOOL ReverseStringsCounted(CStringArray& items) {
    const INT_PTR n = items.GetSize();
    CountedProgress progress(n, L" 個を反転中...", 10000, 5000, n / 2);
    // Swaps n/2 pairs; with an odd n the middle item stays, so 5 items swap (0,4) and (1,3).
    for (INT_PTR i = 0; i < n / 2; ++i) {
        std::swap(items[i], items[n - 1 - i]);
        progress.Step();
    }
    return TRUE;
}

CString SortUniqueLines(const CString& text) {
    CStringArray items;
    SplitByString(text, items, L"\r\n");
    // Sorting comes first; removing repeats afterwards keeps first occurrences, so the order stays
    // sorted.
    SortStringsCounted(items);
    RemoveDuplicatesCounted(items);
    CString out;
    for (const CString& item : items) {
        out += item;
        if (!item.str().ends_with(L"\r\n")) out += L"\r\n";
    }
    return out;
}

BOOL ReadDocumentList(const CString& path, CStringArray& paths) {
    // Cleared first, so a failed load leaves no earlier paths behind.
    paths.RemoveAll();
    CString text;
    if (!LoadTextFile(path, text)) return FALSE;
    for (auto& line : RemoveDuplicateLines(SplitWS(text.str(), true, L"\r\n"))) paths.Add(CString(line));
    return TRUE;
}

BOOL WriteDocumentList(const CString& path, const CStringArray& paths) {
    CString text;
    JoinEachEnded(paths, text, L"\r\n");
    return SaveTextFile(path, text, FALSE);
}
