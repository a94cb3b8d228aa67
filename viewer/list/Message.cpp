/*
 * Shows a progress message: each instance holds a text, colours and a position within a total, and
 * Show draws that state into the status bar's progress pane or, with no status bar, as a row of
 * squares added to the main window's caption. Set, SetTotal, SetPosition and Step update the state
 * and then call Show. A throttle shared by every instance limits how often the total and position
 * calls draw. Clear and the destructor give the display back only when the instance drew itself,
 * and copies returned by operator= stay out of the living count.
 */
#include "viewer/list/Message.h"

#include <algorithm>

#include "classlib/CDC.h"
#include "classlib/CWnd.h"
#include "classlib/Gdi.h"
#include "services/draw/Draw3D.h"
#include "services/progress/DisplayThrottle.h"
#include "services/progress/TickClock.h"

namespace {

// Counts the living messages that are not copies; each constructor raises it and each non-copy
// destructor lowers it, never below 0.
int g_living = 0;
// The messages' displays: at most one per 100 ms, the first one counted from tick 0.
constinit DisplayThrottle g_throttle(100, 0);

// The percentage of position + 1 steps, in 64 bits so that a large total cannot overflow.
int PercentOf(int position, int total) {
    // Callers check that total is not 0 first. Position 49 of 200 gives 50 * 100 / 200 = 25, and
    // the last position, 199, gives 100.
    return static_cast<int>((static_cast<long long>(position) + 1) * 100 / total);
}

COLORREF ColorOr(int color, COLORREF fallback) {
    // kDefaultColor (-1) picks the fallback; any other value is taken as a COLORREF.
    return color == Message::kDefaultColor ? fallback : static_cast<COLORREF>(color);
}

}  // namespace

namespace {

// The text with the position and the total once a position is reached.
CString ProgressLabel(const CString& text, int position, int total) {
    CString out;
    // At position 0 the counts are left out, so a bar that has not moved shows the text alone.
    if (position > 0)
        out.Format(L"%s  (%d/%d)  ", static_cast<LPCWSTR>(text), position, total);
    else
        out = text + L"  ";
    return out;
}

}  // namespace

CString CaptionProgressText(const CString& text, int position, int total, int percent) {
    CString out = ProgressLabel(text, position, total);
    // One square per full 5 percent: 37 percent gives 7 squares and 100 gives 20.
    for (int i = 0; i < percent / 5; ++i) out += L"■";
    return out;
}

int Message::GetLivingCount() { return g_living; }
void Message::SetClock(Clock clock) { SetTickFunction(clock); }
void Message::ResetThrottle() { g_throttle.Open(); }

BOOL Message::ThrottleAllows() { return g_throttle.Allows(); }

Message::Message(const CString& text, int textColor, int backColor) {
    // The instance number is the count of living messages before this one; the max keeps it at 0
    // or above.
    m_instance = std::max(g_living, 0);
    g_living = m_instance + 1;
    if (ProgressMainWindow()) {
        FindProgressStatusBar();
        m_caption.Keep();
    }
    // Qualified, so the constructor runs this class's Set; an empty text stores nothing to show.
    Message::Set(text, textColor, backColor);
}

Message::Message(const Message& other, CopyOf)
    : m_text(other.m_text),
      m_textColor(other.m_textColor),
      m_backColor(other.m_backColor),
      m_barColor(other.m_barColor),
      m_percent(other.m_percent),
      m_position(other.m_position),
      m_total(other.m_total),
      m_minimumTotal(other.m_minimumTotal),
      m_instance(other.m_instance),
      m_shown(other.m_shown),
      m_caption(other.m_caption),
      m_copy(true) {}

Message Message::operator=(const CString& text) {
    Set(text, kDefaultColor, kDefaultColor);
    // The copy shares this message's state and m_shown, but m_copy keeps it out of the count and,
    // unless it shows itself, away from the display.
    return Message(*this, CopyOf{});
}

Message::~Message() {
    if (m_copy) {
        // It never counted among the living, and the display it was made with is not its own.
        if (m_shownAsCopy) Message::Clear();
        return;
    }
    g_living = std::max(g_living - 1, 0);
    // Also a message that showed an empty text at 0 percent changed the caption; leaving it
    // would make the next message save the changed caption and add to it.
    if (m_shown) Message::Clear();
}

BOOL Message::Set(const CString& text, int textColor, int backColor) {
    // An empty text neither clears nor shows: only the text and colours change, and the display
    // and counts stay as they were.
    if (!text.IsEmpty()) Clear();
    m_text = text;
    m_textColor = textColor;
    m_backColor = backColor;
    if (!text.IsEmpty()) return Show();
    return TRUE;
}

BOOL Message::Info(const CString& text, DWORD milliseconds) {
    Set(text, RGB(255, 0, 0), RGB(255, 255, 255));
    MessageBeep(MB_ICONINFORMATION);
    Sleep(milliseconds);
    return TRUE;
}

BOOL Message::Alert(const CString& text, DWORD milliseconds) {
    Set(text, RGB(255, 255, 255), RGB(255, 0, 0));
    MessageBeep(MB_ICONQUESTION);
    Sleep(milliseconds);
    return TRUE;
}

BOOL Message::Clear() {
    m_text.Empty();
    m_textColor = m_backColor = m_barColor = kDefaultColor;
    m_percent = m_position = m_total = 0;
    // A message that never showed itself leaves the display alone. m_shown stays set here, so a
    // later Clear or the destructor gives the display back again.
    if (!m_shown) return TRUE;
    if (!ProgressMainWindow()) return FALSE;
    // With a status bar its first pane is emptied; otherwise the caption kept at construction is
    // put back.
    if (HWND bar = FindProgressStatusBar())
        ClearProgressPane(bar, true);
    else
        m_caption.Restore();
    return TRUE;
}

BOOL Message::StartTotal(int total, int minimumTotal, int barColor) {
    m_minimumTotal = minimumTotal;
    return SetTotal(total, barColor);
}

BOOL Message::StartTextTotal(const CString& text, int total, int minimumTotal, int barColor) {
    m_minimumTotal = minimumTotal;
    return SetTextTotal(text, total, barColor);
}

BOOL Message::SetTotal(int total, int barColor) {
    m_percent = 0;
    m_position = 0;
    m_total = total;
    m_barColor = barColor;
    // A total of 0 only resets the counts, so SetPosition and Step then answer FALSE.
    if (total == 0) return TRUE;
    // A total below the minimum is too small an operation to show.
    if (m_minimumTotal > total) return TRUE;
    // Within 100 ms of any message's last display, the new state is stored but not drawn.
    if (ThrottleAllows()) return Show();
    return TRUE;
}

BOOL Message::SetTextTotal(const CString& text, int total, int barColor) {
    m_text = text;
    m_textColor = m_backColor = kDefaultColor;
    return SetTotal(total, barColor);
}

BOOL Message::SetPosition(int position) {
    if (m_total == 0) return FALSE;
    if (m_minimumTotal > m_total) return TRUE;
    // Once 100 percent is reached, later positions are ignored until SetTotal starts over.
    if (m_percent >= 100) return FALSE;
    m_position = position;
    int p = PercentOf(position, m_total);
    if (p == m_percent) return TRUE;
    // A position past the total lowers the percentage by 100 at most three times: position 249 of
    // 100 gives 250, then 150, then 50.
    for (int i = 0; i < 3 && p > 100; ++i) p -= 100;
    m_percent = p;
    if (ThrottleAllows()) return Show();
    return TRUE;
}

BOOL Message::SetTotalOnly(int total) {
    if (total <= 0) return FALSE;
    m_total = total;
    return TRUE;
}

BOOL Message::Step() {
    if (m_total == 0) return FALSE;
    // With total 4, steps from 0 give positions 1, 2 and 3 at 50, 75 and 100 percent. Position 4
    // gives 125, which SetPosition refuses, and the next step restarts at position 0 with 25
    // percent.
    if (m_position < m_total) {
        ++m_position;
    } else {
        m_position = 0;
        m_percent = 0;
    }
    if (PercentOf(m_position, m_total) != m_percent) return SetPosition(m_position);
    return TRUE;
}

double Message::GetRatio() const {
    if (m_total == 0) return 0.0;
    return static_cast<double>(m_position) / m_total;
}

BOOL Message::Show() {
    if (!ProgressMainWindow()) return FALSE;
    m_shown = TRUE;
    // A copy that draws records it, so its destructor clears the display it took over.
    m_shownAsCopy = m_copy;
    if (HWND bar = FindProgressStatusBar()) {
        ShowInStatusBar(bar);
    } else if (m_percent % 5 == 0) {
        m_caption.Show(L"   " + CaptionProgressText(m_text, m_position, m_total, m_percent));
    }
    PeekQueue();
    return TRUE;
}

BOOL Message::ShowInStatusBar(HWND bar) {
    ProgressPane pane(bar);
    pane.SetText(m_text);
    const bool colored = m_textColor != kDefaultColor || m_backColor != kDefaultColor;
    // With no colours and no total, the pane's text set above is all there is to show.
    if (!colored && m_total == 0) return TRUE;
    if (!pane.CanDraw()) return FALSE;
    CDC& dc = pane.GetDC();
    const CRect& r = pane.GetRect();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // At 0 percent the whole pane is repainted in the back colour, wiping any earlier bar; later
    // percentages draw over it.
    if (m_percent == 0) PaintFlatFace(dc, r, ColorOr(m_backColor, face));
    if (colored) {
        const CString text = ProgressLabel(m_text, m_position, m_total);
        const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(bar, WM_GETFONT, 0, 0));
        // The bar's font is selected only when it has one, and every changed DC setting is put
        // back after drawing.
        const HGDIOBJ oldFont = font ? dc.SelectObject(static_cast<HGDIOBJ>(font)) : nullptr;
        const COLORREF oldText = dc.SetTextColor(ColorOr(m_textColor, GetSysColor(COLOR_BTNTEXT)));
        const COLORREF oldBack = dc.SetBkColor(ColorOr(m_backColor, face));
        CRect textRect = r;
        textRect.left += 1;
        textRect.top += 1;
        dc.DrawText(text, &textRect, DT_SINGLELINE | DT_VCENTER | DT_EXTERNALLEADING);
        dc.SetTextColor(oldText);
        dc.SetBkColor(oldBack);
        if (oldFont) dc.SelectObject(oldFont);
    }
    if (m_total > 0) {
        const CRect half = pane.GetBarArea();
        if (m_percent == 0) {
            PaintFlatFace(dc, half);
        } else {
            CRect done = half;
            // The filled part grows from the left: a 200-pixel area at 37 percent fills 74 pixels,
            // and the clamp keeps it inside the area.
            done.right = half.left + half.Width() * std::clamp(m_percent, 0, 100) / 100;
            DrawIndicator(&dc, done, ColorOr(m_barColor, RGB(0, 128, 0)), 5, CSize(1, 1), CSize(0, 0), TRUE);
        }
    }
    return TRUE;
}
