#include "services/draw/UseGdiPlus.h"

#include <gdiplus.h>

#include <atomic>
#include <exception>

#include "foundation/Locks.h"
#include "services/settings/Env.h"
#include "services/settings/Profile.h"
#include "services/settings/SettingsFolder.h"

namespace {

// Built when the module loads, before any drawing, and destroyed after every function-local
// static (among them the exit-time UseGdiPlus), so the shut-down at exit still finds it.
_MutexS_ g_tokenLock(L"UseGdiPlus::GP_Token");

// Written only under the lock; read without it on the fast path of IsGdiPlusOn.
std::atomic<ULONG_PTR> g_token{0};
// Drawings holding GDI+, and whether a shut-down waits for them; both under the lock.
std::atomic<long> g_drawings{0};
bool g_shutDownWaiting = false;

struct Permission {
    int product = 1;
    int program = 1;
};

const Permission& GdiPlusPermission() {
    static const Permission permission = [] {
        Permission p;
        try {
            static Env product(GetProductName());
            static Profile program(L"");
            p.product = product.ReadInt(L"GDIPlus", L"UseGDIPlus", 1);
            p.program = program.ReadInt(L"GDIPlus", L"UseGDIPlus", 1);
        } catch (const std::exception&) {
            // Unreadable settings keep their defaults.
        }
        return p;
    }();
    return permission;
}

// The instance whose destruction at exit shuts GDI+ down; made once GDI+ has been allowed.
void EnsureExitShutDown() { static UseGdiPlus instance; }

// Under the lock.
bool StartLocked() {
    if (g_token.load() != 0) return true;
    Gdiplus::GdiplusStartupInput input;  // version 1, no debug callback, nothing suppressed
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
    g_token.store(token);
    return true;
}

// Under the lock.
void ShutDownLocked() {
    const ULONG_PTR token = g_token.exchange(0);
    if (token != 0) Gdiplus::GdiplusShutdown(token);
    g_shutDownWaiting = false;
}

}  // namespace

_MutexS_& GdiPlusTokenLock() { return g_tokenLock; }

BOOL GdiPlusCodeIsInProgram() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&GdiPlusCodeIsInProgram), &self))
        return FALSE;
    return self == GetModuleHandleW(nullptr);
}

UseGdiPlus::~UseGdiPlus() { ShutDownAtExit(GdiPlusCodeIsInProgram()); }

BOOL UseGdiPlus::ShutDown() {
    if (!g_tokenLock.Lock(INFINITE)) return FALSE;
    ScopedUnlock unlock(&g_tokenLock);
    if (g_drawings.load() > 0) {
        // Pulling GDI+ from under a drawing would leave it with dead objects: the last
        // drawing shuts it down when it ends.
        g_shutDownWaiting = true;
        return FALSE;
    }
    ShutDownLocked();
    return TRUE;
}

BOOL UseGdiPlus::ShutDownAtExit(BOOL inProgram) {
    if (!inProgram) return g_token.load() == 0;
    return ShutDown();
}

BOOL UseGdiPlus::IsStarted() { return g_token.load() != 0; }

BOOL UseGdiPlus::IsAllowed() {
    const Permission& p = GdiPlusPermission();
    return p.product != 0 || p.program != 0;
}

long UseGdiPlus::DrawingsInProgress() { return g_drawings.load(); }

BOOL IsGdiPlusOn() {
    if (!UseGdiPlus::IsAllowed()) return FALSE;
    EnsureExitShutDown();
    if (g_token.load() != 0) return TRUE;
    if (!g_tokenLock.Lock(INFINITE)) return FALSE;
    ScopedUnlock unlock(&g_tokenLock);
    return StartLocked() ? TRUE : FALSE;
}

GdiPlusInUse::GdiPlusInUse() {
    if (!UseGdiPlus::IsAllowed()) return;
    EnsureExitShutDown();
    if (!g_tokenLock.Lock(INFINITE)) return;
    ScopedUnlock unlock(&g_tokenLock);
    if (!StartLocked()) return;
    g_drawings.fetch_add(1);
    m_on = TRUE;
}

GdiPlusInUse::~GdiPlusInUse() {
    if (!m_on) return;
    if (!g_tokenLock.Lock(INFINITE)) {
        g_drawings.fetch_sub(1);
        return;
    }
    ScopedUnlock unlock(&g_tokenLock);
    if (g_drawings.fetch_sub(1) == 1 && g_shutDownWaiting) ShutDownLocked();
}
