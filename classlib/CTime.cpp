/*
 * Converts between platform file times, counted in 100 ns units since 1601, and whole seconds
 * since 1970, dropping any part of a second.
 */
#include "classlib/CTime.h"

namespace {
// 100 ns units between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kEpochDelta = 116444736000000000ULL;
constexpr ULONGLONG kUnitsPerSecond = 10000000ULL;
}  // namespace

CTime CTime::FromFileTime(const FILETIME& ft) {
    const ULONGLONG units = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // Times at or before 1970-01-01 give 0, the unknown time.
    if (units <= kEpochDelta) return CTime(0);
    // Example: kEpochDelta plus 25,000,000 units gives 2 seconds; the remaining half second is
    // dropped.
    return CTime(static_cast<__time64_t>((units - kEpochDelta) / kUnitsPerSecond));
}

BOOL CTime::GetAsFileTime(FILETIME& ft) const {
    if (m_time <= 0) return FALSE;
    // Beyond this the file time would not fit in 64 bits.
    constexpr __time64_t kMax = static_cast<__time64_t>((~0ULL - kEpochDelta) / kUnitsPerSecond);
    if (m_time > kMax) return FALSE;
    // Example: 1 second gives 116444736010000000 units.
    const ULONGLONG units = static_cast<ULONGLONG>(m_time) * kUnitsPerSecond + kEpochDelta;
    ft.dwLowDateTime = static_cast<DWORD>(units & 0xFFFFFFFFULL);
    ft.dwHighDateTime = static_cast<DWORD>(units >> 32);
    return TRUE;
}
