// test-link: velcore variant_locks_kernel
// test-serial
// test-code-pages: both
// The INI store: where its file lies, the UTF-16 form of the file, the write stamps in the file
// and in the registry mirror, and the detection of changes made by others. Stores named without
// a folder are pointed at scratch folders through "IniFullBase", which the whole product reads:
// the tests run alone and put the value back.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "classlib/Handles.h"
#include "classlib/AppCore.h"
#include "foundation/Folders.h"
#include "services/settings/Env.h"
#include "services/settings/Profile.h"
#include "services/settings/ProfileINI.h"
#include "services/settings/SettingsFolder.h"
#include "tests/support/IniTestSupport.h"
#include "tests/support/FileTimes.h"

using namespace initest;

namespace {

// Child operations:
//   construct PATH LOOPS EVENT   builds ProfileINI(PATH) LOOPS times once EVENT is set; the exit
//                                code counts the stores that did not use PATH.
//   writer-id RESULT             writes this program's writer id.
int ChildMain(const std::vector<std::wstring>& args) {
    if (args[0] == L"construct" && args.size() == 4) {
        UniqueHandle go(OpenEventW(SYNCHRONIZE, FALSE, args[3].c_str()));
        if (go) {
            WaitForSingleObject(go.get(), 30000);
            go.reset();
        }
        int moved = 0;
        for (int i = 0, n = _wtoi(args[2].c_str()); i < n; ++i) {
            ProfileINI ini(args[1].c_str());
            if (ini.GetFileName().str() != args[1]) ++moved;
        }
        return moved;
    }
    if (args[0] == L"writer-id" && args.size() == 2) {
        WriteResult(args[1], GetIniWriterId().str());
        return 0;
    }
    return 100;
}

::testing::Environment* const g_child = ::testing::AddGlobalTestEnvironment(new ChildDispatch(&ChildMain));

std::wstring StampName(const std::wstring& path) { return L"ThisMTimeS_" + GetIniWriterId().str() + path; }

// The local-time texts of every second from t0 to t1.
std::vector<std::wstring> TimeTexts(__time64_t t0, __time64_t t1) {
    std::vector<std::wstring> out;
    for (__time64_t t = t0; t <= t1; ++t) {
        tm local = {};
        _localtime64_s(&local, &t);
        wchar_t buf[64];
        wcsftime(buf, 64, L"%Y/%m/%d %H:%M:%S", &local);
        out.push_back(buf);
    }
    return out;
}

bool OneOf(const std::wstring& s, const std::vector<std::wstring>& set) {
    for (const auto& x : set)
        if (x == s) return true;
    return false;
}

void WriteUtf16File(const std::wstring& path, const std::wstring& text) {
    std::vector<BYTE> b = {0xFF, 0xFE};
    const BYTE* p = reinterpret_cast<const BYTE*>(text.data());
    b.insert(b.end(), p, p + text.size() * sizeof(wchar_t));
    ScratchDir::Write(path, b);
}

std::vector<std::wstring> FilesLike(const std::wstring& folder, const std::wstring& pattern) {
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW fd;
    UniqueFindFile h(FindFirstFileW((folder + L"\\" + pattern).c_str(), &fd));
    if (!h) return out;
    do out.push_back(fd.cFileName);
    while (FindNextFileW(h.get(), &fd));
    h.reset();
    return out;
}

// Checks that do not depend on the ANSI code page run once, under the default one.
bool SecondCodePageRun() { return GetACP() == 932; }

class ProfileIniTest : public ::testing::Test {
protected:
    void TearDown() override { ForgetMirror(m_dir.path()); }
    ScratchDir m_dir{L"pini"};
};

}  // namespace

// ---- where the file lies -----------------------------------------------------------------------

TEST_F(ProfileIniTest, BackingStoreChoice) {
    SettingsFolderOverride s(L"pinis");
    const std::wstring other = m_dir / L"other";
    const std::wstring exe = ProgramBase();
    const std::wstring regKey = L"VelmoraTest\\ProfileIniStore" + std::to_wstring(GetCurrentProcessId());
    const std::wstring otherY = other + L"\\sub\\y.ini";
    const std::wstring otherNoExt = other + L"\\noext";
    const std::wstring otherK = other + L"\\k.ini";
    enum Kind { kProfile, kIni, kEnv };
    struct Case {
        Kind kind;
        const wchar_t* name;
        const wchar_t* app;       // null: no application object; "" : its default profile name
        const wchar_t* registry;  // the application's registry key
        std::wstring expected;
    } cases[] = {
        {kIni, L"Velmora", nullptr, nullptr, s / L"Velmora.ini"},
        {kIni, L"Velmora.INI", nullptr, nullptr, s / L"Velmora.INI"},
        {kIni, L"", nullptr, nullptr, s / (exe + L".ini")},
        {kIni, L"x.txt", nullptr, nullptr, s / L"x.txt.ini"},
        {kIni, L"\\lead.ini", nullptr, nullptr, s.path() + L"\\\\lead.ini"},
        {kIni, otherY.c_str(), nullptr, nullptr, otherY},
        {kIni, otherNoExt.c_str(), nullptr, nullptr, otherNoExt + L".ini"},
        {kIni, L"", L"", L"Maker", s / (exe + L".ini")},
        {kProfile, L"Velmora", nullptr, nullptr, s / L"Velmora.ini"},
        {kProfile, L"a.ini", nullptr, nullptr, s / L"a.ini.ini"},
        {kProfile, L"", nullptr, nullptr, s / (exe + L".ini")},
        {kProfile, L"", L"", nullptr, s / (exe + L".INI")},
        {kProfile, L"", L"Kalvo", nullptr, s / L"Kalvo.ini"},
        {kProfile, L"", otherK.c_str(), nullptr, otherK},
        {kProfile, L"Velmora", L"", regKey.c_str(), L"Velmora"},
        {kProfile, L"", L"", regKey.c_str(), L"StoreApp"},
        {kEnv, L"Velmora", nullptr, nullptr, s / L"Velmora.ini"},
        {kEnv, L"Velmora", L"", nullptr, s / L"Velmora.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.name) + L" / " + (c.app ? c.app : L"(no app)") + L" / " +
                     (c.registry ? c.registry : L""));
        std::unique_ptr<CWinApp> app;
        if (c.app) {
            app = std::make_unique<CWinApp>(L"StoreApp");
            if (*c.app) {
                free(const_cast<wchar_t*>(app->m_pszProfileName));
                app->m_pszProfileName = _wcsdup(c.app);
            }
            if (c.registry) app->SetRegistryKey(c.registry);
        }
        std::wstring got;
        switch (c.kind) {
            case kProfile:
                got = Profile(c.name).GetFileName().str();
                break;
            case kEnv:
                got = Env(c.name).GetFileName().str();
                break;
            case kIni: {
                ProfileINI ini(c.name);
                got = ini.GetFileName().str();
                // The write test was made in the file's own folder.
                std::wstring folder = got.substr(0, got.find_last_of(L'\\'));
                if (folder.back() == L'\\') folder.pop_back();
                EXPECT_FALSE(FilesLike(folder, L"WriteTst.tmp*").empty()) << folder;
                break;
            }
        }
        EXPECT_EQ(c.expected, got);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + regKey).c_str());
}

TEST_F(ProfileIniTest, UnwritableFolderMovesTheFileToTemp) {
    SettingsFolderOverride s(L"pinib");
    ScratchDir::Write(s / L"blocker", std::string("a file, not a folder"));
    s.PointAt(s / L"blocker\\_Setting");
    const std::wstring unique = L"vel_pini_" + std::to_wstring(GetCurrentProcessId());
    {
        ProfileINI ini(unique.c_str());
        EXPECT_EQ(TempFolderLong() + unique + L".ini", ini.GetFileName().str());
    }
    {
        ProfileINI ini((s / L"blocker\\deeper\\y.ini").c_str());
        EXPECT_EQ(TempFolderLong() + L"y.ini", ini.GetFileName().str());
    }
    ForgetMirror(TempFolderLong() + unique);
    ForgetMirror(TempFolderLong() + L"y.ini");
}

// Names that are taken, held open without sharing, or read-only are passed over: the folder can
// still be written, so the store stays in it.
TEST_F(ProfileIniTest, BusyTestFileNamesKeepTheStore) {
    const std::wstring taken[] = {m_dir / L"WriteTst.tmp", m_dir / L"WriteTst.tmp.tmp",
                                  m_dir / (L"WriteTst.tmp." + ProgramBase() + L".tmp")};
    for (const auto& t : taken) ScratchDir::Write(t, std::string(""));
    SetFileAttributesW(taken[0].c_str(), FILE_ATTRIBUTE_READONLY);
    HeldFile held1(taken[1], GENERIC_READ | GENERIC_WRITE, 0);
    HeldFile held2(taken[2], GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_TRUE(held1.ok() && held2.ok());
    const std::wstring path = m_dir / L"busy.ini";
    for (int i = 0; i < 3; ++i) {
        ProfileINI ini(path.c_str());
        EXPECT_EQ(path, ini.GetFileName().str());
    }
    EXPECT_FALSE(FilesLike(m_dir.path(), L"WriteTst.tmp." + ProgramBase() + L".tmp.*.tmp").empty());
    SetFileAttributesW(taken[0].c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Many threads of this process and three more processes build stores on one file at once; not
// one of them may end up in the temporary folder.
TEST_F(ProfileIniTest, WriteTestUnderThreadsAndProcesses) {
    if (SecondCodePageRun()) GTEST_SKIP() << "does not depend on the code page";
    const std::wstring path = m_dir / L"shared.ini";
    const std::wstring eventName = L"VelIniGo" + std::to_wstring(GetCurrentProcessId());
    UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    ASSERT_NE(nullptr, go.get());
    const int loops = 25;
    std::vector<HANDLE> children;
    for (int i = 0; i < 3; ++i)
        children.push_back(StartChild({L"construct", path, std::to_wstring(loops), eventName}));
    std::atomic<int> moved{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            WaitForSingleObject(go.get(), 30000);
            for (int i = 0; i < loops; ++i) {
                ProfileINI ini(path.c_str());
                if (ini.GetFileName().str() != path) ++moved;
            }
        });
    Sleep(300);  // the children are waiting by now
    SetEvent(go.get());
    for (auto& t : threads) t.join();
    for (HANDLE h : children) EXPECT_EQ(0, WaitChild(h));
    go.reset();
    EXPECT_EQ(0, moved.load());
}

// A process deletes its test files when it ends.
TEST_F(ProfileIniTest, TestFilesGoWhenTheProgramEnds) {
    if (SecondCodePageRun()) GTEST_SKIP() << "does not depend on the code page";
    const std::wstring path = m_dir / L"gone.ini";
    ASSERT_EQ(0, RunChild({L"construct", path, L"4", L"no-such-event"}));
    EXPECT_TRUE(FilesLike(m_dir.path(), L"WriteTst*").empty());
}

// ---- UTF-16 -----------------------------------------------------------------------------------

// The platform writes a new (or empty) INI file in the ANSI code page; the store gives the file
// its UTF-16 mark first, so no character is lost whatever the code page.
TEST_F(ProfileIniTest, FirstWriteKeepsEveryCharacter) {
    const std::wstring folder = m_dir / L"\u8a2d\u5b9a\u00fc";  // not all in one ANSI code page
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring value = L"\u65e5\u672c\u8a9e \u00fc\u00df \u2713";
    struct Case {
        const wchar_t* file;
        bool emptyBefore;
        bool asInt;
    } cases[] = {
        {L"missing.ini", false, false},
        {L"empty.ini", true, false},
        {L"missingint.ini", false, true},
        {L"emptyint.ini", true, true},
    };
    for (const Case& c : cases) {
        const std::wstring path = folder + L"\\" + c.file;
        if (c.emptyBefore) ScratchDir::Write(path, std::string(""));
        {
            ProfileINI ini(path.c_str());
            if (c.asInt)
                EXPECT_TRUE(ini.WriteInt(L"\u7bc0", L"\u9375", -42));
            else
                EXPECT_TRUE(ini.WriteStr(L"\u7bc0", L"\u9375", value.c_str()));
        }
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(BeginsWithUtf16Mark(path));
        ProfileINI again(path.c_str());
        if (c.asInt)
            EXPECT_EQ(-42, again.ReadInt(L"\u7bc0", L"\u9375", 0));
        else
            EXPECT_EQ(value, again.ReadStr(L"\u7bc0", L"\u9375", L"").str());
        // The stamp's name holds the folder's characters too.
        EXPECT_FALSE(again.ReadStr(L"ProfileINI", again.GetStampValueName(), L"").IsEmpty());
    }
}

TEST_F(ProfileIniTest, ConversionAndHeader) {
    SettingsFolderOverride s(L"pinic");
    const std::string sjis = "[S]\r\nK=\x93\xfa\x96\x7b\x8c\xea\r\n";  // 日本語 in code page 932
    const std::string utf8 = "\xEF\xBB\xBF[S]\r\nK=\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\n";
    const std::wstring rule = L";" + std::wstring(69, L'-');
    enum Via { kMakeIniFile, kStore };
    struct Case {
        const wchar_t* name;
        std::string bytes;
        Via via;
        bool header;
    } cases[] = {
        {L"sjis.ini", sjis, kMakeIniFile, true},
        {L"utf8.ini", utf8, kMakeIniFile, true},
        {L"sjis2.ini", sjis, kStore, false},
        {L"utf82.ini", utf8, kStore, false},
    };
    const __time64_t t0 = _time64(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = s / c.name;
        ScratchDir::Write(path, c.bytes);
        if (c.via == kMakeIniFile) {
            EXPECT_EQ(path, MakeIniFile(c.name).str());
        } else {
            ProfileINI ini(c.name);
        }
        ASSERT_TRUE(BeginsWithUtf16Mark(path));
        const std::wstring text = Utf16Text(path);
        if (c.header) {
            ASSERT_EQ(0u, text.find(rule + L"\r\n;\t"));
            const size_t line2 = text.find(L"\r\n") + 2;
            const std::wstring stamp = text.substr(line2 + 2, 19);
            EXPECT_TRUE(OneOf(stamp, TimeTexts(t0, _time64(nullptr)))) << stamp;
            EXPECT_EQ(line2 + 2 + 19, text.find(L"\r\n" + rule + L"\r\n[S]", line2));
        } else {
            EXPECT_EQ(0u, text.find(L"[S]\r\n"));
        }
        EXPECT_EQ(std::wstring(L"\u65e5\u672c\u8a9e"), IniRead(path, L"S", L"K"));
    }

    // Files that already carry a UTF-16 mark, and a missing file, stay as they are.
    const std::vector<BYTE> le = {0xFF, 0xFE, '[', 0, 'A', 0, ']', 0};
    const std::vector<BYTE> be = {0xFE, 0xFF, 0, '[', 0, 'A', 0, ']'};
    ScratchDir::Write(s / L"le.ini", le);
    ScratchDir::Write(s / L"be.ini", be);
    MakeIniFile(L"le.ini");
    MakeIniFile(L"be.ini");
    EXPECT_EQ(le, ScratchDir::Read(s / L"le.ini"));
    EXPECT_EQ(be, ScratchDir::Read(s / L"be.ini"));
    EXPECT_EQ(s / L"none.ini", MakeIniFile(L"none").str());
    EXPECT_FALSE(ScratchDir::Exists(s / L"none.ini"));

    // An empty file gets the header through MakeIniFile; at a store's construction nothing,
    // and the store's closing stamp comes in UTF-16.
    ScratchDir::Write(s / L"empty.ini", std::string(""));
    MakeIniFile(L"empty");
    EXPECT_EQ(0u, Utf16Text(s / L"empty.ini").find(rule));
    ScratchDir::Write(s / L"empty2.ini", std::string(""));
    { ProfileINI ini(L"empty2.ini"); }
    EXPECT_EQ(0u, Utf16Text(s / L"empty2.ini").find(L"[ProfileINI]\r\n"));

    // A name with a folder keeps it, and the folder is made.
    const std::wstring deep = m_dir / L"new\\deeper\\x";
    EXPECT_EQ(deep + L".ini", MakeIniFile(deep.c_str()).str());
    EXPECT_TRUE(ScratchDir::IsDir(m_dir / L"new\\deeper"));
}

// ---- values --------------------------------------------------------------------------------------

TEST_F(ProfileIniTest, ValuesGoStraightToTheFile) {
    const std::wstring path = m_dir / L"values.ini";
    ProfileINI ini(path.c_str());
    const std::wstring longText(12000, L'x');
    EXPECT_TRUE(ini.WriteStr(L"S", L"Long", (longText + L"\u00e9").c_str()));
    EXPECT_EQ(longText + L"\u00e9", ini.ReadStr(L"S", L"Long", L"").str());
    EXPECT_TRUE(ini.WriteInt(L"S", L"Neg", -17));
    EXPECT_EQ(-17, ini.ReadInt(L"S", L"Neg", 0));
    EXPECT_EQ(std::wstring(L"-17"), IniRead(path, L"S", L"Neg"));
    EXPECT_EQ(5, ini.ReadInt(L"S", L"Missing", 5));
    EXPECT_EQ(std::wstring(L""), ini.ReadStr(L"S", L"Missing", nullptr).str());
    EXPECT_EQ(std::wstring(L"d"), ini.ReadStr(L"S", L"Missing", L"d").str());

    // Null section or key: the default, FALSE, nothing written.
    EXPECT_EQ(7, ini.ReadInt(nullptr, L"Neg", 7));
    EXPECT_EQ(std::wstring(L"d"), ini.ReadStr(L"S", nullptr, L"d").str());
    EXPECT_FALSE(ini.WriteStr(nullptr, L"K", L"v"));
    EXPECT_FALSE(ini.WriteInt(L"S", nullptr, 1));

    // A null text deletes the key.
    EXPECT_TRUE(ini.WriteStr(L"S", L"Neg", nullptr));
    EXPECT_FALSE(IniHas(path, L"S", L"Neg"));

    // The typed forms reach the file through the store's own reads and writes.
    EXPECT_TRUE(ini.WriteRect(L"T", L"R", CRect(-5, 0, 100, 20)));
    EXPECT_EQ(std::wstring(L"-5 0 100 20"), IniRead(path, L"T", L"R_LTRB"));
    EXPECT_EQ(std::wstring(L"-00000005 000000000 000000100 000000020"), IniRead(path, L"T", L"R"));
    EXPECT_EQ(CRect(-5, 0, 100, 20), ini.ReadRect(L"T", L"R", CRect(0, 0, 0, 0)));
    EXPECT_TRUE(ini.WriteI64(L"T", L"I", 0x1FFFFFFFFll));
    EXPECT_EQ(std::wstring(L"8589934591"), IniRead(path, L"T", L"I_I64_"));
    EXPECT_EQ(std::wstring(L"-1"), IniRead(path, L"T", L"I_L"));
    EXPECT_EQ(0x1FFFFFFFFll, ini.ReadI64(L"T", L"I", 0));
    EXPECT_TRUE(ini.WriteStrIfAbsent(L"T", L"New", L"first"));
    EXPECT_FALSE(ini.WriteStrIfAbsent(L"T", L"New", L"second"));
    EXPECT_EQ(std::wstring(L"first"), IniRead(path, L"T", L"New"));

    // The inherited cached operations address the same file.
    EXPECT_TRUE(ini.PutStr(L"U", L"P", L"put"));
    EXPECT_EQ(std::wstring(L"put"), IniRead(path, L"U", L"P"));
    EXPECT_EQ(std::wstring(L"put"), ini.GetStr(L"U", L"P", L"").str());

    // Another file: converted on the move.
    const std::wstring moved = m_dir / L"moved.ini";
    ScratchDir::Write(moved, std::string("[M]\r\nK=v\r\n"));
    EXPECT_TRUE(ini.SetFileName(moved.c_str()));
    EXPECT_EQ(moved, ini.GetFileName().str());
    EXPECT_TRUE(BeginsWithUtf16Mark(moved));
    EXPECT_EQ(std::wstring(L"v"), ini.ReadStr(L"M", L"K", L"").str());
}

// ---- stamps ----------------------------------------------------------------------------------------

TEST_F(ProfileIniTest, WriterId) {
    if (SecondCodePageRun()) GTEST_SKIP() << "does not depend on the code page";
    wchar_t computer[16] = {}, user[257] = {};
    DWORD n = 16;
    GetComputerNameW(computer, &n);
    n = 257;
    GetUserNameW(user, &n);
    const std::wstring head = std::wstring(computer) + L"_" + user + L"_" + std::wstring(51, L'_');
    struct Case {
        std::wstring exe;
        std::wstring expected;
    } cases[] = {
        {L"w.exe", head.substr(0, 25) + L"_w.exe_"},
        {std::wstring(25, L'a') + L".exe", head.substr(0, 1) + L"_" + std::wstring(25, L'a') + L".exe_"},
        {std::wstring(27, L'c') + L".exe", L"_" + std::wstring(27, L'c') + L".exe_"},
    };
    for (const Case& c : cases) {
        const std::wstring copy = m_dir / c.exe;
        ASSERT_TRUE(CopyFileW(ProgramPath().c_str(), copy.c_str(), FALSE));
        const std::wstring result = m_dir / L"id.txt";
        ASSERT_EQ(0, RunChild({L"writer-id", result}, copy));
        EXPECT_EQ(c.expected, ReadResult(result)) << c.exe;
        if (c.exe.size() < 30) {
            EXPECT_EQ(32u, ReadResult(result).size());
        }
    }
    // This program's own name is 30 characters long: nothing but "_" + name + "_".
    const std::wstring own = GetIniWriterId().str();
    const std::wstring tail = L"_" + ProgramBase() + L".exe_";
    ASSERT_GE(own.size(), tail.size());
    EXPECT_EQ(tail, own.substr(own.size() - tail.size()));
}

TEST_F(ProfileIniTest, StampsInFileAndMirror) {
    enum Action { kNone, kRead, kWrite };
    struct Case {
        const wchar_t* file;
        bool exists;         // the file is there before
        bool stampedBefore;  // and carries "ThisMTimeV"
        Action action;
        bool existsAfter;
    } cases[] = {
        {L"read.ini", true, false, kRead, true},
        {L"stamped.ini", true, true, kNone, true},
        {L"missing.ini", false, false, kRead, false},
        {L"written.ini", false, false, kWrite, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::wstring path = m_dir / c.file;
        if (c.exists)
            WriteUtf16File(path, std::wstring(L"[A]\r\nK=1\r\n") +
                                     (c.stampedBefore ? L"[ProfileINI]\r\nThisMTimeV=1000\r\n" : L""));
        const __time64_t t0 = _time64(nullptr);
        {
            ProfileINI ini(path.c_str());
            EXPECT_EQ(StampName(path), ini.GetStampValueName().str());
            // While the store lives, "ThisMTimeV" is out of the file; the stamp is in.
            EXPECT_FALSE(IniHas(path, L"ProfileINI", L"ThisMTimeV"));
            if (c.stampedBefore) {
                EXPECT_TRUE(IniHas(path, L"ProfileINI", StampName(path).c_str()));
            }
            if (c.action == kRead) {
                EXPECT_EQ(c.exists ? 1 : 9, ini.ReadInt(L"A", L"K", 9));
            }
            if (c.action == kWrite) {
                EXPECT_TRUE(ini.WriteStr(L"A", L"K", L"1"));
            }
        }
        const __time64_t t1 = _time64(nullptr);
        const std::vector<std::wstring> times = TimeTexts(t0, t1);
        const std::wstring mirror = ReadRegSz(GetStampRegKey().str(), StampName(path));
        EXPECT_TRUE(OneOf(mirror, times)) << mirror;
        EXPECT_EQ(c.existsAfter, ScratchDir::Exists(path));
        if (!c.existsAfter) continue;
        EXPECT_EQ(mirror, IniRead(path, L"ProfileINI", StampName(path).c_str()));
        const long long seconds = _wtoi64(IniRead(path, L"ProfileINI", L"ThisMTimeV").c_str());
        EXPECT_LE(t0, seconds);
        EXPECT_GE(t1, seconds);
        EXPECT_TRUE(BeginsWithUtf16Mark(path));
    }
}

TEST_F(ProfileIniTest, ChangedByOther) {
    const __time64_t t = _time64(nullptr) - 1000;
    struct Case {
        const wchar_t* what;
        const wchar_t* seconds;  // "ThisMTimeV" in the file, null: none
        long long mtimeAfter;    // the file's modification time minus the stamp
        const wchar_t* own;      // this writer's stamp in the file, null: none
        const wchar_t* mirror;   // and in the registry mirror, null: none
        int changed;
    } cases[] = {
        {L"never stamped", nullptr, 100, nullptr, nullptr, 0},
        {L"stamp and file agree", L"T", 0, nullptr, nullptr, 0},
        {L"edited 3 s later", L"T", 3, nullptr, nullptr, 0},
        {L"edited 5 s later", L"T", 5, nullptr, nullptr, 0},
        {L"edited 6 s later", L"T", 6, nullptr, nullptr, 1},
        {L"edited an hour later", L"T", 3600, L"x", L"x", 1},
        {L"stamps differ", L"T", 0, L"2020/01/01 00:00:00", L"2020/01/01 00:00:01", 1},
        {L"stamps agree", L"T", 0, L"2020/01/01 00:00:00", L"2020/01/01 00:00:00", 0},
        {L"no mirror", L"T", 0, L"2020/01/01 00:00:00", nullptr, 0},
        {L"no own stamp", L"T", 0, nullptr, L"2020/01/01 00:00:00", 0},
        {L"stamp beyond 2^31 (unsigned)", L"-1", 100, nullptr, nullptr, 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = m_dir / (L"chg" + std::to_wstring(i++) + L".ini");
        std::wstring text = L"[A]\r\nK=1\r\n[ProfileINI]\r\n";
        if (c.seconds)
            text +=
                L"ThisMTimeV=" + (std::wstring(c.seconds) == L"T" ? std::to_wstring(t) : c.seconds) + L"\r\n";
        if (c.own) text += StampName(path) + L"=" + c.own + L"\r\n";
        WriteUtf16File(path, text);
        SetModifiedAt(path, t + c.mtimeAfter);
        if (c.mirror)
            RegValueGuard::SetValue(GetStampRegKey().str(), StampName(path), c.mirror);
        else
            DeleteRegValue(GetStampRegKey().str(), StampName(path));
        ProfileINI ini(path.c_str());
        EXPECT_EQ(c.changed, ini.IsChangedByOther());
        EXPECT_FALSE(IniHas(path, L"ProfileINI", L"ThisMTimeV"));
    }

    // A store's own stamps are no change for the next store.
    const std::wstring path = m_dir / L"own.ini";
    {
        ProfileINI first(path.c_str());
        first.WriteStr(L"A", L"K", L"1");
    }
    ProfileINI second(path.c_str());
    EXPECT_EQ(0, second.IsChangedByOther());
    EXPECT_TRUE(second.CheckChangedByOther());
}
