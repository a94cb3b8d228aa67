#include "foundation/DeleteList.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "classlib/CFile.h"
#include "classlib/CFileFind.h"
#include "classlib/Handles.h"
#include "foundation/FileAccess.h"
#include "foundation/FileStat.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "foundation/Report.h"
#include "foundation/Split.h"
#include "foundation/StrUtil.h"

namespace {

// The folder a listing or an emptiness test looks at: the path itself when it is a folder,
// else its folder part.
std::wstring FolderOf(const std::wstring& path) {
    std::wstring p = RemoveSeparator(path);
    if (F_Stat(p.c_str()).IsFolder()) return p;
    return GetFolderPartWS(p);
}

// TRUE when the search finds nothing besides "." and "..".
BOOL FindsOnlyDots(const std::wstring& spec) {
    CFileFind ff;
    BOOL more = ff.FindFile(spec.c_str());
    while (more) {
        more = ff.FindNextFile();
        if (!ff.IsDots()) return FALSE;
    }
    return TRUE;
}

// ---- reaching a path without links ----------------------------------------------------------

// The path the system resolves an open handle to, in the drive-letter form the caller uses.
std::wstring FinalPathOf(HANDLE h) {
    std::wstring buf(600, L'\0');
    for (int round = 0; round < 2; ++round) {
        DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return std::wstring();
        if (n < buf.size()) {
            buf.resize(n);
            if (buf.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + buf.substr(7);
            if (buf.compare(0, 4, L"\\\\?\\") == 0) return buf.substr(4);
            return buf;
        }
        buf.assign(n + 1, L'\0');
    }
    return std::wstring();
}

// The full, long form of a path as written, without resolving any link.
std::wstring ExpectedPathOf(const std::wstring& path) {
    std::wstring full(MAX_PATH * 2, L'\0');
    DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0 || n >= full.size()) return std::wstring();
    full.resize(n);
    std::wstring lng(MAX_PATH * 2, L'\0');
    n = GetLongPathNameW(full.c_str(), lng.data(), static_cast<DWORD>(lng.size()));
    if (n > 0 && n < lng.size()) {
        lng.resize(n);
        full = lng;
    }
    return RemoveSeparator(full);
}

bool SamePathText(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Opens the entry itself (never a link's target) and keeps the handle only when the entry is
// no link and no level above it is one: the name the system resolves the handle to must be the
// name we were given. `access` is what the caller will do with the handle.
UniqueFile OpenWithoutLinks(const std::wstring& path, DWORD access) {
    std::wstring expected = ExpectedPathOf(RemoveSeparator(path));
    if (expected.empty()) return UniqueFile();
    UniqueFile h(CreateFileW(expected.c_str(), access | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return h;
    BY_HANDLE_FILE_INFORMATION info{};
    bool plain = GetFileInformationByHandle(h.get(), &info) &&
                 !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                 SamePathText(FinalPathOf(h.get()), expected);
    if (!plain) return UniqueFile();
    return h;
}

bool ReachedWithoutLinks(const std::wstring& path) { return OpenWithoutLinks(path, 0).valid(); }

// Deletes a plain file, or an empty folder, through a handle that was checked not to lead
// through a link, so a link put in place after the check cannot redirect the deletion.
void RemoveWithoutLinks(const std::wstring& path, bool folder) {
    const UniqueFile h = OpenWithoutLinks(path, DELETE);
    if (!h) return;
    if (folder && !IsEmptyFolderWS(path.c_str())) return;
    FILE_DISPOSITION_INFO disposition{TRUE};
    SetFileInformationByHandle(h.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

// ---- the clean-up lists ---------------------------------------------------------------------

// What makes a file a clean-up candidate, given its required age in seconds.
using CleanupRule = bool (*)(const std::wstring& path, __time64_t now, __int64 ageSeconds);

// A static list of a clean-up: it works without links and, at exit, deletes only what still
// meets the rule that put it on the list. A log file of the same hour of an earlier year has
// the name of the current one, and records appended to it this hour must not go with it.
class CleanupList : public DelFF_E {
public:
    explicit CleanupList(CleanupRule rule) : DelFF_E(NoLinks{}), rule_(rule) {}
    ~CleanupList() override {
        CopyPairs();
        DeleteAll();
    }

    // The path with the age it must still have when the list acts (the greater of two asks).
    void AddAged(const std::wstring& path, __int64 ageSeconds) {
        std::lock_guard<std::mutex> guard(agesLock_);
        auto it = ages_.find(path);
        if (it == ages_.end() || ageSeconds > it->second) ages_[path] = ageSeconds;
    }

    BOOL DeleteAll() override {
        __time64_t now = _time64(nullptr);
        std::vector<std::wstring> keep;
        {
            std::lock_guard<std::mutex> guard(agesLock_);
            for (const auto& [path, age] : ages_)
                if (rule_(path, now, age)) keep.push_back(path);
            ages_.clear();
        }
        AddFiles(keep);
        return DelFF_E::DeleteAll();
    }

private:
    CleanupRule rule_;
    std::mutex agesLock_;
    std::map<std::wstring, __int64> ages_;
};

bool IsOldEnough(const F_Stat& st, __time64_t now, __int64 seconds) {
    return !st.Failed() && now - st.GetMTime() >= seconds;
}

bool StaleEmptyRule(const std::wstring& p, __time64_t now, __int64 ageSeconds) {
    F_Stat st(p.c_str());
    return st.IsFile() && st.GetSize() == 0 && IsOldEnough(st, now, ageSeconds);
}

bool OldFileRule(const std::wstring& p, __time64_t now, __int64 ageSeconds) {
    // Attributes that cannot be read count as read-only.
    F_Attribute attr(p);
    if (attr.IsMissing() || attr.Has(FILE_ATTRIBUTE_READONLY)) return false;
    return IsOldEnough(F_Stat(p.c_str()), now, ageSeconds);
}

// Puts the matches of path's pattern that meet the rule on the list; TRUE when none did.
BOOL CleanUpBeside(const wchar_t* path, CleanupList& list, CleanupRule rule, __int64 ageSeconds) {
    std::wstring p = path ? path : L"";
    __time64_t now = _time64(nullptr);
    std::wstring pattern = GetBaseNameSz(p.c_str()) + L"*." + GetExtensionSz(p.c_str());
    std::wstring folder = GetFolderPartSz(p.c_str());
    // A folder that other users can write may have been made a link to somewhere else.
    if (!ReachedWithoutLinks(folder)) return TRUE;
    std::vector<std::wstring> candidates = FilterFilesByPattern(ListFolderOf(folder.c_str(), TRUE), pattern);
    BOOL none = TRUE;
    for (const auto& c : candidates) {
        if (F_Attribute(c).Has(FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        if (!rule(c, now, ageSeconds)) continue;
        list.AddAged(c, ageSeconds);
        none = FALSE;
    }
    return none;
}

}  // namespace

// ---- DelFF_E -------------------------------------------------------------------------------

DelFF_E::~DelFF_E() {
    CopyPairs();
    DeleteAll();
}

BOOL DelFF_E::AddFile(const std::wstring& path) {
    std::lock_guard<std::mutex> guard(lock_);
    paths_.push_back(path);
    return TRUE;
}

BOOL DelFF_E::AddFile(const wchar_t* path) { return AddFile(std::wstring(path ? path : L"")); }

BOOL DelFF_E::AddFiles(std::vector<std::wstring>& paths) {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& p : paths) paths_.push_back(std::move(p));
    paths.clear();
    return TRUE;
}

BOOL DelFF_E::AddPair(const std::wstring& path, const std::wstring& target) {
    std::lock_guard<std::mutex> guard(lock_);
    paths_.push_back(path);
    if (targets_.size() < paths_.size()) targets_.resize(paths_.size());
    targets_[paths_.size() - 1] = target;
    return TRUE;
}

BOOL DelFF_E::CopyPairs() {
    std::lock_guard<std::mutex> guard(lock_);
    size_t n = std::min(paths_.size(), targets_.size());
    for (size_t i = 0; i < n; ++i) {
        const std::wstring& target = targets_[i];
        if (paths_[i].empty() || target.empty() || !FileExistsWS(paths_[i].c_str())) continue;
        if (!CopyFileTo(paths_[i].c_str(), target.c_str(), FALSE)) paths_[i].clear();
    }
    targets_.clear();
    return TRUE;
}

BOOL DelFF_E::DeleteAll() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::wstring> order = std::move(paths_);
    paths_.clear();
    // Descending order puts a folder's contents before the folder itself.
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    std::reverse(order.begin(), order.end());
    for (const auto& entry : order) {
        std::wstring p = RemoveSeparator(entry);
        if (p.empty() || !FileExistsWS(p.c_str())) continue;
        bool folder = F_Stat(p.c_str()).IsFolder() != FALSE;
        if (noLinks_) {
            RemoveWithoutLinks(p, folder);
        } else if (folder) {
            if (IsEmptyFolderWS(p.c_str())) _wrmdir(p.c_str());
        } else {
            _wremove(p.c_str());
        }
    }
    return TRUE;
}

// ---- DelFileE ------------------------------------------------------------------------------

DelFileE::~DelFileE() {
    CopyPairs();
    DeleteAll();
}

BOOL DelFileE::Add(const CString& path) {
    std::lock_guard<std::mutex> guard(lock_);
    paths_.Add(CString(RemoveSeparator(path.str())));
    return TRUE;
}

BOOL DelFileE::AddAll(const CStringArray& paths) {
    std::lock_guard<std::mutex> guard(lock_);
    paths_.Append(paths);
    return TRUE;
}

BOOL DelFileE::AddPair(const CString& path, const CString& target) {
    std::lock_guard<std::mutex> guard(lock_);
    INT_PTR at = paths_.Add(path);
    targets_.SetAtGrow(at, target);
    return TRUE;
}

BOOL DelFileE::CopyPairs() {
    std::lock_guard<std::mutex> guard(lock_);
    INT_PTR n = std::min(paths_.GetSize(), targets_.GetSize());
    for (INT_PTR i = 0; i < n; ++i) {
        const CString& path = paths_[i];
        const CString& target = targets_[i];
        if (path.IsEmpty() || target.IsEmpty() || !FileExists(path, FALSE)) continue;
        if (!CopyFileW(path, target, FALSE)) paths_[i].Empty();
    }
    targets_.RemoveAll();
    return TRUE;
}

BOOL DelFileE::DeleteAll() {
    std::lock_guard<std::mutex> guard(lock_);
    CStringArray order;
    order.Copy(paths_);
    paths_.RemoveAll();
    if (order.GetSize() > 1) RemoveDuplicates(order);

    std::vector<CString> laterFolders;
    for (const CString& path : order) {
        if (path.IsEmpty() || !FileExists(path, FALSE)) continue;
        CString p(RemoveSeparator(path.str()));
        CFileStatus st;
        if (CFile::GetStatus(p, st) && (st.m_attribute & FILE_ATTRIBUTE_DIRECTORY)) {
            if (IsEmptyFolder(p))
                RemoveDirectoryW(p);
            else
                laterFolders.push_back(p);
        } else {
            CFile::Remove(p);  // best effort: a file that cannot go stays
        }
    }
    // Folders whose contents went after them in the list get two more chances.
    auto retry = [](const CString& folder) {
        if (FileExists(folder, FALSE) && IsEmptyFolder(folder)) RemoveDirectoryW(folder);
    };
    for (const auto& f : laterFolders) retry(f);
    for (auto it = laterFolders.rbegin(); it != laterFolders.rend(); ++it) retry(*it);
    return TRUE;
}

// ---- LateDelete ----------------------------------------------------------------------------

LateDelete::~LateDelete() { DeleteAll(); }

BOOL LateDelete::DeleteAll() {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& b : blocks_) {
        if (b) std::free(b);
        b = nullptr;
    }
    blocks_.clear();
    for (auto& o : objects_) {
        delete o;
        o = nullptr;
    }
    objects_.clear();
    return TRUE;
}

BOOL LateDelete::AddObject(CObject* object) {
    std::lock_guard<std::mutex> guard(lock_);
    objects_.push_back(object);
    return TRUE;
}

BOOL LateDelete::AddBlock(void* block) {
    std::lock_guard<std::mutex> guard(lock_);
    blocks_.push_back(block);
    return TRUE;
}

// ---- listing and emptiness -----------------------------------------------------------------

std::vector<std::wstring> ListFolderEntries(const std::wstring& folder, BOOL skipDots) {
    std::vector<std::wstring> out;
    std::wstring base = AddSeparator(folder, L'\\');
    CFileFind ff;
    BOOL more = ff.FindFile((base + L"*.*").c_str());
    while (more) {
        more = ff.FindNextFile();
        if (skipDots && ff.IsDots()) continue;
        std::wstring entry = base + ff.GetFileName().str();
        if (ff.IsDirectory()) entry += L'\\';
        out.push_back(std::move(entry));
    }
    return out;
}

std::vector<std::wstring> ListFolderOf(const wchar_t* path, BOOL skipDots) {
    return ListFolderEntries(FolderOf(path ? path : L""), skipDots);
}

std::vector<std::wstring> FilterFilesByPattern(const std::vector<std::wstring>& entries,
                                               const std::wstring& pattern) {
    std::vector<std::wstring> out;
    ProgressReport progress(L"Extract files ...", entries.size());
    for (const auto& e : entries) {
        progress.Step();
        if (EndsWithSeparator(e.c_str())) continue;
        if (MatchesFilePattern(e, pattern)) out.push_back(e);
    }
    return out;
}

BOOL MatchesFilePattern(const std::wstring& path, const std::wstring& pattern) {
    std::wstring name = ToLowerWS(GetFileNamePartWS(path));
    std::wstring pat = ToLowerWS(pattern);
    if (pat.empty() || pat == L"*") return TRUE;
    if (pat == L"*.*") return name.find(L'.') != std::wstring::npos;

    std::vector<std::wstring> pieces;
    size_t start = 0;
    while (start <= pat.size()) {
        size_t star = pat.find(L'*', start);
        if (star == std::wstring::npos) star = pat.size();
        if (star > start) pieces.push_back(pat.substr(start, star - start));
        start = star + 1;
    }
    if (pieces.empty()) return TRUE;

    size_t at = 0;
    for (const auto& piece : pieces) {
        size_t found = name.find(piece, at);
        if (found == std::wstring::npos) return FALSE;
        at = found + piece.size();
    }
    const std::wstring& first = pieces.front();
    const std::wstring& last = pieces.back();
    if (pat.front() != L'*' && name.compare(0, first.size(), first) != 0) return FALSE;
    if (pat.back() != L'*' &&
        (name.size() < last.size() || name.compare(name.size() - last.size(), last.size(), last) != 0))
        return FALSE;
    return TRUE;
}

BOOL IsEmptyFolderWS(const wchar_t* path) { return FindsOnlyDots(FolderOf(path ? path : L"") + L"\\*.*"); }

BOOL IsEmptyFolder(const CString& folder) {
    return FindsOnlyDots(AddSeparator(folder.str(), L'\\') + L"*.*");
}

// ---- clean-ups -----------------------------------------------------------------------------

BOOL DeleteStaleEmptyFiles(const wchar_t* path) {
    static CleanupList list(StaleEmptyRule);
    return CleanUpBeside(path, list, StaleEmptyRule, 864000);
}

BOOL DeleteOldFiles(const wchar_t* path, int days) {
    // In 64 bits: days * 86400 overflows 32 bits beyond 24855 days, and a wrapped, negative
    // age would make every file old.
    static CleanupList list(OldFileRule);
    return CleanUpBeside(path, list, OldFileRule, static_cast<__int64>(days) * 86400);
}

BOOL DeleteAtExit(const CString& path) {
    // The shell asks on several threads at once: the list is made once, and it takes its own
    // lock for every append.
    static DelFF_E list;
    list.AddFile(path.str());
    return TRUE;
}
