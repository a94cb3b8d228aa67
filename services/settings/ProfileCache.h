// The value cache that all settings stores of a process share: integers and texts keyed by
// (store name, section, key), compared ignoring case. Both caches are emptied together when more
// than 10 seconds have passed since the last emptying; that is tested on every lookup and every
// addition, so no entry is served for longer, also when the cache is only ever hit. A key that is
// missing from the store is cached as missing, so every reader gets its own default.
// The cache keeps its own lock: stores may be used on many threads at once.
#pragma once

#include <windows.h>

#include "classlib/CString.h"

// One cached value.
class ProfileC_1 {
public:
    ProfileC_1();
    ProfileC_1(LPCWSTR file, LPCWSTR section, LPCWSTR key, int value, LPCWSTR text);
    virtual ~ProfileC_1() = default;
    ProfileC_1(const ProfileC_1&) = default;
    ProfileC_1& operator=(const ProfileC_1&) = default;

    virtual BOOL SetIntValue(int value);
    // A null text gives the empty text.
    virtual BOOL SetStrValue(LPCWSTR text);
    virtual BOOL AddHit();
    virtual CString GetFile();
    virtual CString GetSection();
    virtual CString GetKey();
    virtual int GetIntValue();
    virtual CString GetStrValue();
    virtual int GetHits();

    // The key was missing from the store when it was read (or was deleted): readers answer
    // with their own default.
    void SetMissing(BOOL missing) { m_missing = missing; }
    BOOL IsMissing() const { return m_missing; }

private:
    CString m_file;
    CString m_section;
    CString m_key;
    int m_intValue = 0;
    CString m_textValue;
    int m_hits = 0;
    BOOL m_missing = FALSE;
};

// What a lookup found: a value, a key known to be missing, or nothing.
enum class ProfileCacheHit { None, Value, Missing };

namespace ProfileCache {

// The process's cache switch ("Debug\2009_09"/"UseProfileCache"); 0 turns the cache off.
int GetSwitch();
void SetSwitch(int value);

// Lookups that copy the value out while the cache is locked (the index a Find*Cache answers
// may be stale by the time the caller reads it). `log` is the caller's log switch, used when
// the lookup empties an expired cache.
ProfileCacheHit LookupInt(LPCWSTR file, LPCWSTR section, LPCWSTR key, int log, int* value);
ProfileCacheHit LookupStr(LPCWSTR file, LPCWSTR section, LPCWSTR key, int log, CString* text);
// Adds or updates an entry; `missing` records a key absent from the store. FALSE when the
// cache is switched off.
BOOL StoreInt(LPCWSTR file, LPCWSTR section, LPCWSTR key, int value, BOOL missing, int log);
BOOL StoreStr(LPCWSTR file, LPCWSTR section, LPCWSTR key, LPCWSTR text, BOOL missing, int log);
// Drops the entry of one key from both caches (after a write that failed).
void Forget(LPCWSTR file, LPCWSTR section, LPCWSTR key);
// Index of an entry (counting a hit), or -1.
int FindInt(LPCWSTR file, LPCWSTR section, LPCWSTR key, int log);
int FindStr(LPCWSTR file, LPCWSTR section, LPCWSTR key, int log);
// Empties both caches when the last emptying is more than 10 seconds old.
BOOL FlushIfOld(int log);
// Empties both caches now (also resets the age), logging each entry when `log` is set.
void FlushNow(int log);

// Copies of the entries, for inspection.
int GetIntCount();
int GetStrCount();
ProfileC_1 GetIntEntry(int index);
ProfileC_1 GetStrEntry(int index);

// The clock the age of the cache is measured with: whole seconds. Null restores the system's
// (GetTickCount() / 1000). Tests set their own to move time on without waiting.
using Clock = DWORD (*)();
void SetClock(Clock clock);

}  // namespace ProfileCache
