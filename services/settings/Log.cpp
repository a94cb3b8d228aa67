/*
 * Log sends notes into the "Log" store under the program's section, which is chosen once at
 * construction. Each free function keeps its own Log, built on its first call.
 */
#include "services/settings/Log.h"

#include "classlib/AppCore.h"

Log::Log() : Profile(L"Log") {
    CWinApp* app = AfxGetApp();
    m_section = app ? CString(app->m_pszProfileName) : CString(L"ErrorLog");
}

BOOL Log::WriteStr(LPCWSTR key, LPCWSTR text) { return WriteStr(m_section, key, text); }

BOOL Log::WriteInt(LPCWSTR key, int value) { return WriteInt(m_section, key, value); }

BOOL Log::WriteDouble(LPCWSTR key, double value) { return WriteDouble(m_section, key, value); }

BOOL Log::WriteStrIf(LPCWSTR key, LPCWSTR text, int flag) {
    // A zero flag passes a null text, which deletes the key.
    return WriteStr(m_section, key, flag ? text : nullptr);
}

BOOL LogStr(LPCWSTR key, LPCWSTR text) {
    // Built once, so a later change of the profile name does not move its section.
    static Log log;
    return log.WriteStr(key, text);
}

BOOL LogInt(LPCWSTR key, int value) {
    static Log log;
    return log.WriteInt(key, value);
}

BOOL LogDouble(LPCWSTR key, double value) {
    static Log log;
    return log.WriteDouble(key, value);
}

BOOL LogStrIf(LPCWSTR key, LPCWSTR text, int flag) {
    static Log log;
    return log.WriteStrIf(key, text, flag);
}
