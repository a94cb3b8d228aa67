// LogMessage lives apart from the log writer: it is the one entry point that takes the named
// lock, so only programs that call it need one of the lock forms linked.
#include "foundation/Folders.h"
#include "foundation/Locks.h"
#include "foundation/Paths.h"
#include "services/report/DbgDump.h"

BOOL LogMessageFor(HMODULE module, const wchar_t* text) {
    // Inside the shell extension the log stays silent; its writers use DbgDumpText. It does not
    // take the lock either: a shell thread never waits for another process's writer.
    if (GetExtensionLowerWS(GetModuleFilePath(module)) == L"dll") return FALSE;
    _MutexS_ lock(L"::LogMessage");
    lock.Lock(INFINITE);
    ScopedUnlock unlock(&lock);
    return DbgDumpText(text ? text : L"");
}

BOOL LogMessage(const wchar_t* text) {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&LogMessage), &self);
    return LogMessageFor(self, text);
}
