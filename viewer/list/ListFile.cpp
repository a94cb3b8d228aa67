#include "viewer/list/ListFile.h"

#include <shlobj.h>

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "classlib/CFile.h"
#include "classlib/Handles.h"
#include "foundation/FileWait.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "foundation/Report.h"
#include "foundation/Split.h"
#include "foundation/TextFile.h"
#include "thumbext/document/BaseDoc.h"
#include "viewer/list/Message.h"

namespace {

const wchar_t kListFileName[] = L"Kalvo.yxd";
const int kGreen = 0x8000;
const UINT kReadDenyWrite = CFile::modeRead | CFile::shareDenyWrite;  // 32
const size_t kReadPiece = size_t{1} << 20;

// The progress of a counted list operation: a text from `shownFrom` items on, a percentage only
// from `minimumTotal` steps on.
class CountedProgress {
public:
    CountedProgress(INT_PTR items, LPCWSTR what, INT_PTR shownFrom, int minimumTotal, INT_PTR total) {
        CString text;
        if (items >= shownFrom) text.Format(L"%d%s", static_cast<int>(items), what);
        m_message.SetMinimumTotal(minimumTotal);
        m_message.SetTextTotal(text, static_cast<int>(total), kGreen);
    }
    void Step() { m_message.Step(); }

private:
    Message m_message;
};

// The bytes up to the end of their last CR LF (the mark alone when there is none). A
// UTF-16 mark makes the line end the units 0D 0A at a unit's place; in every other text it is the
// bytes 0D 0A, which are no part of a character of code page 932 or UTF-8.
void KeepWholeLines(std::vector<BYTE>& b) {
    const bool little = b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE;
    const bool big = b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF;
    size_t keep = little || big ? 2 : 0;
    if (little || big) {
        const BYTE end[4] = {BYTE(little ? 0x0D : 0), BYTE(little ? 0 : 0x0D), BYTE(little ? 0x0A : 0),
                             BYTE(little ? 0 : 0x0A)};
        for (size_t at = (b.size() & ~size_t{1}); at >= 6; at -= 2) {
            if (std::equal(end, end + 4, b.begin() + static_cast<std::ptrdiff_t>(at - 4))) {
                keep = at;
                break;
            }
        }
    } else {
        for (size_t at = b.size(); at >= 2; --at) {
            if (b[at - 2] == 0x0D && b[at - 1] == 0x0A) {
                keep = at;
                break;
            }
        }
    }
    b.resize(keep);
}

// Up to kListFileReadLimit bytes of the list file, decoded as a document of the thumbnail road
// is; of a longer file, only the lines that end within them. FALSE when the file is missing,
// empty, cannot be opened or read, or the memory is not there.
bool ReadListText(const CString& path, std::wstring& text, ListFileRead& taken) {
    text.clear();
    CFileStatus st;
    if (!CFile::GetStatus(path, st) || st.m_size == 0) return false;
    CFile file;
    if (!FileWait::OpenRead(path, file, kReadDenyWrite)) return false;
    taken.length = file.GetLength();
    taken.cut = taken.length > kListFileReadLimit;
    const size_t want = static_cast<size_t>(std::min<ULONGLONG>(taken.length, kListFileReadLimit));
    std::vector<BYTE> bytes;
    try {
        bytes.resize(want);
    } catch (const std::exception&) {
        return false;
    }
    while (taken.bytesRead < want) {
        const UINT ask = static_cast<UINT>(std::min(want - taken.bytesRead, kReadPiece));
        const UINT got = file.Read(bytes.data() + taken.bytesRead, ask);
        taken.bytesRead += got;
        if (got < ask) break;
    }
    file.Close();
    // A list with a gap where the read failed is worse than none: the viewer writes it back.
    if (taken.bytesRead != want) return false;
    if (taken.cut) {
        ReportLogLine(L"List file longer than " + std::to_wstring(kListFileReadLimit) +
                      L" bytes, the rest ignored  " + path.str());
        // The line that the limit cuts belongs to the rest.
        KeepWholeLines(bytes);
    }
    return DecodeDocumentBytes(std::move(bytes), false, text) != FALSE;
}

}  // namespace

std::wstring GetWorkFolder() {
    std::wstring documents = RemoveSeparator(GetShellFolder(CSIDL_COMMON_DOCUMENTS));
    return NormalizeSeparators(documents + L"/Temp/Velmora/", L'\\');
}

std::wstring GetSideFilePath() {
    const std::wstring path = NormalizeSeparators(GetWorkFolder() + L"\\Recent\\" + kListFileName, L'\\');
    if (!FileExistsWS(path.c_str())) {
        const std::wstring folder = GetFolderPartWS(path);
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
    for (INT_PTR i = 0; i < n / 2; ++i) {
        std::swap(items[i], items[n - 1 - i]);
        progress.Step();
    }
    return TRUE;
}

CString SortUniqueLines(const CString& text) {
    CStringArray items;
    SplitByString(text, items, L"\r\n");
    SortStringsCounted(items);
    RemoveDuplicatesCounted(items);
    CString out;
    for (const CString& item : items) {
        out += item;
        if (!item.str().ends_with(L"\r\n")) out += L"\r\n";
    }
    return out;
}

BOOL ReadDocumentList(const CString& path, CStringArray& paths, ListFileRead* read) {
    paths.RemoveAll();
    ListFileRead taken;
    std::wstring text;
    const bool ok = ReadListText(path, text, taken);
    if (read) *read = taken;
    if (!ok) return FALSE;
    std::vector<std::wstring> lines = SplitWS(text, true, L"\r\n");
    std::wstring().swap(text);
    // The lines move into the list; the first of equal lines stays. The list never grows past
    // its reserve, so the views of the lines kept stay on their texts.
    paths.vec().reserve(lines.size());
    std::unordered_set<std::wstring_view> seen;
    seen.reserve(lines.size());
    for (std::wstring& line : lines) {
        if (seen.count(line)) continue;
        paths.Add(CString(std::move(line)));
        seen.insert(paths[paths.GetSize() - 1].str());
    }
    return TRUE;
}

BOOL WriteDocumentList(const CString& path, const CStringArray& paths) {
    CString text;
    JoinEachEnded(paths, text, L"\r\n");
    return SaveTextFile(path, text, FALSE);
}
