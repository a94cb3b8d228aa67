// test-link: velcore variant_locks_kernel
// The shell extension's locks: named kernel mutexes shared across threads and processes, and a
// critical section. The program starts copies of itself as second processes that hold a lock.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "classlib/Handles.h"
#include "foundation/Folders.h"
#include "foundation/Locks.h"

namespace {

std::wstring UniqueName(const wchar_t* what) {
    static std::atomic<int> counter{0};
    return std::wstring(L"VelLockTest_") + what + L"_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
           std::to_wstring(::GetTickCount()) + L"_" + std::to_wstring(counter++);
}

// Second-process role: "--lock-holder <mutex> <ready event> <release event|die>".
// Takes the mutex, reports that it holds it, and then either releases it when told to or
// keeps it until it is killed.
int RunHolderIfAsked() {
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv) return 0;
    int found = -1;
    for (int i = 1; i + 3 < argc; ++i) {
        if (std::wstring(argv[i]) == L"--lock-holder") found = i;
    }
    if (found < 0) {
        ::LocalFree(argv);
        return 0;
    }
    const std::wstring mutexName = argv[found + 1], readyName = argv[found + 2], mode = argv[found + 3];
    ::LocalFree(argv);

    _MutexS_ lock(mutexName.c_str());
    if (!lock.Lock(INFINITE)) ::ExitProcess(2);
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName.c_str());
    if (!ready) ::ExitProcess(3);
    ::SetEvent(ready);
    if (mode == L"die") {
        ::Sleep(30000);  // the test kills this process long before
        ::ExitProcess(4);
    }
    HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, mode.c_str());
    if (!release || ::WaitForSingleObject(release, 30000) != WAIT_OBJECT_0) ::ExitProcess(5);
    ::ExitProcess(lock.Unlock() ? 0 : 6);
}

const int kHolderRole = RunHolderIfAsked();

struct Holder {
    PROCESS_INFORMATION pi = {};
    ~Holder() {
        const UniqueHandle process(pi.hProcess), thread(pi.hThread);
        if (process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT)
            ::TerminateProcess(process.get(), 9);
    }
    // Starts this very program as the holder and waits until it holds the mutex.
    bool Start(const std::wstring& mutexName, const std::wstring& mode) {
        const std::wstring readyName = UniqueName(L"ready");
        UniqueHandle ready(::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
        if (!ready) return false;
        const std::wstring exe = GetModuleFilePath(nullptr);
        std::wstring cmd =
            std::wstring(L"\"") + exe + L"\" --lock-holder " + mutexName + L" " + readyName + L" " + mode;
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        bool ok = ::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                                   &pi) != 0;
        if (ok) {
            HANDLE waits[2] = {ready.get(), pi.hProcess};
            ok = ::WaitForMultipleObjects(2, waits, FALSE, 10000) == WAIT_OBJECT_0;
        }
        ready.reset();
        return ok;
    }
    DWORD WaitExit() {
        DWORD code = 99;
        if (::WaitForSingleObject(pi.hProcess, 10000) == WAIT_OBJECT_0)
            ::GetExitCodeProcess(pi.hProcess, &code);
        return code;
    }
};

// Locks the name on another thread with the given timeout and reports whether it got it.
BOOL LockFromOtherThread(const std::wstring& name, DWORD timeout) {
    BOOL got = FALSE;
    std::thread t([&] {
        _MutexS_ other(name.c_str());
        got = other.Lock(timeout);
        if (got) other.Unlock();
    });
    t.join();
    return got;
}

TEST(KernelLocks, MutexIsANamedSystemObjectThatLivesWithTheLock) {
    const std::wstring name = UniqueName(L"exists");
    {
        _MutexS_ lock(name.c_str());
        UniqueHandle h(::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
        EXPECT_NE(nullptr, h.get());
        h.reset();
    }
    EXPECT_EQ(nullptr, ::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
}

TEST(KernelLocks, SameNameExcludesOtherThreadsAnotherNameDoesNot) {
    const std::wstring name = UniqueName(L"same");
    _MutexS_ lock(name.c_str());
    EXPECT_FALSE(lock.IsHeld());
    ASSERT_TRUE(lock.Lock(INFINITE));
    EXPECT_TRUE(lock.IsHeld());

    EXPECT_FALSE(LockFromOtherThread(name, 0));
    const DWORD start = ::GetTickCount();
    EXPECT_FALSE(LockFromOtherThread(name, 150));
    EXPECT_GE(::GetTickCount() - start, 100u);
    EXPECT_TRUE(LockFromOtherThread(UniqueName(L"other"), 0));

    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_TRUE(LockFromOtherThread(name, 0));
}

TEST(KernelLocks, WaiterGetsTheMutexWhenTheHolderReleasesIt) {
    const std::wstring name = UniqueName(L"wait");
    _MutexS_ lock(name.c_str());
    ASSERT_TRUE(lock.Lock(INFINITE));
    std::atomic<bool> got{false};
    std::thread t([&] {
        _MutexS_ other(name.c_str());
        if (other.Lock(INFINITE)) {
            got = true;
            other.Unlock();
        }
    });
    ::Sleep(150);
    EXPECT_FALSE(got);
    EXPECT_TRUE(lock.Unlock());
    t.join();
    EXPECT_TRUE(got);
}

TEST(KernelLocks, OwnerNestsAndOnlyTheOwnerCanRelease) {
    const std::wstring name = UniqueName(L"nest");
    _MutexS_ lock(name.c_str());
    ASSERT_TRUE(lock.Lock(INFINITE));
    ASSERT_TRUE(lock.Lock(0));  // the owner enters again at once

    BOOL releasedByStranger = TRUE;
    std::thread t([&] { releasedByStranger = lock.Unlock(); });
    t.join();
    EXPECT_FALSE(releasedByStranger);

    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(LockFromOtherThread(name, 0));  // still held once
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(LockFromOtherThread(name, 0));
    EXPECT_FALSE(lock.Unlock());  // nothing left to release
}

TEST(KernelLocks, TwoProcessesShareOneNamedMutex) {
    const std::wstring name = UniqueName(L"procs");
    const std::wstring releaseName = UniqueName(L"release");
    UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str()));
    ASSERT_NE(nullptr, release.get());

    Holder holder;
    ASSERT_TRUE(holder.Start(name, releaseName));
    _MutexS_ lock(name.c_str());
    EXPECT_FALSE(lock.Lock(0));
    EXPECT_FALSE(lock.Lock(100));
    EXPECT_FALSE(lock.IsHeld());

    ::SetEvent(release.get());
    EXPECT_TRUE(lock.Lock(10000));
    EXPECT_TRUE(lock.IsHeld());
    EXPECT_EQ(0u, holder.WaitExit());
    EXPECT_TRUE(lock.Unlock());
    release.reset();
}

TEST(KernelLocks, MutexOfAHolderThatDiedStillLocks) {
    const std::wstring name = UniqueName(L"dead");
    Holder holder;
    ASSERT_TRUE(holder.Start(name, L"die"));
    _MutexS_ lock(name.c_str());
    EXPECT_FALSE(lock.Lock(0));

    ::TerminateProcess(holder.pi.hProcess, 1);
    ::WaitForSingleObject(holder.pi.hProcess, 10000);

    ASSERT_TRUE(lock.Lock(10000));
    // The abandoned mutex is really ours now: others are kept out until we release it.
    EXPECT_FALSE(LockFromOtherThread(name, 0));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(LockFromOtherThread(name, 0));
}

// Leaves while holding a local lock, by an exception or by an early return.
bool GuardedWork(const std::wstring& name, bool throwIt) {
    _MutexS_ lock(name.c_str());
    lock.Lock(INFINITE);
    ScopedUnlock guard(&lock);
    if (throwIt) throw std::runtime_error("work failed");
    return true;
}

TEST(KernelLocks, ScopedUnlockReleasesOnEveryWayOut) {
    for (bool throwIt : {true, false}) {
        SCOPED_TRACE(throwIt ? "exception" : "return");
        const std::wstring name = UniqueName(L"guard");
        // Keeps the mutex object alive between the calls, as other processes' handles would.
        _MutexS_ keeper(name.c_str());
        try {
            GuardedWork(name, throwIt);
        } catch (const std::runtime_error&) {
        }
        EXPECT_TRUE(LockFromOtherThread(name, 0));
    }
}

TEST(KernelLocks, CriticalSectionExcludesOtherThreadsAndNests) {
    _CriticalS_ section;
    EXPECT_EQ(1, section.Lock());
    EXPECT_EQ(1, section.Lock());  // the owner enters again
    EXPECT_TRUE(section.IsHeld());

    std::atomic<bool> entered{false};
    std::thread t([&] {
        section.Lock();
        entered = true;
        section.Unlock();
    });
    EXPECT_EQ(1, section.Unlock());
    ::Sleep(150);
    EXPECT_FALSE(entered);  // still entered once
    EXPECT_EQ(1, section.Unlock());
    t.join();  // the other thread may take the section as soon as it is free
    EXPECT_TRUE(entered);
    EXPECT_FALSE(section.IsHeld());
}

}  // namespace
