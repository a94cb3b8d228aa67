// test-link: velcore variant_locks_kernel
// test-serial
// The settings folder and the product's registry keys. The tests change "IniFullBase" and the
// base word of the product key, which every program of the product reads: they run alone and
// put the values back.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "classlib/AppCore.h"
#include "foundation/Folders.h"
#include "services/settings/Profile.h"
#include "services/settings/ProfileINI.h"
#include "services/settings/SettingsFolder.h"
#include "tests/support/IniTestSupport.h"

using namespace initest;

namespace {

// Child operations:
//   default-folder DOCS PUTFILE   resolves the default folder under DOCS; with PUTFILE 1 a file
//                                  is left in it; then the program ends normally.
//   keys RESULTFILE                writes what this process resolves for the product's keys.
int ChildMain(const std::vector<std::wstring>& args) {
    if (args[0] == L"default-folder" && args.size() == 3) {
        CString folder = GetDefaultIniFolderUnder(CString(args[1]));
        if (args[2] == L"1") ScratchDir::Write(folder.str() + L"\\kept.ini", std::string("[s]\r\n"));
        return FolderExists(folder) ? 0 : 2;
    }
    if (args[0] == L"keys" && args.size() == 2) {
        std::wstring r = GetRegKeyBase().str() + L"|" + GetProductRegKey().str() + L"|" +
                         GetStampRegKey().str() + L"|" + GetProductKeyName().str() + L"|" +
                         GetIniBaseFolder().str();
        WriteResult(args[1], r);
        return 0;
    }
    return 3;
}

::testing::Environment* const g_child = ::testing::AddGlobalTestEnvironment(new ChildDispatch(&ChildMain));

}  // namespace

TEST(SettingsFolderPaths, JoinAndStrip) {
    struct Case {
        const wchar_t* first;
        const wchar_t* second;
        const wchar_t* joined;
    } cases[] = {
        {L"\\a\\", L"/b", L"a\\b"},
        {L"", L"x", L"x"},
        {L"x", L"", L"x"},
        {L"", L"", L""},
        {L"//a//b\\\\", L"\\c/", L"a//b\\c"},
        {L"\\\\", L"y", L"y"},
        {L"Velmora", L"_Setting", L"Velmora\\_Setting"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.joined), JoinPath(c.first, c.second).str()) << c.first << L" + " << c.second;

    struct Strip {
        const wchar_t* in;
        const wchar_t* out;
    } strips[] = {
        {L"", L""},   {L"\\", L""},   {L"/a/", L"a"},     {L"\\\\\\a\\b/", L"a\\b"},
        {L"a", L"a"}, {L"\\a", L"a"}, {L"a\\\\\\", L"a"},
    };
    for (const Strip& s : strips) EXPECT_EQ(std::wstring(s.out), StripOuterSeparators(s.in).str()) << s.in;
    EXPECT_EQ(std::wstring(L""), StripOuterSeparators(nullptr).str());
}

TEST(SettingsFolderKeys, NamesFollowTheBaseWordInUse) {
    std::wstring base = ReadRegSz(L"Software\\Velmora", L"");
    if (base == L"<missing>" || base.empty()) base = L"Velmora";
    EXPECT_EQ(std::wstring(L"Velmora"), GetProductName().str());
    EXPECT_EQ(std::wstring(L"Velmora\\_Setting"), GetSettingFolderName().str());
    EXPECT_EQ(base, GetRegKeyBase().str());
    EXPECT_EQ(L"Software\\" + base + L"\\Velmora\\", GetProductRegKey().str());
    EXPECT_EQ(base + L"\\Velmora", GetProductKeyName().str());
    EXPECT_EQ(L"Software\\" + base + L"\\Velmora\\ProfileINI", GetStampRegKey().str());
    EXPECT_EQ(base, ReadRegSz(L"Software\\Velmora", L"RegKey_Base \u306f"));
}

// Another base word in "Software\Velmora" moves every product key below it; a process resolves
// the word once, so the check runs in a fresh process.
TEST(SettingsFolderKeys, BaseWordFromTheRegistry) {
    const std::wstring word = L"VelTestBase" + std::to_wstring(GetCurrentProcessId());
    ScratchDir dir(L"basekey");
    {
        RegValueGuard def(L"Software\\Velmora", L"");
        RegValueGuard shown(L"Software\\Velmora", L"RegKey_Base \u306f");
        def.Set(word);
        RegValueGuard::SetValue(L"Software\\" + word + L"\\Velmora", L"IniFullBase", L"Q:\\over\\there");
        const std::wstring result = dir / L"keys.txt";
        ASSERT_EQ(0, RunChild({L"keys", result}));
        EXPECT_EQ(word + L"|Software\\" + word + L"\\Velmora\\|Software\\" + word +
                      L"\\Velmora\\ProfileINI|" + word + L"\\Velmora|Q:\\over\\there",
                  ReadResult(result));
        EXPECT_EQ(word, ReadRegSz(L"Software\\Velmora", L"RegKey_Base \u306f"));
        EXPECT_EQ(L"Q:\\over\\there", ReadRegSz(L"Software\\" + word + L"\\Velmora", L"IniFullBase \u306f"));
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + word).c_str());
    // An empty default value is no base word.
    {
        RegValueGuard def(L"Software\\Velmora", L"");
        RegValueGuard shown(L"Software\\Velmora", L"RegKey_Base \u306f");
        def.Set(L"");
        const std::wstring result = dir / L"keys2.txt";
        ASSERT_EQ(0, RunChild({L"keys", result}));
        EXPECT_EQ(0u, ReadResult(result).rfind(L"Velmora|Software\\Velmora\\Velmora\\|", 0))
            << ReadResult(result);
    }
}

TEST(SettingsFolderDefault, ChoiceUnderTheDocumentsFolder) {
    struct Case {
        std::vector<const wchar_t*> existing;  // folders made before
        const wchar_t* expected;               // relative to the documents folder
        bool created;
    } cases[] = {
        {{L"Velmora\\_Setting"}, L"Velmora\\_Setting", false},
        {{}, L"Temp\\Velmora\\_Setting", true},
        {{L"Velmora"}, L"Temp\\Velmora\\_Setting", true},
        {{L"Temp\\Velmora\\_Setting"}, L"Temp\\Velmora\\_Setting", false},
        {{L"Velmora\\_Setting", L"Temp\\Velmora\\_Setting"}, L"Velmora\\_Setting", false},
    };
    for (const Case& c : cases) {
        ScratchDir docs(L"docs");
        for (const wchar_t* e : c.existing) CreateFolderTree(CString((docs / e).c_str()));
        const bool tempBefore = ScratchDir::IsDir(docs / L"Temp");
        const std::wstring got = GetDefaultIniFolderUnder(CString(docs.path())).str();
        EXPECT_EQ(docs / c.expected, got);
        EXPECT_TRUE(ScratchDir::IsDir(got));
        // Nothing is made beside an existing folder.
        if (!c.created) {
            EXPECT_EQ(tempBefore, ScratchDir::IsDir(docs / L"Temp")) << c.expected;
        }
        // The same documents folder with a trailing separator gives the same folder.
        EXPECT_EQ(got, GetDefaultIniFolderUnder(CString((docs.path() + L"\\").c_str())).str());
    }
}

// Folders made for a settings folder go at the end of the program when they are still empty;
// those that received a file, or that held something before, stay.
TEST(SettingsFolderDefault, MadeFoldersGoAtExitWhenEmpty) {
    {
        ScratchDir docs(L"docsexit");
        ASSERT_EQ(0, RunChild({L"default-folder", docs.path(), L"0"}));
        EXPECT_FALSE(ScratchDir::Exists(docs / L"Temp"));
        EXPECT_TRUE(ScratchDir::IsDir(docs.path()));
    }
    {
        ScratchDir docs(L"docskeep");
        ASSERT_EQ(0, RunChild({L"default-folder", docs.path(), L"1"}));
        EXPECT_TRUE(ScratchDir::Exists(docs / L"Temp\\Velmora\\_Setting\\kept.ini"));
    }
    {
        ScratchDir docs(L"docsother");
        CreateDirectoryW((docs / L"Temp").c_str(), nullptr);
        ScratchDir::Write(docs / L"Temp\\other.txt", std::string("x"));
        ASSERT_EQ(0, RunChild({L"default-folder", docs.path(), L"0"}));
        EXPECT_FALSE(ScratchDir::Exists(docs / L"Temp\\Velmora"));
        EXPECT_TRUE(ScratchDir::Exists(docs / L"Temp\\other.txt"));
    }
}

TEST(SettingsFolderBase, OverrideAndRecord) {
    RegValueGuard over(ProductKey(), L"IniFullBase");
    RegValueGuard shown(ProductKey(), L"IniFullBase \u306f");
    struct Case {
        const wchar_t* value;  // null: no value
        bool useDefault;
    } cases[] = {
        {L"Q:\\no\\such\\folder", false},  // used as it is, without a check
        {L"C:\\x\\", false},
        {nullptr, true},
        {L"", true},
    };
    const std::wstring def = GetDefaultIniFolder().str();
    EXPECT_TRUE(ScratchDir::IsDir(def));
    EXPECT_NE(std::wstring::npos, def.find(L"Velmora\\_Setting"));
    for (const Case& c : cases) {
        if (c.value)
            over.Set(c.value);
        else
            over.Delete();
        const std::wstring got = GetIniBaseFolder().str();
        EXPECT_EQ(c.useDefault ? def : std::wstring(c.value), got);
        EXPECT_EQ(got, ReadRegSz(ProductKey(), L"IniFullBase \u306f"));
    }
}

TEST(SettingsFolderRegistryStore, ProfileRegKey) {
    EXPECT_EQ(std::wstring(L"Sec"), GetProfileRegKey(L"Prof", L"Sec").str());
    CWinApp app(L"RegKeyApp");
    app.SetRegistryKey(L"Maker");
    EXPECT_EQ(std::wstring(L"Software\\Maker\\Prof\\Sec\\Sub"), GetProfileRegKey(L"Prof", L"Sec\\Sub").str());
}

TEST(SettingsFolderProfileName, UseIniProfileName) {
    EXPECT_FALSE(UseIniProfileName());

    SettingsFolderOverride s(L"useini");
    struct Case {
        const wchar_t* profile;
        std::wstring expected;
    } cases[] = {
        {L"C:\\p\\Kalvo.INI", s / L"Kalvo.INI"},
        {L"Torumi.INI", s / L"Torumi.INI"},
        {L"noext", s / L"noext.ini"},
        {L"sub/k.ini", s / L"sub/k.ini"},
        {L"\\x.ini", L"\\x.ini"},  // its only '\' is the first character: kept with its folder
    };
    for (const Case& c : cases) {
        CWinApp app(L"UseIni");
        free(const_cast<wchar_t*>(app.m_pszProfileName));
        app.m_pszProfileName = _wcsdup(c.profile);
        ASSERT_TRUE(UseIniProfileName());
        EXPECT_EQ(c.expected, std::wstring(app.m_pszProfileName)) << c.profile;
        // The program's default store now uses that file.
        if (c.expected != L"\\x.ini") {
            Profile p(nullptr);
            EXPECT_EQ(c.expected, p.GetFileName().str());
        }
    }
}

TEST(SettingsFolderProfileName, IniPathOnDrive) {
    SettingsFolderOverride s(L"ondrive");
    EXPECT_EQ(std::wstring(L"n.ini"), GetIniPathOnDrive(L"", L"n").str());
    EXPECT_EQ(ProgramBase() + L".ini", GetIniPathOnDrive(nullptr, nullptr).str());
    // A fixed drive uses the settings folder.
    EXPECT_EQ(s / L"n.ini", GetIniPathOnDrive(L"C:\\x", L"n").str());
    EXPECT_EQ(s / (ProgramBase() + L".ini"), GetIniPathOnDrive(L"C:\\", nullptr).str());
}
