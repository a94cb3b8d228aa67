// test-link: velviewer variant_metafile_viewer variant_locks_flag
// The viewer's progress display in a main window's caption, driven by a fake clock: the caption
// texts, the throttle, the minimum total, and the caption given back when a message dies, also
// after it showed an empty text at 0 percent, so that repeated small operations leave the
// caption as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <windows.h>

#include <string>

#include "classlib/CArray.h"
#include "tests/support/MainWindowApp.h"
#include "viewer/list/ListFile.h"
#include "viewer/list/Message.h"

namespace {

using mainwindow::MainWindowApp;

DWORD g_now = 500000;
DWORD FakeClock() { return g_now; }

class MessageCaption : public ::testing::Test {
protected:
    void SetUp() override {
        Message::SetClock(&FakeClock);
        g_now += 1000;
    }
    void TearDown() override { Message::SetClock(nullptr); }
    MainWindowApp m_window{L"Kalvo", nullptr, false};
};

const std::wstring kSquare = L"■";
std::wstring Squares(int n) {
    std::wstring s;
    for (int i = 0; i < n; ++i) s += kSquare;
    return s;
}

TEST(CaptionProgressText, Table) {
    struct Case {
        const wchar_t* text;
        int position, total, percent;
        std::wstring expected;
    } cases[] = {
        {L"", 0, 1200, 0, L"  "},
        {L"", 59, 1200, 5, L"  (59/1200)  " + Squares(1)},
        {L"作業", 0, 10, 0, L"作業  "},
        {L"作業", 3, 10, 40, L"作業  (3/10)  " + Squares(8)},
        {L"x", 99, 100, 100, L"x  (99/100)  " + Squares(20)},
        {L"x", 1, 100, 4, L"x  (1/100)  "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptionProgressText(c.text, c.position, c.total, c.percent).str(), c.expected)
            << c.position;
}

TEST_F(MessageCaption, EmptyTextWithATotalOf1200) {
    {
        Message m;
        ASSERT_TRUE(m.SetTotal(1200, 0x8000));
        EXPECT_EQ(m_window.Caption(), L"Kalvo" + std::wstring(3, L' ') + L"  ");
        // 5 percent is reached at position 59; without 100 ms since the last display, nothing.
        for (int i = 0; i < 59; ++i) m.Step();
        EXPECT_EQ(m.GetPercent(), 5);
        EXPECT_EQ(m_window.Caption(), L"Kalvo     ");
        // The next percentage (6) is no multiple of 5: the caption stays.
        g_now += 100;
        for (int i = 0; i < 12; ++i) m.Step();
        EXPECT_EQ(m.GetPercent(), 6);
        EXPECT_EQ(m_window.Caption(), L"Kalvo     ");
        // At 10 percent (position 119) with the throttle open: the count and two squares.
        for (int i = 0; i < 47; ++i) m.Step();
        g_now += 100;
        m.Step();
        EXPECT_EQ(m.GetPercent(), 10);
        EXPECT_EQ(m_window.Caption(), L"Kalvo   " + std::wstring(L"  (119/1200)  ") + Squares(2));
        EXPECT_DOUBLE_EQ(m.GetRatio(), 119.0 / 1200.0);
    }
    EXPECT_EQ(m_window.Caption(), L"Kalvo") << "the caption comes back when the message dies";
}

TEST_F(MessageCaption, BelowTheMinimumTotalNothingShows) {
    {
        Message m;
        m.SetMinimumTotal(1000);
        ASSERT_TRUE(m.SetTextTotal(L"", 10, 0x8000));
        for (int i = 0; i < 10; ++i) {
            g_now += 200;
            m.Step();
        }
        EXPECT_EQ(m_window.Caption(), L"Kalvo");
        EXPECT_FALSE(m.WasShown());
    }
    EXPECT_EQ(m_window.Caption(), L"Kalvo");
}

TEST_F(MessageCaption, RepeatedSmallListOperationsLeaveTheCaption) {
    CStringArray items;
    for (const wchar_t* s : {L"b", L"a", L"b", L"c"}) items.Add(s);
    for (int round = 0; round < 3; ++round) {
        g_now += 500;
        RemoveDuplicatesCounted(items);
        g_now += 500;
        SortStringsCounted(items);
    }
    EXPECT_EQ(m_window.Caption(), L"Kalvo");
    ASSERT_EQ(items.GetSize(), 3);
    EXPECT_EQ(items[0], CString(L"a"));
}

TEST_F(MessageCaption, AShownEmptyMessageAtZeroPercentIsClearedWhenItDies) {
    {
        Message m;
        ASSERT_TRUE(m.SetTotal(5, 0x8000));  // minimum total 1: shown, at 0 percent, empty text
        EXPECT_TRUE(m.WasShown());
        EXPECT_NE(m_window.Caption(), L"Kalvo");
    }
    EXPECT_EQ(m_window.Caption(), L"Kalvo");
}

TEST_F(MessageCaption, TextsCountsAndLimits) {
    Message m(L"読み込み中");
    EXPECT_EQ(m_window.Caption(), L"Kalvo   読み込み中  ");
    EXPECT_EQ(Message::GetLivingCount(), 1);
    {
        Message inner;
        EXPECT_EQ(Message::GetLivingCount(), 2);
    }
    EXPECT_EQ(Message::GetLivingCount(), 1);

    EXPECT_DOUBLE_EQ(m.GetRatio(), 0.0) << "no total";
    EXPECT_FALSE(m.Step());
    EXPECT_FALSE(m.SetPosition(3));
    EXPECT_FALSE(m.SetTotalOnly(0));
    EXPECT_TRUE(m.SetTotalOnly(4));
    EXPECT_EQ(m.GetTotal(), 4);

    ASSERT_TRUE(m.SetTotal(4, 0x8000));
    g_now += 100;
    EXPECT_TRUE(m.SetPosition(3));  // (3 + 1) x 100 / 4
    EXPECT_EQ(m.GetPercent(), 100);
    EXPECT_FALSE(m.SetPosition(1)) << "nothing after 100 percent";
    // A step at 100 percent shows nothing; past the total a step starts again from 0.
    EXPECT_FALSE(m.Step());
    EXPECT_TRUE(m.Step());
    EXPECT_EQ(m.GetPosition(), 0);
    EXPECT_EQ(m.GetPercent(), 25);

    EXPECT_TRUE(m.Clear());
    EXPECT_EQ(m_window.Caption(), L"Kalvo");
    EXPECT_DOUBLE_EQ(m.GetRatio(), 0.0);
}

// A text given by assignment shows and stays shown: the copy the assignment returns is not
// counted among the living messages and, dying at the end of the statement, leaves the display
// to the message it was copied from.
TEST_F(MessageCaption, AssignedTextStaysShownPastItsCopy) {
    {
        Message m;
        ASSERT_EQ(Message::GetLivingCount(), 1);
        m = CString(L"集計中");
        EXPECT_EQ(m_window.Caption(), L"Kalvo   集計中  ");
        EXPECT_EQ(m.GetText(), CString(L"集計中"));
        EXPECT_EQ(Message::GetLivingCount(), 1);
        {
            Message copy = (m = CString(L"次"));
            EXPECT_EQ(copy.GetText(), CString(L"次"));
            EXPECT_TRUE(copy.WasShown());
            EXPECT_EQ(Message::GetLivingCount(), 1);
        }
        EXPECT_EQ(m_window.Caption(), L"Kalvo   次  ");
        EXPECT_EQ(Message::GetLivingCount(), 1);
        {
            Message next;
            EXPECT_EQ(Message::GetLivingCount(), 2) << "the count stayed right for the next message";
        }
    }
    EXPECT_EQ(m_window.Caption(), L"Kalvo");
    EXPECT_EQ(Message::GetLivingCount(), 0);
}

TEST_F(MessageCaption, InfoShowsAndWaits) {
    Message m;
    // Measured with the performance counter: the tick count is refreshed only now and then, and
    // on a busy machine it can come short by more than the margin.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m.Info(L"注意", 200));
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                  .count(),
              180);
    EXPECT_EQ(m_window.Caption(), L"Kalvo   注意  ");
}

TEST(MessageWithoutWindow, ShowsNothingAndCountsStill) {
    Message m(L"text");
    EXPECT_FALSE(m.Show());
    EXPECT_FALSE(m.WasShown());
    EXPECT_TRUE(m.SetTotalOnly(10));
    m.Step();
    EXPECT_EQ(m.GetPosition(), 1);
    EXPECT_EQ(m.GetPercent(), 20);
}

}  // namespace
