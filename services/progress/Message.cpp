#include "services/progress/Message.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

#include "classlib/CWnd.h"
#include "foundation/Escape.h"
#include "foundation/NumText.h"
#include "services/draw/Draw3D.h"
#include "services/progress/DisplayThrottle.h"

namespace {

std::atomic<long> g_living{0};
std::atomic<uint64_t> g_allPos{0};
std::atomic<uint64_t> g_allTotal{0};
// The reporters' displays: at most one per 100 ms. It begins knowing no display; a reporter made
// while it knows none counts its making as the last display, so its first display waits a while.
constinit DisplayThrottle g_throttle(100);

// Emptied with the overall values; kept for the reporters' sake, nothing reads it.
std::mutex g_sharedTextLock;
std::wstring g_sharedText;

void ClearOverall() {
    {
        std::lock_guard<std::mutex> guard(g_sharedTextLock);
        g_sharedText.clear();
    }
    g_allPos.store(0);
    g_allTotal.store(0);
}

std::wstring CountText(uint64_t pos, uint64_t total) {
    std::wstring inner =
        UIntToText(static_cast<uint32_t>(pos), 10) + L" / " + UIntToText(static_cast<uint32_t>(total), 10);
    return EncloseInBrackets(Surround(inner, L' '), L'(');
}

double Fraction(uint64_t pos, uint64_t total) {
    if (total == 0 || total < pos) return 0.0;
    return static_cast<double>(pos) / static_cast<double>(total);
}

}  // namespace

// ---- process-wide values -------------------------------------------------------------------

long MessageBase::GetLivingCount() { return g_living.load(); }
void MessageBase::SetLivingCount(long count) { g_living.store(count < 0 ? 0 : count); }
uint64_t MessageBase::GetAllPos() { return g_allPos.load(); }
uint64_t MessageBase::GetAllTotal() { return g_allTotal.load(); }
void MessageBase::AddAllPos(uint64_t n) { g_allPos.fetch_add(n); }
void MessageBase::AddAllTotal(uint64_t n) { g_allTotal.fetch_add(n); }
double MessageBase::GetLastShowTime() { return g_throttle.IsKnown() ? g_throttle.GetLast() : 0.0; }

void MessageBase::SetLastShowTime(double ms) {
    if (ms == 0.0)
        g_throttle.Forget();
    else
        g_throttle.SetLast(static_cast<DWORD>(static_cast<uint64_t>(ms)));
}

void MessageBase::RaiseAllPosTo(uint64_t position) {
    uint64_t cur = g_allPos.load();
    while (cur < position && !g_allPos.compare_exchange_weak(cur, position)) {
    }
}

// ---- MessageBase ---------------------------------------------------------------------------

MessageBase::MessageBase() {
    long cur = g_living.load();
    long next;
    do {
        next = (cur < 0 ? 0 : cur) + 1;
    } while (!g_living.compare_exchange_weak(cur, next));
    if (cur <= 0) ClearOverall();
}

MessageBase::~MessageBase() {
    m_position = 0;
    m_total = 0;
    m_shown = false;
    long cur = g_living.load();
    long next;
    do {
        next = cur > 0 ? cur - 1 : 0;
    } while (!g_living.compare_exchange_weak(cur, next));
    if (next == 0) ClearOverall();
}

BOOL MessageBase::Reset() {
    m_position = 0;
    m_total = 0;
    m_shown = false;
    return TRUE;
}

BOOL MessageBase::Start(const wchar_t* text, uint64_t total) {
    SetText(text);
    SetTotal(total);
    return TRUE;
}

BOOL MessageBase::SetTotal(uint64_t total) {
    if (total < 10) return FALSE;
    // Modular arithmetic: a smaller new total takes the difference back out.
    AddAllTotal(total - m_total);
    m_total = total;
    return TRUE;
}

BOOL MessageBase::SetText(const wchar_t* text) {
    m_text = text ? text : L"";
    return TRUE;
}

BOOL MessageBase::Step() {
    if (m_total == 0) return FALSE;
    if (m_position < m_total)
        ++m_position;
    else
        m_position = 0;
    AddAllPos(1);
    // Only a change of the whole percentage is worth a display.
    if ((m_position - 1) * 100 / m_total == m_position * 100 / m_total) return TRUE;
    return SetPos(m_position);
}

BOOL MessageBase::SetPos(uint64_t position) {
    if (position > m_total) return FALSE;
    m_position = position;
    RaiseAllPosTo(position);
    if (!g_throttle.Allows()) return TRUE;
    return Show();
}

uint64_t MessageBase::GetPos() const { return m_position; }
uint64_t MessageBase::GetTotal() const { return m_total; }
double MessageBase::GetFraction() const { return Fraction(m_position, m_total); }
double MessageBase::GetAllFraction() const { return Fraction(GetAllPos(), GetAllTotal()); }

uint64_t MessageBase::GetFractionOf(uint64_t scale) const {
    return static_cast<uint64_t>(GetFraction() * static_cast<double>(scale));
}

uint64_t MessageBase::GetAllFractionOf(uint64_t scale) const {
    return static_cast<uint64_t>(GetAllFraction() * static_cast<double>(scale));
}

std::wstring MessageBase::GetCountText() const { return CountText(m_position, m_total); }
std::wstring MessageBase::GetAllCountText() const { return CountText(GetAllPos(), GetAllTotal()); }

BOOL MessageBase::Show() { return FALSE; }

// ---- MessageMFC ----------------------------------------------------------------------------

MessageMFC::MessageMFC(const wchar_t* text, uint64_t total) {
    if (!g_throttle.IsKnown()) g_throttle.Restart();
    m_text = text ? text : L"";
    if (total >= 10) {
        AddAllTotal(total);
        m_total = total;
    }
    AttachDisplay();
}

MessageMFC::~MessageMFC() { MessageMFC::Reset(); }

BOOL MessageMFC::Reset() {
    if (m_shown) {
        DetachDisplay();
        g_throttle.Forget();
    }
    m_position = 0;
    m_total = 0;
    m_shown = false;
    m_color = 0x8000;
    return TRUE;
}

BOOL MessageMFC::Start(const wchar_t* text, uint64_t total) { return MessageBase::Start(text, total); }

BOOL MessageMFC::StartWithColor(const wchar_t* text, uint64_t total, COLORREF color) {
    SetText(text);
    SetTotal(total);
    SetColor(color);
    return TRUE;
}

BOOL MessageMFC::SetColor(COLORREF color) {
    m_color = color;
    return TRUE;
}

COLORREF MessageMFC::GetColor() const { return m_color; }

// ---- MessageMFC's window side ----------------------------------------------------------------

void MessageMFC::AttachDisplay() {
    if (FindProgressStatusBar()) return;
    KeepCaption();
}

void MessageMFC::KeepCaption() { m_caption.Keep(); }

void MessageMFC::DetachDisplay() {
    // Only the status bar is looked for here: the caption saved at construction is the one to
    // bring back, and saving it again now would keep the progress text in it.
    HWND bar = FindProgressStatusBar();
    if (!bar) {
        // Only a caption this reporter kept is put back: a reporter that began on a status bar
        // which is gone since has nothing to restore.
        if (m_caption.IsKept()) m_caption.Restore();
        return;
    }
    ClearProgressPane(bar, false);
}

BOOL MessageMFC::Show() {
    if (FindProgressStatusBar())
        ShowInStatusBar();
    else
        ShowInCaption();
    return TRUE;
}

BOOL MessageMFC::ShowInCaption() {
    if (!ProgressMainWindow()) return FALSE;
    // A reporter that began on a status bar which is gone since keeps the caption now, before it
    // first writes into it.
    KeepCaption();
    try {
        std::wstring bar(25, L'.');
        if (m_total != 0) {
            const size_t stars = static_cast<size_t>(std::min<uint64_t>(GetAllFractionOf(25), 25));
            std::fill(bar.begin(), bar.begin() + static_cast<std::ptrdiff_t>(stars), L'*');
        }
        const std::wstring tail = L"    " + m_text + L"  " + GetAllCountText() + L"  " + bar + L"  ";
        m_caption.Show(CString(tail));
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    PeekQueue();
    m_shown = true;
    return TRUE;
}

BOOL MessageMFC::ShowInStatusBar() {
    if (!ProgressMainWindowObject()) return FALSE;
    HWND bar = GetProgressStatusBar();
    if (!bar) return FALSE;
    try {
        const std::wstring text = m_text + L"  " + GetAllCountText() + L"  ";
        ProgressPane pane(bar);
        const CRect& r = pane.GetRect();
        if (m_position == 0) PaintFlatFace(pane.GetDC(), r);
        pane.SetText(text.c_str());
        if (m_total > 2) {
            const CRect area = pane.GetBarArea();
            if (m_position == 0) {
                PaintFlatFace(pane.GetDC(), area);
            } else {
                const int top = r.top + 3, bottom = r.bottom - 4;
                const int h = bottom - top;
                const int width = std::max(0, area.Width());
                const int u = static_cast<int>(std::min<uint64_t>(
                    GetAllFractionOf(static_cast<uint64_t>(width)), static_cast<uint64_t>(width)));
                CRect done;
                if (u >= h) {
                    done.SetRect(area.left, top, area.left + u, bottom);
                } else {
                    // Too short for a rounded bar: a u x u mark, centred in the bar's height.
                    const int y = top + (h - u) / 2;
                    done.SetRect(area.left, y, area.left + u, y + u);
                }
                if (h > 0)
                    DrawIndicator(&pane.GetDC(), done, m_color, 5, CSize(1, 1), CSize(100, 100), FALSE);
            }
        }
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    PeekQueue();
    m_shown = true;
    return TRUE;
}
