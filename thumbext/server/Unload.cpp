#include "foundation/Folders.h"
#include "services/report/DbgDump.h"
#include "services/draw/UseGdiPlus.h"
#include "thumbext/server/ClassFactory.h"
#include "thumbext/server/Exports.h"
#include "thumbext/server/Parvelle.h"

HRESULT ServerCanUnloadNow(HMODULE module) {
    // A drawing on another thread keeps GDI+ until it ends; the shut-down then follows it.
    UseGdiPlus::ShutDown();
    LogMessage((L"Unload\t" + GetModuleFilePath(module)).c_str());
    if (ServerLockCount().load() != 0 || TheParvelleFactory().OutsideReferences() > 0) return S_FALSE;
    return S_OK;
}
