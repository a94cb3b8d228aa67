/*
 * The settings store: the locked calls ReadInt, WriteInt, ReadStr and WriteStr take the
 * process-wide store lock and hand over to GetInt, GetStr, PutInt and PutStr, which ask the
 * process-wide ProfileCache before reaching an INI file through the Win32 private-profile
 * functions or a registry value through RegAccess. Reads cache the value found or mark the key
 * missing; writes cache only what the store accepted. Typed values are built on the virtual
 * ReadStr, WriteStr, ReadInt and WriteInt, so a derived store that replaces these moves the typed
 * forms with them. A thread-local probe count keeps cache and write-back out of the presence tests
 * of the IfAbsent writes.
 */
#include "services/settings/Profile.h"

#include <cwchar>
#include <exception>
#include <string>

#include "classlib/AppCore.h"
#include "foundation/Escape.h"
#include "foundation/Folders.h"
#include "foundation/Locks.h"
#include "foundation/Paths.h"
#include "services/report/DbgDump.h"
#include "services/settings/ProfileCache.h"
#include "services/settings/ProfileINI.h"
#include "services/registry/RegAccess.h"

namespace {

// The first store built with a name fixes the cache switch for the process.
volatile LONG g_cacheSwitchOpen = 1;

// While a store asks its backing store whether a key exists (WriteStrIfAbsent), its reads must
// reach the file or registry itself: the cache could answer from an old copy, and a write-back
// of the probe's default would create the very key being asked about.
thread_local int t_probing = 0;

// Counts nest: a probe opened inside another keeps probing until the outermost scope ends.
class ProbeScope {
public:
    ProbeScope() { ++t_probing; }
    ~ProbeScope() { --t_probing; }
    ProbeScope(const ProbeScope&) = delete;
    ProbeScope& operator=(const ProbeScope&) = delete;
};

bool Probing() { return t_probing != 0; }

// Texts that no caller passes as a default; two different ones tell a missing registry value
// from a present one.
const wchar_t kAbsentA[] = L"\x01\x02\x03";
const wchar_t kAbsentB[] = L"\x03\x02\x01";

// Names the INI file of a default store when no application object exists.
std::wstring ProgramBaseName() { return GetBaseNameWS(GetModuleFilePath(nullptr)); }

// "Size" with "_H" gives "Size_H".
CString Suffixed(LPCWSTR key, const wchar_t* suffix) { return CString(key) + suffix; }

// Each number is zero-padded to nine digits, e.g. left 12 becomes "000000012".
CString FormatRect09(const RECT& r) {
    CString s;
    s.Format(L"%09d %09d %09d %09d", static_cast<int>(r.left), static_cast<int>(r.top),
             static_cast<int>(r.right), static_cast<int>(r.bottom));
    return s;
}

CString FormatPoint09(POINT p) {
    CString s;
    s.Format(L"%09d %09d", static_cast<int>(p.x), static_cast<int>(p.y));
    return s;
}

// Six significant digits, so 3.14159265 is stored as "3.14159".
CString FormatG(double value) {
    CString s;
    s.Format(L"%g", value);
    return s;
}

CString FormatInt(int value) {
    CString s;
    s.Format(L"%d", value);
    return s;
}

// One tab-separated line per read, written only when the store's log switch is on.
void LogRead(const wchar_t* what, const CString& store, LPCWSTR section, LPCWSTR key, const CString& def,
             const CString& value) {
    CString line =
        CString(what) + L"\t " + store + L"\t " + section + L"\t " + key + L"\t " + def + L"\t " + value;
    LogMessage(line);
}

// A part of a refused write as the log shows it: line breaks visible, at most 200 characters.
std::wstring LoggedPart(LPCWSTR text) {
    if (!text) return L"(null)";
    std::wstring out;
    // The limit is checked before each character, so an escaped break at the end can bring the
    // text to 201 characters.
    for (const wchar_t* p = text; *p && out.size() < 200; ++p) {
        if (*p == L'\r')
            out += L"\\r";
        else if (*p == L'\n')
            out += L"\\n";
        else
            out += *p;
    }
    return out;
}

}  // namespace

BOOL IsStorableSetting(LPCWSTR section, LPCWSTR key, LPCWSTR text) {
    // Only CR and LF are refused in the text; ']' and '=' matter only where they would end a
    // section name or a key.
    const bool bad = (section && wcspbrk(section, L"\r\n]")) || (key && wcspbrk(key, L"\r\n=")) ||
                     (text && wcspbrk(text, L"\r\n"));
    if (!bad) return TRUE;
    // The refusal is logged only here; callers see just FALSE.
    LogMessage((L"Settings write refused (a line break, or ']' in a section or '=' in a key): [" +
                LoggedPart(section) + L"] " + LoggedPart(key) + L" = " + LoggedPart(text))
                   .c_str());
    return FALSE;
}

// Built on its first call, so every store shares one lock whatever the order of static
// initialisation.
_CriticalS_& ProfileStoreLock() {
    static _CriticalS_ lock;
    return lock;
}

ProfileLockGuard::ProfileLockGuard() { ProfileStoreLock().Lock(); }
ProfileLockGuard::~ProfileLockGuard() { ProfileStoreLock().Unlock(); }

// ---- construction ------------------------------------------------------------------------

Profile::Profile(LPCWSTR name) {
    // A name "Velmora" becomes the registry profile name "Velmora", or MakeIniFile("Velmora.ini")
    // for an INI store.
    CString n(name);
    CWinApp* app = AfxGetApp();
    const bool registry = UsesRegistry();
    if (!n.IsEmpty()) {
        m_storeName = registry ? n : MakeIniFile(n + L".ini");
    } else if (!app) {
        m_storeName = MakeIniFile(CString(ProgramBaseName() + L".ini"));
    } else if (registry) {
        m_storeName = app->m_pszProfileName;
    } else {
        m_storeName = MakeIniFile(app->m_pszProfileName);
    }
    // This ReadInt runs while the in-class defaults still hold the write-back and log switches at
    // 0, so it neither writes the setting back nor logs it.
    if (g_cacheSwitchOpen) {
        ProfileCache::SetSwitch(ReadInt(L"Debug\\2009_09", L"UseProfileCache", ProfileCache::GetSwitch()));
        // An unnamed store reads the switch but leaves it open for the next store.
        if (!n.IsEmpty()) InterlockedExchange(&g_cacheSwitchOpen, 0);
    }
    // Read after the cache switch; the "Debug"/"Write" read itself cannot write back, as the
    // switch is still 0.
    m_writeBackSwitch = ReadInt(L"Debug", L"Write", 0);
    m_logSwitch = ReadInt(L"Debug", L"Log", 0);
}

BOOL Profile::UsesRegistry() {
    CWinApp* app = AfxGetApp();
    return app && app->m_pszRegistryKey && *app->m_pszRegistryKey;
}

CString Profile::RegistryPath(LPCWSTR section) const {
    CWinApp* app = AfxGetApp();
    CString key = app && app->m_pszRegistryKey ? app->m_pszRegistryKey : L"";
    // Registry key "R", store "Velmora" and section "Mouse" give "Software\R\Velmora\Mouse".
    return L"Software\\" + key + L"\\" + m_storeName + L"\\" + section;
}

CString Profile::GetFileName() { return m_storeName; }

// ---- the locked reads and writes ---------------------------------------------------------

int Profile::ReadInt(LPCWSTR section, LPCWSTR key, int def) {
    // A null section or key returns the default without the lock or a write-back.
    if (!section || !key) return def;
    int value;
    {
        // The lock covers only the fetch; the write-back below takes it again through WriteInt.
        ProfileLockGuard guard;
        value = GetInt(section, key, def);
    }
    // With write-back on, each read stores what it found, so a missing key is created holding the
    // default.
    if (m_writeBackSwitch && !Probing()) WriteInt(section, key, value);
    return value;
}

BOOL Profile::WriteInt(LPCWSTR section, LPCWSTR key, int value) {
    if (!section || !key) return FALSE;
    ProfileLockGuard guard;
    return PutInt(section, key, value);
}

CString Profile::ReadStr(LPCWSTR section, LPCWSTR key, LPCWSTR def) {
    if (!section || !key) return CString(def);
    CString value;
    {
        ProfileLockGuard guard;
        value = GetStr(section, key, def);
    }
    if (m_writeBackSwitch && !Probing()) WriteStr(section, key, value);
    return value;
}

BOOL Profile::WriteStr(LPCWSTR section, LPCWSTR key, LPCWSTR text) {
    if (!section || !key) return FALSE;
    ProfileLockGuard guard;
    return PutStr(section, key, text);
}

BOOL Profile::WriteStrIfAbsent(LPCWSTR section, LPCWSTR key, LPCWSTR text) {
    // With the write-back switch on, this read alone stores the text of a missing key.
    ReadStr(section, key, text);
    // A present key answers its own value to both probes, so at least one probe differs from its
    // default; only a missing key gives back "0" and then "1".
    CString zero, one;
    {
        // The probe keeps these reads off the cache and stops them from writing their defaults
        // back.
        ProbeScope probe;
        zero = ReadStr(section, key, L"0");
        one = ReadStr(section, key, L"1");
    }
    // An existing key, or a store where the probes could not tell, leaves the value untouched and
    // answers FALSE.
    if (zero == L"0" && one == L"1") return WriteStr(section, key, text);
    return FALSE;
}

BOOL Profile::WriteIntIfAbsent(LPCWSTR section, LPCWSTR key, int value) {
    ReadInt(section, key, value);
    int zero, one;
    {
        ProbeScope probe;
        // A stored 0 answers 0 to both reads, so the second check fails and nothing is written.
        zero = ReadInt(section, key, 0);
        one = ReadInt(section, key, 1);
    }
    if (zero == 0 && one == 1) return WriteInt(section, key, value);
    return FALSE;
}

// ---- the unlocked reads and writes ---------------------------------------------------------
// They take the store lock as well: in the extension a direct call on one thread must not
// interleave its cache update with another thread's write of the same key. The lock nests.

int Profile::GetInt(LPCWSTR section, LPCWSTR key, int def) {
    if (!section || !key) return def;
    ProfileLockGuard guard;
    const CString file = GetFileName();
    // Outside a probe a cached entry answers, and a key cached as missing returns this caller's
    // default, not the one that was cached.
    if (!Probing()) {
        int cached = 0;
        switch (ProfileCache::LookupInt(file, section, key, m_logSwitch, &cached)) {
            case ProfileCacheHit::Value:
                return cached;
            case ProfileCacheHit::Missing:
                return def;
            case ProfileCacheHit::None:
                break;
        }
    }
    CWinApp* app = AfxGetApp();
    int value;
    bool missing = false;
    // Missing is detected by a second read with def^1: default 5 against a stored 5 gives 5 and 5;
    // against no value it gives 5 and then 4.
    if (UsesRegistry()) {
        RegAccess reg;
        const CString path = RegistryPath(section);
        value = static_cast<int>(reg.GetDword(HKEY_CURRENT_USER, path, key, static_cast<DWORD>(def)));
        if (value == def) {
            const DWORD other = static_cast<DWORD>(def) ^ 1u;
            missing = reg.GetDword(HKEY_CURRENT_USER, path, key, other) == other;
        }
    } else {
        // The UINT result is cast back, so stored negative numbers come back negative; the same
        // second read with def^1 tells a missing key.
        value = static_cast<int>(GetPrivateProfileIntW(section, key, def, m_storeName));
        if (value == def) {
            const int other = def ^ 1;
            missing = static_cast<int>(GetPrivateProfileIntW(section, key, other, m_storeName)) == other;
        }
    }
    // Without an application object, or during a probe, nothing is cached or logged.
    if (!app || Probing()) return value;
    ProfileCache::StoreInt(file, section, key, value, missing, m_logSwitch);
    if (m_logSwitch) LogRead(L"GetInt", m_storeName, section, key, FormatInt(def), FormatInt(value));
    return value;
}

CString Profile::GetStr(LPCWSTR section, LPCWSTR key, LPCWSTR def) {
    // A null default becomes the empty text first, so every return below yields a text.
    if (!def) def = L"";
    if (!section || !key) return CString(def);
    ProfileLockGuard guard;
    const CString file = GetFileName();
    if (!Probing()) {
        CString cached;
        switch (ProfileCache::LookupStr(file, section, key, m_logSwitch, &cached)) {
            case ProfileCacheHit::Value:
                return cached;
            case ProfileCacheHit::Missing:
                return CString(def);
            case ProfileCacheHit::None:
                break;
        }
    }
    CWinApp* app = AfxGetApp();
    std::wstring value;
    bool missing = false;
    if (UsesRegistry()) {
        RegAccess reg;
        const CString path = RegistryPath(section);
        // A stored text equal to the first marker answers it to both reads; only a missing value
        // answers each marker in turn.
        CString first = reg.GetStr(HKEY_CURRENT_USER, path, key, kAbsentA);
        if (first == kAbsentA && reg.GetStr(HKEY_CURRENT_USER, path, key, kAbsentB) == kAbsentB)
            missing = true;
        value = missing ? std::wstring(def) : first.str();
    } else {
        // A missing key is known as missing, so the caller's default is returned as given. A
        // value that cannot be read whole is not read at all: nothing is ever returned cut.
        std::wstring text;
        IniKeyRead read;
        try {
            // On an exception or a value too long to read whole, the default is returned without
            // caching, so the next read asks the file again.
            read = ReadIniKey(m_storeName, section, key, text);
        } catch (const std::exception&) {
            return CString(def);
        }
        if (read == IniKeyRead::TooLong) return CString(def);
        missing = read == IniKeyRead::Missing;
        value = missing ? std::wstring(def) : text;
    }
    if (!app || Probing()) return CString(value);
    ProfileCache::StoreStr(file, section, key, value.c_str(), missing, m_logSwitch);
    if (m_logSwitch) LogRead(L"GetStr", m_storeName, section, key, CString(def), CString(value));
    return CString(value);
}

BOOL Profile::PutInt(LPCWSTR section, LPCWSTR key, int value) {
    // A number has no text to check; only the section and key can break the file.
    if (!section || !key || !IsStorableSetting(section, key, nullptr)) return FALSE;
    ProfileLockGuard guard;
    const CString file = GetFileName();
    BOOL ok;
    if (UsesRegistry()) {
        RegAccess reg;
        ok = reg.PutDword(HKEY_CURRENT_USER, RegistryPath(section), key, static_cast<DWORD>(value));
    } else {
        PrepareUnicodeIniFile(m_storeName);
        // The value goes in as decimal text, e.g. -7 as "-7".
        ok = WritePrivateProfileStringW(section, key, FormatInt(value), m_storeName);
    }
    // Only what the store really holds is cached; after a failed write the next read asks it.
    if (ok)
        ProfileCache::StoreInt(file, section, key, value, FALSE, m_logSwitch);
    else
        ProfileCache::Forget(file, section, key);
    return ok;
}

BOOL Profile::PutStr(LPCWSTR section, LPCWSTR key, LPCWSTR text) {
    if (!section || !key || !IsStorableSetting(section, key, text)) return FALSE;
    ProfileLockGuard guard;
    const CString file = GetFileName();
    BOOL ok;
    // Registry writes are always cached; INI writes only with an application object, matching the
    // reads, which cache nothing without one.
    bool cache = true;
    if (UsesRegistry()) {
        RegAccess reg;
        ok = reg.PutStr(HKEY_CURRENT_USER, RegistryPath(section), key, text);
    } else {
        // A deletion (null text) skips preparing the file.
        if (text) PrepareUnicodeIniFile(m_storeName);
        ok = WritePrivateProfileStringW(section, key, text, m_storeName);
        cache = AfxGetApp() != nullptr;
    }
    // A deleted key is cached as missing, so readers get their own defaults.
    if (ok && cache)
        ProfileCache::StoreStr(file, section, key, text, text == nullptr, m_logSwitch);
    else
        ProfileCache::Forget(file, section, key);
    return ok;
}

// ---- typed values ------------------------------------------------------------------------

LONGLONG Profile::ReadI64(LPCWSTR section, LPCWSTR key, LONGLONG def) {
    // A null key must not turn into a key named by the suffix alone.
    if (!section || !key) return def;
    // The typed key is read for its side effects only (cache, log, write-back); the older form
    // answers, so files written before the typed key existed keep their values.
    CString typed = ReadStr(section, Suffixed(key, L"_I64_"), std::to_wstring(def).c_str());
    (void)_wcstoi64(typed, nullptr, 10);
    // The older pair answers; a typed key that disagrees with it is ignored.
    return ReadI64Pair(section, key, def);
}

BOOL Profile::WriteI64(LPCWSTR section, LPCWSTR key, LONGLONG value) {
    if (!section || !key) return FALSE;
    // The typed write's result is ignored; only the pair's answer is returned.
    WriteStr(section, Suffixed(key, L"_I64_"), std::to_wstring(value).c_str());
    return WriteI64Pair(section, key, value);
}

double Profile::ReadDouble(LPCWSTR section, LPCWSTR key, double def) {
    if (!section || !key) return def;
    CString typed = ReadStr(section, Suffixed(key, L"_Flt_"), FormatDouble20(def));
    (void)wcstod(typed, nullptr);
    // The "%g" form answers, so the value keeps six significant digits whatever the typed key
    // holds.
    return ReadDoubleG(section, key, def);
}

BOOL Profile::WriteDouble(LPCWSTR section, LPCWSTR key, double value) {
    if (!section || !key) return FALSE;
    // As with WriteI64, only the older form's result is returned.
    WriteStr(section, Suffixed(key, L"_Flt_"), FormatDouble20(value));
    return WriteDoubleG(section, key, value);
}

CRect Profile::ReadRect(LPCWSTR section, LPCWSTR key, const RECT& def) {
    if (!section || !key) return CRect(def);
    // The parsed rectangle is discarded; the read happens for cache, log and write-back.
    ParseRect(ReadStr(section, Suffixed(key, L"_LTRB"), RectToText(def)));
    return ReadRect09(section, key, def);
}

BOOL Profile::WriteRect(LPCWSTR section, LPCWSTR key, const RECT& value) {
    if (!section || !key) return FALSE;
    WriteStr(section, Suffixed(key, L"_LTRB"), RectToText(value));
    return WriteRect09(section, key, value);
}

CPoint Profile::ReadPoint(LPCWSTR section, LPCWSTR key, POINT def) {
    if (!section || !key) return CPoint(def);
    ParsePoint(ReadStr(section, Suffixed(key, L"_L_XY"), PointToText(def)));
    return ReadPoint09(section, key, def);
}

BOOL Profile::WritePoint(LPCWSTR section, LPCWSTR key, POINT value) {
    if (!section || !key) return FALSE;
    WriteStr(section, Suffixed(key, L"_L_XY"), PointToText(value));
    return WritePoint09(section, key, value);
}

LONGLONG Profile::ReadI64Pair(LPCWSTR section, LPCWSTR key, LONGLONG def) {
    if (!section || !key) return def;
    // Default -2 splits into high -1 and low 0xFFFFFFFE, read back as the int -2.
    const int high = ReadInt(section, Suffixed(key, L"_H"), static_cast<int>(def >> 32));
    const int low =
        ReadInt(section, Suffixed(key, L"_L"), static_cast<int>(static_cast<UINT>(def & 0xFFFFFFFF)));
    // Low passes through UINT, so its sign does not spread into the high half: high -1 and low -2
    // rebuild -2.
    const ULONGLONG bits = (static_cast<ULONGLONG>(static_cast<UINT>(high)) << 32) | static_cast<UINT>(low);
    return static_cast<LONGLONG>(bits);
}

BOOL Profile::WriteI64Pair(LPCWSTR section, LPCWSTR key, LONGLONG value) {
    if (!section || !key) return FALSE;
    // The high write's result is ignored; the answer comes from the low write alone.
    WriteInt(section, Suffixed(key, L"_H"), static_cast<int>(value >> 32));
    return WriteInt(section, Suffixed(key, L"_L"), static_cast<int>(static_cast<UINT>(value & 0xFFFFFFFF)));
}

double Profile::ReadDoubleG(LPCWSTR section, LPCWSTR key, double def) {
    if (!section || !key) return def;
    // Text that wcstod cannot convert yields 0.0, not the default.
    return wcstod(ReadStr(section, key, FormatG(def)), nullptr);
}

BOOL Profile::WriteDoubleG(LPCWSTR section, LPCWSTR key, double value) {
    if (!section || !key) return FALSE;
    return WriteStr(section, key, FormatG(value));
}

CRect Profile::ReadRect09(LPCWSTR section, LPCWSTR key, const RECT& def) {
    if (!section || !key) return CRect(def);
    int v[4];
    // The default is formatted as the writer formats values, so a missing key gives the same text
    // as a stored default.
    BlankListInts(ReadStr(section, key, FormatRect09(def)), v, 4);
    return CRect(v[0], v[1], v[2], v[3]);
}

BOOL Profile::WriteRect09(LPCWSTR section, LPCWSTR key, const RECT& value) {
    if (!section || !key) return FALSE;
    return WriteStr(section, key, FormatRect09(value));
}

CPoint Profile::ReadPoint09(LPCWSTR section, LPCWSTR key, POINT def) {
    if (!section || !key) return CPoint(def);
    int v[2];
    // As with rectangles, a missing key gives back the default's own "%09d %09d" text to parse.
    BlankListInts(ReadStr(section, key, FormatPoint09(def)), v, 2);
    return CPoint(v[0], v[1]);
}

BOOL Profile::WritePoint09(LPCWSTR section, LPCWSTR key, POINT value) {
    if (!section || !key) return FALSE;
    return WriteStr(section, key, FormatPoint09(value));
}

// ---- fixed-key accessors -------------------------------------------------------------------

double Profile::PixelsPerMM() {
    // Without a main window the fixed 3.0 is returned, before any device context is asked for.
    CWnd* main = AfxGetMainWnd();
    if (!main) return 3.0;
    const UniqueWindowDC dc = UniqueWindowDC::Client(main->GetSafeHwnd());
    if (!dc) return 0.0;
    // The two axes are summed and halved below: 96 and 96 give 192, then 3779 whole dots per metre
    // and 3.779 per millimetre.
    const int dpi = GetDeviceCaps(dc.get(), LOGPIXELSX) + GetDeviceCaps(dc.get(), LOGPIXELSY);
    // Dots per metre, whole, then per millimetre.
    return static_cast<int>(dpi * 39.370698751161434 / 2) / 1000.0;
}

int Profile::ReadSearchPixels() {
    // 4.0 mm at 3.779 pixels per millimetre gives 15.1, truncated to 15.
    const double mm = ReadDouble(L"Mouse", L"SearchMM", 4.0);
    return static_cast<int>(mm * PixelsPerMM());
}

BOOL Profile::WriteSearchPixels(int pixels) {
    const double ppm = PixelsPerMM();
    // Below 0.1, e.g. 0.0 without a device context, the pixel count is stored as millimetres
    // unchanged instead of being divided.
    const double mm = ppm > 0.1 ? pixels / ppm : pixels;
    return WriteDouble(L"Mouse", L"SearchMM", mm);
}
