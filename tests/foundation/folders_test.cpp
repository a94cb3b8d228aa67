// test-link: velcore variant_locks_flag
#include <gtest/gtest.h>

#include <direct.h>
#include <shlobj.h>

#include <cstdlib>

#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ChildProcess.h"

namespace {

// Each test gets its own scratch folder with a one-byte file, an empty file and a subfolder; m_dir
// is built with the fixture object, before SetUp runs.
class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScratchDir::Write(m_dir / L"empty.txt", std::string());
        ScratchDir::Write(m_dir / L"full.txt", std::string("x"));
        CreateDirectoryW((m_dir / L"sub").c_str(), nullptr);
    }
    ScratchDir m_dir{L"folders"};
};

// The second argument demands a non-empty file: with TRUE the empty file counts as missing, with
// FALSE it exists, and a folder exists under either flag.
TEST_F(FoldersTest, ExistenceTestsTellFilesFoldersAndEmptyFiles) {
    struct Case {
        std::wstring path;
        BOOL nonEmpty;
        BOOL file, fileWS;
    };
    const Case cases[] = {
        {m_dir / L"full.txt", TRUE, TRUE, TRUE},
        {m_dir / L"empty.txt", FALSE, TRUE, TRUE},
        {m_dir / L"empty.txt", TRUE, FALSE, FALSE},  // an empty file counts as missing
        {m_dir / L"sub", TRUE, TRUE, TRUE},          // a folder is never "empty"
        {m_dir / L"missing.txt", FALSE, FALSE, FALSE},
        // The long-path prefix begins with two backslashes, so it takes the network rule:
        // access alone, whatever the flag, in the standard family.
        {L"\\\\?\\" + (m_dir / L"empty.txt"), TRUE, FALSE, TRUE},
        {L"\\\\?\\" + (m_dir / L"empty.txt"), FALSE, TRUE, TRUE},
        {L"\\\\?\\" + (m_dir / L"missing.txt"), FALSE, FALSE, FALSE},
    };
    // For the prefixed paths, only FileExistsWS answers TRUE for the empty file under a TRUE flag;
    // FileExists still treats it as missing.
    for (const Case& c : cases) {
        // The trace gives the row index, since the same paths repeat across rows.
        SCOPED_TRACE(testing::Message() << "path index " << (&c - cases) << " nonEmpty " << c.nonEmpty);
        EXPECT_EQ(c.file, FileExists(c.path.c_str(), c.nonEmpty));
        EXPECT_EQ(c.fileWS, FileExistsWS(c.path.c_str(), c.nonEmpty));
    }
}

// All three functions accept a trailing backslash or slash on an existing folder, and a missing
// folder stays FALSE with or without it.
TEST_F(FoldersTest, FolderTestsIgnoreOneTrailingSeparator) {
    struct Case {
        std::wstring path;
        BOOL folder;
    };
    const Case cases[] = {
        {m_dir / L"sub", TRUE},       {m_dir / L"sub\\", TRUE},    {m_dir / L"sub/", TRUE},
        {m_dir / L"full.txt", FALSE}, {m_dir / L"missing", FALSE}, {m_dir / L"missing\\", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(c.folder, FolderExists(c.path.c_str()));
        EXPECT_EQ(c.folder, FolderExistsWS(c.path.c_str()));
        EXPECT_EQ(c.folder, IsFolder(c.path.c_str()));
    }
    // A network-style path answers through access: any existing object counts.
    const std::wstring unc = L"\\\\?\\" + (m_dir / L"full.txt");
    EXPECT_TRUE(FolderExists(unc.c_str()));
    EXPECT_TRUE(FolderExistsWS(unc.c_str()));
    EXPECT_FALSE(IsFolder(unc.c_str()));
}

// CreateFolderTree makes each missing level and answers TRUE when the folder already exists or the
// path ends in a separator. "a*b" is a name the file system refuses, so the call fails at that
// level after "n" (or "m") has already been made.
TEST_F(FoldersTest, CreateFolderTreeMakesEveryMissingLevel) {
    const std::wstring deep = m_dir / L"a\\b\\c";
    EXPECT_TRUE(CreateFolderTree(deep.c_str()));
    EXPECT_TRUE(ScratchDir::IsDir(m_dir / L"a\\b\\c"));
    EXPECT_TRUE(CreateFolderTree((m_dir / L"a\\b\\c").c_str()));  // existing: nothing to do
    EXPECT_TRUE(CreateFolderTree((m_dir / L"p\\q\\").c_str()));
    EXPECT_TRUE(ScratchDir::IsDir(m_dir / L"p\\q"));
    // Below a plain file no folder can be made; the levels made before stay.
    EXPECT_FALSE(CreateFolderTree((m_dir / L"full.txt\\x").c_str()));
    EXPECT_FALSE(CreateFolderTree((m_dir / L"n\\a*b\\x").c_str()));
    EXPECT_TRUE(ScratchDir::IsDir(m_dir / L"n"));
    EXPECT_FALSE(CreateFolderTreeWS(m_dir / L"m\\a*b\\x"));
    EXPECT_TRUE(ScratchDir::IsDir(m_dir / L"m"));
}

// Forward slashes, doubled separators and a trailing one all end up as one plain backslash path:
// "/a//b\" makes a\b.
TEST_F(FoldersTest, CreateFolderTreeWSNormalisesSeparators) {
    std::wstring slashed = m_dir.path();
    for (auto& ch : slashed)
        if (ch == L'\\') ch = L'/';
    struct Case {
        std::wstring input;
        std::wstring made;
    };
    const Case cases[] = {
        {slashed + L"/a//b\\", m_dir / L"a\\b"},
        // An apostrophe at the start of a folder name is an ordinary character.
        {m_dir / L"'q\\r", m_dir / L"'q\\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_TRUE(CreateFolderTreeWS(c.input));
        EXPECT_TRUE(ScratchDir::IsDir(c.made));
    }
}

// CreateEmptyFile makes the missing folders and cuts an existing file to zero bytes; opening a
// folder as a file fails.
TEST_F(FoldersTest, CreateEmptyFileMakesFolderAndTruncates) {
    const std::wstring f = m_dir / L"new\\deeper\\e.txt";
    EXPECT_TRUE(CreateEmptyFile(f.c_str()));
    EXPECT_EQ(std::vector<BYTE>{}, ScratchDir::Read(f));
    EXPECT_TRUE(CreateEmptyFile((m_dir / L"full.txt").c_str()));
    EXPECT_EQ(std::vector<BYTE>{}, ScratchDir::Read(m_dir / L"full.txt"));
    // A folder cannot be opened as a file: the box is only logged (no main window) and the
    // answer comes at once.
    DWORD t0 = GetTickCount();
    EXPECT_FALSE(CreateEmptyFile((m_dir / L"sub").c_str()));
    // The unsigned tick difference stays correct even if the counter wraps between the two reads;
    // the 2000 ms bound shows that no dialog waited for a user.
    EXPECT_LT(GetTickCount() - t0, 2000u);
}

// The held handle shares nothing (share mode 0), so CreateEmptyFileWS cannot open the file and
// must leave "keep" intact, which is checked only after Close.
TEST_F(FoldersTest, CreateEmptyFileWSMakesFolderAndRefusesAHeldFile) {
    std::wstring slashed = m_dir / L"w/x.txt";
    EXPECT_TRUE(CreateEmptyFileWS(slashed));
    EXPECT_EQ(std::vector<BYTE>{}, ScratchDir::Read(m_dir / L"w\\x.txt"));
    EXPECT_TRUE(CreateEmptyFileWS(m_dir / L"full.txt"));
    EXPECT_EQ(std::vector<BYTE>{}, ScratchDir::Read(m_dir / L"full.txt"));
    ScratchDir::Write(m_dir / L"held.txt", std::string("keep"));
    HeldFile held(m_dir / L"held.txt", GENERIC_READ, 0);
    ASSERT_TRUE(held.ok());
    EXPECT_FALSE(CreateEmptyFileWS(m_dir / L"held.txt"));
    held.Close();
    EXPECT_EQ((std::vector<BYTE>{'k', 'e', 'e', 'p'}), ScratchDir::Read(m_dir / L"held.txt"));
}

// GetShellFolder answers a real folder for a known CSIDL and an empty string for an unknown one;
// GetLongPathWS turns a short 8.3 name back into the long name and returns a path that does not
// exist unchanged.
TEST_F(FoldersTest, WellKnownFolders) {
    wchar_t cwd[MAX_PATH] = {};
    ASSERT_NE(nullptr, _wgetcwd(cwd, MAX_PATH));
    EXPECT_EQ(std::wstring(cwd), GetCurrentFolder());

    std::wstring docs = GetShellFolder(CSIDL_COMMON_DOCUMENTS);
    EXPECT_FALSE(docs.empty());
    EXPECT_TRUE(ScratchDir::IsDir(docs));
    EXPECT_EQ(L"", GetShellFolder(0x7F));  // no such folder

    CString exe = DllModulePath(nullptr);
    // CString::Find returns -1 when the name is absent.
    EXPECT_NE(-1, exe.Find(L"t_foundation_folders_test.exe"));

    const std::wstring longName = m_dir / L"a rather long file name.txt";
    ScratchDir::Write(longName, std::string("x"));
    wchar_t shortName[MAX_PATH] = {};
    // GetShortPathNameW returns 0 on failure; the test stops there rather than pass an empty name
    // on.
    ASSERT_NE(0u, GetShortPathNameW(longName.c_str(), shortName, MAX_PATH));
    EXPECT_EQ(longName, GetLongPathWS(shortName));
    EXPECT_EQ(m_dir / L"missing.txt", GetLongPathWS(m_dir / L"missing.txt"));
}

// The temporary folder follows TMP; each case sets it and the fixture puts it back.
class TempFolderTest : public ::testing::Test {
protected:
    // The three temp variables are saved before any case changes them; the redirect target is the
    // common documents folder plus "\Temp\Temp".
    void SetUp() override {
        m_saved[0] = Get(L"TMP");
        m_saved[1] = Get(L"TEMP");
        m_saved[2] = Get(L"TMPDIR");
        wchar_t win[MAX_PATH] = {};
        GetWindowsDirectoryW(win, MAX_PATH);
        m_windows = win;
        m_commonTempTemp = GetShellFolder(CSIDL_COMMON_DOCUMENTS) + L"\\Temp\\Temp";
    }
    // An unset variable was saved as "", and _wputenv_s with an empty value removes it, so the
    // environment is restored either way.
    void TearDown() override {
        Set(L"TMP", m_saved[0]);
        Set(L"TEMP", m_saved[1]);
        Set(L"TMPDIR", m_saved[2]);
    }
    static std::wstring Get(const wchar_t* name) {
        const wchar_t* v = _wgetenv(name);
        // _wgetenv returns null for an unset variable.
        return v ? v : L"";
    }
    static void Set(const wchar_t* name, const std::wstring& value) { _wputenv_s(name, value.c_str()); }
    static std::wstring Upper(std::wstring s) {
        for (auto& c : s) c = towupper(c);
        return s;
    }

    std::wstring m_saved[3];
    std::wstring m_windows;
    std::wstring m_commonTempTemp;
    ScratchDir m_dir{L"tempfolder"};
};

// GetTempFolderWS replaces a temp path inside the Windows folder, or the folder itself, in any
// letter case, with the common Temp\Temp. A path whose name only contains or extends the Windows
// folder name, such as m_windows + "Apps", keeps its own folder.
TEST_F(TempFolderTest, OnlyTheWindowsFolderIsRedirected) {
    // The WindowsFan folders are created so that case points at a folder that exists.
    CreateDirectoryW((m_dir / L"WindowsFan").c_str(), nullptr);
    CreateDirectoryW((m_dir / L"WindowsFan\\Temp").c_str(), nullptr);
    struct Case {
        std::wstring tmp;
        std::wstring expected;
    };
    const Case cases[] = {
        {m_windows + L"\\Temp\\", m_commonTempTemp},
        {Upper(m_windows) + L"\\TEMP\\", m_commonTempTemp},
        {m_windows + L"\\", m_commonTempTemp},
        // A user or folder that merely has "Windows" in its name keeps its own folder.
        {m_dir / L"WindowsFan\\Temp\\", m_dir / L"WindowsFan\\Temp\\"},
        {m_windows + L"Apps\\Temp\\", m_windows + L"Apps\\Temp\\"},
        {L"C:\\Users\\WindowsFan\\AppData\\Local\\Temp\\", L"C:\\Users\\WindowsFan\\AppData\\Local\\Temp\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        Set(L"TMP", c.tmp);
        Set(L"TEMP", c.tmp);
        // Both sides are upper-cased, since the returned path's letter case may differ from the
        // value set.
        EXPECT_EQ(Upper(c.expected), Upper(GetTempFolderWS()));
    }
}

// A 304-character TMP, beyond MAX_PATH: GetTempFolderWS answers the environment value unchanged.
TEST_F(TempFolderTest, UnusableTempPathFallsBackToTheEnvironment) {
    // Longer than the platform's buffer: the system path comes back empty.
    std::wstring tooLong = L"C:\\" + std::wstring(300, L'z') + L"\\";
    Set(L"TMP", tooLong);
    Set(L"TEMP", tooLong);
    EXPECT_EQ(tooLong, GetTempFolderWS());
}

}  // namespace

// A module loaded from a folder deeper than MAX_PATH (the extension's DLL, as the shell could
// load it from anywhere) gets its whole path, so that it is still known as a DLL.
TEST(GetModuleFilePath, AModuleInADeepFolderGetsItsWholePath) {
    std::wstring self = ThisProgramPath();
    self = self.substr(0, self.rfind(L'\\'));
    // The extension DLL is looked for two levels up from the program, under thumbext\server; the
    // test is skipped when it is absent.
    const std::wstring dll = self.substr(0, self.rfind(L'\\')) + L"\\thumbext\\server\\Parvexon.dll";
    if (GetFileAttributesW(dll.c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no " << dll;
    ScratchDir dir(L"deep_module");
    std::wstring folder = dir.path();
    // Each pass adds 61 characters until the folder passes MAX_PATH + 40 = 300, so the copy's path
    // no longer fits a MAX_PATH buffer.
    while (folder.size() < MAX_PATH + 40) {
        folder += L"\\" + std::wstring(60, L'd');
        // The "\\?\" prefix lets CreateDirectoryW, CopyFileW and LoadLibraryW work past MAX_PATH.
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr));
    }
    const std::wstring copy = folder + L"\\deep_copy.dll";
    ASSERT_TRUE(CopyFileW(dll.c_str(), (L"\\\\?\\" + copy).c_str(), FALSE));
    HMODULE module = LoadLibraryW((L"\\\\?\\" + copy).c_str());
    ASSERT_NE(nullptr, module);
    const std::wstring got = GetModuleFilePath(module);
    FreeLibrary(module);
    // An extension of "dll" and the full file name show the path was not cut short.
    EXPECT_EQ(L"dll", GetExtensionLowerWS(got)) << got;
    EXPECT_NE(std::wstring::npos, got.find(L"deep_copy.dll")) << got;
    DeleteFileW((L"\\\\?\\" + copy).c_str());
    // Folders are removed deepest first, stopping at the scratch root, because RemoveDirectoryW
    // only removes empty folders; that is also why the file is deleted first.
    for (std::wstring f = folder; f.size() > dir.path().size(); f = f.substr(0, f.rfind(L'\\')))
        RemoveDirectoryW((L"\\\\?\\" + f).c_str());
}

// With no argument, GetModuleFilePath names the program, matching GetModuleFileNameW.
TEST(GetModuleFilePath, NamesTheProgramOrTheGivenModule) {
    wchar_t exe[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    EXPECT_EQ(std::wstring(exe), GetModuleFilePath());
    std::wstring k = GetModuleFilePath(GetModuleHandleW(L"kernel32.dll"));
    // 12 is the length of "kernel32.dll", checked before substr; the compare ignores case since
    // the system may report the name in any case.
    ASSERT_GE(k.size(), 12u);
    EXPECT_EQ(0, _wcsicmp(k.substr(k.size() - 12).c_str(), L"kernel32.dll"));
}
