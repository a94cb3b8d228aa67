#include "viewer/list/Message.h"

#include <commctrl.h>

#include <algorithm>

#include "classlib/AppCore.h"
#include "classlib/CDC.h"
#include "classlib/Gdi.h"
#include "services/draw/Draw3D.h"
#include "services/progress/DisplayThrottle.h"
#include "services/progress/MessageDisplay.h"
#include "services/progress/TickClock.h"

namespace {

int g_living = 0;
// The messages' displays: at most one per 100 ms, the first one counted from tick 0.
constinit DisplayThrottle g_throttle(100, 0);

CWnd* MainWindow() {
    CWnd* main = AfxGetMainWnd();
    return main && main->GetSafeHwnd() ? main : nullptr;
}

// The percentage of position + 1 steps, in 64 bits so that a large total cannot overflow.
int PercentOf(int position, int total) {
    return static_cast<int>((static_cast<long long>(position) + 1) * 100 / total);
}

COLORREF ColorOr(int color, COLORREF fallback) {
    return color == Message::kDefaultColor ? fallback : static_cast<COLORREF>(color);
}

}  // namespace

CString CaptionProgressText(const CString& text, int position, int total, int percent) {
    CString out;
    if (position > 0)
        out.Format(L"%s  (%d/%d)  ", static_cast<LPCWSTR>(text), position, total);
    else
        out = text + L"  ";
    for (int i = 0; i < percent / 5; ++i) out += L"■";
    return out;
}

int Message::GetLivingCount() { return g_living; }
void Message::SetClock(Clock clock) { SetTickFunction(clock); }
void Message::ResetThrottle() { g_throttle.Open(); }

BOOL Message::ThrottleAllows() { return g_throttle.Allows(); }

Message::Message(const CString& text, int textColor, int backColor) {
    m_nInstance = std::max(g_living, 0);
    g_living = m_nInstance + 1;
    if (CWnd* main = MainWindow()) {
        FindProgressStatusBar();
        main->GetWindowText(m_strSavedCaption);
    }
    Message::Set(text, textColor, backColor);
}

Message::Message(const Message& other, CopyOf)
    : m_strText(other.m_strText),
      m_crText(other.m_crText),
      m_crBack(other.m_crBack),
      m_crBar(other.m_crBar),
      m_nPercent(other.m_nPercent),
      m_nPosition(other.m_nPosition),
      m_nTotal(other.m_nTotal),
      m_nMinTotal(other.m_nMinTotal),
      m_nInstance(other.m_nInstance),
      m_bShown(other.m_bShown),
      m_strSavedCaption(other.m_strSavedCaption),
      m_bCopy(true) {}

Message Message::operator=(const CString& text) {
    Set(text, kDefaultColor, kDefaultColor);
    return Message(*this, CopyOf{});
}

Message::~Message() {
    if (m_bCopy) {
        // It never counted among the living, and the display it was made with is not its own.
        if (m_bShownAsCopy) Message::Clear();
        return;
    }
    g_living = std::max(g_living - 1, 0);
    // Also a message that showed an empty text at 0 percent changed the caption; leaving it
    // would make the next message save the changed caption and add to it.
    if (m_bShown) Message::Clear();
}

BOOL Message::Set(const CString& text, int textColor, int backColor) {
    if (!text.IsEmpty()) Clear();
    m_strText = text;
    m_crText = textColor;
    m_crBack = backColor;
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
    m_strText.Empty();
    m_crText = m_crBack = m_crBar = kDefaultColor;
    m_nPercent = m_nPosition = m_nTotal = 0;
    if (!m_bShown) return TRUE;
    CWnd* main = MainWindow();
    if (!main) return FALSE;
    if (HWND bar = FindProgressStatusBar()) {
        if (::IsWindow(bar)) {
            CRect pane = PaneItemRect(bar);
            pane.DeflateRect(1, 1);
            {
                CClientDC dc(bar);
                if (dc.m_hDC) PaintFlatFace(dc, pane);
            }
            ::InvalidateRect(bar, nullptr, TRUE);
            ::SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(m_strText)));
        }
    } else {
        main->SetWindowText(m_strSavedCaption);
    }
    return TRUE;
}

BOOL Message::StartTotal(int total, int minimumTotal, int barColor) {
    m_nMinTotal = minimumTotal;
    return SetTotal(total, barColor);
}

BOOL Message::StartTextTotal(const CString& text, int total, int minimumTotal, int barColor) {
    m_nMinTotal = minimumTotal;
    return SetTextTotal(text, total, barColor);
}

BOOL Message::SetTotal(int total, int barColor) {
    m_nPercent = 0;
    m_nPosition = 0;
    m_nTotal = total;
    m_crBar = barColor;
    if (total == 0) return TRUE;
    // A total below the minimum is too small an operation to show.
    if (m_nMinTotal > total) return TRUE;
    if (ThrottleAllows()) return Show();
    return TRUE;
}

BOOL Message::SetTextTotal(const CString& text, int total, int barColor) {
    m_strText = text;
    m_crText = m_crBack = kDefaultColor;
    return SetTotal(total, barColor);
}

BOOL Message::SetPosition(int position) {
    if (m_nTotal == 0) return FALSE;
    if (m_nMinTotal > m_nTotal) return TRUE;
    if (m_nPercent >= 100) return FALSE;
    m_nPosition = position;
    int p = PercentOf(position, m_nTotal);
    if (p == m_nPercent) return TRUE;
    for (int i = 0; i < 3 && p > 100; ++i) p -= 100;
    m_nPercent = p;
    if (ThrottleAllows()) return Show();
    return TRUE;
}

BOOL Message::SetTotalOnly(int total) {
    if (total <= 0) return FALSE;
    m_nTotal = total;
    return TRUE;
}

BOOL Message::Step() {
    if (m_nTotal == 0) return FALSE;
    if (m_nPosition < m_nTotal) {
        ++m_nPosition;
    } else {
        m_nPosition = 0;
        m_nPercent = 0;
    }
    if (PercentOf(m_nPosition, m_nTotal) != m_nPercent) return SetPosition(m_nPosition);
    return TRUE;
}

double Message::GetRatio() const {
    if (m_nTotal == 0) return 0.0;
    return static_cast<double>(m_nPosition) / m_nTotal;
}

BOOL Message::Show() {
    CWnd* main = MainWindow();
    if (!main) return FALSE;
    m_bShown = TRUE;
    m_bShownAsCopy = m_bCopy;
    HWND bar = FindProgressStatusBar();
    if (!bar) {
        if (m_nPercent % 5 == 0) {
            main->SetWindowText(m_strSavedCaption + L"   " +
                                CaptionProgressText(m_strText, m_nPosition, m_nTotal, m_nPercent));
        }
        PeekQueue();
        return TRUE;
    }
    ShowInStatusBar(bar);
    PeekQueue();
    return TRUE;
}

BOOL Message::ShowInStatusBar(HWND bar) {
    const LPARAM paneText = reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(m_strText));
    const bool colored = m_crText != kDefaultColor || m_crBack != kDefaultColor;
    if (!colored && m_nTotal == 0) {
        ::SendMessageW(bar, SB_SETTEXTW, 0, paneText);
        return TRUE;
    }
    ::SendMessageW(bar, SB_SETTEXTW, 0, paneText);
    const CRect r = ProgressPaneRect(bar);
    CClientDC dc(bar);
    if (!dc.m_hDC) return FALSE;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (m_nPercent == 0) DrawIndicator(&dc, r, ColorOr(m_crBack, face), 5, CSize(0, 0), CSize(0, 0), TRUE);
    if (colored) {
        CString text;
        if (m_nPosition > 0)
            text.Format(L"%s  (%d/%d)  ", static_cast<LPCWSTR>(m_strText), m_nPosition, m_nTotal);
        else
            text = m_strText + L"  ";
        const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(bar, WM_GETFONT, 0, 0));
        const HGDIOBJ oldFont = font ? dc.SelectObject(static_cast<HGDIOBJ>(font)) : nullptr;
        const COLORREF oldText = dc.SetTextColor(ColorOr(m_crText, GetSysColor(COLOR_BTNTEXT)));
        const COLORREF oldBack = dc.SetBkColor(ColorOr(m_crBack, face));
        CRect textRect = r;
        textRect.left += 1;
        textRect.top += 1;
        dc.DrawText(text, &textRect, DT_SINGLELINE | DT_VCENTER | DT_EXTERNALLEADING);
        dc.SetTextColor(oldText);
        dc.SetBkColor(oldBack);
        if (oldFont) dc.SelectObject(oldFont);
    }
    if (m_nTotal > 0) {
        CRect half = r;
        half.left = r.left + r.Width() / 2;
        if (m_nPercent == 0) {
            PaintFlatFace(dc, half);
        } else {
            CRect done = half;
            done.right = half.left + half.Width() * std::clamp(m_nPercent, 0, 100) / 100;
            DrawIndicator(&dc, done, ColorOr(m_crBar, RGB(0, 128, 0)), 5, CSize(1, 1), CSize(0, 0), TRUE);
        }
    }
    return TRUE;
}
