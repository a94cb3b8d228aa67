// test-link: velviewer variant_metafile_viewer variant_locks_flag
// Finding files in a folder and around it, listing folder trees (also across a link that points
// back up the tree, which a walk must not enter), and putting a file's attributes back.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "tests/support/ScratchDir.h"
#include "viewer/list/SearchFF.h"
#include "viewer/dialog/UndoAttribute.h"

namespace {

std::vector<std::wstring> Items(const CStringArray& a) {
    std::vector<std::wstring> v;
    for (const CString& s : a) v.push_back(s.str());
    return v;
}

std::vector<std::wstring> Results(const SearchFF& s) {
    std::vector<std::wstring> v;
    for (int i = 0; i < s.GetCount(); ++i) v.push_back(s.GetResult(i).str());
    return v;
}

// The path with "." and ".." resolved.
std::wstring Full(const std::wstring& p) {
    wchar_t buf[MAX_PATH * 2] = {};
    GetFullPathNameW(p.c_str(), MAX_PATH * 2, buf, nullptr);
    return buf;
}

std::vector<std::wstring> FullSorted(std::vector<std::wstring> v) {
    for (auto& p : v) p = Full(p);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

void Touch(const std::wstring& p) { ScratchDir::Write(p, std::string("x")); }

// A tree:  root\d\{a.txt, b.txt, c.ini}  root\d\sub\{s.txt}  root\{p.txt}  root\d\sub\deep\{x.txt}
struct Tree {
    ScratchDir dir{L"search"};
    std::wstring root = dir.path(), d = root + L"\\d", sub = d + L"\\sub", deep = sub + L"\\deep";
    Tree() {
        CreateDirectoryW(d.c_str(), nullptr);
        CreateDirectoryW(sub.c_str(), nullptr);
        CreateDirectoryW(deep.c_str(), nullptr);
        for (auto f : {d + L"\\a.txt", d + L"\\b.txt", d + L"\\c.ini", sub + L"\\s.txt", root + L"\\p.txt",
                       deep + L"\\x.txt"})
            Touch(f);
    }
};

// A folder link: a junction where the file system makes one; under Wine, whose file system
// knows no junctions, a symbolic link of the host, which Wine reports as a reparse point.
class FolderLink {
public:
    FolderLink(const std::wstring& link, const std::wstring& target) : m_link(link) {
        if (MakeJunction(target)) {
            m_kind = Kind::Junction;
        } else if (RunHost(L"ln", L"-s " + HostPath(target) + L" " + HostPath(link))) {
            m_kind = Kind::HostLink;
        }
    }
    ~FolderLink() {
        if (m_kind == Kind::Junction) RemoveDirectoryW(m_link.c_str());
        if (m_kind == Kind::HostLink) RunHost(L"rm", L"-f " + HostPath(m_link));
    }
    FolderLink(const FolderLink&) = delete;
    FolderLink& operator=(const FolderLink&) = delete;
    bool made() const {
        const DWORD a = GetFileAttributesW(m_link.c_str());
        return m_kind != Kind::None && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
    }

private:
    enum class Kind { None, Junction, HostLink };

    bool MakeJunction(const std::wstring& target) {
        if (!CreateDirectoryW(m_link.c_str(), nullptr)) return false;
        UniqueFile h(CreateFileW(m_link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        const std::wstring sub = L"\\??\\" + target;
        std::vector<BYTE> buf(8 + 8 + (sub.size() + 1 + target.size() + 1) * 2);
        auto put16 = [&](size_t at, size_t v) {
            buf[at] = static_cast<BYTE>(v & 0xFF);
            buf[at + 1] = static_cast<BYTE>(v >> 8);
        };
        const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
        std::memcpy(buf.data(), &tag, 4);
        put16(4, buf.size() - 8);
        put16(8, 0);
        put16(10, sub.size() * 2);
        put16(12, (sub.size() + 1) * 2);
        put16(14, target.size() * 2);
        std::memcpy(buf.data() + 16, sub.c_str(), sub.size() * 2);
        std::memcpy(buf.data() + 16 + (sub.size() + 1) * 2, target.c_str(), target.size() * 2);
        DWORD got = 0;
        const bool ok = h && DeviceIoControl(h.get(), FSCTL_SET_REPARSE_POINT, buf.data(),
                                             static_cast<DWORD>(buf.size()), nullptr, 0, &got, nullptr);
        h.reset();
        if (!ok) RemoveDirectoryW(m_link.c_str());
        return ok;
    }
    static std::wstring HostPath(const std::wstring& p) {
        using UnixName = char*(CDECL*)(LPCWSTR);
        auto fn = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
        if (!fn) return std::wstring();
        char* unix = fn(p.c_str());
        if (!unix) return std::wstring();
        std::string s(unix);
        HeapFree(GetProcessHeap(), 0, unix);
        return L"\"" + std::wstring(s.begin(), s.end()) + L"\"";
    }
    // Runs a program of the host system (Wine starts those as they are) and waits for it.
    static bool RunHost(const std::wstring& program, const std::wstring& args) {
        if (args.find(L"\"\"") != std::wstring::npos) return false;  // a name without host path
        std::wstring cmd = L"Z:\\bin\\" + program + L" " + args;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW((L"Z:\\bin\\" + program).c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &si, &pi))
            return false;
        UniqueHandle process(pi.hProcess), thread(pi.hThread);
        WaitForSingleObject(process.get(), 10000);
        Sleep(200);  // the host program may still be finishing when its Windows side ends
        return true;
    }

    std::wstring m_link;
    Kind m_kind = Kind::None;
};

TEST(SearchFile, BeginLooksInTheFolderAlone) {
    Tree t;
    SearchFile s;
    EXPECT_TRUE(s.Begin(CString(t.d + L"\\*.txt")));
    EXPECT_EQ(FullSorted(Results(s)), FullSorted({t.d + L"\\a.txt", t.d + L"\\b.txt"}));
    EXPECT_EQ(s.GetFolder().str(), t.d);
    EXPECT_EQ(s.GetResult(5).str(), L"") << "outside the results";
    EXPECT_FALSE(s.Begin(CString(t.d + L"\\*.none")));
    EXPECT_EQ(s.GetCount(), 0);
}

TEST(SearchFile, FindWithDepthOneAddsTheParentAndTheSubfolders) {
    Tree t;
    SearchFile s;
    EXPECT_TRUE(s.Find(CString(t.d + L"\\*.txt"), 1));
    EXPECT_EQ(FullSorted(Results(s)),
              FullSorted({t.d + L"\\a.txt", t.d + L"\\b.txt", t.sub + L"\\s.txt", t.root + L"\\p.txt"}))
        << "not the deep folder";
    // The folder list is kept for the same depth: another name searches the same folders.
    const auto folders = Items(s.GetFolderList());
    EXPECT_TRUE(s.Find(CString(t.d + L"\\*.ini"), 1));
    EXPECT_EQ(Items(s.GetFolderList()), folders);
    EXPECT_EQ(FullSorted(Results(s)), FullSorted({t.d + L"\\c.ini"}));
    // One more level reaches the deep folder.
    SearchFile two;
    EXPECT_TRUE(two.Find(CString(t.d + L"\\x.txt"), 2));
    EXPECT_EQ(FullSorted(Results(two)), FullSorted({t.deep + L"\\x.txt"}));
}

TEST(SearchFile, FindFileUpwards) {
    Tree t;
    // In the folder itself: the path as the search built it.
    EXPECT_EQ(FindFileUpwards(CString(t.d + L"\\c.ini"), 4).str(), t.d + L"\\.\\.\\c.ini");
    // One level up.
    const std::wstring up = FindFileUpwards(CString(t.sub + L"\\c.ini"), 4).str();
    EXPECT_EQ(Full(up), t.d + L"\\c.ini") << up;
    // Two levels up only when the levels allow it.
    EXPECT_EQ(FindFileUpwards(CString(t.deep + L"\\c.ini"), 1).str(), t.deep + L"\\c.ini");
    EXPECT_EQ(Full(FindFileUpwards(CString(t.deep + L"\\c.ini"), 3).str()), t.d + L"\\c.ini");
    // Nowhere: the path itself.
    EXPECT_EQ(FindFileUpwards(CString(t.d + L"\\none.ini"), 4).str(), t.d + L"\\none.ini");
}

TEST(SearchFile, FindFilesQuoted) {
    Tree t;
    const std::wstring quoted = FindFilesQuoted(CString(t.d + L"\\*.ini")).str();
    EXPECT_EQ(quoted, L"\"" + t.d + L"\\c.ini\" ");
    EXPECT_EQ(FindFilesQuoted(CString(t.d + L"\\*.none")).str(), L"");
}

TEST(SearchFF, GetResultsFilesOnlyAndSorted) {
    Tree t;
    Touch(t.d + L"\\zz.txt");
    CreateDirectoryW((t.d + L"\\folder.txt").c_str(), nullptr);
    SearchFile s;
    ASSERT_TRUE(s.Begin(CString(t.d + L"\\*.txt")));
    CStringArray files;
    EXPECT_TRUE(s.GetResults(files, TRUE, TRUE));
    EXPECT_EQ(FullSorted(Items(files)), FullSorted({t.d + L"\\a.txt", t.d + L"\\b.txt", t.d + L"\\zz.txt"}));
    // Depth 1 finds the folder's files twice (as the folder and as its "." entry): without the
    // keep-order option they come back sorted and once each.
    ASSERT_TRUE(s.Find(CString(t.d + L"\\*.txt"), 1));
    CStringArray all, kept;
    s.GetResults(kept, FALSE, TRUE);
    s.GetResults(all, FALSE, FALSE);
    EXPECT_EQ(kept.GetSize(), s.GetCount());
    auto v = Items(all);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringW(LOCALE_USER_DEFAULT, 0, a.c_str(), -1, b.c_str(), -1) == CSTR_LESS_THAN;
    }));
    EXPECT_EQ(std::unique(v.begin(), v.end()), v.end());
    EXPECT_NE(std::find(v.begin(), v.end(), t.d + L"\\folder.txt"), v.end())
        << "folders stay without files-only";
}

TEST(SearchFolder, CollectFoldersDepthFirst) {
    Tree t;
    CreateDirectoryW((t.d + L"\\other").c_str(), nullptr);
    SearchFolder s;
    EXPECT_TRUE(s.CollectFolders(CString(t.d), TRUE, TRUE));
    const auto r = Results(s);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], t.d + L"\\");
    auto at = [&](const std::wstring& f) { return std::find(r.begin(), r.end(), f) - r.begin(); };
    EXPECT_LT(at(t.sub + L"\\"), at(t.deep + L"\\")) << "each folder before its subfolders";
    EXPECT_LT(at(t.deep + L"\\"), 4);
    EXPECT_LT(at(t.d + L"\\other\\"), 4);

    SearchFolder flat;
    EXPECT_TRUE(flat.CollectFolders(CString(t.d + L"\\"), FALSE, TRUE));
    EXPECT_EQ(Results(flat), std::vector<std::wstring>{t.d + L"\\"});
    EXPECT_TRUE(flat.ListSubfolders(CString(t.d + L"\\*")));
    EXPECT_EQ(FullSorted(Results(flat)), FullSorted({t.sub + L"\\", t.d + L"\\other\\"}));
}

TEST(SearchFolder, LinksAreNotEntered) {
    Tree t;
    // sub\loop points back at d: a walk that followed it would never end.
    FolderLink loop(t.sub + L"\\loop", t.d);
    if (!loop.made()) GTEST_SKIP() << "no folder link can be made here";
    SearchFolder s;
    EXPECT_TRUE(s.CollectFolders(CString(t.d), TRUE, TRUE));
    EXPECT_EQ(FullSorted(Results(s)), FullSorted({t.d + L"\\", t.sub + L"\\", t.deep + L"\\"}));

    SearchFile f;
    EXPECT_TRUE(f.Find(CString(t.d + L"\\a.txt"), 4));
    for (const auto& p : Results(f)) EXPECT_EQ(p.find(L"loop"), std::wstring::npos) << p;
    for (const CString& folder : f.GetFolderList())
        EXPECT_EQ(folder.str().find(L"loop"), std::wstring::npos) << folder.str();
}

TEST(UndoAttribute, PutsTheAttributesBack) {
    ScratchDir dir(L"undoattr");
    const std::wstring file = dir / L"pic.emf";
    struct Case {
        DWORD attributes;
    } cases[] = {{FILE_ATTRIBUTE_READONLY},
                 {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}};
    for (const Case& c : cases) {
        Touch(file);
        ASSERT_TRUE(SetFileAttributesW(file.c_str(), c.attributes));
        {
            UndoAttribute undo(file.c_str());
            EXPECT_TRUE(undo.ClearIfSet(7));
            EXPECT_EQ(GetFileAttributesW(file.c_str()) & 7, 0u);
            ScratchDir::Write(file, std::string("rewritten"));
            EXPECT_EQ(undo.Get() & 7, c.attributes) << "the stored attributes keep the state found";
        }
        EXPECT_EQ(GetFileAttributesW(file.c_str()) & 7, c.attributes);
        EXPECT_EQ(ScratchDir::Read(file), std::vector<BYTE>({'r', 'e', 'w', 'r', 'i', 't', 't', 'e', 'n'}));
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    // A file that did not exist at construction is left as the operation made it.
    const std::wstring fresh = dir / L"fresh.emf";
    {
        UndoAttribute undo(fresh.c_str());
        Touch(fresh);
        SetFileAttributesW(fresh.c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
    EXPECT_EQ(GetFileAttributesW(fresh.c_str()) & FILE_ATTRIBUTE_HIDDEN,
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    SetFileAttributesW(fresh.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
