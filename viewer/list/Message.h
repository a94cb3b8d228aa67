// Message: the viewer's progress display for an operation on the UI thread. It lives on the
// stack for the operation and shows a text and a percentage in the first pane of the main
// window's status bar or, without one (the viewer's dialog), in the main window's caption after
// the caption it found. Displays are throttled to one per 100 ms across all messages; a message
// that showed itself puts the display back when it is cleared or dies.
#pragma once

#include <windows.h>

#include "classlib/CString.h"
#include "services/progress/MessageDisplay.h"

// The caption's progress part: the text and two blanks, or, once a step was made, the text, the
// position and the total as "%s  (%d/%d)  "; then one "■" per full 5 percent.
CString CaptionProgressText(const CString& text, int position, int total, int percent);

class Message {
public:
    // No colour: the display's own.
    static constexpr int kDefaultColor = -1;

    explicit Message(const CString& text = CString(), int textColor = kDefaultColor,
                     int backColor = kDefaultColor);
    // Clears the display when this message showed itself.
    virtual ~Message();
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    // Set(text) with the default colours, then a copy of the whole message. The copy is not
    // counted among the living messages, and it gives back no display it did not show itself:
    // it goes at the end of the statement, while this message goes on showing the text.
    Message operator=(const CString& text);

    // A non-empty text clears the display first and is shown. TRUE, or Show's answer.
    virtual BOOL Set(const CString& text, int textColor, int backColor);
    // Red on white, a beep, then a pause of the given length.
    virtual BOOL Info(const CString& text, DWORD milliseconds);
    // White on red, a beep, then a pause.
    virtual BOOL Alert(const CString& text, DWORD milliseconds);
    // Empties text, colours and counts; a message that showed itself gives the display back (the
    // caption it found, or an empty pane). FALSE when it showed but the main window is gone.
    virtual BOOL Clear();
    virtual BOOL StartTotal(int total, int minimumTotal, int barColor);
    virtual BOOL StartTextTotal(const CString& text, int total, int minimumTotal, int barColor);
    // New total from position 0. A total below the minimum total shows no percentage.
    virtual BOOL SetTotal(int total, int barColor);
    // The text with default colours, then SetTotal.
    virtual BOOL SetTextTotal(const CString& text, int total, int barColor);
    // Shows the percentage of position + 1 when its whole value changed (throttled). FALSE
    // without a total or once 100 percent was reached.
    virtual BOOL SetPosition(int position);
    // A total above 0 is stored without any display (TRUE); else FALSE.
    virtual BOOL SetTotalOnly(int total);
    // One step on (back to 0 past the total); shows a changed percentage. FALSE without a total.
    virtual BOOL Step();
    // Position / total; 0 without a total.
    virtual double GetRatio() const;
    virtual int GetPosition() const { return m_position; }
    virtual int GetTotal() const { return m_total; }
    // Draws the message now. FALSE without a main window.
    virtual BOOL Show();

    void SetMinimumTotal(int minimumTotal) { m_minimumTotal = minimumTotal; }
    int GetPercent() const { return m_percent; }
    CString GetText() const { return m_text; }
    BOOL WasShown() const { return m_shown; }

    // The number of living messages.
    static int GetLivingCount();
    // The clock of the throttle, which is the progress displays' clock (services/progress/TickClock.h:
    // GetTickCount unless a test gives its own); null restores it.
    using Clock = DWORD (*)();
    static void SetClock(Clock clock);
    // Forgets the time of the last display, so the next one is allowed.
    static void ResetThrottle();

protected:
    // TRUE when 100 ms or more passed since the last display of any message; then now counts as
    // the last display.
    static BOOL ThrottleAllows();

private:
    struct CopyOf {};
    Message(const Message& other, CopyOf);
    BOOL ShowInStatusBar(HWND bar);

    CString m_text;
    int m_textColor = kDefaultColor;
    int m_backColor = kDefaultColor;
    int m_barColor = kDefaultColor;
    int m_percent = 0;
    int m_position = 0;
    int m_total = 0;
    int m_minimumTotal = 1;
    int m_instance = 0;
    BOOL m_shown = FALSE;
    // The caption found at construction.
    ProgressCaption m_caption;
    // A copy: not counted, and its display is the message's it was copied from until it shows
    // itself.
    bool m_copy = false;
    bool m_shownAsCopy = false;
};
