/*
 * Drives dialogs from tests on the calling thread. PumpUntilIdle drains the queue after each
 * simulated user action (click, list selection, file drop), so the handlers have run before the
 * helper returns. The clipboard setters open the clipboard with retries and hand their data over
 * only when SetClipboardData succeeds. NextWindowAnswerer objects form a thread-local stack
 * through m_previous, and both the CBT hook and a 50 ms timer offer each window to every answerer
 * on it. FakeClock swaps in a tick function that reads a counter the test advances.
 */
#include "tests/support/DialogKit.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

#include "classlib/Handles.h"

namespace dialogkit {

namespace {

// Answers the top-level window only when its class is the standard dialog class "#32770", and null
// otherwise, so PumpUntilIdle skips dialog key handling for other windows.
HWND RootDialogOf(HWND h) {
    HWND root = h ? ::GetAncestor(h, GA_ROOT) : nullptr;
    if (!root) return nullptr;
    wchar_t cls[16] = {};
    ::GetClassNameW(root, cls, 16);
    return std::wcscmp(cls, L"#32770") == 0 ? root : nullptr;
}

// Top of this thread's stack of live answerers; each links to the one created before it.
thread_local NextWindowAnswerer* t_answerers = nullptr;

// A single value shared by every FakeClock, so a nested clock resets the time to its own start.
DWORD g_fakeNow = 0;
DWORD FakeNow() { return g_fakeNow; }

}  // namespace

bool OpenClipboardWithRetry(HWND owner) {
    // Wine's clipboard manager opens the clipboard itself after every change; a busy machine
    // can keep it a while.
    const DWORD start = ::GetTickCount();
    while (!::OpenClipboard(owner)) {
        // Unsigned subtraction keeps the elapsed time right even when GetTickCount wraps around.
        if (::GetTickCount() - start > 10000) return false;
        ::Sleep(20);
    }
    return true;
}

int PumpUntilIdle(DWORD maxMs) {
    const DWORD start = ::GetTickCount();
    int dispatched = 0;
    int quietRounds = 0;
    while (::GetTickCount() - start < maxMs) {
        MSG msg;
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Three empty polls in a row end the pump: empty, sleep, empty, sleep, empty means
            // about 20 ms without a message.
            if (++quietRounds >= 3) break;
            ::Sleep(10);
            continue;
        }
        quietRounds = 0;
        // WM_QUIT is posted again so that an outer message loop still sees it and ends.
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        ++dispatched;
        HWND dialog = RootDialogOf(msg.hwnd);
        // Tab, Enter and Escape go through IsDialogMessageW of the message's root dialog; a
        // message it handles is not dispatched again.
        if (dialog && ::IsDialogMessageW(dialog, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return dispatched;
}

bool CanShowWindows() {
    HWND desktop = ::GetDesktopWindow();
    RECT r{};
    // A desktop of zero width means there is no display to show windows on.
    return desktop && ::GetWindowRect(desktop, &r) && r.right > r.left;
}

bool Click(HWND dialog, int id) {
    HWND button = ::GetDlgItem(dialog, id);
    if (!button) return false;
    // A user cannot press a control that is disabled or hidden.
    if (!::IsWindowEnabled(button) || !::IsWindowVisible(button)) return false;
    ::SendMessageW(button, BM_CLICK, 0, 0);
    // Pumping lets whatever the click posted run before the caller checks the result.
    PumpUntilIdle();
    return true;
}

bool SelectListItem(HWND dialog, int id, int index) {
    HWND list = ::GetDlgItem(dialog, id);
    if (!list || !::IsWindowEnabled(list)) return false;
    // LB_SETCURSEL answers LB_ERR for index -1 as well, which clears the selection, so only a
    // failing non-negative index counts as an error.
    if (::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0) == LB_ERR && index >= 0)
        return false;
    ::SendMessageW(::GetParent(list), WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(list));
    PumpUntilIdle();
    return true;
}

bool DoubleClickListItem(HWND dialog, int id, int index) {
    if (!SelectListItem(dialog, id, index)) return false;
    HWND list = ::GetDlgItem(dialog, id);
    ::SendMessageW(::GetParent(list), WM_COMMAND, MAKEWPARAM(id, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    PumpUntilIdle();
    return true;
}

std::wstring ItemText(HWND dialog, int id) {
    // id 0 reads the dialog's own caption.
    HWND h = id ? ::GetDlgItem(dialog, id) : dialog;
    if (!h) return std::wstring();
    int len = ::GetWindowTextLengthW(h);
    std::wstring buf(static_cast<size_t>(len) + 1, L'\0');
    int got = ::GetWindowTextW(h, buf.data(), len + 1);
    // A failing GetWindowTextW returns 0, and the text then becomes empty rather than len null
    // characters.
    buf.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return buf;
}

RECT ItemRect(HWND dialog, int id) {
    RECT r{};
    HWND h = ::GetDlgItem(dialog, id);
    if (!h || !::GetWindowRect(h, &r)) return RECT{};
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT DialogUnitsToPixels(HWND dialog, int left, int top, int width, int height) {
    // The dialog manager converts the position and the size each on its own.
    RECT r{left, top, width, height};
    ::MapDialogRect(dialog, &r);
    // Right and bottom hold the converted width and height, so they are added to the origin: if
    // one horizontal unit were 2 px, left 10 and width 50 would give left 20 and right 120.
    return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
}

HDROP MakeDropFiles(const std::vector<std::wstring>& paths, POINT point) {
    size_t chars = 1;  // the final empty name
    // Paths "a" and "bc" need 2 + 3 + 1 = 6 wide characters after the header.
    for (const auto& p : paths) chars += p.size() + 1;
    const size_t bytes = sizeof(DROPFILES) + chars * sizeof(wchar_t);
    // GHND gives moveable, zero-filled memory, the kind an HDROP handle refers to.
    HGLOBAL block = ::GlobalAlloc(GHND, bytes);
    if (!block) return nullptr;
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(block));
    if (!drop) {
        ::GlobalFree(block);
        return nullptr;
    }
    // pFiles is the offset of the name list from the start of the block, here directly after the
    // header.
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = point;
    drop->fNC = FALSE;
    // fWide marks the names as UTF-16.
    drop->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES));
    for (const auto& p : paths) {
        std::memcpy(names, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
        names += p.size() + 1;
    }
    *names = L'\0';
    ::GlobalUnlock(block);
    return static_cast<HDROP>(block);
}

void DropFiles(HWND target, const std::vector<std::wstring>& paths) {
    HDROP drop = MakeDropFiles(paths);
    if (!drop) return;
    ::SendMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    PumpUntilIdle();
}

bool SetClipboardText(HWND owner, const std::wstring& text) {
    if (!OpenClipboardWithRetry(owner)) return false;
    ::EmptyClipboard();
    bool ok = false;
    // The size includes the terminator that CF_UNICODETEXT text needs.
    if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
        if (void* p = ::GlobalLock(block)) {
            std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
            ::GlobalUnlock(block);
            ok = ::SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        }
        // The clipboard takes the block only on success; on any failure it is freed here.
        if (!ok) ::GlobalFree(block);
    }
    ::CloseClipboard();
    return ok;
}

bool SetClipboardBitmap(HWND owner, int width, int height, COLORREF colour) {
    UniqueDC screen(::CreateCompatibleDC(nullptr));
    // The bitmap is made compatible with a window DC, not with the memory DC, whose default bitmap
    // is monochrome.
    UniqueGdi<HBITMAP> bitmap(::CreateCompatibleBitmap(UniqueWindowDC::Client(nullptr).get(), width, height));
    if (!screen || !bitmap) return false;
    HGDIOBJ old = ::SelectObject(screen.get(), bitmap.get());
    UniqueGdi<HBRUSH> brush(::CreateSolidBrush(colour));
    RECT r{0, 0, width, height};
    ::FillRect(screen.get(), &r, brush.get());
    ::SelectObject(screen.get(), old);
    if (!OpenClipboardWithRetry(owner)) return false;
    ::EmptyClipboard();
    bool ok = ::SetClipboardData(CF_BITMAP, bitmap.get()) != nullptr;
    if (ok) bitmap.release();  // the clipboard owns it now
    ::CloseClipboard();
    return ok;
}

bool SetClipboardEmf(HWND owner, HENHMETAFILE emf) {
    // The clipboard gets a copy, so the caller keeps ownership of emf.
    UniqueEmf copy(::CopyEnhMetaFileW(emf, nullptr));
    if (!copy) return false;
    if (!OpenClipboardWithRetry(owner)) return false;
    ::EmptyClipboard();
    bool ok = ::SetClipboardData(CF_ENHMETAFILE, copy.get()) != nullptr;
    if (ok) copy.release();
    ::CloseClipboard();
    return ok;
}

bool ClearClipboard(HWND owner) {
    if (!OpenClipboardWithRetry(owner)) return false;
    bool ok = ::EmptyClipboard() != FALSE;
    ::CloseClipboard();
    return ok;
}

NextWindowAnswerer::NextWindowAnswerer(std::wstring caption, int buttonId, std::function<void(HWND)> inspect)
    : m_caption(std::move(caption)), m_buttonId(buttonId), m_inspect(std::move(inspect)) {
    // The answerer is pushed onto the stack before the hook and timer start, so their first call
    // already finds it.
    m_previous = t_answerers;
    t_answerers = this;
    m_hook = ::SetWindowsHookExW(WH_CBT, &NextWindowAnswerer::CbtProc, nullptr, ::GetCurrentThreadId());
    // A thread timer without a window; TimerProc runs only while this thread dispatches messages,
    // and catches windows that are never activated.
    m_timer = ::SetTimer(nullptr, 0, 50, &NextWindowAnswerer::TimerProc);
}

NextWindowAnswerer::~NextWindowAnswerer() {
    if (m_timer) ::KillTimer(nullptr, m_timer);
    if (m_hook) ::UnhookWindowsHookEx(m_hook);
    // Answerers end in the reverse order of their start.
    if (t_answerers == this) t_answerers = m_previous;
}

void NextWindowAnswerer::Consider(HWND window) {
    // Each answerer answers once; child windows are ignored, so only top-level windows with an
    // exactly matching caption count.
    if (m_answered || !window || ::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) return;
    if (ItemText(window) != m_caption) return;
    if (m_inspect) m_inspect(window);
    HWND button = ::GetDlgItem(window, m_buttonId);
    if (button && !::IsWindowEnabled(button)) {
        // A user could not press it either: close the window so that the test goes on, unanswered.
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        // m_answered stays false, so a later window with the same caption can still be answered.
        return;
    }
    // Set before posting, so that the hook or the timer cannot post a second click before the
    // window handles this one.
    m_answered = true;
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(m_buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

LRESULT CALLBACK NextWindowAnswerer::CbtProc(int code, WPARAM wParam, LPARAM lParam) {
    // For HCBT_ACTIVATE, wParam is the window being activated; every answerer sees it, newest
    // first.
    if (code == HCBT_ACTIVATE)
        for (NextWindowAnswerer* a = t_answerers; a; a = a->m_previous)
            a->Consider(reinterpret_cast<HWND>(wParam));
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK NextWindowAnswerer::TimerProc(HWND, UINT, UINT_PTR, DWORD) {
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND h, LPARAM) -> BOOL {
            // Only visible windows are considered; returning TRUE keeps the enumeration going over
            // all of the thread's windows.
            if (::IsWindowVisible(h))
                for (NextWindowAnswerer* a = t_answerers; a; a = a->m_previous) a->Consider(h);
            return TRUE;
        },
        0);
}

// The previous tick function is kept and restored in the destructor, so FakeClocks must end in
// reverse order of their start.
FakeClock::FakeClock(DWORD start) : m_previous(SetTickFunction(&FakeNow)) { g_fakeNow = start; }

FakeClock::~FakeClock() { SetTickFunction(m_previous); }

// DWORD addition wraps at 2^32 ms, as GetTickCount does.
void FakeClock::Advance(DWORD ms) { g_fakeNow += ms; }

}  // namespace dialogkit
