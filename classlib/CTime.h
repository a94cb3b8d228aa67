// CTime: a point in time as whole seconds since 1970-01-01 UTC (the C run time's 64-bit time
// type); 0 stands for "not known". File statuses carry their times in this form.
#pragma once

#include <windows.h>

#include <ctime>

class CTime {
public:
    CTime() = default;
    // Implicit, so that a status time can be set from a plain time value (status.m_atime = t).
    CTime(__time64_t t) : m_time(t) {}
    // A file time of the platform (100 ns units since 1601, UTC), cut to whole seconds.
    // The zero file time, and any time before 1970, gives 0.
    static CTime FromFileTime(const FILETIME& ft);

    __time64_t GetTime() const { return m_time; }
    // FALSE for 0 (an unknown time has no file time) and for negative times.
    BOOL GetAsFileTime(FILETIME& ft) const;

    friend bool operator==(const CTime& a, const CTime& b) { return a.m_time == b.m_time; }
    friend bool operator!=(const CTime& a, const CTime& b) { return a.m_time != b.m_time; }
    friend bool operator<(const CTime& a, const CTime& b) { return a.m_time < b.m_time; }
    friend bool operator>(const CTime& a, const CTime& b) { return a.m_time > b.m_time; }
    friend bool operator<=(const CTime& a, const CTime& b) { return a.m_time <= b.m_time; }
    friend bool operator>=(const CTime& a, const CTime& b) { return a.m_time >= b.m_time; }

private:
    __time64_t m_time = 0;
};
