// test-link: velcore variant_locks_flag
#include <gtest/gtest.h>

#include <direct.h>
#include <shlobj.h>

#include <cstdlib>

#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "tests/foundation/ScratchDir.h"
#include "tests/support/ChildProcess.h"

namespace {

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScratchDir::Write(dir / L"empty.txt", std::string());
        ScratchDir::Write(dir / L"full.txt", std::string("x"));
        CreateDirectoryW((dir / L"sub").c_str(), nullptr);
    }
    ScratchDir dir{L"folders"};
};

TEST_F(FoldersTest, ExistenceTestsTellFilesFoldersAndEmptyFiles) {
    struct Case {
        std::wstring path;
        BOOL nonEmpty;
        BOOL file, fileWS;
    };
    const Case cases[] = {
        {dir / L"full.txt", TRUE, TRUE, TRUE},
        {dir / L"empty.txt", FALSE, TRUE, TRUE},
        {dir / L"empty.txt", TRUE, FALSE, FALSE},  // an empty file counts as missing
        {dir / L"sub", TRUE, TRUE, TRUE},          // a folder is never "empty"
        {dir / L"missing.txt", FALSE, FALSE, FALSE},
        // The long-path prefix begins with two backslashes, so it takes the network rule:
        // access alone, whatever the flag, in the standard family.
        {L"\\\\?\\" + (dir / L"empty.txt"), TRUE, FALSE, TRUE},
        {L"\\\\?\\" + (dir / L"empty.txt"), FALSE, TRUE, TRUE},
        {L"\\\\?\\" + (dir / L"missing.txt"), FALSE, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "path index " << (&c - cases) << " nonEmpty " << c.nonEmpty);
        EXPECT_EQ(c.file, FileExists(c.path.c_str(), c.nonEmpty));
        EXPECT_EQ(c.fileWS, FileExistsWS(c.path.c_str(), c.nonEmpty));
    }
}

TEST_F(FoldersTest, FolderTestsIgnoreOneTrailingSeparator) {
    struct Case {
        std::wstring path;
        BOOL folder;
    };
    const Case cases[] = {
        {dir / L"sub", TRUE},       {dir / L"sub\\", TRUE},    {dir / L"sub/", TRUE},
        {dir / L"full.txt", FALSE}, {dir / L"missing", FALSE}, {dir / L"missing\\", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(c.folder, FolderExists(c.path.c_str()));
        EXPECT_EQ(c.folder, FolderExistsWS(c.path.c_str()));
        EXPECT_EQ(c.folder, IsFolder(c.path.c_str()));
    }
    // A network-style path answers through access: any existing object counts.
    const std::wstring unc = L"\\\\?\\" + (dir / L"full.txt");
    EXPECT_TRUE(FolderExists(unc.c_str()));
    EXPECT_TRUE(FolderExistsWS(unc.c_str()));
    EXPECT_FALSE(IsFolder(unc.c_str()));
}

TEST_F(FoldersTest, CreateFolderTreeMakesEveryMissingLevel) {
    const std::wstring deep = dir / L"a\\b\\c";
    EXPECT_TRUE(CreateFolderTree(deep.c_str()));
    EXPECT_TRUE(ScratchDir::IsDir(dir / L"a\\b\\c"));
    EXPECT_TRUE(CreateFolderTree((dir / L"a\\b\\c").c_str()));  // existing: nothing to do
    EXPECT_TRUE(CreateFolderTree((dir / L"p\\q\\").c_str()));
    EXPECT_TRUE(ScratchDir::IsDir(dir / L"p\\q"));
    // Below a plain file no folder can be made; the levels made before stay.
    EXPECT_FALSE(CreateFolderTree((dir / L"full.txt\\x").c_str()));
    EXPECT_FALSE(CreateFolderTree((dir / L"n\\a*b\\x").c_str()));
    EXPECT_TRUE(ScratchDir::IsDir(dir / L"n"));
    EXPECT_FALSE(CreateFolderTreeWS(dir / L"m\\a*b\\x"));
    EXPECT_TRUE(ScratchDir::IsDir(dir / L"m"));
}

TEST_F(FoldersTest, CreateFolderTreeWSNormalisesSeparators) {
    std::wstring slashed = dir.path();
    for (auto& ch : slashed)
        if (ch == L'\\') ch = L'/';
    struct Case {
        std::wstring input;
        std::wstring made;
    };
    const Case cases[] = {
        {slashed + L"/a//b\\", dir / L"a\\b"},
        // An apostrophe at the start of a folder name is an ordinary character.
        {dir / L"'q\\r", dir / L"'q\\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_TRUE(CreateFolderTreeWS(c.input));
        EXPECT_TRUE(ScratchDir::IsDir(c.made));
    }
}

TEST_F(FoldersTest, CreateEmptyFileMakesFolderAndTruncates) {
    const std::wstring f = dir / L"new\\deeper\\e.txt";
    EXPECT_TRUE(CreateEmptyFile(f.c_str()));
    EXPECT_EQ(std::vector<BYTE>{}, ScratchDir::Read(f));
    EXPECT_TRUE(CreateEmptyFile((dir / L"full.txt").c_str()));
    EXPECT_EQ(std::vector<BYTE>{}, ScratchDir::Read(dir / L"full.txt"));
    // A folder cannot be opened as a file: the box is only logged (no main window) and the
    // answer comes at once.
    DWORD t0 = GetTickCount();
    EXPECT_FALSE(CreateEmptyFile((dir / L"sub").c_str()));
    EXPECT_LT(GetTickCount() - t0, 2000u);
}

TEST_F(FoldersTest, CreateEmptyFileWSMakesFolderAndRefusesAHeldFile) {
    std::wstring slashed = dir / L"w/x.txt";
    EXPECT_TRUE(CreateEmptyFileWS(slashed));
    EXPECT_EQ(std::vector<BYTE>{}, ScratchDir::Read(dir / L"w\\x.txt"));
    EXPECT_TRUE(CreateEmptyFileWS(dir / L"full.txt"));
    EXPECT_EQ(std::vector<BYTE>{}, ScratchDir::Read(dir / L"full.txt"));
    ScratchDir::Write(dir / L"held.txt", std::string("keep"));
    HeldFile held(dir / L"held.txt", GENERIC_READ, 0);
    ASSERT_TRUE(held.ok());
    EXPECT_FALSE(CreateEmptyFileWS(dir / L"held.txt"));
    held.Close();
    EXPECT_EQ((std::vector<BYTE>{'k', 'e', 'e', 'p'}), ScratchDir::Read(dir / L"held.txt"));
}

TEST_F(FoldersTest, WellKnownFolders) {
    wchar_t cwd[MAX_PATH] = {};
    ASSERT_NE(nullptr, _wgetcwd(cwd, MAX_PATH));
    EXPECT_EQ(std::wstring(cwd), GetCurrentFolder());

    std::wstring docs = GetShellFolder(CSIDL_COMMON_DOCUMENTS);
    EXPECT_FALSE(docs.empty());
    EXPECT_TRUE(ScratchDir::IsDir(docs));
    EXPECT_EQ(L"", GetShellFolder(0x7F));  // no such folder

    CString exe = DllModulePath(nullptr);
    EXPECT_NE(-1, exe.Find(L"t_foundation_folders_test.exe"));

    const std::wstring longName = dir / L"a rather long file name.txt";
    ScratchDir::Write(longName, std::string("x"));
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_NE(0u, GetShortPathNameW(longName.c_str(), shortName, MAX_PATH));
    EXPECT_EQ(longName, GetLongPathWS(shortName));
    EXPECT_EQ(dir / L"missing.txt", GetLongPathWS(dir / L"missing.txt"));
}

// The temporary folder follows TMP; each case sets it and the fixture puts it back.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_[0] = Get(L"TMP");
        saved_[1] = Get(L"TEMP");
        saved_[2] = Get(L"TMPDIR");
        wchar_t win[MAX_PATH] = {};
        GetWindowsDirectoryW(win, MAX_PATH);
        windows_ = win;
        commonTempTemp_ = GetShellFolder(CSIDL_COMMON_DOCUMENTS) + L"\\Temp\\Temp";
    }
    void TearDown() override {
        Set(L"TMP", saved_[0]);
        Set(L"TEMP", saved_[1]);
        Set(L"TMPDIR", saved_[2]);
    }
    static std::wstring Get(const wchar_t* name) {
        const wchar_t* v = _wgetenv(name);
        return v ? v : L"";
    }
    static void Set(const wchar_t* name, const std::wstring& value) { _wputenv_s(name, value.c_str()); }
    static std::wstring Upper(std::wstring s) {
        for (auto& c : s) c = towupper(c);
        return s;
    }

    std::wstring saved_[3];
    std::wstring windows_;
    std::wstring commonTempTemp_;
    ScratchDir dir{L"tempfolder"};
};

TEST_F(TempFolderTest, OnlyTheWindowsFolderIsRedirected) {
    CreateDirectoryW((dir / L"WindowsFan").c_str(), nullptr);
    CreateDirectoryW((dir / L"WindowsFan\\Temp").c_str(), nullptr);
    struct Case {
        std::wstring tmp;
        std::wstring expected;
    };
    const Case cases[] = {
        {windows_ + L"\\Temp\\", commonTempTemp_},
        {Upper(windows_) + L"\\TEMP\\", commonTempTemp_},
        {windows_ + L"\\", commonTempTemp_},
        // A user or folder that merely has "Windows" in its name keeps its own folder.
        {dir / L"WindowsFan\\Temp\\", dir / L"WindowsFan\\Temp\\"},
        {windows_ + L"Apps\\Temp\\", windows_ + L"Apps\\Temp\\"},
        {L"C:\\Users\\WindowsFan\\AppData\\Local\\Temp\\", L"C:\\Users\\WindowsFan\\AppData\\Local\\Temp\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        Set(L"TMP", c.tmp);
        Set(L"TEMP", c.tmp);
        EXPECT_EQ(Upper(c.expected), Upper(GetTempFolderWS()));
    }
}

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
    const std::wstring dll = self.substr(0, self.rfind(L'\\')) + L"\\thumbext\\server\\Parvexon.dll";
    if (GetFileAttributesW(dll.c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no " << dll;
    ScratchDir dir(L"deep_module");
    std::wstring folder = dir.path();
    while (folder.size() < MAX_PATH + 40) {
        folder += L"\\" + std::wstring(60, L'd');
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr));
    }
    const std::wstring copy = folder + L"\\deep_copy.dll";
    ASSERT_TRUE(CopyFileW(dll.c_str(), (L"\\\\?\\" + copy).c_str(), FALSE));
    HMODULE module = LoadLibraryW((L"\\\\?\\" + copy).c_str());
    ASSERT_NE(nullptr, module);
    const std::wstring got = GetModuleFilePath(module);
    FreeLibrary(module);
    EXPECT_EQ(L"dll", GetExtensionLowerWS(got)) << got;
    EXPECT_NE(std::wstring::npos, got.find(L"deep_copy.dll")) << got;
    DeleteFileW((L"\\\\?\\" + copy).c_str());
    for (std::wstring f = folder; f.size() > dir.path().size(); f = f.substr(0, f.rfind(L'\\')))
        RemoveDirectoryW((L"\\\\?\\" + f).c_str());
}

TEST(GetModuleFilePath, NamesTheProgramOrTheGivenModule) {
    wchar_t exe[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    EXPECT_EQ(std::wstring(exe), GetModuleFilePath());
    std::wstring k = GetModuleFilePath(GetModuleHandleW(L"kernel32.dll"));
    ASSERT_GE(k.size(), 12u);
    EXPECT_EQ(0, _wcsicmp(k.substr(k.size() - 12).c_str(), L"kernel32.dll"));
}
