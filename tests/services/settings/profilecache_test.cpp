// The value cache that all settings stores of a process share: sharing between stores, case,
// missing keys, failed writes, the 10-second age (on a settable clock, and once in real time),
// the process-wide switch, two processes on one file, many threads, and the emptying's log.
// The flag form of the locks is linked on purpose: the store lock then excludes nothing, so
// the threads below meet in the cache with only its own lock between them.
// test-link: velcore variant_locks_flag
// test-timeout: 180
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "classlib/Handles.h"
#include "classlib/AppCore.h"
#include "services/settings/Profile.h"
#include "services/settings/ProfileCache.h"
#include "tests/support/ScratchDir.h"
#include "tests/services/settings/ProfileTestSupport.h"

using namespace profiletest;

namespace {

const wchar_t kChildVar[] = L"VEL_PROFILECACHE_CHILD";

// Reads through the cache need a running application object; without one the store reads its
// file directly.
class ProfileCacheTest : public ::testing::Test {
protected:
    ScratchDir m_dir{L"profcache"};
    FakeClockScope m_clock;
    CWinApp m_app{L"ProfileCacheTest"};
    std::wstring Base(const wchar_t* name = L"store") const { return m_dir / name; }
    std::wstring File(const wchar_t* name = L"store") const { return Base(name) + L".ini"; }
};

TEST_F(ProfileCacheTest, StoresOfOneFileShareEntriesWhateverTheCase) {
    RawIniWrite(File(), L"Sec", L"Key", L"1");
    RawIniWrite(File(), L"Sec", L"Text", L"one");
    Profile a(Base().c_str());
    EXPECT_EQ(1, a.ReadInt(L"Sec", L"Key", 0));
    EXPECT_EQ(L"one", a.ReadStr(L"Sec", L"Text", L""));
    RawIniWrite(File(), L"Sec", L"Key", L"2");
    RawIniWrite(File(), L"Sec", L"Text", L"two");
    std::wstring upper = Base();
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    Profile b(upper.c_str());
    // Within the 10 seconds, the other store gets the first store's values.
    EXPECT_EQ(1, b.ReadInt(L"SEC", L"kEY", 0));
    EXPECT_EQ(L"one", b.ReadStr(L"sec", L"TEXT", L""));
    EXPECT_GE(b.FindIntCache(L"sEc", L"key"), 0);
    // A write through one is read back by the other from the cache.
    ASSERT_TRUE(a.WriteInt(L"Sec", L"Key", 5));
    RawIniWrite(File(), L"Sec", L"Key", L"6");
    EXPECT_EQ(5, b.ReadInt(L"Sec", L"Key", 0));
    AdvanceClock(11);
    EXPECT_EQ(6, b.ReadInt(L"Sec", L"Key", 0));
    EXPECT_EQ(L"two", b.ReadStr(L"Sec", L"Text", L""));
}

TEST_F(ProfileCacheTest, MissingKeysGiveEveryCallerItsOwnDefault) {
    RawIniWrite(File(), L"Other", L"x", L"1");
    Profile p(Base().c_str());
    EXPECT_EQ(5, p.ReadInt(L"S", L"Gone", 5));
    EXPECT_EQ(7, p.ReadInt(L"S", L"Gone", 7));
    EXPECT_EQ(L"first", p.ReadStr(L"S", L"GoneText", L"first"));
    EXPECT_EQ(L"second", p.ReadStr(L"S", L"GoneText", L"second"));
    EXPECT_EQ(L"", p.ReadStr(L"S", L"GoneText", nullptr));
    // The missing key is cached all the same: the file is not asked again meanwhile.
    EXPECT_GE(p.FindIntCache(L"S", L"Gone"), 0);
    RawIniWrite(File(), L"S", L"Gone", L"9");
    EXPECT_EQ(3, p.ReadInt(L"S", L"Gone", 3));
    // A key that exists with the empty text is not missing.
    RawIniWrite(File(), L"S", L"Empty", L"");
    EXPECT_EQ(L"", p.ReadStr(L"S", L"Empty", L"d"));
    EXPECT_EQ(L"", p.ReadStr(L"S", L"Empty", L"e"));
    // A deleted key reads as the caller's default, not as the empty text.
    ASSERT_TRUE(p.WriteStr(L"S", L"Del", L"v"));
    ASSERT_TRUE(p.WriteStr(L"S", L"Del", nullptr));
    EXPECT_EQ(kMissing, RawIni(File(), L"S", L"Del"));
    EXPECT_EQ(L"a", p.ReadStr(L"S", L"Del", L"a"));
    EXPECT_EQ(L"b", p.ReadStr(L"S", L"Del", L"b"));
}

TEST_F(ProfileCacheTest, FailedWritesAndDeletionsAreNotCached) {
    RawIniWrite(File(), L"S", L"Int", L"1");
    RawIniWrite(File(), L"S", L"Text", L"old");
    Profile p(Base().c_str());
    ASSERT_EQ(1, p.ReadInt(L"S", L"Int", 0));
    ASSERT_EQ(L"old", p.ReadStr(L"S", L"Text", L""));
    {
        // Another program holds the file without sharing it: every write fails.
        HeldFile busy(File(), GENERIC_READ, 0);
        ASSERT_TRUE(busy.ok());
        EXPECT_FALSE(p.WriteInt(L"S", L"Int", 2));
        EXPECT_FALSE(p.WriteStr(L"S", L"Text", L"new"));
        EXPECT_FALSE(p.WriteStr(L"S", L"Gone", nullptr));
    }
    EXPECT_EQ(L"1", RawIni(File(), L"S", L"Int"));
    EXPECT_EQ(1, p.ReadInt(L"S", L"Int", 0));
    EXPECT_EQ(L"old", p.ReadStr(L"S", L"Text", L""));
    {
        HeldFile busy(File(), GENERIC_READ, 0);
        EXPECT_FALSE(p.WriteStr(L"S", L"Text", nullptr));
    }
    EXPECT_EQ(L"old", p.ReadStr(L"S", L"Text", L"default"));

    // A store whose folder cannot exist: nothing it failed to write is ever read back.
    ScratchDir::Write(m_dir / L"blocker", std::string("x"));
    Profile q((m_dir / L"blocker\\store").c_str());
    EXPECT_FALSE(q.WriteInt(L"S", L"Int", 2));
    EXPECT_FALSE(q.WriteStr(L"S", L"Text", L"new"));
    EXPECT_EQ(8, q.ReadInt(L"S", L"Int", 8));
    EXPECT_EQ(L"d", q.ReadStr(L"S", L"Text", L"d"));
}

TEST_F(ProfileCacheTest, ACacheThatIsOnlyHitStillExpires) {
    RawIniWrite(File(), L"S", L"K", L"1");
    RawIniWrite(File(), L"S", L"T", L"one");
    Profile p(Base().c_str());
    ASSERT_EQ(1, p.ReadInt(L"S", L"K", 0));
    ASSERT_EQ(L"one", p.ReadStr(L"S", L"T", L""));
    RawIniWrite(File(), L"S", L"K", L"2");
    RawIniWrite(File(), L"S", L"T", L"two");
    for (int second = 0; second < 10; second += 5) {
        AdvanceClock(5);
        EXPECT_EQ(1, p.ReadInt(L"S", L"K", 0)) << "after " << second + 5 << " s";
        EXPECT_EQ(L"one", p.ReadStr(L"S", L"T", L""));
    }
    AdvanceClock(1);
    EXPECT_EQ(2, p.ReadInt(L"S", L"K", 0));
    EXPECT_EQ(L"two", p.ReadStr(L"S", L"T", L""));
}

TEST_F(ProfileCacheTest, CacheOperationsUpdateOrAddEntries) {
    Profile p(Base().c_str());
    const int before = ProfileCache::GetIntCount();
    EXPECT_EQ(-1, p.FindIntCache(L"S", L"K"));
    EXPECT_TRUE(p.CacheInt(L"S", L"K", 4));
    EXPECT_TRUE(p.CacheInt(L"s", L"k", 6));
    ASSERT_EQ(before + 1, ProfileCache::GetIntCount());
    const int i = p.FindIntCache(L"S", L"K");
    ASSERT_GE(i, 0);
    ProfileC_1 e = ProfileCache::GetIntEntry(i);
    EXPECT_EQ(6, e.GetIntValue());
    EXPECT_EQ(Profile(Base().c_str()).GetFileName(), e.GetFile());
    EXPECT_EQ(L"S", e.GetSection());
    EXPECT_GE(e.GetHits(), 2);  // the update's lookup and the one above
    EXPECT_TRUE(p.CacheStr(L"S", L"T", nullptr));
    const int j = p.FindStrCache(L"S", L"T");
    ASSERT_GE(j, 0);
    EXPECT_EQ(L"", ProfileCache::GetStrEntry(j).GetStrValue());
    EXPECT_EQ(-1, ProfileC_1().GetIntValue());
    // Not yet old: nothing goes.
    AdvanceClock(10);
    EXPECT_TRUE(p.FlushCaches());
    EXPECT_GE(p.FindIntCache(L"S", L"K"), 0);
    AdvanceClock(1);
    EXPECT_TRUE(p.FlushCaches());
    EXPECT_EQ(0, ProfileCache::GetIntCount());
    EXPECT_EQ(0, ProfileCache::GetStrCount());
}

// ---- other processes -----------------------------------------------------------------------

// Child: writes or reads a value of the file named in the environment, as another program would.
TEST(ProfileCacheChild, Act) {
    const std::wstring spec = EnvVar(kChildVar);
    if (spec.empty()) GTEST_SKIP() << "runs only as a child process";
    // "<verb>|<store base>|<value>"
    const size_t a = spec.find(L'|'), b = spec.rfind(L'|');
    const std::wstring verb = spec.substr(0, a), base = spec.substr(a + 1, b - a - 1),
                       value = spec.substr(b + 1);
    CWinApp app(L"ProfileCacheChild");
    if (verb == L"write") {
        Profile p(base.c_str());
        ASSERT_TRUE(p.WriteInt(L"S", L"K", _wtoi(value.c_str())));
    } else if (verb == L"read") {
        Profile p(base.c_str());
        ASSERT_EQ(_wtoi(value.c_str()), p.ReadInt(L"S", L"K", -1));
    } else if (verb == L"nocache") {
        // The first named store of this process finds the cache switched off in its file.
        Profile p(base.c_str());
        ASSERT_EQ(0, ProfileCache::GetSwitch());
        ASSERT_EQ(1, p.ReadInt(L"S", L"K", 0));
        RawIniWrite(base + L".ini", L"S", L"K", L"2");
        ASSERT_EQ(2, p.ReadInt(L"S", L"K", 0));
        ASSERT_TRUE(p.WriteStr(L"S", L"T", L"x"));
        ASSERT_EQ(0, ProfileCache::GetIntCount());
        ASSERT_EQ(0, ProfileCache::GetStrCount());
        ASSERT_FALSE(p.CacheInt(L"S", L"K", 3));
        ASSERT_EQ(-1, p.FindIntCache(L"S", L"K"));
        // A later store cannot switch it on again.
        Profile other((base + L"_other").c_str());
        ASSERT_EQ(0, ProfileCache::GetSwitch());
    } else {
        FAIL() << "unknown child verb";
    }
}

std::wstring ChildSpec(const wchar_t* verb, const std::wstring& base, int value) {
    return std::wstring(verb) + L"|" + base + L"|" + std::to_wstring(value);
}

TEST_F(ProfileCacheTest, TwoProcessesSeeEachOthersValuesAfterTenSeconds) {
    RawIniWrite(File(), L"S", L"K", L"1");
    Profile p(Base().c_str());
    ASSERT_EQ(1, p.ReadInt(L"S", L"K", 0));
    ASSERT_EQ(0, RunChild(L"ProfileCacheChild.Act", kChildVar, ChildSpec(L"write", Base(), 2)));
    EXPECT_EQ(L"2", RawIni(File(), L"S", L"K"));
    EXPECT_EQ(1, p.ReadInt(L"S", L"K", 0));
    AdvanceClock(11);
    EXPECT_EQ(2, p.ReadInt(L"S", L"K", 0));
    ASSERT_TRUE(p.WriteInt(L"S", L"K", 3));
    EXPECT_EQ(0, RunChild(L"ProfileCacheChild.Act", kChildVar, ChildSpec(L"read", Base(), 3)));
}

TEST_F(ProfileCacheTest, SwitchedOffByTheFirstNamedStoresFile) {
    RawIniWrite(File(), L"Debug\\2009_09", L"UseProfileCache", L"0");
    RawIniWrite(File(), L"S", L"K", L"1");
    EXPECT_EQ(0, RunChild(L"ProfileCacheChild.Act", kChildVar, ChildSpec(L"nocache", Base(), 0)));
}

// ---- threads -------------------------------------------------------------------------------

// Keeps the cache emptying while a test's threads fill it.
class Ticker {
public:
    Ticker()
        : m_thread([this] {
              while (!m_stop) {
                  AdvanceClock(11);
                  Sleep(0);
              }
          }) {}
    ~Ticker() {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST_F(ProfileCacheTest, ManyThreadsUseTheCacheAtOnce) {
    const std::wstring file = Profile(Base().c_str()).GetFileName().str();
    std::atomic<int> wrong{0};
    {
        Ticker ticker;
        std::vector<std::thread> workers;
        for (int t = 0; t < 8; ++t) {
            workers.emplace_back([&, t] {
                Profile p(Base(L"other").c_str());
                Profile q(Base().c_str());
                const std::wstring mine = L"T" + std::to_wstring(t);
                for (int i = 0; i < 5000; ++i) {
                    // The cache operations alone, with no store lock around them.
                    q.CacheInt(L"Own", mine.c_str(), i);
                    int got = -1;
                    const ProfileCacheHit hit =
                        ProfileCache::LookupInt(file.c_str(), L"Own", mine.c_str(), 0, &got);
                    // Emptied in between is fine; another thread's value never is.
                    if (hit == ProfileCacheHit::Missing || (hit == ProfileCacheHit::Value && got != i))
                        ++wrong;
                    const std::wstring key = L"C" + std::to_wstring(i % 13);
                    q.CacheStr(L"Raw", key.c_str(), key.c_str());
                    CString text;
                    if (ProfileCache::LookupStr(file.c_str(), L"Raw", key.c_str(), 0, &text) ==
                            ProfileCacheHit::Value &&
                        text != key.c_str())
                        ++wrong;
                    q.FindStrCache(L"Raw", key.c_str());
                    p.CacheInt(L"Other", key.c_str(), i);
                    if (i % 64 == 0) q.FlushCaches();
                }
            });
        }
        for (std::thread& w : workers) w.join();
    }
    EXPECT_EQ(0, wrong.load());
}

TEST_F(ProfileCacheTest, ThreadsReadTheirOwnWritesThroughTheCache) {
    RawIniWrite(File(), L"Shared", L"K", L"42");
    // The stores are built first: building one checks and may convert the file, which is no
    // business of the cache (in the extension the store lock serialises it).
    std::vector<Profile> stores;
    for (int t = 0; t < 6; ++t) stores.emplace_back(Base().c_str());
    std::atomic<int> failedWrites{0}, wrongReads{0};
    {
        Ticker ticker;
        std::vector<std::thread> workers;
        for (int t = 0; t < 6; ++t) {
            workers.emplace_back([&, t] {
                Profile& p = stores[static_cast<size_t>(t)];
                const std::wstring mine = L"T" + std::to_wstring(t);
                for (int i = 0; i < 40; ++i) {
                    if (!p.WriteInt(L"Own", mine.c_str(), i))
                        ++failedWrites;
                    else if (p.ReadInt(L"Own", mine.c_str(), -1) != i)
                        ++wrongReads;
                    if (p.ReadInt(L"Shared", L"K", 0) != 42) ++wrongReads;
                }
            });
        }
        for (std::thread& w : workers) w.join();
    }
    EXPECT_EQ(0, failedWrites.load());
    EXPECT_EQ(0, wrongReads.load());
    ProfileCache::FlushNow(0);
    Profile p(Base().c_str());
    for (int t = 0; t < 6; ++t) EXPECT_EQ(39, p.ReadInt(L"Own", (L"T" + std::to_wstring(t)).c_str(), -1));
}

// ---- the emptying's log --------------------------------------------------------------------

std::wstring AllDumpText() {
    wchar_t docs[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, 0, docs);
    const std::wstring folder = std::wstring(docs) + L"\\Temp\\Temp\\DbgDump\\WC\\";
    std::wstring all;
    WIN32_FIND_DATAW fd;
    UniqueFindFile h(FindFirstFileW((folder + L"*.txt").c_str(), &fd));
    if (!h) return all;
    do {
        std::vector<BYTE> bytes = ScratchDir::Read(folder + fd.cFileName);
        if (bytes.size() >= 2)
            all.append(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    } while (FindNextFileW(h.get(), &fd));
    h.reset();
    return all;
}

TEST_F(ProfileCacheTest, WithTheLogSwitchReadsAndEmptyingAreLogged) {
    const std::wstring section = UniqueTag(L"LogSec");
    RawIniWrite(File(), L"Debug", L"Log", L"1");
    RawIniWrite(File(), section.c_str(), L"K", L"12");
    Profile p(Base().c_str());
    ASSERT_EQ(1, p.GetLogSwitch());
    ASSERT_EQ(12, p.ReadInt(section.c_str(), L"K", 3));
    ASSERT_EQ(L"dflt", p.ReadStr(section.c_str(), L"T", L"dflt"));
    AdvanceClock(11);
    p.FlushCaches();
    const std::wstring text = AllDumpText();
    const std::wstring store = p.GetFileName().str();
    EXPECT_NE(std::wstring::npos, text.find(L"GetInt\t " + store + L"\t " + section + L"\t K\t 3\t 12"));
    EXPECT_NE(std::wstring::npos, text.find(L"GetStr\t " + store + L"\t " + section + L"\t T\t dflt\t dflt"));
    EXPECT_NE(std::wstring::npos, text.find(L"Cache \t " + store + L"\t " + section + L"\t K\t 12\t \t "));
    EXPECT_NE(std::wstring::npos, text.find(L"Cache \t " + store + L"\t " + section + L"\t T\t 0\t dflt\t "));
}

// ---- real time, once -----------------------------------------------------------------------

TEST(ProfileCacheRealTime, EntriesExpireOnTheSystemClock) {
    ScratchDir dir(L"profcache_rt");
    const std::wstring base = dir / L"store", file = base + L".ini";
    CWinApp app(L"ProfileCacheRealTime");
    ProfileCache::SetClock(nullptr);
    ProfileCache::FlushNow(0);
    RawIniWrite(file, L"S", L"K", L"1");
    Profile p(base.c_str());
    const ULONGLONG start = GetTickCount64();
    ASSERT_EQ(1, p.ReadInt(L"S", L"K", 0));
    RawIniWrite(file, L"S", L"K", L"2");
    // Only hits from here on; the value changes once the cache is more than 10 s old.
    ULONGLONG changedAt = 0;
    while (GetTickCount64() - start < 15000) {
        if (p.ReadInt(L"S", L"K", 0) == 2) {
            changedAt = GetTickCount64() - start;
            break;
        }
        Sleep(100);
    }
    ASSERT_NE(0u, changedAt) << "the cache never expired";
    EXPECT_GE(changedAt, 9900u);
    EXPECT_LE(changedAt, 12500u);
    ProfileCache::FlushNow(0);
}

}  // namespace
