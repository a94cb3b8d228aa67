// test-link: velcore variant_locks_flag
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "classlib/Handles.h"
#include "classlib/CObject.h"
#include "foundation/DeleteList.h"
#include "services/start/ServiceReporting.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTimes.h"

namespace {

bool Exists(const std::wstring& p) { return ScratchDir::Exists(p); }

// Touch writes one byte by default, so files are non-empty unless a test passes "" as the stale
// clean-up needs.
void Touch(const std::wstring& p, const std::string& bytes = "x") { ScratchDir::Write(p, bytes); }

// Sets the modification time `days` days into the past.
void Age(const std::wstring& p, double days) {
    // The offset is in seconds: 11 days gives -950400 and 9.9 days gives -855360, which puts them
    // on either side of the 10-day limit the clean-up calls use.
    EXPECT_TRUE(SetModifiedFromNow(p, -days * 86400.0)) << testing::PrintToString(p);
}

// ---- links ---------------------------------------------------------------------------------

// A folder link at `link` to `target`: a junction where the system makes them, else (under
// Wine, which has no junctions) a symbolic link of the host, which Wine shows as a reparse
// point. False when neither can be made.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
    // Mirrors the mount-point reparse buffer: the tag, the data length and a reserved word, then
    // the byte offsets and lengths of the substitute and print names inside buffer.
    struct MountPoint {
        DWORD tag;
        WORD length, reserved, subOffset, subLength, printOffset, printLength;
        WCHAR buffer[1024];
    };
    // A junction is set on an existing empty folder. If setting it fails, the folder is removed
    // again so the host-link fallback can take the same name.
    if (CreateDirectoryW(link.c_str(), nullptr)) {
        // Backup semantics are needed to open a folder at all, and open-reparse-point makes the
        // handle act on the folder itself.
        UniqueFile h(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        bool made = false;
        if (h.valid()) {
            std::wstring sub = L"\\??\\" + target;
            MountPoint mp{};
            mp.tag = IO_REPARSE_TAG_MOUNT_POINT;
            mp.subLength = static_cast<WORD>(sub.size() * 2);
            // The print name starts after the substitute name and its 2-byte terminator.
            mp.printOffset = static_cast<WORD>(mp.subLength + 2);
            mp.printLength = static_cast<WORD>(target.size() * 2);
            memcpy(mp.buffer, sub.c_str(), mp.subLength);
            memcpy(reinterpret_cast<char*>(mp.buffer) + mp.printOffset, target.c_str(), mp.printLength);
            // The length counts the four 2-byte offset and length fields plus both names and their
            // terminators. With the example above and print name C:\x, that is 8+16+2+8+2 = 36,
            // and the ioctl size adds 8 for tag, length and reserved.
            mp.length = static_cast<WORD>(8 + mp.subLength + 2 + mp.printLength + 2);
            DWORD got = 0;
            made = DeviceIoControl(h.get(), FSCTL_SET_REPARSE_POINT, &mp, 8 + mp.length, nullptr, 0, &got,
                                   nullptr);
            // The handle must be closed before RemoveDirectoryW below can take the folder away.
            h.reset();
        }
        if (made) return true;
        RemoveDirectoryW(link.c_str());
    }
    using UnixName = char*(CDECL*)(LPCWSTR);
    // Without this export in kernel32, no host link can be made and the function answers false.
    auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return false;
    // Both Unix names live on the process heap and are freed with HeapFree once the command line
    // is built.
    char* from = unixName(target.c_str());
    std::wstring parent = link.substr(0, link.find_last_of(L'\\'));
    char* at = unixName(parent.c_str());
    if (!from || !at) return false;
    // The link is made in the Unix form of the parent folder under the link's last path component.
    // For example, ...\dl_old\link becomes "<unix parent>/link".
    std::string cmd = std::string("/bin/ln -s \"") + from + "\" \"" + at + "/" +
                      std::string(link.begin() + link.find_last_of(L'\\') + 1, link.end()) + "\"";
    HeapFree(GetProcessHeap(), 0, from);
    HeapFree(GetProcessHeap(), 0, at);
    std::wstring wcmd(cmd.begin(), cmd.end());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The host ln is started by its path on drive Z:.
    if (!CreateProcessW(L"Z:\\bin\\ln", wcmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    // The handles are only closed here; the loop below polls the link instead of waiting for the
    // process.
    const UniqueHandle process(pi.hProcess), thread(pi.hThread);
    // The host program runs on its own; wait (bounded) until the link shows.
    for (int i = 0; i < 500; ++i) {
        // There are at most 500 tries of 10 ms, about five seconds, before giving up.
        DWORD a = GetFileAttributesW(link.c_str());
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
        Sleep(10);
    }
    return false;
}

// ---- the child process ---------------------------------------------------------------------
// The clean-ups act when the process ends, so their tests run them in a child (this program
// started again with "--cleanup-child MODE FOLDER") and look at the folder after it exits.

// Many adds from threads that start together; only every 10th path names a real file.
const int kThreads = 8;
// With 8 threads that makes 2400 adds per list. The test creates files only for i = 0, 10, …, 290,
// which is 30 per thread and 240 per list.
const int kAddsPerThread = 300;
// For example, t=3 and i=20 give "3_20". Child and test use the same name behind the prefixes ff_
// and fe_.
std::wstring ThreadFileName(int t, int i) { return std::to_wstring(t) + L"_" + std::to_wstring(i); }

// Answers 0 when every step of the mode went as expected, a distinct code for each failing step so
// the test shows which one, and 99 for an unknown mode.
int RunCleanupChild(const std::wstring& mode, const std::wstring& dir) {
    if (mode == L"old") {
        // Folder "real" is cleaned; "link" and "plink\sub" lead through links elsewhere.
        BOOL a = DeleteOldFiles((dir + L"\\real\\.txt").c_str(), 10);
        BOOL b = DeleteOldFiles((dir + L"\\link\\.txt").c_str(), 10);
        BOOL c = DeleteOldFiles((dir + L"\\plink\\sub\\.txt").c_str(), 10);
        // FALSE is expected where old matching files exist and TRUE for both linked paths, as the
        // age-wrap test also shows TRUE when nothing qualifies.
        return (!a && b && c) ? 0 : 10;
    }
    if (mode == L"stale") {
        // The same FALSE-means-files-found answer is expected here, so a nonzero result is
        // reported as 11.
        return DeleteStaleEmptyFiles((dir + L"\\.log").c_str()) ? 11 : 0;
    }
    if (mode == L"swap") {
        // Listed while the folder was real; made a link to elsewhere before the process ends.
        if (DeleteOldFiles((dir + L"\\swap\\.txt").c_str(), 10)) return 12;
        if (!MoveFileW((dir + L"\\swap").c_str(), (dir + L"\\swap_moved").c_str())) return 13;
        return MakeFolderLink(dir + L"\\swap", dir + L"\\victim") ? 0 : 14;
    }
    if (mode == L"rewritten") {
        // A listed file written to again before the end is young again and must stay.
        if (DeleteOldFiles((dir + L"\\.txt").c_str(), 10)) return 15;
        // Rewriting sets the modification time to now, so the age check at exit sees the file as
        // young.
        Touch(dir + L"\\again.txt", "new records");
        return 0;
    }
    if (mode == L"threads") {
        // Fills one list of each kind from several threads at once; the lists die at exit.
        static DelFF_E ff;
        static DelFileE fe;
        std::atomic<int> ready{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([&, t] {
                // This is a spin barrier: each thread counts itself and busy-waits until all
                // kThreads have arrived, so the adds overlap as much as possible.
                ++ready;
                while (ready.load() < kThreads) {
                }
                for (int i = 0; i < kAddsPerThread; ++i) {
                    std::wstring n = ThreadFileName(t, i);
                    // Every path is added, but only every tenth exists, so the lists must also
                    // cope with missing files.
                    ff.AddFile(dir + L"\\ff_" + n);
                    fe.Add(CString((dir + L"\\fe_" + n).c_str()));
                }
            });
        for (auto& w : workers) w.join();
        return 0;
    }
    return 99;
}

int RunChildIfAsked() {
    // Runs before main: the services' reporting is put in place here.
    InstallServiceReporting();
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // Exactly four arguments are expected: program, flag, mode and folder.
    if (argv && argc == 4 && std::wstring(argv[1]) == L"--cleanup-child") {
        int rc = RunCleanupChild(argv[2], argv[3]);
        LocalFree(argv);
        std::exit(rc);  // static lists act here
    }
    if (argv) LocalFree(argv);
    return 0;
}
// The dynamic initialization of this constant runs RunChildIfAsked before gtest's main, so a child
// never reaches the test runner.
const int g_childRun = RunChildIfAsked();

// Runs the child and answers its exit code (-1 when it could not run or did not end in time).
int RunChild(const std::wstring& mode, const std::wstring& dir) {
    // The folder is quoted because scratch paths may hold spaces; the modes are single words.
    return RunAndWait(L"\"" + ThisProgramPath() + L"\" --cleanup-child " + mode + L" \"" + dir + L"\"");
}

}  // namespace

// ---- DelFF_E -------------------------------------------------------------------------------

TEST(DelFF_E, DeletesContentsBeforeTheirFolderWhateverTheOrderAdded) {
    // The folder is added first, last and in between. The last order also lists it twice, and
    // every order must still leave nothing behind.
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {0, 2, 1, 0}};
    for (const auto& order : orders) {
        ScratchDir d(L"dl_order");
        const std::wstring t = d / L"t";
        CreateDirectoryW(t.c_str(), nullptr);
        CreateDirectoryW((t + L"\\sub").c_str(), nullptr);
        Touch(t + L"\\a.tmp");
        // The entries mix a folder without a separator, a file and a folder with a trailing
        // separator.
        const std::wstring entries[] = {t, t + L"\\a.tmp", t + L"\\sub\\"};
        {
            DelFF_E list;
            // The list acts when it is destroyed at the closing brace, so the checks after the
            // block see the result.
            for (int i : order) list.AddFile(entries[i]);
        }
        EXPECT_FALSE(Exists(t + L"\\sub"));
        EXPECT_FALSE(Exists(t + L"\\a.tmp"));
        EXPECT_FALSE(Exists(t)) << "order starting with " << order[0];
    }
}

TEST(DelFF_E, LeavesAFolderThatStillHoldsAnotherFile) {
    ScratchDir d(L"dl_keep");
    const std::wstring t = d / L"t";
    CreateDirectoryW(t.c_str(), nullptr);
    Touch(t + L"\\listed.tmp");
    Touch(t + L"\\other.tmp");
    {
        DelFF_E list;
        list.AddFile(t + L"\\");
        // The same file is added through the wide-pointer form as well as the string form.
        list.AddFile((t + L"\\listed.tmp").c_str());
    }
    EXPECT_FALSE(Exists(t + L"\\listed.tmp"));
    EXPECT_TRUE(Exists(t + L"\\other.tmp"));
    EXPECT_TRUE(ScratchDir::IsDir(t));
}

TEST(DelFF_E, AddFilesMovesTheEntriesInAndTheListCollectsAgainAfterDeleteAll) {
    ScratchDir d(L"dl_addfiles");
    Touch(d / L"a");
    Touch(d / L"b");
    DelFF_E list;
    std::vector<std::wstring> v = {d / L"a"};
    list.AddFiles(v);
    // AddFiles takes the strings out of the caller's vector and leaves it empty.
    EXPECT_TRUE(v.empty());
    list.DeleteAll();
    EXPECT_FALSE(Exists(d / L"a"));
    // Once run, the list is empty: "a" made again is not deleted by the next run.
    Touch(d / L"a");
    list.AddFile(d / L"b");
    list.DeleteAll();
    EXPECT_TRUE(Exists(d / L"a"));
    EXPECT_FALSE(Exists(d / L"b"));
}

// Both lists copy a paired file before deleting it; they differ when the target's folder is
// missing, and a failed copy always keeps the source.
TEST(DeletionLists, PairsAreCopiedBeforeDeletionAndAFailedCopyKeepsTheSource) {
    // fileE picks the list kind, and copied says whether the target should exist afterwards.
    struct Case {
        bool fileE;
        const wchar_t* target;  // relative to the scratch folder
        bool copied;
    };
    const Case cases[] = {
        {false, L"t\\new\\c.txt", true},  // DelFF_E creates the folder
        {true, L"t\\new\\c.txt", false},  // DelFileE does not
        {true, L"c.txt", true},
        {false, L"bad\x01name\\c.txt", false},
    };
    for (const auto& c : cases) {
        ScratchDir d(L"dl_pair");
        CreateDirectoryW((d / L"t").c_str(), nullptr);
        const std::wstring src = d / L"src.txt";
        const std::wstring unpaired = d / L"plain.txt";
        Touch(src, "payload");
        Touch(unpaired);
        const std::wstring target = d / c.target;
        // Each list is destroyed at the end of its branch, before the checks run.
        if (c.fileE) {
            DelFileE list;
            list.Add(CString(unpaired.c_str()));
            list.AddPair(CString(src.c_str()), CString(target.c_str()));
        } else {
            DelFF_E list;
            list.AddFile(unpaired);
            list.AddPair(src, target);
        }
        SCOPED_TRACE(testing::Message()
                     << (c.fileE ? "DelFileE " : "DelFF_E ") << std::string(target.begin(), target.end()));
        // The unpaired entry is deleted in every case, whatever happens to the pair.
        EXPECT_FALSE(Exists(unpaired));
        EXPECT_EQ(c.copied, Exists(target));
        // The source survives exactly when the copy failed.
        EXPECT_EQ(!c.copied, Exists(src));
        if (c.copied) {
            std::vector<BYTE> want = {'p', 'a', 'y', 'l', 'o', 'a', 'd'};
            EXPECT_EQ(want, ScratchDir::Read(target));
        }
    }
}

// ---- DelFileE ------------------------------------------------------------------------------

TEST(DelFileE, KeepsListOrderAndGivesFoldersListedBeforeTheirFilesAnotherChance) {
    ScratchDir d(L"dl_fileE");
    const std::wstring t = d / L"t";
    CreateDirectoryW(t.c_str(), nullptr);
    CreateDirectoryW((t + L"\\sub").c_str(), nullptr);
    Touch(t + L"\\sub\\f.txt");
    Touch(t + L"\\g.txt");
    Touch(d / L"kept.txt");
    {
        DelFileE list;
        // t is listed before sub and sub before f.txt, so the first attempts fail while contents
        // remain. The duplicate, missing and empty entries must not stop the run.
        list.Add(CString((t + L"\\").c_str()));  // the trailing separator goes
        list.Add(CString((t + L"\\sub").c_str()));
        list.Add(CString((t + L"\\sub\\f.txt").c_str()));
        list.Add(CString((t + L"\\g.txt").c_str()));
        list.Add(CString((t + L"\\g.txt").c_str()));
        list.Add(CString((d / L"missing.txt").c_str()));
        list.Add(CString(L""));
    }
    EXPECT_FALSE(Exists(t));
    // kept.txt was never listed; it shows the empty and missing entries reached nothing else.
    EXPECT_TRUE(Exists(d / L"kept.txt"));
}

TEST(DelFileE, AddAllTakesEveryEntryAndAFolderWithForeignContentStays) {
    ScratchDir d(L"dl_addall");
    const std::wstring t = d / L"t";
    CreateDirectoryW(t.c_str(), nullptr);
    Touch(t + L"\\a.txt");
    Touch(t + L"\\foreign.txt");
    {
        DelFileE list;
        CStringArray all;
        all.Add(CString(t.c_str()));
        all.Add(CString((t + L"\\a.txt").c_str()));
        list.AddAll(all);
    }
    EXPECT_FALSE(Exists(t + L"\\a.txt"));
    // foreign.txt was never listed, so t cannot be removed and stays.
    EXPECT_TRUE(Exists(t + L"\\foreign.txt"));
}

// ---- LateDelete ----------------------------------------------------------------------------

namespace {
// Counted increments the shared counter in its destructor, so the test counts deletions made
// through CObject pointers.
struct Counted : CObject {
    explicit Counted(std::atomic<int>* c) : count(c) {}
    ~Counted() override { ++*count; }
    std::atomic<int>* count;
};
}  // namespace

TEST(LateDelete, FreesBlocksAndDeletesObjectsOnceEvenWhenFilledFromManyThreads) {
    std::atomic<int> deleted{0};
    {
        LateDelete late;
        std::atomic<int> ready{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < 8; ++t)
            workers.emplace_back([&] {
                ++ready;
                while (ready.load() < 8) {
                }
                for (int i = 0; i < 2000; ++i) {
                    // 8 threads × 2000 gives 16000 objects and 16000 blocks.
                    late.AddObject(new Counted(&deleted));
                    late.AddBlock(std::malloc(16));
                }
            });
        for (auto& w : workers) w.join();
        // Null entries must be accepted and must not change the count.
        late.AddBlock(nullptr);
        late.AddObject(nullptr);
        late.DeleteAll();
        EXPECT_EQ(16000, deleted.load());
        // DeleteAll left the list empty, so only this new object is deleted at destruction. 16001
        // also shows that none of the first 16000 were deleted twice.
        late.AddObject(new Counted(&deleted));
    }
    EXPECT_EQ(16001, deleted.load());
}

// ---- several threads fill one list ---------------------------------------------------------

TEST(DeletionLists, ListsFilledFromManyThreadsAtOnceDeleteEveryFile) {
    ScratchDir d(L"dl_threads");
    std::vector<std::wstring> files;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kAddsPerThread; i += 10) {
            files.push_back(d / (L"ff_" + ThreadFileName(t, i)));
            files.push_back(d / (L"fe_" + ThreadFileName(t, i)));
        }
    for (const auto& f : files) Touch(f);
    ASSERT_EQ(0, RunChild(L"threads", d.path()));
    // count_if counts the files still present after the child's exit.
    int left = static_cast<int>(std::count_if(files.begin(), files.end(), Exists));
    EXPECT_EQ(0, left);
}

// ---- listing and matching ------------------------------------------------------------------

TEST(MatchesFilePattern, FollowsTheStarPiecesRules) {
    struct Case {
        const wchar_t* path;
        const wchar_t* pattern;
        BOOL match;
    };
    // The cases show that only the name after the last separator is compared, without regard to
    // case. '*' splits the pattern into pieces that must appear in order, with the first at the
    // start and the last at the end. An empty pattern matches anything, and '?' matches only
    // itself.
    const Case cases[] = {
        {L"c:\\x\\log_0915.txt", L"Log*.TXT", TRUE},
        {L"ab", L"a*b", TRUE},
        {L"c:\\x\\anything", L"", TRUE},
        {L"c:\\x\\anything", L"*", TRUE},
        {L"c:\\x\\a.b", L"*.*", TRUE},
        {L"c:\\x\\noext", L"*.*", FALSE},
        {L"c:\\x\\xlog.txt", L"log*.txt", FALSE},     // must begin with the first piece
        {L"c:\\x\\log.txt.bak", L"log*.txt", FALSE},  // must end with the last piece
        {L"c:\\x\\log.txt.bak", L"log*.txt*", TRUE},
        {L"c:\\x\\ba", L"a*b", FALSE},  // pieces in order
        {L"c:\\x\\a1b2c", L"*1*2*", TRUE},
        {L"c:\\x\\a?c", L"a?c", TRUE},  // '?' is an ordinary character
        {L"c:\\x\\abc", L"a?c", FALSE},
        {L"c:\\x\\.txt", L"*.txt", TRUE},
        {L"c:\\log\\x.dat", L"log*", FALSE},  // only the name counts
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.match, MatchesFilePattern(c.path, c.pattern)) << c.path << L" / " << c.pattern;
}

TEST(Listing, FoldersEndWithASeparatorAndNeverPassTheFilter) {
    ScratchDir d(L"dl_list");
    // A folder named dir.txt checks that folders fail the *.txt filter even though their name
    // matches.
    CreateDirectoryW((d / L"dir.txt").c_str(), nullptr);
    Touch(d / L"a.txt");
    Touch(d / L"b.dat");

    std::vector<std::wstring> all = ListFolderOf((d / L"a.txt").c_str(), TRUE);
    // Sorting makes the comparison independent of the listing order.
    std::sort(all.begin(), all.end());
    const std::vector<std::wstring> want = {d / L"a.txt", d / L"b.dat", d / L"dir.txt\\"};
    EXPECT_EQ(want, all);
    // The path may name the folder itself.
    EXPECT_EQ(3u, ListFolderOf(d.path().c_str(), TRUE).size());
    // With FALSE the same folder gives 5 entries against 3, so the flag lets two more entries
    // through.
    EXPECT_EQ(5u, ListFolderEntries(d.path(), FALSE).size());

    const std::vector<std::wstring> txt = {d / L"a.txt"};
    EXPECT_EQ(txt, FilterFilesByPattern(all, L"*.txt"));
}

TEST(Listing, EmptyFolderTestsSeeOnlyDotsAsEmpty) {
    ScratchDir d(L"dl_empty");
    const std::wstring e = d / L"e";
    CreateDirectoryW(e.c_str(), nullptr);
    EXPECT_TRUE(IsEmptyFolderWS(e.c_str()));
    // Both spellings of the folder, with and without a trailing separator, must count as empty.
    EXPECT_TRUE(IsEmptyFolderWS((e + L"\\").c_str()));
    EXPECT_TRUE(IsEmptyFolder(CString(e.c_str())));
    Touch(e + L"\\x");
    EXPECT_FALSE(IsEmptyFolderWS(e.c_str()));
    // A file path stands for its folder.
    EXPECT_FALSE(IsEmptyFolderWS((e + L"\\x").c_str()));
    EXPECT_FALSE(IsEmptyFolder(CString(e.c_str())));
}

// ---- clean-ups -----------------------------------------------------------------------------

TEST(CleanUp, StaleEmptyFilesAreOnlyOldEmptyMatches) {
    ScratchDir d(L"dl_stale");
    // The cut-off lies between 9.9 and 11 days. Only the empty, old .log file qualifies: the full
    // one stays at any age, and .txt does not match.
    Touch(d / L"old_empty.log", "");
    Age(d / L"old_empty.log", 11);
    Touch(d / L"young_empty.log", "");
    Age(d / L"young_empty.log", 9.9);
    Touch(d / L"old_full.log", "abc");
    Age(d / L"old_full.log", 400);
    Touch(d / L"old_empty.txt", "");
    Age(d / L"old_empty.txt", 11);

    // The deletion happens at process end, so it must run in a child.
    ASSERT_EQ(0, RunChild(L"stale", d.path()));
    EXPECT_FALSE(Exists(d / L"old_empty.log"));
    EXPECT_TRUE(Exists(d / L"young_empty.log"));
    EXPECT_TRUE(Exists(d / L"old_full.log"));
    EXPECT_TRUE(Exists(d / L"old_empty.txt"));
}

TEST(CleanUp, OldFilesGoUnlessReadOnlyAndNeverThroughALink) {
    ScratchDir d(L"dl_old");
    const std::wstring real = d / L"real";
    const std::wstring victim = d / L"victim";
    const std::wstring victimParent = d / L"vparent";
    // vparent\sub makes plink\sub pass through the link in the middle of the path rather than at
    // its last folder.
    for (const auto& f : {real, victim, victimParent, victimParent + L"\\sub"})
        CreateDirectoryW(f.c_str(), nullptr);
    for (const auto& f : {real + L"\\old.txt", real + L"\\ro.txt", real + L"\\young.txt", real + L"\\old.dat",
                          victim + L"\\old.txt", victimParent + L"\\sub\\old.txt"}) {
        Touch(f);
        Age(f, f.find(L"young") != std::wstring::npos ? 9.9 : 11);
    }
    SetFileAttributesW((real + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    // The test is skipped when neither a junction nor a host link can be made.
    if (!MakeFolderLink(d / L"link", victim) || !MakeFolderLink(d / L"plink", victimParent))
        GTEST_SKIP() << "no folder links on this system";

    ASSERT_EQ(0, RunChild(L"old", d.path()));
    EXPECT_FALSE(Exists(real + L"\\old.txt"));
    EXPECT_TRUE(Exists(real + L"\\ro.txt"));
    EXPECT_TRUE(Exists(real + L"\\young.txt"));
    EXPECT_TRUE(Exists(real + L"\\old.dat"));
    EXPECT_TRUE(Exists(victim + L"\\old.txt"));
    EXPECT_TRUE(Exists(victimParent + L"\\sub\\old.txt"));
    // Links go first, so removing the scratch folder cannot reach through them.
    RemoveDirectoryW((d / L"link").c_str());
    RemoveDirectoryW((d / L"plink").c_str());
}

TEST(CleanUp, AFolderMadeALinkAfterListingIsNotFollowedAtExit) {
    ScratchDir d(L"dl_swap");
    CreateDirectoryW((d / L"swap").c_str(), nullptr);
    CreateDirectoryW((d / L"victim").c_str(), nullptr);
    Touch(d / L"swap\\old.txt");
    Age(d / L"swap\\old.txt", 11);
    Touch(d / L"victim\\old.txt");
    Age(d / L"victim\\old.txt", 11);
    {
        // Can this system make links at all?
        if (!MakeFolderLink(d / L"probe", d / L"victim")) GTEST_SKIP() << "no folder links on this system";
        RemoveDirectoryW((d / L"probe").c_str());
    }
    ASSERT_EQ(0, RunChild(L"swap", d.path()));
    // The victim file survives, so the exit-time deletion did not follow the link that replaced
    // the listed folder.
    EXPECT_TRUE(Exists(d / L"victim\\old.txt"));
    // The listed file moved with its folder, out of the listed path, and so stays.
    EXPECT_TRUE(Exists(d / L"swap_moved\\old.txt"));
    // The link is removed before the scratch folder is cleaned up, so that clean-up cannot reach
    // through it.
    RemoveDirectoryW((d / L"swap").c_str());
}

TEST(CleanUp, AFileWrittenAgainBeforeTheEndStays) {
    ScratchDir d(L"dl_again");
    Touch(d / L"again.txt");
    Age(d / L"again.txt", 365);
    Touch(d / L"gone.txt");
    Age(d / L"gone.txt", 365);
    ASSERT_EQ(0, RunChild(L"rewritten", d.path()));
    EXPECT_TRUE(Exists(d / L"again.txt"));
    // gone.txt, listed and untouched, shows the clean-up did run.
    EXPECT_FALSE(Exists(d / L"gone.txt"));
}

TEST(CleanUp, AgeOfManyDaysDoesNotWrapAround) {
    ScratchDir d(L"dl_wrap");
    Touch(d / L"fresh.txt");
    Age(d / L"fresh.txt", 1);
    // 30000 days are 2 592 000 000 seconds, beyond 32 bits: nothing is that old.
    EXPECT_TRUE(DeleteOldFiles((d / L".txt").c_str(), 30000));
    EXPECT_TRUE(DeleteOldFiles((d / L".txt").c_str(), 24856));
    // With 0 days even the day-old file counts as old, so FALSE is expected.
    EXPECT_FALSE(DeleteOldFiles((d / L".txt").c_str(), 0));
}
