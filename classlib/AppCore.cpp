/*
 * Provides a small application core: a thread object with its message loop, an application object
 * that becomes the process-wide current app when constructed, nested wait-cursor counting, and
 * lookups for instance and resource handles. Constructing a CWinApp stores it in an atomic global
 * and marks it current for the constructing thread. AfxWinMain then finds that app, runs
 * InitInstance and the loop. The instance handle falls back to the module holding this code, which
 * is the DLL when a host loaded it. The app's name strings are _wcsdup copies released with free.
 */
#include "classlib/AppCore.h"

#include <commctrl.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <string>

IMPLEMENT_DYNAMIC(CWinThread, CObject)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {

// Holds the app constructed last; the destructor clears it only while it still points at that
// object.
std::atomic<CWinApp*> g_app{nullptr};
std::atomic<HINSTANCE> g_instance{nullptr};
std::atomic<HINSTANCE> g_resource{nullptr};
// Set only by the CWinApp constructor, for the thread that built the app.
thread_local CWinThread* t_thread = nullptr;

// The module this code was linked into: the program, or the DLL when a host loaded us.
HINSTANCE ModuleOfThisCode() {
    HMODULE h = nullptr;
    // Passing this function's own address finds the module containing it; the unchanged refcount
    // means no FreeLibrary is owed.
    if (!::GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&ModuleOfThisCode), &h)) {
        h = ::GetModuleHandleW(nullptr);
    }
    return h;
}

std::wstring ModulePath(HINSTANCE h) {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(h, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return std::wstring();
        // A result equal to the buffer size means the path was truncated, so the buffer doubles
        // from 260 and the function gives up with an empty string at 32768.
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        if (buf.size() >= 32768) return std::wstring();
        buf.resize(buf.size() * 2);
    }
}

// File name without folder and without its last extension.
std::wstring BaseName(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind(L'.');
    // Requiring dot > 0 keeps a name like ".cfg" whole; "C:\\a\\Kalvo.exe" gives "Kalvo".
    if (dot != std::wstring::npos && dot > 0) name.resize(dot);
    return name;
}

LPCWSTR CrtCopy(const std::wstring& s) { return _wcsdup(s.c_str()); }

void CrtFree(LPCWSTR& p) {
    free(const_cast<wchar_t*>(p));
    p = nullptr;
}

}  // namespace

CWinThread::CWinThread() : m_nThreadID(::GetCurrentThreadId()) {}

CWinThread::~CWinThread() {
    if (t_thread == this) t_thread = nullptr;
}

int CWinThread::Run() {
    MSG msg;
    for (;;) {
        BOOL r = ::GetMessageW(&msg, nullptr, 0, 0);
        if (r == 0) {
            m_nExitCode = static_cast<int>(msg.wParam);
            break;
        }
        // -1 is a GetMessage error; the loop ends without setting the exit code.
        if (r == -1) break;
        // Messages the dialog manager consumes (Tab, Enter) skip translation and dispatch.
        if (m_pMainWnd && m_pMainWnd->m_hWnd && ::IsDialogMessageW(m_pMainWnd->m_hWnd, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return ExitInstance();
}

int CWinThread::ExitInstance() { return m_nExitCode; }

CWinApp::CWinApp(LPCWSTR lpszAppName) {
    m_hInstance = AfxGetInstanceHandle();
    std::wstring exe = BaseName(ModulePath(m_hInstance));
    m_pszExeName = CrtCopy(exe);
    // A null or empty name falls back to the executable's base name.
    m_pszAppName = CrtCopy(lpszAppName && *lpszAppName ? std::wstring(lpszAppName) : exe);
    m_pszProfileName = CrtCopy(exe + L".INI");
    t_thread = this;
    g_app.store(this);
}

CWinApp::~CWinApp() {
    CWinApp* self = this;
    // Compare-exchange leaves a newer app registered if one replaced this one.
    g_app.compare_exchange_strong(self, nullptr);
    CrtFree(m_pszAppName);
    CrtFree(m_pszExeName);
    CrtFree(m_pszProfileName);
    CrtFree(m_pszRegistryKey);
}

int CWinApp::ExitInstance() { return m_nExitCode; }

void CWinApp::DoWaitCursor(int nCode) {
    if (nCode > 0) {
        // Only the first nesting level saves the cursor to restore. Two begins and two ends
        // restore it once, when the count returns to 0.
        if (m_nWaitCursorCount++ == 0)
            m_hcurWaitCursorRestore = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        else
            ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    } else if (nCode < 0) {
        // An End without a matching Begin is ignored.
        if (m_nWaitCursorCount == 0) return;
        if (--m_nWaitCursorCount == 0) {
            ::SetCursor(m_hcurWaitCursorRestore ? m_hcurWaitCursorRestore
                                                : ::LoadCursorW(nullptr, IDC_ARROW));
            m_hcurWaitCursorRestore = nullptr;
        }
    } else if (m_nWaitCursorCount > 0) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    }
}

CWaitCursor::CWaitCursor() {
    if (CWinApp* app = AfxGetApp()) app->BeginWaitCursor();
}

CWaitCursor::~CWaitCursor() {
    if (CWinApp* app = AfxGetApp()) app->EndWaitCursor();
}

void CWaitCursor::Restore() {
    if (CWinApp* app = AfxGetApp()) app->RestoreWaitCursor();
}

void CWinApp::SetRegistryKey(LPCWSTR lpszRegistryKey) {
    if (!lpszRegistryKey || !*lpszRegistryKey) return;
    // Both copies are made before anything is freed, so a failed copy leaves the old values in
    // place.
    LPCWSTR key = _wcsdup(lpszRegistryKey);
    LPCWSTR profile = _wcsdup(m_pszAppName ? m_pszAppName : L"");
    if (!key || !profile) {
        free(const_cast<wchar_t*>(key));
        free(const_cast<wchar_t*>(profile));
        return;
    }
    CrtFree(m_pszRegistryKey);
    CrtFree(m_pszProfileName);
    m_pszRegistryKey = key;
    m_pszProfileName = profile;
}

CWinApp* AfxGetApp() { return g_app.load(); }

CWinThread* AfxGetThread() { return t_thread; }

CWnd* AfxGetMainWnd() {
    CWinThread* t = AfxGetThread();
    return t ? t->GetMainWnd() : nullptr;
}

LPCWSTR AfxGetAppName() {
    CWinApp* app = AfxGetApp();
    return app && app->m_pszAppName ? app->m_pszAppName : L"";
}

HINSTANCE AfxGetInstanceHandle() {
    HINSTANCE h = g_instance.load();
    if (h) return h;
    // Computed once, on the first call that finds no stored handle.
    static const HINSTANCE self = ModuleOfThisCode();
    return self;
}

HINSTANCE AfxGetResourceHandle() {
    HINSTANCE h = g_resource.load();
    return h ? h : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE hInstResource) { g_resource.store(hInstResource); }

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int) {
    // A handle passed in overrides the module lookup for every later call.
    if (hInstance) g_instance.store(hInstance);
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    if (hInstance) app->m_hInstance = hInstance;
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    // When InitInstance fails, the message loop never runs.
    if (!app->InitInstance()) return app->ExitInstance();
    return app->Run();
}

int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT /*nIDHelp*/) {
    CWnd* main = AfxGetMainWnd();
    // Falls back to the active window when there is no live main window.
    HWND owner = main && main->m_hWnd && ::IsWindow(main->m_hWnd) ? main->m_hWnd : ::GetActiveWindow();
    return ::MessageBoxW(owner, lpszText ? lpszText : L"", AfxGetAppName(), nType);
}
