// The shell extension's locks: a named kernel mutex, shared by every process that uses the
// same name, and a critical section of the process.
#include "foundation/Locks.h"

_MutexS_::_MutexS_(LPCWSTR name) { m_mutex.emplace(name); }

_CriticalS_::_CriticalS_() { m_section.emplace(); }
