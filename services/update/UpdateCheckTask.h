// The update check of a program's start, run beside its main dialog so that the dialog shows and
// answers at once whatever the network does. The address is read from the settings on the
// dialog's thread; the download and the comparison run on a thread of their own, which touches
// no settings; their result comes back to the dialog as a posted message, and the counting and
// the browser follow on the dialog's thread (FinishUpdateCheck), owned by the dialog.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "classlib/Handles.h"

class UpdateCheckTask {
public:
    // The message a dialog gets when its check ended; wParam is TRUE when the page changed.
    static const UINT kDoneMessage = WM_APP + 1;
    // How long Stop waits for the check's thread to end.
    static const DWORD kStopWaitMs = 5000;

    UpdateCheckTask() = default;
    // Stop.
    ~UpdateCheckTask();
    UpdateCheckTask(const UpdateCheckTask&) = delete;
    UpdateCheckTask& operator=(const UpdateCheckTask&) = delete;

    // Starts the check for window (once); its end is posted to window as message. FALSE when
    // nothing was started: the address is not one to check, or no thread could be made.
    BOOL Start(HWND window, UINT message = kDoneMessage);
    // For the posted message, on the window's thread: counts the change and opens the browser
    // when the count says so. Only the first call after a check acts.
    void Finish(WPARAM changed);
    // Ends the check early: its download's handles are closed, a running comparison is ended and
    // nothing more is posted; then the thread is waited for at most waitMs. A thread still busy
    // in a wait of its own (the command locator's) ends by itself later and reaches nothing of
    // the dialog. Called when the window goes.
    void Stop(DWORD waitMs = kStopWaitMs);

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    UniqueHandle m_thread;
    std::wstring m_url;
    bool m_finished = false;
};
