// The GDI+ switch: GDI+ is started on the first drawing that may use it and shut down at exit or
// when the extension is asked whether it can unload; the next drawing starts it again.
// Whether it may be used is read once per process from "GDIPlus"/"UseGDIPlus" (default 1) of
// the product store and of the program's own store: GDI+ is used unless both are 0.
//
// One process-wide start-up token is guarded by the named lock "UseGdiPlus::GP_Token". A
// drawing holds GDI+ through a GdiPlusInUse for as long as it uses GDI+ objects; a shut-down
// asked for meanwhile is carried out when the last such drawing ends.
#pragma once

#include <windows.h>

class _MutexS_;

class UseGdiPlus {
public:
    UseGdiPlus() = default;
    // Shuts GDI+ down (as ShutDown). Inside a DLL the run time destroys static objects in the
    // loader's unload callback, where GDI+ must not be shut down, so there it leaves GDI+ alone
    // (the unload query has already shut it down).
    virtual ~UseGdiPlus();
    UseGdiPlus(const UseGdiPlus&) = delete;
    UseGdiPlus& operator=(const UseGdiPlus&) = delete;

    // The unload query's shut-down: under the lock, GDI+ is shut down and the token cleared.
    // TRUE when GDI+ is off afterwards; FALSE when a drawing still uses it (the shut-down then
    // follows when the last drawing ends) or the lock could not be had.
    static BOOL ShutDown();
    // The shut-down of the exit-time instance; inProgram FALSE means the code runs in a DLL
    // whose static objects are being destroyed, and nothing is done. TRUE when GDI+ is off.
    static BOOL ShutDownAtExit(BOOL inProgram);
    // TRUE while GDI+ is started (the token is not 0).
    static BOOL IsStarted();
    // The two settings, read once per process: TRUE unless both are 0.
    static BOOL IsAllowed();
    // Number of drawings that hold GDI+ right now.
    static long DrawingsInProgress();
};

// TRUE when GDI+ may be used and is started (starting it when needed), FALSE otherwise; a failed
// start-up gives FALSE and is tried again on the next call.
BOOL IsGdiPlusOn();

// TRUE when this code is linked into the program itself, FALSE inside a DLL.
BOOL GdiPlusCodeIsInProgram();

// The lock "UseGdiPlus::GP_Token", a global built when the module loads.
_MutexS_& GdiPlusTokenLock();

// Holds GDI+ started for one drawing: IsOn() tells whether GDI+ may be used (it was allowed and
// started); while any holder lives, GDI+ is not shut down.
class GdiPlusInUse {
public:
    GdiPlusInUse();
    ~GdiPlusInUse();
    GdiPlusInUse(const GdiPlusInUse&) = delete;
    GdiPlusInUse& operator=(const GdiPlusInUse&) = delete;

    BOOL IsOn() const { return m_on; }

private:
    BOOL m_on = FALSE;
};
