// The library's two lock classes and their scope guard.
// _MutexS_ is a named lock that also excludes other processes, _CriticalS_ an unnamed lock
// inside one process. Their face is the same in every program; what they hold is chosen when a
// program is linked, by linking exactly one of the libraries variant_locks_kernel (a named
// kernel mutex and a critical section: the shell extension, called on the shell's threads) or
// variant_locks_flag (only a held flag, no system object: the one-thread programs).
// Link the variant after velcore (target_link_libraries(x velcore variant_locks_...)), so that
// the library's own uses of the locks find it.
#pragma once

#include <windows.h>

#include <optional>

#include "classlib/Handles.h"

// A named kernel mutex, created or opened at construction (not owned, default security) and
// closed at destruction. Threads and processes that open the same name exclude each other;
// the owner may lock again (nesting).
class NamedMutexLock {
public:
    explicit NamedMutexLock(LPCWSTR name);
    ~NamedMutexLock();
    NamedMutexLock(const NamedMutexLock&) = delete;
    NamedMutexLock& operator=(const NamedMutexLock&) = delete;

    BOOL IsValid() const { return m_mutex.valid(); }
    // TRUE when the mutex was obtained within the timeout (INFINITE: no limit), also when its
    // previous owner ended without releasing it.
    BOOL Lock(DWORD timeout);
    // The release's result: FALSE when this thread did not own the mutex.
    BOOL Unlock();

private:
    UniqueHandle m_mutex;
};

// A critical section of the process, spin count 0; the owning thread may enter again.
class SectionLock {
public:
    SectionLock();
    ~SectionLock();
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;

    BOOL Lock();
    BOOL Unlock();

private:
    CRITICAL_SECTION m_section;
};

class _MutexS_ {
public:
    // Kernel form: creates or opens the mutex of this name. Flag form: keeps nothing.
    explicit _MutexS_(LPCWSTR name);
    virtual ~_MutexS_();
    _MutexS_(const _MutexS_&) = delete;
    _MutexS_& operator=(const _MutexS_&) = delete;

    // timeout in milliseconds, INFINITE (-1) waits without limit. Kernel form: TRUE when the
    // mutex was obtained (also from a holder that died), else FALSE. Flag form: 1 at once.
    virtual BOOL Lock(DWORD timeout);
    // Kernel form: the release's result. Flag form: 1, also without a Lock before.
    virtual BOOL Unlock();
    // 1 after a Lock that obtained the lock, 0 after Unlock and at construction.
    BOOL IsHeld() const { return m_held; }

private:
    std::optional<NamedMutexLock> m_mutex;  // engaged only in the kernel form
    LONG m_held = 0;
};

// Not meant to be deleted through a base pointer; its destructor is deliberately not virtual.
class _CriticalS_ {
public:
    // Kernel form: initialises a critical section. Flag form: keeps nothing.
    _CriticalS_();
    ~_CriticalS_() = default;
    _CriticalS_(const _CriticalS_&) = delete;
    _CriticalS_& operator=(const _CriticalS_&) = delete;

    virtual BOOL Lock();    // 1
    virtual BOOL Unlock();  // 1
    BOOL IsHeld() const { return m_held; }

private:
    std::optional<SectionLock> m_section;  // engaged only in the kernel form
    LONG m_held = 0;
};

// Unlocks a _MutexS_ that its scope has locked when the scope is left, on every path (also
// when an exception passes). Declare the lock before the guard, so the lock outlives it.
class ScopedUnlock {
public:
    explicit ScopedUnlock(_MutexS_* lock) : m_lock(lock) {}
    ~ScopedUnlock() {
        if (m_lock) m_lock->Unlock();
    }
    ScopedUnlock(const ScopedUnlock&) = delete;
    ScopedUnlock& operator=(const ScopedUnlock&) = delete;

private:
    _MutexS_* m_lock;
};
