#include "services/settings/ProfileINI.h"

#include <algorithm>

#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "classlib/AppCore.h"
#include "classlib/Handles.h"
#include "foundation/DeleteList.h"
#include "foundation/EncodingFile.h"
#include "foundation/FileAccess.h"
#include "foundation/FileStat.h"
#include "foundation/Folders.h"
#include "foundation/NumText.h"
#include "foundation/Paths.h"
#include "foundation/TextFile.h"
#include "services/report/DbgDump.h"
#include "services/registry/RegAccess.h"
#include "services/settings/SettingsFolder.h"

namespace {

const wchar_t kStampSection[] = L"ProfileINI";
const wchar_t kStampSeconds[] = L"ThisMTimeV";
const wchar_t kStampPrefix[] = L"ThisMTimeS_";
const wchar_t kTimeFormat[] = L"%Y/%m/%d %H:%M:%S";
const wchar_t kWriteTestName[] = L"WriteTst.tmp";

const DWORD kReadBuffer = 10000;
const DWORD kReadLimit = 0x4000000;  // characters; a settings value is never near this

CString WithSeparator(const CString& path) { return CString(AddSeparator(path.str(), L'\\')); }

std::wstring ProgramPath() { return GetModuleFilePath(nullptr); }
CString ProgramBaseName() { return CString(GetBaseNameWS(ProgramPath())); }

bool IsIniExtension(const CString& path) { return GetExtension(path).CompareNoCase(L"ini") == 0; }

CString LocalTimeText(__time64_t t) {
    tm local = {};
    if (_localtime64_s(&local, &t) != 0) return CString();
    return CString(FormatTime(local, kTimeFormat));
}

// The temporary folder in its long form, with a trailing separator.
CString TempFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH, buf);
    if (n == 0 || n > MAX_PATH) buf[0] = 0;
    return WithSeparator(CString(buf[0] ? GetLongPathWS(buf) : std::wstring()));
}

// The three header lines that a converted file gets before its old text.
CString ConversionHeader() {
    const CString rule = L";" + CString(L'-', 69) + L"\r\n";
    return rule + L";\t" + LocalTimeText(_time64(nullptr)) + L"\r\n" + rule;
}

// ---- the write test ------------------------------------------------------------------------

std::mutex& WriteTestLock() {
    static std::mutex lock;
    return lock;
}

LONG g_writeTestCounter = 0;
int g_staleCleanups = 0;  // calls that looked for stale test files because the name was taken
bool g_firstWriteTest = true;

bool Exists(const CString& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// An existing file that is no folder, from one attribute query.
bool IsExistingFile(const CString& path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

CString NextTestName(const CString& base) {
    const LONG n = InterlockedIncrement(&g_writeTestCounter);
    return base + L"." + CString(FormatNow(L"%H%M%S")) + L"." + CString(std::to_wstring(n)) + L".tmp";
}

enum class TestCreate { Made, Taken, Failed };

// A new file under this name; a name that exists, is being deleted or is held by someone else
// is taken, which says nothing about whether the folder can be written.
TestCreate CreateTestFile(const CString& path) {
    const UniqueFile made(CreateFileW(path, GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (made) return TestCreate::Made;
    const DWORD err = GetLastError();
    if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS || err == ERROR_SHARING_VIOLATION)
        return TestCreate::Taken;
    if (err == ERROR_ACCESS_DENIED) {
        // Denied for a name that is there (read-only, or deleted while still open) is a taken
        // name; denied for a name that is not there is a folder we may not write.
        if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return TestCreate::Taken;
        const DWORD why = GetLastError();
        if (why == ERROR_ACCESS_DENIED || why == ERROR_SHARING_VIOLATION) return TestCreate::Taken;
    }
    return TestCreate::Failed;
}

}  // namespace

// ---- free functions ------------------------------------------------------------------------

bool ReadIniString(LPCWSTR file, LPCWSTR section, LPCWSTR key, LPCWSTR def, std::wstring& out,
                   DWORD maxChars) {
    const DWORD limit = maxChars == 0 || maxChars > kReadLimit ? kReadLimit : std::max<DWORD>(maxChars, 2);
    // The platform answers size - 1 when it had to cut.
    for (DWORD size = std::min(kReadBuffer, limit);; size = std::min(size * 2, limit)) {
        std::vector<wchar_t> buf(size, L'\0');
        const DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, file);
        if (n < size - 1 || size >= limit) {
            out.assign(buf.data(), n < size ? n : size - 1);
            return n < size - 1;
        }
    }
}

IniKeyRead ReadIniKey(LPCWSTR file, LPCWSTR section, LPCWSTR key, std::wstring& text) {
    // Two defaults that no value holds tell a missing key from a present one, whatever the
    // platform does to a default (it trims blanks and strips quotes).
    static const wchar_t absentA[] = L"\x01\x02\x03";
    static const wchar_t absentB[] = L"\x03\x02\x01";
    if (!ReadIniString(file, section, key, absentA, text)) return IniKeyRead::TooLong;
    if (text != absentA) return IniKeyRead::Present;
    std::wstring second;
    if (!ReadIniString(file, section, key, absentB, second)) return IniKeyRead::TooLong;
    // A value that really is the first default is present all the same.
    return second == absentB ? IniKeyRead::Missing : IniKeyRead::Present;
}

CString GetIniWriterId() {
    wchar_t computer[16] = {};
    DWORD n = 16;
    if (!GetComputerNameW(computer, &n)) computer[0] = 0;
    wchar_t user[257] = {};
    n = 257;
    if (!GetUserNameW(user, &n)) user[0] = 0;
    const CString program(GetFileNamePartWS(ProgramPath()));
    const CString head = CString(computer) + L"_" + user + L"_" + CString(L'_', 51);
    int keep = 32 - (program.GetLength() + 2);
    if (keep < 0) keep = 0;
    return head.Left(keep) + L"_" + program + L"_";
}

BOOL PrepareUnicodeIniFile(LPCWSTR path) {
    if (!path || !*path) return FALSE;
    const CString target(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(target, GetFileExInfoStandard, &data)) {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0))
            return TRUE;
    } else {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return FALSE;  // no folder: the write fails anyway
        // Made under a private name and moved into place, so that no other writer ever meets
        // the new file before it carries its mark.
        CString fresh;
        fresh.Format(L"%s.%lu.%lu.new", target.GetString(), GetCurrentProcessId(), GetCurrentThreadId());
        UniqueFile made(
            CreateFileW(fresh, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!made) return FALSE;
        static const BYTE mark[2] = {0xFF, 0xFE};
        DWORD put = 0;
        const BOOL wrote = WriteFile(made.get(), mark, 2, &put, nullptr) && put == 2;
        made.reset();  // closed before it is moved into place
        // Without replacing: a file that another writer made in the meantime wins.
        if (!wrote || !MoveFileExW(fresh, target, 0)) DeleteFileW(fresh);
    }
    const UniqueFile file(CreateFileW(target, GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return FALSE;
    LARGE_INTEGER size = {};
    BOOL ok = GetFileSizeEx(file.get(), &size);
    if (ok && size.QuadPart == 0) {
        // An empty file would be written in the ANSI code page as well.
        static const BYTE mark[2] = {0xFF, 0xFE};
        DWORD put = 0;
        ok = WriteFile(file.get(), mark, 2, &put, nullptr) && put == 2;
    } else if (ok) {
        ok = size.QuadPart > 0;
    }
    return ok;
}

BOOL ConvertIniToUtf16(LPCWSTR path) {
    if (!path || !*path) return TRUE;
    if (HasUnicodeBom(path)) return TRUE;
    if (FileExists(CString(path), TRUE)) MakeFileUnicode(CString(path));
    return TRUE;
}

CString MakeIniFile(LPCWSTR name) {
    CString n(name);
    if (n.IsEmpty()) n = ProgramBaseName();
    if (n.Find(L'\\') < 0) n = WithSeparator(GetIniBaseFolder()) + n;
    if (!IsIniExtension(n)) n += L".ini";

    ProfileLockGuard guard;
    const CString folder = GetFolderPart(n);
    if (!folder.IsEmpty() && !FolderExists(folder)) CreateFolderTree(folder);
    if (IsExistingFile(n) && !HasUnicodeBom(n)) {
        CString text;
        // A file that cannot be read is left as it is: rewriting it would lose its settings.
        if (FileSizeOf(n) == 0 || LoadTextFile(n, text)) {
            // Written as UTF-16LE with mark at once: the same file as writing the text in the
            // ANSI code page and converting it afterwards, without reading it back through the
            // encoding detection, which could take a short text for another encoding.
            SaveTextFile(n, ConversionHeader() + text, TRUE);
        }
    }
    return n;
}

BOOL UseIniProfileName() {
    CWinApp* app = AfxGetApp();
    if (!app) return FALSE;
    CString n = app->m_pszProfileName;
    // A name with a folder keeps only its file name; "\x.ini" (only the first '\') is kept whole.
    if (n.Find(L'\\', 1) > 0) n = GetFileNamePart(n);
    const CString path = MakeIniFile(n);
    wchar_t* copy = _wcsdup(path);
    if (!copy) return FALSE;
    free(const_cast<wchar_t*>(app->m_pszProfileName));
    app->m_pszProfileName = copy;
    return TRUE;
}

BOOL MakeWriteTestFile(LPCWSTR path) {
    if (!path || !*path) return FALSE;
    std::lock_guard<std::mutex> hold(WriteTestLock());
    const CString requested(path);

    CString a = requested;
    if (Exists(a)) a = requested + L".tmp";
    if (Exists(a)) a = requested + L"." + ProgramBaseName() + L".tmp";
    const CString base = a;
    int tries = 0;
    while (Exists(a) && tries < 100) {
        a = NextTestName(base);
        ++tries;
    }

    // Old empty test files beside the path go at exit: looked for once per process, and again
    // (a few times) whenever the plain name was taken.
    bool sweep = g_firstWriteTest;
    if (a != requested && g_staleCleanups < 5) {
        ++g_staleCleanups;
        sweep = true;
    }
    g_firstWriteTest = false;
    if (sweep) DeleteStaleEmptyFiles(requested);

    const CString folder = GetFolderPart(a);
    if (!folder.IsEmpty() && folder != L"\\" && !FolderExists(folder)) CreateFolderTree(folder);

    // Another thread or process may take the name between the look and the creation: such a
    // name is simply passed over.
    TestCreate made = CreateTestFile(a);
    while (made == TestCreate::Taken && tries < 100) {
        a = NextTestName(base);
        ++tries;
        made = CreateTestFile(a);
    }
    if (made != TestCreate::Made) return FALSE;

    // The previous call's test file goes now, this one at the latest when the program ends.
    static DelFileE previous;
    static DelFileE atExit;
    previous.DeleteAll();
    previous.Add(a);
    atExit.Add(a);
    return TRUE;
}

// ---- ProfileINI ------------------------------------------------------------------------------

ProfileINI::ProfileINI(LPCWSTR name) : Profile(nullptr) {
    CString f(name);
    if (f.IsEmpty()) f = ProgramBaseName() + L".ini";
    CString folder = GetFolderPart(f);
    if (folder.IsEmpty() || folder[0] == L'\\') {
        folder = WithSeparator(GetIniBaseFolder());
        f = folder + f;
    }
    if (!IsIniExtension(f)) f += L".ini";
    if (!MakeWriteTestFile(WithSeparator(folder) + kWriteTestName)) {
        CString file = GetFileNamePart(f);
        f = TempFolder() + file;
    }
    m_iniPath = f;
    // The inherited cached operations (GetInt, PutStr, ...) address this same file, so that
    // what they cache under this store's name is this file's value.
    m_storeName = f;
    m_changedByOther = 0;
    CheckChangedByOther();
    ConvertIniToUtf16(m_iniPath);
}

ProfileINI::~ProfileINI() { StampWriteTime(); }

CString ProfileINI::GetStampValueName() { return kStampPrefix + GetIniWriterId() + m_iniPath; }

int ProfileINI::ReadInt(LPCWSTR section, LPCWSTR key, int def) {
    if (!section || !key) return def;
    return static_cast<int>(GetPrivateProfileIntW(section, key, def, m_iniPath));
}

CString ProfileINI::ReadStr(LPCWSTR section, LPCWSTR key, LPCWSTR def) {
    if (!section || !key) return CString(def);
    if (!def) def = L"";
    std::wstring text;
    try {
        // A value too long for the largest buffer comes back as far as it fit.
        ReadIniString(m_iniPath, section, key, def, text);
    } catch (const std::bad_alloc&) {
        return CString(def);
    }
    return CString(text);
}

CString ProfileINI::ReadStrUpTo(LPCWSTR section, LPCWSTR key, LPCWSTR def, DWORD maxChars) {
    if (!section || !key) return CString(def);
    if (!def) def = L"";
    std::wstring text;
    try {
        ReadIniString(m_iniPath, section, key, def, text, maxChars == 0 ? 1 : maxChars);
    } catch (const std::bad_alloc&) {
        return CString(def);
    }
    return CString(text);
}

BOOL ProfileINI::WriteStr(LPCWSTR section, LPCWSTR key, LPCWSTR text) {
    // A refused write leaves the file as it was, stamps included.
    if (section && key && !IsStorableSetting(section, key, text)) return FALSE;
    StampWriteTime();
    if (!section || !key) return FALSE;
    if (text) PrepareUnicodeIniFile(m_iniPath);
    return WritePrivateProfileStringW(section, key, text, m_iniPath);
}

BOOL ProfileINI::WriteInt(LPCWSTR section, LPCWSTR key, int value) {
    if (!section || !key) return FALSE;
    CString text;
    text.Format(L"%d", value);
    return WriteStr(section, key, text);
}

CString ProfileINI::GetFileName() { return m_iniPath; }

BOOL ProfileINI::SetFileName(LPCWSTR path) {
    m_iniPath = path;
    m_storeName = m_iniPath;
    return ConvertIniToUtf16(m_iniPath);
}

int ProfileINI::IsChangedByOther() { return m_changedByOther; }

BOOL ProfileINI::StampWriteTime() {
    const __time64_t t = _time64(nullptr);
    const CString text = LocalTimeText(t);
    CString seconds;
    seconds.Format(L"%d", static_cast<int>(t));
    const CString name = GetStampValueName();

    RegAccess reg;
    reg.PutStr(HKEY_CURRENT_USER, GetStampRegKey(), name, text);

    if (IsExistingFile(m_iniPath)) {
        // The stamp's name holds the path, which may hold characters of no ANSI code page.
        PrepareUnicodeIniFile(m_iniPath);
        WritePrivateProfileStringW(kStampSection, name, text, m_iniPath);
        WritePrivateProfileStringW(kStampSection, kStampSeconds, seconds, m_iniPath);
    }
    return TRUE;
}

BOOL ProfileINI::CheckChangedByOther() {
    // Two defaults tell a missing value; a present one reads the same under both, and that is
    // the stamp.
    const int s = ReadInt(kStampSection, kStampSeconds, 1);
    const int q = ReadInt(kStampSection, kStampSeconds, 2);
    m_changedByOther = 0;
    if (s != q) return TRUE;  // never stamped (or the stamp was taken out by a store still open)

    F_Stat status(m_iniPath);
    if (status.Failed()) return FALSE;
    const long long stamped = static_cast<long long>(static_cast<unsigned int>(s));
    if (stamped + 5 < static_cast<long long>(status.GetMTime())) {
        m_changedByOther = 1;
    } else {
        const CString name = GetStampValueName();
        RegAccess reg;
        const CString mirror = reg.GetStr(HKEY_CURRENT_USER, GetStampRegKey(), name, L"");
        const CString own = ReadStr(kStampSection, name, L"");
        if (!mirror.IsEmpty() && !own.IsEmpty() && mirror != own) m_changedByOther = 1;
    }
    // Stamps, then takes "ThisMTimeV" out until the next write or the end of this store.
    WriteStr(kStampSection, kStampSeconds, nullptr);
    return TRUE;
}
