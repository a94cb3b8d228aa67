/*
 * Keeps one process-wide cache of settings values: two vectors of ProfileC_1 entries, one for
 * integers and one for texts, guarded by one recursive mutex and searched linearly by file,
 * section and key, ignoring case. Lookups, finds, stores and FlushIfOld first call ExpireLocked,
 * which empties both vectors once the settable clock has moved more than 10 seconds past the last
 * emptying. Entries being emptied are formatted into log lines under the lock and passed to
 * LogMessage only after the lock is released. Profile's cache methods forward to these functions
 * with the store's file name and log switch.
 */
#include "services/settings/ProfileCache.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "classlib/AppCore.h"
#include "services/report/DbgDump.h"
#include "services/settings/Profile.h"

// ---- ProfileC_1 ----------------------------------------------------------------------------

ProfileC_1::ProfileC_1() : m_intValue(-1) {}

// The hit count starts at 0 and the missing flag at FALSE, from their member initializers.
ProfileC_1::ProfileC_1(LPCWSTR file, LPCWSTR section, LPCWSTR key, int value, LPCWSTR text)
    : m_file(file), m_section(section), m_key(key), m_intValue(value), m_textValue(text) {}

BOOL ProfileC_1::SetIntValue(int value) {
    m_intValue = value;
    return TRUE;
}

BOOL ProfileC_1::SetStrValue(LPCWSTR text) {
    m_textValue = text;  // a null text is the empty text
    return TRUE;
}

// Called by FindIn on every match, so the count includes finds, lookups, stores and Forget; it
// only shows up in the log lines made when entries are emptied.
BOOL ProfileC_1::AddHit() {
    ++m_hits;
    return TRUE;
}

CString ProfileC_1::GetFile() { return m_file; }
CString ProfileC_1::GetSection() { return m_section; }
CString ProfileC_1::GetKey() { return m_key; }
int ProfileC_1::GetIntValue() { return m_intValue; }
CString ProfileC_1::GetStrValue() { return m_textValue; }
int ProfileC_1::GetHits() { return m_hits; }

// ---- the process-wide cache ------------------------------------------------------------------

namespace {

// GetTickCount wraps after about 49.7 days; the unsigned difference in ExpireLocked then becomes
// huge, which simply empties the cache.
DWORD SystemClock() { return GetTickCount() / 1000; }

struct CacheState {
    std::recursive_mutex lock;
    std::vector<ProfileC_1> ints;
    std::vector<ProfileC_1> strs;
    DWORD last = 0;  // seconds of the clock at the last emptying
};

// A function-local static, so it is built on first use and its construction is safe across
// threads.
CacheState& State() {
    static CacheState state;
    return state;
}

// 1 means the cache is on; lookups, finds and stores all return at once while it is 0.
std::atomic<int> g_switch{1};
// Atomic, so SetClock may swap the clock while other threads are measuring the cache's age.
std::atomic<ProfileCache::Clock> g_clock{&SystemClock};

using Lock = std::lock_guard<std::recursive_mutex>;

// Returns the first match only, so each key is expected to occur at most once per vector, which
// Store keeps by updating rather than appending.
int FindIn(std::vector<ProfileC_1>& entries, LPCWSTR file, LPCWSTR section, LPCWSTR key) {
    for (size_t i = 0; i < entries.size(); ++i) {
        ProfileC_1& e = entries[i];
        if (e.GetFile().CompareNoCase(file) == 0 && e.GetSection().CompareNoCase(section) == 0 &&
            e.GetKey().CompareNoCase(key) == 0) {
            e.AddHit();
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Lines for the debug log, taken while the cache is locked and written after it is released,
// so that the log writer never runs under the cache's lock.
void TakeEntries(std::vector<ProfileC_1>& entries, int log, std::vector<CString>& lines) {
    // Lines are only formatted when logging; the vector is cleared either way.
    if (log) {
        for (ProfileC_1& e : entries) {
            CString line;
            line.Format(L"Cache \t %s\t %s\t %s\t %d\t %s\t %d", e.GetFile().GetString(),
                        e.GetSection().GetString(), e.GetKey().GetString(), e.GetIntValue(),
                        e.GetStrValue().GetString(), e.GetHits());
            lines.push_back(line);
        }
    }
    entries.clear();
}

void Announce(int log, const std::vector<CString>& lines) {
    if (!log) return;
    // The beep is only made when the application has a main window.
    if (AfxGetMainWnd()) MessageBeep(MB_ICONINFORMATION);
    for (const CString& line : lines) LogMessage(line);
}

// Empties both caches when their age is over 10 seconds; the caller holds the lock.
bool ExpireLocked(CacheState& s, int log, std::vector<CString>& lines) {
    // With last = 100, a clock of 110 keeps the cache (10 <= 10), while 111 empties it and sets
    // last to 111.
    const DWORD now = g_clock.load()();
    // Returns true when the caches were just emptied, so callers skip the search that could only
    // fail.
    if (now - s.last <= 10) return false;
    s.last = now;
    TakeEntries(s.ints, log, lines);
    TakeEntries(s.strs, log, lines);
    return true;
}

// The value is copied out through found while the lock is held; an entry marked missing never
// reaches found.
template <class Found>
ProfileCacheHit Lookup(std::vector<ProfileC_1> CacheState::*which, LPCWSTR file, LPCWSTR section, LPCWSTR key,
                       int log, Found found) {
    if (g_switch.load() == 0 || !file || !section || !key) return ProfileCacheHit::None;
    CacheState& s = State();
    std::vector<CString> lines;
    ProfileCacheHit hit = ProfileCacheHit::None;
    {
        Lock lock(s.lock);
        // Also a cache that only serves hits grows old: a value another program changed shows
        // within the same 10 seconds as after a write.
        if (!ExpireLocked(s, log, lines)) {
            std::vector<ProfileC_1>& entries = s.*which;
            const int i = FindIn(entries, file, section, key);
            if (i >= 0) {
                ProfileC_1& e = entries[static_cast<size_t>(i)];
                if (e.IsMissing()) {
                    hit = ProfileCacheHit::Missing;
                } else {
                    found(e);
                    hit = ProfileCacheHit::Value;
                }
            }
        }
    }
    Announce(log, lines);
    return hit;
}

// Returns TRUE even when the push_back failed and was caught; it returns FALSE only when the cache
// is off or a name is null.
template <class Set>
BOOL Store(std::vector<ProfileC_1> CacheState::*which, LPCWSTR file, LPCWSTR section, LPCWSTR key,
           BOOL missing, int log, ProfileC_1 fresh, Set set) {
    if (g_switch.load() == 0) return FALSE;
    if (!file || !section || !key) return FALSE;
    CacheState& s = State();
    std::vector<CString> lines;
    try {
        Lock lock(s.lock);
        // The result is ignored: after an emptying, the entry is simply added to the fresh vector.
        ExpireLocked(s, log, lines);
        std::vector<ProfileC_1>& entries = s.*which;
        const int i = FindIn(entries, file, section, key);
        if (i >= 0) {
            set(entries[static_cast<size_t>(i)]);
            entries[static_cast<size_t>(i)].SetMissing(missing);
        } else {
            fresh.SetMissing(missing);
            entries.push_back(fresh);
        }
    } catch (const std::exception&) {
        // No room for the entry: the store is simply read again next time.
    }
    Announce(log, lines);
    return TRUE;
}

// The returned index is only meaningful until another thread stores, forgets or empties.
int Find(std::vector<ProfileC_1> CacheState::*which, LPCWSTR file, LPCWSTR section, LPCWSTR key, int log) {
    if (g_switch.load() == 0 || !file || !section || !key) return -1;
    CacheState& s = State();
    std::vector<CString> lines;
    int i = -1;
    {
        Lock lock(s.lock);
        if (!ExpireLocked(s, log, lines)) i = FindIn(s.*which, file, section, key);
    }
    Announce(log, lines);
    return i;
}

}  // namespace

namespace ProfileCache {

int GetSwitch() { return g_switch.load(); }
void SetSwitch(int value) {
    // The switch is stored before clearing, so any lookup that reads it afterwards returns None.
    g_switch.store(value);
    // Switched off, the cache serves nothing; what it held goes at once.
    if (value == 0) {
        CacheState& s = State();
        Lock lock(s.lock);
        s.ints.clear();
        s.strs.clear();
    }
}

// Null restores the system clock.
void SetClock(Clock clock) { g_clock.store(clock ? clock : &SystemClock); }

ProfileCacheHit LookupInt(LPCWSTR file, LPCWSTR section, LPCWSTR key, int log, int* value) {
    return Lookup(&CacheState::ints, file, section, key, log, [value](ProfileC_1& e) {
        // A null pointer still answers Value, which lets callers test for presence only.
        if (value) *value = e.GetIntValue();
    });
}

ProfileCacheHit LookupStr(LPCWSTR file, LPCWSTR section, LPCWSTR key, int log, CString* text) {
    return Lookup(&CacheState::strs, file, section, key, log, [text](ProfileC_1& e) {
        if (text) *text = e.GetStrValue();
    });
}

BOOL StoreInt(LPCWSTR file, LPCWSTR section, LPCWSTR key, int value, BOOL missing, int log) {
    // The fresh entry is built even when an existing one is updated instead; its text stays empty.
    return Store(&CacheState::ints, file, section, key, missing, log,
                 ProfileC_1(file, section, key, value, L""),
                 [value](ProfileC_1& e) { e.SetIntValue(value); });
}

BOOL StoreStr(LPCWSTR file, LPCWSTR section, LPCWSTR key, LPCWSTR text, BOOL missing, int log) {
    // A text entry carries 0 as its integer value.
    return Store(&CacheState::strs, file, section, key, missing, log, ProfileC_1(file, section, key, 0, text),
                 [text](ProfileC_1& e) { e.SetStrValue(text); });
}

void Forget(LPCWSTR file, LPCWSTR section, LPCWSTR key) {
    if (!file || !section || !key) return;
    CacheState& s = State();
    Lock lock(s.lock);
    // Checks neither the switch nor the age and writes no log.
    for (std::vector<ProfileC_1>* entries : {&s.ints, &s.strs}) {
        const int i = FindIn(*entries, file, section, key);
        // The hit that FindIn just counted goes away with the entry.
        if (i >= 0) entries->erase(entries->begin() + i);
    }
}

int FindInt(LPCWSTR file, LPCWSTR section, LPCWSTR key, int log) {
    return Find(&CacheState::ints, file, section, key, log);
}

int FindStr(LPCWSTR file, LPCWSTR section, LPCWSTR key, int log) {
    return Find(&CacheState::strs, file, section, key, log);
}

BOOL FlushIfOld(int log) {
    CacheState& s = State();
    std::vector<CString> lines;
    {
        Lock lock(s.lock);
        ExpireLocked(s, log, lines);
    }
    Announce(log, lines);
    return TRUE;
}

void FlushNow(int log) {
    CacheState& s = State();
    std::vector<CString> lines;
    {
        Lock lock(s.lock);
        // Resetting last makes the next 10 seconds count from now.
        s.last = g_clock.load()();
        TakeEntries(s.ints, log, lines);
        TakeEntries(s.strs, log, lines);
    }
    Announce(log, lines);
}

int GetIntCount() {
    CacheState& s = State();
    Lock lock(s.lock);
    return static_cast<int>(s.ints.size());
}

int GetStrCount() {
    CacheState& s = State();
    Lock lock(s.lock);
    return static_cast<int>(s.strs.size());
}

ProfileC_1 GetIntEntry(int index) {
    CacheState& s = State();
    Lock lock(s.lock);
    // An index out of range yields a default entry: integer -1, empty names and text.
    if (index < 0 || static_cast<size_t>(index) >= s.ints.size()) return ProfileC_1();
    return s.ints[static_cast<size_t>(index)];
}

ProfileC_1 GetStrEntry(int index) {
    CacheState& s = State();
    Lock lock(s.lock);
    if (index < 0 || static_cast<size_t>(index) >= s.strs.size()) return ProfileC_1();
    return s.strs[static_cast<size_t>(index)];
}

}  // namespace ProfileCache

// ---- the store's cache operations ----------------------------------------------------------

int Profile::FindIntCache(LPCWSTR section, LPCWSTR key) {
    // Uses the store's own file name, so each store's entries stay apart from those of other
    // stores.
    return ProfileCache::FindInt(GetFileName(), section, key, m_logSwitch);
}

int Profile::FindStrCache(LPCWSTR section, LPCWSTR key) {
    return ProfileCache::FindStr(GetFileName(), section, key, m_logSwitch);
}

BOOL Profile::CacheInt(LPCWSTR section, LPCWSTR key, int value) {
    // Always cached as present; a missing key is only recorded through StoreInt or StoreStr
    // directly.
    return ProfileCache::StoreInt(GetFileName(), section, key, value, FALSE, m_logSwitch);
}

BOOL Profile::CacheStr(LPCWSTR section, LPCWSTR key, LPCWSTR text) {
    return ProfileCache::StoreStr(GetFileName(), section, key, text, FALSE, m_logSwitch);
}

// Empties only when the cache is old, and always answers TRUE.
BOOL Profile::FlushCaches() { return ProfileCache::FlushIfOld(m_logSwitch); }
