// test-link: velcore variant_locks_flag
// The one-thread programs' locks: only a held flag, no system object, no exclusion.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "classlib/Handles.h"
#include "foundation/Locks.h"

namespace {

// The process id and tick count keep names from clashing with other runs or tests.
std::wstring UniqueName(const wchar_t* what) {
    return std::wstring(L"VelFlagLockTest_") + what + L"_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
           std::to_wstring(::GetTickCount());
}

// A real NamedMutexLock first shows that OpenMutexW finds a named mutex, so the later null means
// _MutexS_ made no object, not that the probe is broken.
TEST(FlagLocks, MutexCreatesNoSystemObject) {
    const std::wstring name = UniqueName(L"none");
    {
        // The probe itself works: a real named mutex is found by its name.
        NamedMutexLock real(name.c_str());
        UniqueHandle h(::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
        EXPECT_NE(nullptr, h.get());
        h.reset();
    }
    _MutexS_ lock(name.c_str());
    lock.Lock(INFINITE);
    EXPECT_EQ(nullptr, ::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
    lock.Unlock();
}

// While the holder keeps it, another thread's Lock still returns 1 at once for every timeout,
// INFINITE included, within 1 s.
TEST(FlagLocks, LockAnswersOneAtOnceWhateverTheTimeoutOrOtherHolders) {
    const std::wstring name = UniqueName(L"any");
    _MutexS_ holder(name.c_str());
    ASSERT_EQ(1, holder.Lock(INFINITE));
    for (DWORD timeout : {DWORD{0}, DWORD{1}, DWORD{5000}, DWORD{INFINITE}}) {
        SCOPED_TRACE(timeout);
        const DWORD start = ::GetTickCount();
        BOOL got = 0;
        std::thread t([&] {
            _MutexS_ other(name.c_str());
            got = other.Lock(timeout);
        });
        t.join();
        EXPECT_EQ(1, got);
        EXPECT_LT(::GetTickCount() - start, 1000u);
    }
    EXPECT_EQ(1, holder.Unlock());
}

// Unlock and Lock always return 1; the flag does not count, so two Locks are undone by a single
// Unlock.
TEST(FlagLocks, FlagFollowsLockAndUnlockWhichAlwaysSucceed) {
    _MutexS_ lock(L"VelFlagLockTest_flag");
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_EQ(1, lock.Unlock());  // without a Lock before
    EXPECT_EQ(1, lock.Lock(0));
    EXPECT_EQ(1, lock.Lock(0));
    EXPECT_TRUE(lock.IsHeld());
    EXPECT_EQ(1, lock.Unlock());
    EXPECT_FALSE(lock.IsHeld());

    _CriticalS_ section;
    EXPECT_EQ(1, section.Unlock());
    EXPECT_EQ(1, section.Lock());
    EXPECT_TRUE(section.IsHeld());
    BOOL other = 0;
    std::thread t([&] { other = section.Lock(); });  // no exclusion: does not wait
    t.join();
    EXPECT_EQ(1, other);
    EXPECT_EQ(1, section.Unlock());
    EXPECT_FALSE(section.IsHeld());
}

void GuardedWork(_MutexS_& lock) {
    lock.Lock(INFINITE);
    ScopedUnlock guard(&lock);
    throw std::runtime_error("work failed");
}

TEST(FlagLocks, ScopedUnlockClearsTheFlagWhenAnExceptionPasses) {
    _MutexS_ lock(L"VelFlagLockTest_guard");
    EXPECT_THROW(GuardedWork(lock), std::runtime_error);
    EXPECT_FALSE(lock.IsHeld());
}

}  // namespace
