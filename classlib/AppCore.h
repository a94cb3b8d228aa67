// The class library's application core: the thread object with its main window, the one
// application object of the module (none inside a host that never built one), the module's
// instance and resource handles, and the application message box.
//
// There is at most one application object per module. Building a CWinApp makes it the running
// application and the thread object of the thread that built it; destroying it undoes both.
// Other threads have no thread object, so they have no main window either (the shell's threads
// inside the extension, worker threads of the programs).
#pragma once

#include <windows.h>

#include "classlib/CObject.h"
#include "classlib/CWnd.h"

class CWinThread : public CObject {
    DECLARE_DYNAMIC(CWinThread)

public:
    CWinThread();
    ~CWinThread() override;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    CWnd* m_pMainWnd = nullptr;  // not owned; may be null
    DWORD m_nThreadID = 0;       // the thread this object belongs to

    virtual CWnd* GetMainWnd() { return m_pMainWnd; }
    virtual BOOL InitInstance() { return FALSE; }
    // The message loop: runs until WM_QUIT, then ExitInstance; answers ExitInstance's result.
    virtual int Run();
    virtual int ExitInstance();

protected:
    int m_nExitCode = 0;  // wParam of the WM_QUIT that ended Run
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)

public:
    // lpszAppName null: the application name is the program's (module's) base name.
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    // The texts below are owned by the object and allocated with the C run time (malloc/_wcsdup):
    // code that replaces one frees the old text with free() and stores a _wcsdup copy.
    LPCWSTR m_pszAppName = nullptr;      // application name
    LPCWSTR m_pszExeName = nullptr;      // module file name without folder and extension
    LPCWSTR m_pszProfileName = nullptr;  // m_pszExeName + ".INI", or the app name once a registry key is set
    LPCWSTR m_pszRegistryKey = nullptr;  // null: settings live in INI files

    HINSTANCE m_hInstance = nullptr;  // the module whose code runs (the DLL inside a host)

    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override;

    // Keeps settings in the registry below HKCU\Software\<key>\<profile name>; the profile name
    // becomes the application name, as the class library does. A null or empty key is ignored.
    void SetRegistryKey(LPCWSTR lpszRegistryKey);

    // The wait cursor: shown while at least one caller wants it (nCode 1 begins, -1 ends, 0 shows
    // it again after something changed the cursor).
    virtual void DoWaitCursor(int nCode);
    void BeginWaitCursor() { DoWaitCursor(1); }
    void EndWaitCursor() { DoWaitCursor(-1); }
    void RestoreWaitCursor() { DoWaitCursor(0); }
    int WaitCursorCount() const { return m_nWaitCursorCount; }

private:
    int m_nWaitCursorCount = 0;
    HCURSOR m_hcurWaitCursorRestore = nullptr;
};

// Shows the application's wait cursor for its lifetime (nothing without an application object).
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore();
};

// The programs host no embedded controls; kept so that start-up reads as the programs expect.
inline void AfxEnableControlContainer() {}

// The running application object, or null.
CWinApp* AfxGetApp();
// The calling thread's thread object, or null.
CWinThread* AfxGetThread();
// The calling thread's main window, or null (no thread object, or none set).
CWnd* AfxGetMainWnd();
// The application name; the empty text without an application object (never null).
LPCWSTR AfxGetAppName();
// The module that holds this code: the executable in a program, the DLL inside a host.
HINSTANCE AfxGetInstanceHandle();
// Where resources are loaded from; the instance handle unless set otherwise.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);

// Program start (the wide entry point wWinMain calls it): records the instance handle, registers
// the common control classes, runs InitInstance of the application object and,
// when it answers TRUE, its message loop. Answers the exit code (-1 without application object).
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);

// The application's message box: owned by the calling thread's main window (else the active
// window), titled with the application name. Answers the button chosen (0 when none could show).
int AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
