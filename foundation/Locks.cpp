#include "foundation/Locks.h"

// The constructors of _MutexS_ and _CriticalS_ are the per-program choice and live in
// variants/locks_kernel.cpp and variants/locks_flag.cpp.

NamedMutexLock::NamedMutexLock(LPCWSTR name) : m_mutex(::CreateMutexW(nullptr, FALSE, name)) {}

NamedMutexLock::~NamedMutexLock() = default;

BOOL NamedMutexLock::Lock(DWORD timeout) {
    if (!m_mutex) return FALSE;
    const DWORD r = ::WaitForSingleObject(m_mutex.get(), timeout);
    // An abandoned mutex is handed to the waiter: the lock is ours all the same.
    return (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ? TRUE : FALSE;
}

BOOL NamedMutexLock::Unlock() { return m_mutex ? ::ReleaseMutex(m_mutex.get()) : FALSE; }

SectionLock::SectionLock() { ::InitializeCriticalSectionAndSpinCount(&m_section, 0); }

SectionLock::~SectionLock() { ::DeleteCriticalSection(&m_section); }

BOOL SectionLock::Lock() {
    ::EnterCriticalSection(&m_section);
    return TRUE;
}

BOOL SectionLock::Unlock() {
    ::LeaveCriticalSection(&m_section);
    return TRUE;
}

_MutexS_::~_MutexS_() = default;

BOOL _MutexS_::Lock(DWORD timeout) {
    if (!m_mutex) {
        m_held = 1;
        return TRUE;
    }
    const BOOL obtained = m_mutex->Lock(timeout);
    // The flag records ownership, so a wait that timed out leaves it as it was.
    if (obtained) m_held = 1;
    return obtained;
}

BOOL _MutexS_::Unlock() {
    m_held = 0;
    return m_mutex ? m_mutex->Unlock() : TRUE;
}

BOOL _CriticalS_::Lock() {
    if (m_section) m_section->Lock();
    m_held = 1;
    return TRUE;
}

BOOL _CriticalS_::Unlock() {
    m_held = 0;
    return m_section ? m_section->Unlock() : TRUE;
}
