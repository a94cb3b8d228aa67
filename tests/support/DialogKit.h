// Driving dialogs from a test, in the test's own thread: dialogs are created modeless so that
// their real OnInitDialog runs, the thread's messages are pumped until none is left, and the
// controls are used the way a user would (clicks that a disabled button ignores, list selections
// with their notifications, dropped files, clipboard contents). A modal window that the code
// under test opens (About box, message box, chooser) is answered by NextWindowAnswerer, so no
// test waits for a person. The clock seam lets time move without waiting; the program runner's
// shell seam (SetShellExecuteFunction in services/runner/ShellCall.h) records what would have been started.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "services/progress/TickClock.h"

namespace dialogkit {

// Dispatches the calling thread's messages (dialog keys included) until the queue stays empty
// for a short while or maxMs passed; answers the number of messages dispatched.
int PumpUntilIdle(DWORD maxMs = 3000);

// Whether a window can show: a desktop for windows (Xvfb) is there.
bool CanShowWindows();

// Clicks control id of the dialog with BM_CLICK, as a user would: a disabled or hidden control
// does nothing. Pumps afterwards. FALSE when the control does not exist or ignored the click.
bool Click(HWND dialog, int id);

// Selects row index of the list box control id and sends the selection-change notification to
// its parent; DoubleClickListItem then also sends the double-click notification.
bool SelectListItem(HWND dialog, int id, int index);
bool DoubleClickListItem(HWND dialog, int id, int index);

// The text of a control (or of the window itself when id is 0).
std::wstring ItemText(HWND dialog, int id = 0);

// A control's rectangle in the dialog's client coordinates.
RECT ItemRect(HWND dialog, int id);
// A rectangle in dialog units of the dialog, in pixels (MapDialogRect).
RECT DialogUnitsToPixels(HWND dialog, int left, int top, int width, int height);

// A dropped-files block (HDROP) in memory, wide names, as the shell builds it for WM_DROPFILES.
// The caller owns it until it hands it to a window.
HDROP MakeDropFiles(const std::vector<std::wstring>& paths, POINT point = {10, 10});
// Sends WM_DROPFILES with such a block to the window and pumps; the receiver owns the block
// (DragFinish) as it owns a drop from the shell.
void DropFiles(HWND target, const std::vector<std::wstring>& paths);

// Opens the clipboard for the window given (may be null), trying again for up to 10 s while
// another window has it open.
bool OpenClipboardWithRetry(HWND owner);
// Clipboard contents, owned by the window given (may be null); each empties the clipboard first.
bool SetClipboardText(HWND owner, const std::wstring& text);
bool SetClipboardBitmap(HWND owner, int width, int height, COLORREF colour);
bool SetClipboardEmf(HWND owner, HENHMETAFILE emf);  // a copy of emf is put there
bool ClearClipboard(HWND owner);

// Watches the calling thread for the next window (a dialog or message box) whose caption is
// `caption` and presses its button `buttonId`; `inspect` sees the window first (to read its
// texts). A CBT hook notices the window when it is activated; a timer looks as well, so a window
// that is never activated is answered all the same. Stops at the first window answered.
class NextWindowAnswerer {
public:
    NextWindowAnswerer(std::wstring caption, int buttonId, std::function<void(HWND)> inspect = {});
    ~NextWindowAnswerer();
    NextWindowAnswerer(const NextWindowAnswerer&) = delete;
    NextWindowAnswerer& operator=(const NextWindowAnswerer&) = delete;

    bool answered() const { return m_answered; }

private:
    static LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD);
    void Consider(HWND window);

    std::wstring m_caption;
    int m_buttonId;
    std::function<void(HWND)> m_inspect;
    bool m_answered = false;
    HHOOK m_hook = nullptr;
    UINT_PTR m_timer = 0;
    NextWindowAnswerer* m_previous = nullptr;
};

// A clock that stands still until the test moves it.
class FakeClock {
public:
    explicit FakeClock(DWORD start = 1000000);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void Advance(DWORD ms);

private:
    TickFunction m_previous;
};

}  // namespace dialogkit
