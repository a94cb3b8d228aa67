// test-link: velcore variant_locks_flag
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "classlib/AppCore.h"
#include "classlib/CWnd.h"
#include "services/report/MessageBoxLog.h"
#include "tests/services/LogFiles.h"

using namespace logfiles;

namespace {

// The one record line of mark in the log (empty when there is not exactly one).
std::wstring LoggedLine(const std::wstring& mark, const std::wstring& hourBefore) {
    // Both the hour's file from before the write and the current one are read, so a record written
    // just as the hour turned is still found; zero or two matches give an empty string, which
    // fails every EndsWith check below.
    auto lines = LinesWith(mark, {hourBefore, HourFileName()});
    return lines.size() == 1 ? lines[0] : std::wstring();
}

// What follows the time stamp of a box's record: program, the four fields, the text, each
// CR and LF of the record made a TAB.
std::wstring RecordTail(const std::wstring& fields, const std::wstring& text) {
    // The test checks only this tail, so the time stamp in front of it is left unchecked; the box
    // text arrives here with its CR and LF already turned into TABs by the caller.
    return L"\t" + ProgramFileName() + L"\t" + fields + L"\t\t" + text + L"\t\t\r\n";
}

bool EndsWith(const std::wstring& s, const std::wstring& tail) {
    // The size test comes first, so compare is never given a start position before the string's
    // beginning.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

const UINT kCancelTryContinue = 6;

}  // namespace

// Example: MB_YESNOCANCEL is row 3 and MB_DEFBUTTON3 is def 2, giving IDCANCEL; MB_DEFBUTTON4
// names no button of a three-button set, so the first button's answer is expected.
TEST(MessageBoxLog, DefaultAnswerFollowsButtonsAndDefaultButton) {
    // Rows: MB_OK .. MB_RETRYCANCEL, 6 and 7; columns: MB_DEFBUTTON1 .. MB_DEFBUTTON4.
    const int want[8][4] = {
        {IDOK, IDOK, IDOK, IDOK},       {IDOK, IDCANCEL, IDOK, IDOK}, {IDABORT, IDRETRY, IDIGNORE, IDABORT},
        {IDYES, IDNO, IDCANCEL, IDYES}, {IDYES, IDNO, IDYES, IDYES},  {IDRETRY, IDCANCEL, IDRETRY, IDRETRY},
        {IDOK, IDOK, IDOK, IDOK},       {IDOK, IDOK, IDOK, IDOK},
    };
    // The icon bits 0x10 and 0x40 are ORed into each style to show that they never change the
    // default answer.
    for (UINT buttons = 0; buttons < 8; ++buttons)
        for (UINT def = 0; def < 4; ++def)
            for (UINT icon : {0u, 0x10u, 0x40u})
                EXPECT_EQ(want[buttons][def], MessageBoxDefaultAnswer(buttons | (def << 8) | icon))
                    << "buttons " << buttons << " default " << def;
}

TEST(MessageBoxLog, WithoutAMainWindowTheDefaultAnswersAndTheBoxIsLogged) {
    // Without a main window no box is shown and the default is returned, so this case needs no
    // earlier test to have left AfxGetMainWnd set.
    ASSERT_EQ(nullptr, AfxGetMainWnd());
    struct Case {
        UINT style;
        int answer;
        const wchar_t* fields;
    };
    const Case cases[] = {
        {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO, L"(?)  Yes No Cancel   Button2  [No]    \t"},
        {MB_OK | MB_ICONERROR, IDOK, L"Stop OK              Button1  [OK]    \t"},
        {kCancelTryContinue, IDOK, L"----                 Button1  [OK]    \t"},
        {MB_ABORTRETRYIGNORE | MB_ICONWARNING | MB_DEFBUTTON4, IDABORT,
         L"(!)  AbortRetryInore Non  (1) [Abort] \t"},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE, L"---- AbortRetryInore Button3  [Innore]\t"},
        {MB_RETRYCANCEL | MB_ICONINFORMATION, IDRETRY, L"(i)  Retry Cancel    Button1  [Retry] \t"},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL, L"---- OK Cancel       Button2  [CANCEL]\t"},
        {MB_YESNO | MB_DEFBUTTON3, IDYES, L"---- Yes No          Button3  [Yes]   \t"},
        {0x50 | 7, IDOK, L"----                 Button1  [OK]    \t"},
    };
    for (const auto& c : cases) {
        const std::wstring mark = UniqueMark(L"box");
        // The CR LF in the text must come out in the record as two TABs.
        const std::wstring text = mark + L" line1\r\nline2";
        const std::wstring hour = HourFileName();
        EXPECT_EQ(c.answer, MessageBoxLog(text.c_str(), c.style, 0)) << c.fields;
        std::wstring line = LoggedLine(mark, hour);
        EXPECT_TRUE(EndsWith(line, RecordTail(c.fields, mark + L" line1\t\tline2"))) << line;
    }
}

TEST(MessageBoxLog, AnAnswerOutsideTheButtonsIsLoggedAsBug) {
    // The record is the fields line, CR LF, then the text and CR LF; a null text gives an empty
    // second line.
    EXPECT_EQ(std::wstring(L"----                 Button1  Bug...  \t\r\nx\r\n"),
              MessageBoxRecord(kCancelTryContinue, IDTRYAGAIN, L"x"));
    EXPECT_EQ(std::wstring(L"---- OK              Button1  Bug...  \t\r\n\r\n"),
              MessageBoxRecord(MB_OK, 0, nullptr));
}

namespace {

const wchar_t kAppName[] = L"VelBoxLogTest";

// Answers the box this thread's main window will show by pressing `button`, from another
// thread. Every wait is bounded: a box that never shows is closed by any button that works,
// and a program stuck in a box it cannot close is ended.
class BoxPresser {
public:
    // m_thread is declared after done and m_pressed, so both atomics are constructed before the
    // thread starts Run.
    explicit BoxPresser(int button) : m_thread([this, button] { Run(button); }) {}
    ~BoxPresser() { Join(); }
    void Join() {
        if (m_thread.joinable()) m_thread.join();
    }
    bool pressed() const { return m_pressed; }

    std::atomic<bool> done{false};

private:
    void Run(int button) {
        // First phase: up to 1000 looks, 10 ms apart (about ten seconds), for a visible box titled
        // kAppName; the button is posted once.
        for (int i = 0; i < 1000 && !done; ++i) {
            HWND box = FindWindowW(L"#32770", kAppName);
            if (box && IsWindowVisible(box)) {
                m_pressed = true;
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
                break;
            }
            Sleep(10);
        }
        // Second phase: until done is set, it keeps posting several buttons to any box still open,
        // so a box that the first press left open is closed anyway.
        for (int i = 0; i < 1000 && !done; ++i) {
            if (HWND box = FindWindowW(L"#32770", kAppName))
                for (int id : {IDCANCEL, IDOK, IDNO, IDABORT})
                    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
            Sleep(20);
        }
        // The main thread never set done, so it is still stuck in a box; the whole process ends
        // with exit code 3 rather than hanging the run.
        if (!done) TerminateProcess(GetCurrentProcess(), 3);
    }

    std::atomic<bool> m_pressed{false};
    std::thread m_thread;
};

HWND MakeMainWindow() {
    // The static lambda registers the window class only once per process, so a later call does not
    // fail on an already registered class.
    static ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelBoxLogMain";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    return CreateWindowExW(0, L"VelBoxLogMain", L"main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

TEST(MessageBoxLog, WithAMainWindowTheUserAnswersAndTheAnswerIsLogged) {
    CWinApp app(kAppName);
    CWnd main;
    HWND hwnd = MakeMainWindow();
    if (!hwnd) GTEST_SKIP() << "no display for windows";
    ASSERT_TRUE(main.Attach(hwnd));
    ShowWindow(hwnd, SW_SHOW);
    // The main window makes MessageBoxLog show a real box; m_pMainWnd is cleared at the end
    // because main is destroyed when the case returns.
    app.m_pMainWnd = &main;

    struct Case {
        UINT style;
        int press;
        const wchar_t* fields;
    };
    // For the style 6 case, IDCONTINUE is returned to the caller but is logged as "Bug...", as
    // AnAnswerOutsideTheButtonsIsLoggedAsBug shows for IDTRYAGAIN.
    const Case cases[] = {
        // The default would be IDNO; the user's answer wins.
        {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, IDYES,
         L"(?)  Yes No Cancel   Button2  [Yes]   \t"},
        {MB_OK | MB_ICONERROR, IDOK, L"Stop OK              Button1  [OK]    \t"},
        {kCancelTryContinue, IDCONTINUE, L"----                 Button1  Bug...  \t"},
    };
    for (const auto& c : cases) {
        const std::wstring mark = UniqueMark(L"shown");
        const std::wstring hour = HourFileName();
        int answer = 0;
        {
            BoxPresser presser(c.press);
            // This blocks until the presser's posted button closes the box; only then is done set,
            // which stops the presser's second phase.
            answer = MessageBoxLog(mark.c_str(), c.style, 0);
            presser.done = true;
            presser.Join();
            EXPECT_TRUE(presser.pressed()) << c.fields;
        }
        EXPECT_EQ(c.press, answer) << c.fields;
        std::wstring line = LoggedLine(mark, hour);
        EXPECT_TRUE(EndsWith(line, RecordTail(c.fields, mark))) << line;
    }
    app.m_pMainWnd = nullptr;
}
