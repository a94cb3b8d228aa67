// test-serial
// test-link: variant_filewait_viewer velviewer variant_metafile_viewer variant_locks_flag
// The viewer's opens of busy files: the read open's number of tries comes from the registry value
// "Wait_MaxCount_sec" (ten per second, 10 seconds by default), and both opens show their waiting
// in the main window's caption, which they give back afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "classlib/CFile.h"
#include "classlib/Handles.h"
#include "foundation/FileWait.h"
#include "services/settings/SettingsFolder.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/RetryPause.h"
#include "tests/support/MainWindowApp.h"
#include "viewer/dialog/FileWaitViewer.h"
#include "viewer/list/Message.h"

namespace {

// The key under HKEY_CURRENT_USER that holds the wait setting; SetSeconds writes into it and
// ClearSeconds removes the value from it, so the tests share one path.
std::wstring WaitKey() { return (GetProductRegKey() + L"FileWait").str(); }

// The key is created if it is missing. A failing ASSERT_EQ in a void helper only returns from the
// helper, not from the calling test.
void SetSeconds(DWORD seconds) {
    UniqueRegKey k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, WaitKey().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              k.put(), nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k.get(), L"Wait_MaxCount_sec", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seconds),
                   sizeof(seconds));
}

void ClearSeconds() { RegDeleteKeyValueW(HKEY_CURRENT_USER, WaitKey().c_str(), L"Wait_MaxCount_sec"); }

// The tries are ten per second of the setting. Zero still gives one second's 10 tries. 0xFFFFFFFF
// gives 36000, which is 3600 seconds at ten per second, so a huge setting is capped and does not
// overflow.
TEST(ViewerFileWait, ReadTriesFromTheRegistry) {
    ClearSeconds();
    EXPECT_EQ(ViewerReadTries(), 100);
    struct Case {
        DWORD seconds;
        int tries;
    } cases[] = {{1, 10}, {3, 30}, {0, 10}, {0xFFFFFFFF, 36000}};
    for (const auto& c : cases) {
        SetSeconds(c.seconds);
        EXPECT_EQ(ViewerReadTries(), c.tries) << c.seconds;
    }
    // Cleared again so that the tests after this one see the default of 100 tries.
    ClearSeconds();
}

// Holds the file exclusively until released; meanwhile records every caption of the main window
// (read without a message, since the waiting thread pumps none).
class BusyFile {
public:
    // Share mode 0 makes every other open of the path fail while m_file is held, and OPEN_ALWAYS
    // creates the file if it is not there. The watcher thread starts in the initialiser list. It
    // uses m_stop, m_lock and m_captions, so m_watcher must stay the last member declared, so
    // those are built before it runs.
    BusyFile(const std::wstring& path, HWND window)
        : m_file(
              CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr)),
          m_watcher([this, window] {
              // The caption is polled every 5 ms until the destructor sets m_stop.
              while (!m_stop) {
                  wchar_t text[512] = {};
                  // A message-based read would need the test thread to pump, and that thread is
                  // blocked inside the open. The watcher would then hang, and so would the join in
                  // the destructor.
                  InternalGetWindowText(window, text, 512);
                  {
                      std::lock_guard<std::mutex> guard(m_lock);
                      // A caption is stored only when it differs from the last one stored, so the
                      // list records each change and not each poll. The 512-unit buffer cuts
                      // longer captions short.
                      if (m_captions.empty() || m_captions.back() != text) m_captions.push_back(text);
                  }
                  Sleep(5);
              }
          }) {}
    // The watcher is stopped and joined before any member is destroyed. m_file, declared first, is
    // closed last if ReleaseAfter has not closed it already.
    ~BusyFile() {
        m_stop = true;
        m_watcher.join();
    }
    // Copies are deleted because both threads capture this.
    BusyFile(const BusyFile&) = delete;
    BusyFile& operator=(const BusyFile&) = delete;

    // False when CreateFileW failed, for example when another handle still has the file open.
    bool held() const { return m_file.valid(); }
    // Whether some caption held the text.
    bool seen(const std::wstring& part) {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& c : m_captions)
            if (c.find(part) != std::wstring::npos) return true;
        return false;
    }
    // Lets the file go after `ms` milliseconds, from another thread.
    std::thread ReleaseAfter(DWORD ms) {
        return std::thread([this, ms] {
            Sleep(ms);
            m_file.reset();
        });
    }

private:
    // reset closes the handle, and that is what frees the file for a waiting open.
    UniqueFile m_file;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<std::wstring> m_captions;
    std::thread m_watcher;
};

TEST(ViewerFileWait, BusyReadShowsItsWaitAndGivesUpAfterItsTries) {
    mainwindow::MainWindowApp window(L"Kalvo", nullptr, false);
    ScratchDir dir(L"viewerwait");
    const std::wstring path = dir / L"busy.txt";
    ScratchDir::Write(path, std::string("x"));
    // With 10 tries the open gives up on its own instead of waiting the default 100 tries.
    SetSeconds(1);  // 10 tries
    ShortRetryPause pause(40);
    // Displays from earlier opens could otherwise throttle this open's first caption so it never
    // shows.
    Message::ResetThrottle();
    {
        BusyFile busy(path, window.main.m_hWnd);
        ASSERT_TRUE(busy.held());
        CFile file;
        const ULONGLONG start = GetTickCount64();
        // shareDenyWrite cannot be granted while BusyFile holds share mode 0, so every try fails.
        EXPECT_FALSE(FileWait::OpenRead(path.c_str(), file, CFile::modeRead | CFile::shareDenyWrite));
        EXPECT_GE(GetTickCount64() - start, 9u * 40u - 20u) << "ten tries, nine pauses";
        EXPECT_TRUE(busy.seen(L"Kalvo   FileWait OpenRead  busy.txt  "));
        EXPECT_TRUE(busy.seen(L"/10)  ")) << "the total of tries is 10";
    }
    // Once the open has returned, the caption it borrowed is back to the window's own text.
    EXPECT_EQ(window.Caption(), L"Kalvo");
    ClearSeconds();
}

TEST(ViewerFileWait, BusyOpensSucceedOnceTheFileIsFree) {
    mainwindow::MainWindowApp window(L"Kalvo", nullptr, false);
    ScratchDir dir(L"viewerwait");
    const std::wstring path = dir / L"later.txt";
    ScratchDir::Write(path, std::string("x"));
    // The file is held for 400 ms. With the value cleared, the read open's default 100 tries at 20
    // ms cover about 2 s, so it succeeds well before giving up.
    ShortRetryPause pause(20);
    for (const bool write : {false, true}) {
        // The displays of the other open must not hold this one's first display back.
        Message::ResetThrottle();
        // A fresh holder and watcher for each pass, so captions from the read pass cannot satisfy
        // the write pass.
        BusyFile busy(path, window.main.m_hWnd);
        ASSERT_TRUE(busy.held());
        // Started before the open, so the open begins while the file is still held.
        std::thread release = busy.ReleaseAfter(400);
        CFile file;
        const BOOL opened =
            write ? FileWait::OpenWrite(path.c_str(), file, CFile::modeWrite | CFile::shareExclusive)
                  : FileWait::OpenRead(path.c_str(), file, CFile::modeRead | CFile::shareDenyWrite);
        // Joined before the checks, so the handle is closed and the thread is finished before busy
        // is destroyed at the end of the pass.
        release.join();
        EXPECT_TRUE(opened) << write;
        EXPECT_TRUE(busy.seen(write ? L"FileWait OpenWrite later.txt" : L"FileWait OpenRead  later.txt"))
            << write;
        // Closed so that the next pass's BusyFile can open the file with share mode 0.
        file.Close();
        EXPECT_EQ(window.Caption(), L"Kalvo") << write;
    }
}

// Only a busy file is retried. A missing file fails on its single try, far below the 500 ms bound.
TEST(ViewerFileWait, MissingFileGetsOnePlainTry) {
    ScratchDir dir(L"viewerwait");
    CFile file;
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(FileWait::OpenRead((dir / L"none.txt").c_str(), file, CFile::modeRead));
    EXPECT_LT(GetTickCount64() - start, 500u);
}

}  // namespace
