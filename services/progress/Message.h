// Progress reporting for long operations on the UI thread. A reporter lives on the caller's
// stack for one operation; it keeps that operation's text, position and total, and all living
// reporters together keep an overall position and total for the count texts and the bar.
// A display is asked for at most every 100 ms. The process-wide values are atomics, because
// inside the extension reporters run on the shell's threads (where they never display).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "classlib/CString.h"
#include "services/progress/MessageDisplay.h"

class MessageBase {
public:
    MessageBase(const MessageBase&) = delete;
    MessageBase& operator=(const MessageBase&) = delete;
    // The last reporter to die clears the overall values; a dying reporter does not take its
    // total out of them.
    virtual ~MessageBase();

    virtual BOOL Reset();
    // SetText, then SetTotal.
    virtual BOOL Start(const wchar_t* text, uint64_t total);
    // A total below 10 is ignored (FALSE); else the overall total grows by the difference.
    virtual BOOL SetTotal(uint64_t total);
    virtual BOOL SetText(const wchar_t* text);
    // One step on; past the total the position wraps to 0. A display is asked for only when
    // the whole percentage changed. FALSE when there is no total.
    virtual BOOL Step();
    // FALSE (nothing changes) beyond the total. A display follows when at least 100 ms passed
    // since the last one of any reporter; then the result is Show's.
    virtual BOOL SetPos(uint64_t position);
    virtual uint64_t GetPos() const;
    virtual uint64_t GetTotal() const;
    virtual uint64_t GetFractionOf(uint64_t scale) const;
    virtual double GetFraction() const;
    virtual uint64_t GetAllFractionOf(uint64_t scale) const;
    virtual double GetAllFraction() const;
    // "( position / total )", the numbers' low 32 bits in decimal.
    virtual std::wstring GetCountText() const;
    virtual std::wstring GetAllCountText() const;
    // Draws the progress; the base shows nothing and gives FALSE.
    virtual BOOL Show();

    // Number of living reporters. The file opener sets it to 0 before it makes its own
    // reporter, so that one starts the overall values afresh.
    static long GetLivingCount();
    static void SetLivingCount(long count);

protected:
    // Joins the living reporters (the first one clears the overall values).
    MessageBase();

    std::wstring m_text;
    uint64_t m_position = 0;
    uint64_t m_total = 0;
    bool m_shown = false;

    // Process-wide values shared by all reporters.
    static uint64_t GetAllPos();
    static uint64_t GetAllTotal();
    static void AddAllPos(uint64_t n);
    static void RaiseAllPosTo(uint64_t position);
    static void AddAllTotal(uint64_t n);
    // Tick count (ms) of the last display (services/progress/TickClock.h); 0 = none yet.
    static double GetLastShowTime();
    static void SetLastShowTime(double ms);
};

// The library's reporter: shows progress through the class library's main window (the first
// pane of its status bar when there is one, else its caption), and restores it when reset or
// destroyed. The window side lives in the protected Attach/Detach/Show members, so a form of
// display can be changed without touching the counting.
class MessageMFC : public MessageBase {
public:
    // A total below 10 counts as none.
    MessageMFC(const wchar_t* text, uint64_t total);
    ~MessageMFC() override;

    BOOL Reset() override;
    BOOL Start(const wchar_t* text, uint64_t total) override;
    // The status bar when there is one, else the caption; TRUE.
    BOOL Show() override;

    virtual BOOL StartWithColor(const wchar_t* text, uint64_t total, COLORREF color);
    virtual BOOL SetColor(COLORREF color);
    virtual COLORREF GetColor() const;
    // FALSE without a main window.
    virtual BOOL ShowInCaption();
    // FALSE without a main window or status bar.
    virtual BOOL ShowInStatusBar();

protected:
    // Finds the status bar, or else keeps the main window's caption (construction).
    void AttachDisplay();
    // Takes a shown display away again: clears the pane or restores the caption.
    void DetachDisplay();
    // Saves the main window's caption once, for the caption display to build on and restore.
    void KeepCaption();

    ProgressCaption m_caption;  // kept only when no status bar was found (or when it was gone later)
    COLORREF m_color = 0x8000;
};
