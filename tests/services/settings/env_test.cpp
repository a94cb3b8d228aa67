// test-link: velcore variant_locks_kernel
// test-serial
// test-code-pages: both
// test-timeout: 180
// The product store Env, the note store Log and the counters, and two processes sharing the
// product store through their value caches. The stores are pointed at scratch folders through
// "IniFullBase", which the whole product reads: the tests run alone and put the value back.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "classlib/AppCore.h"
#include "services/settings/Counter.h"
#include "services/settings/Env.h"
#include "services/settings/Log.h"
#include "services/settings/ProfileCache.h"
#include "services/settings/ProfileINI.h"
#include "tests/support/IniTestSupport.h"

using namespace initest;

namespace {

const wchar_t kNullNote[] = L"\uff2e\uff55\uff4c\uff4c\u306e\u305f\u3081";  // Ｎｕｌｌのため
const wchar_t kUsing[] = L"\u3092\u4f7f\u7528";                             // を使用

// Child operations (each with an application object, as in the programs):
//   unnamed-env PROFILE         builds Env with an empty name twice, and one named Env.
//   write SECTION KEY VALUE     writes through the product store.
//   expect SECTION KEY VALUE    exit code 0 when the product store reads VALUE.
int ChildMain(const std::vector<std::wstring>& args) {
    CWinApp app(L"EnvChild");
    if (args[0] == L"unnamed-env" && args.size() == 2) {
        free(const_cast<wchar_t*>(app.m_pszProfileName));
        app.m_pszProfileName = _wcsdup(args[1].c_str());
        Env first(nullptr);
        Env named(L"Velmora");
        Env second(L"");
        return 0;
    }
    if (args[0] == L"write" && args.size() == 4) {
        Env product(L"Velmora");
        return product.WriteStr(args[1].c_str(), args[2].c_str(), args[3].c_str()) ? 0 : 1;
    }
    if (args[0] == L"expect" && args.size() == 4) {
        Env product(L"Velmora");
        return product.ReadStr(args[1].c_str(), args[2].c_str(), L"") == args[3].c_str() ? 0 : 1;
    }
    return 100;
}

::testing::Environment* const g_child = ::testing::AddGlobalTestEnvironment(new ChildDispatch(&ChildMain));

void IniWrite(const std::wstring& file, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    WritePrivateProfileStringW(section, key, value, file.c_str());
}

std::atomic<DWORD> g_seconds{5000};
DWORD FakeClock() { return g_seconds.load(); }

}  // namespace

TEST(EnvNote, KeyNumbers) {
    struct Case {
        int count;
        const wchar_t* key;
    } cases[] = {
        {1, L"Env__0001"},    {0, L"Env__0000"},     {12, L"Env__0012"},
        {9999, L"Env__9999"}, {12345, L"Env__2345"}, {-5, L"Env__  -5"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::wstring(c.key), EnvNoteKey(c.count).str()) << c.count;
}

// An Env without a name uses the program's store and says so in Log.ini, in the program's
// section, numbered per process.
TEST(EnvNote, UnnamedEnvLeavesNumberedNotes) {
    SettingsFolderOverride s(L"envnote");
    ASSERT_EQ(0, RunChild({L"unnamed-env", L"Torumi.INI"}));
    const std::wstring log = s / L"Log.ini";
    const std::wstring note = std::wstring(kNullNote) + L" \"" + (s / L"Torumi.INI") + L"\" " + kUsing;
    EXPECT_EQ(note, IniRead(log, L"Torumi.INI", L"Env__0001"));
    EXPECT_EQ(note, IniRead(log, L"Torumi.INI", L"Env__0002"));
    EXPECT_FALSE(IniHas(log, L"Torumi.INI", L"Env__0003"));
    EXPECT_TRUE(BeginsWithUtf16Mark(log));
}

TEST(EnvFilePath, ReadAndWriteFolders) {
    SettingsFolderOverride s(L"envpath");
    const std::wstring file = s / L"Velmora.ini";
    IniWrite(file, L"FilePath", L"Plain", L"C:\\x");
    IniWrite(file, L"FilePath", L"Slash", L"C:\\x/");
    IniWrite(file, L"FilePath", L"Empty", L"");
    IniWrite(file, L"FilePath", L"List", L"D:\\lists");
    Env env(L"Velmora");
    ASSERT_EQ(file, env.GetFileName().str());
    struct Read {
        const wchar_t* key;
        const wchar_t* def;
        const wchar_t* expected;
    } reads[] = {
        {L"Missing", L".\\", L".\\"},   {L"Missing", L"D:\\d", L"D:\\d\\"}, {L"Missing", L"", L".\\"},
        {L"Plain", L".\\", L"C:\\x\\"}, {L"Slash", L".\\", L"C:\\x/"},      {L"Empty", L"D:\\d", L".\\"},
    };
    for (const Read& r : reads)
        EXPECT_EQ(std::wstring(r.expected), env.GetFilePath(r.key, r.def).str()) << r.key;
    struct Write {
        const wchar_t* path;
        const wchar_t* stored;
    } writes[] = {
        {L"C:\\y", L"C:\\y\\"},
        {L"C:\\y\\", L"C:\\y\\"},
        {L"C:/y/", L"C:/y/"},
        {L"", L""},
    };
    for (const Write& w : writes) {
        EXPECT_TRUE(env.SetFilePath(L"Set", w.path));
        EXPECT_EQ(std::wstring(w.stored), IniRead(file, L"FilePath", L"Set")) << w.path;
    }
    EXPECT_EQ(std::wstring(L"D:\\lists\\"), Env::GetListFolder().str());
    EXPECT_EQ(std::wstring(L".\\"), Env::GetSystemFolder().str());
}

TEST(LogStore, SectionAndWrites) {
    SettingsFolderOverride s(L"envlog");
    const std::wstring file = s / L"Log.ini";
    {
        Log log;
        EXPECT_EQ(file, log.GetFileName().str());
        EXPECT_EQ(std::wstring(L"ErrorLog"), log.GetSection().str());
        EXPECT_TRUE(log.WriteStr(L"S", L"\u6587\u5b57"));
        EXPECT_TRUE(log.WriteInt(L"I", -3));
        EXPECT_TRUE(log.WriteDouble(L"D", 0.1234567));
        EXPECT_TRUE(log.WriteStrIf(L"If", L"on", 1));
    }
    EXPECT_EQ(std::wstring(L"\u6587\u5b57"), IniRead(file, L"ErrorLog", L"S"));
    EXPECT_EQ(std::wstring(L"-3"), IniRead(file, L"ErrorLog", L"I"));
    EXPECT_EQ(std::wstring(L"0.123457"), IniRead(file, L"ErrorLog", L"D"));
    EXPECT_EQ(0.1234567, _wtof(IniRead(file, L"ErrorLog", L"D_Flt_").c_str()));
    EXPECT_EQ(std::wstring(L"on"), IniRead(file, L"ErrorLog", L"If"));
    {
        Log log;
        EXPECT_TRUE(log.WriteStrIf(L"If", L"on", 0));
    }
    EXPECT_FALSE(IniHas(file, L"ErrorLog", L"If"));

    // The process-wide notes; with an application object the section is its profile name.
    EXPECT_TRUE(LogStr(L"LS", L"text"));
    EXPECT_TRUE(LogInt(L"LI", 7));
    EXPECT_TRUE(LogDouble(L"LD", 2.5));
    EXPECT_TRUE(LogStrIf(L"LF", L"x", 1));
    EXPECT_EQ(std::wstring(L"text"), IniRead(file, L"ErrorLog", L"LS"));
    EXPECT_EQ(std::wstring(L"7"), IniRead(file, L"ErrorLog", L"LI"));
    EXPECT_EQ(std::wstring(L"2.5"), IniRead(file, L"ErrorLog", L"LD"));
    EXPECT_EQ(std::wstring(L"x"), IniRead(file, L"ErrorLog", L"LF"));
    CWinApp app(L"LogApp");
    Log withApp;
    EXPECT_EQ(ProgramBase() + L".INI", withApp.GetSection().str());
}

TEST(CounterStore, CountsInEitherStore) {
    SettingsFolderOverride s(L"envcnt");
    const std::wstring own = s / (ProgramBase() + L".ini");
    const std::wstring product = s / L"Velmora.ini";
    for (int useProduct = 0; useProduct < 2; ++useProduct) {
        SCOPED_TRACE(useProduct);
        const std::wstring file = useProduct ? product : own;
        IniWrite(file, L"Counter", L"Marker", L"-16711936");
        IniWrite(file, L"Counter", L"Five", L"5");
        Counter c(useProduct);
        EXPECT_EQ(0, c.Get(L"Missing"));
        EXPECT_FALSE(IniHas(file, L"Counter", L"Missing"));
        EXPECT_TRUE(c.Increment(L"New"));
        EXPECT_EQ(std::wstring(L"1"), IniRead(file, L"Counter", L"New"));
        EXPECT_TRUE(c.Increment(L"Five"));
        EXPECT_TRUE(c.Decrement(L"New"));
        EXPECT_TRUE(c.Decrement(L"New"));
        EXPECT_EQ(6, c.Get(L"Five"));
        EXPECT_EQ(-1, c.Get(L"New"));
        // A key that really holds the marker reads as missing and goes.
        EXPECT_EQ(0, c.Get(L"Marker"));
        EXPECT_FALSE(IniHas(file, L"Counter", L"Marker"));
        EXPECT_TRUE(c.Set(L"Max", 0x7FFFFFFF));
        EXPECT_TRUE(c.Increment(L"Max"));
        EXPECT_EQ(static_cast<int>(0x80000000u), c.Get(L"Max"));
    }
}

// With the write-back switch on, the read of a missing key writes the marker; the counter takes
// it out again.
TEST(CounterStore, WriteBackLeavesNoMarker) {
    SettingsFolderOverride s(L"envwb");
    const std::wstring own = s / (ProgramBase() + L".ini");
    IniWrite(own, L"Debug", L"Write", L"1");
    Counter c(0);
    EXPECT_EQ(0, c.Get(L"Missing"));
    EXPECT_FALSE(IniHas(own, L"Counter", L"Missing"));
}

// A change that never reached the store is no success.
TEST(CounterStore, FailedWriteIsReported) {
    SettingsFolderOverride s(L"envfail");
    ScratchDir::Write(s / L"blocker", std::string("a file"));
    s.PointAt(s / L"blocker\\_Setting");
    Counter c(1);
    EXPECT_FALSE(c.Set(L"K", 1));
    EXPECT_FALSE(c.Increment(L"K"));
    EXPECT_TRUE(c.Done());
}

// ---- two processes on the product store ----------------------------------------------------------

class ProductStoreShared : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = std::make_unique<SettingsFolderOverride>(L"envshare");
        m_app = std::make_unique<CWinApp>(L"SharedApp");
        ProfileCache::FlushNow(0);
    }
    void TearDown() override {
        ProfileCache::SetClock(nullptr);
        ProfileCache::FlushNow(0);
        m_app.reset();
        m_folder.reset();
    }

    // This process reads a value the other changed; it sees the change once its cache has
    // passed 10 seconds. `later` moves the cache's time on.
    void SeesTheOtherProcess(void (*later)()) {
        const std::wstring file = *m_folder / L"Velmora.ini";
        Env product(L"Velmora");
        ASSERT_EQ(file, product.GetFileName().str());
        EXPECT_TRUE(product.WriteStr(L"DocIB", L"File_Text_Ext", L"txt\\r\\n"));
        EXPECT_TRUE(product.WriteInt(L"Quom_update", L"update count", 3));
        EXPECT_EQ(std::wstring(L"txt\\r\\n"), product.ReadStr(L"DocIB", L"File_Text_Ext", L"").str());

        ASSERT_EQ(0, RunChild({L"write", L"DocIB", L"File_Text_Ext", L"txt\\r\\nlog\\r\\n"}));
        ASSERT_EQ(0, RunChild({L"write", L"Quom_update", L"update count", L"4"}));
        // Within the 10 seconds the cache answers.
        EXPECT_EQ(std::wstring(L"txt\\r\\n"), product.ReadStr(L"DocIB", L"File_Text_Ext", L"").str());
        EXPECT_EQ(3, product.ReadInt(L"Quom_update", L"update count", 0));

        later();
        // Reads alone (no write in between) let the cache expire.
        EXPECT_EQ(std::wstring(L"txt\\r\\nlog\\r\\n"),
                  product.ReadStr(L"DocIB", L"File_Text_Ext", L"").str());
        EXPECT_EQ(4, product.ReadInt(L"Quom_update", L"update count", 0));

        // And the other way round: a fresh process reads what this one wrote.
        EXPECT_TRUE(product.WriteStr(L"DocIB", L"File_Text_Ext", L"ini\\r\\n"));
        EXPECT_EQ(0, RunChild({L"expect", L"DocIB", L"File_Text_Ext", L"ini\\r\\n"}));
        // A ProfileINI of the same file reads the file itself.
        ProfileINI ini(L"Velmora");
        EXPECT_EQ(file, ini.GetFileName().str());
        EXPECT_EQ(std::wstring(L"ini\\r\\n"), ini.ReadStr(L"DocIB", L"File_Text_Ext", L"").str());
    }

    std::unique_ptr<SettingsFolderOverride> m_folder;
    std::unique_ptr<CWinApp> m_app;
};

TEST_F(ProductStoreShared, ChangesOfAnotherProcessAfterTheCacheTime) {
    g_seconds = 5000;
    ProfileCache::SetClock(&FakeClock);
    SeesTheOtherProcess([] { g_seconds += 11; });
}

// The same on the real clock, once.
TEST_F(ProductStoreShared, RealTime) {
    if (GetACP() == 932) GTEST_SKIP() << "runs once, under the default code page";
    SeesTheOtherProcess([] { Sleep(11500); });
}
