// The programs' locks: they do all their work on one thread, so the locks create no system
// object and only keep their held flag.
#include "foundation/Locks.h"

_MutexS_::_MutexS_(LPCWSTR /*name*/) {}

_CriticalS_::_CriticalS_() {}
