#include "services/update/UpdateCheckTask.h"

#include <objbase.h>
#include <process.h>

#include <mutex>

#include "services/update/UpdateCheck.h"

// What the dialog and the check's thread share; it lives as long as either needs it.
struct UpdateCheckTask::Shared {
    std::mutex lock;
    HWND window = nullptr;  // null once the dialog no longer wants the result
    UINT message = 0;
    UniqueHandle stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::wstring url;
};

namespace {

unsigned __stdcall RunCheck(void* parameter) {
    std::unique_ptr<std::shared_ptr<UpdateCheckTask::Shared>> handed(
        static_cast<std::shared_ptr<UpdateCheckTask::Shared>*>(parameter));
    const std::shared_ptr<UpdateCheckTask::Shared> shared = *handed;
    // The command locator starts its batch files through the shell.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const BOOL changed = CheckForUpdate(shared->url, shared->stop.get());
    if (SUCCEEDED(com)) CoUninitialize();
    std::lock_guard<std::mutex> lock(shared->lock);
    if (shared->window && WaitForSingleObject(shared->stop.get(), 0) != WAIT_OBJECT_0)
        PostMessageW(shared->window, shared->message, changed ? TRUE : FALSE, 0);
    return 0;
}

}  // namespace

UpdateCheckTask::~UpdateCheckTask() { Stop(); }

BOOL UpdateCheckTask::Start(HWND window, UINT message) {
    if (m_shared || !window) return FALSE;
    // Settings are read here, on the dialog's thread: the store is not shared between threads.
    m_url = CheckedUpdateUrl();
    if (m_url.empty()) return FALSE;
    auto shared = std::make_shared<Shared>();
    if (!shared->stop) return FALSE;
    shared->window = window;
    shared->message = message;
    shared->url = m_url;
    auto* handed = new std::shared_ptr<Shared>(shared);
    const uintptr_t thread = _beginthreadex(nullptr, 0, &RunCheck, handed, 0, nullptr);
    if (thread == 0) {
        delete handed;
        return FALSE;
    }
    m_thread.reset(reinterpret_cast<HANDLE>(thread));
    m_shared = shared;
    m_finished = false;
    return TRUE;
}

void UpdateCheckTask::Finish(WPARAM changed) {
    if (!m_shared || m_finished) return;
    m_finished = true;
    FinishUpdateCheck(m_url, changed ? TRUE : FALSE);
}

void UpdateCheckTask::Stop(DWORD waitMs) {
    if (!m_shared) return;
    {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        m_shared->window = nullptr;
    }
    SetEvent(m_shared->stop.get());
    if (m_thread) WaitForSingleObject(m_thread.get(), waitMs);
    m_thread.reset();
    m_shared.reset();
}
