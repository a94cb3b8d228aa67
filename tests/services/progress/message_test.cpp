// test-link: velcore variant_locks_flag
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "services/progress/Message.h"
#include "tests/services/progress/CountingReporter.h"

namespace {

// A reporter that records what the counting asks of the display. This program has no main
// window, so a display shows nothing.
using Probe = CountingReporter;

// Each case starts with no reporter alive, as a program does between operations.
class MessageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, MessageBase::GetLivingCount()); }
    void TearDown() override { EXPECT_EQ(0, MessageBase::GetLivingCount()); }
};

}  // namespace

TEST_F(MessageTest, ATotalBelowTenCountsAsNone) {
    Probe p(L"small", 5);
    EXPECT_EQ(0u, p.GetTotal());
    EXPECT_FALSE(p.Step());
    EXPECT_EQ(0u, p.GetPos());
    EXPECT_EQ(0, p.shows);
    EXPECT_FALSE(p.SetTotal(9));
    EXPECT_TRUE(p.SetTotal(10));
    EXPECT_EQ(L"( 0 / 10 )", p.GetAllCountText());
}

TEST_F(MessageTest, StepsRunToTheTotalThenWrapAndDisplaysComeAtMostEvery100ms) {
    Probe p(L"hundred", 100);
    Sleep(150);  // well past any earlier display (the tick count moves in ~16 ms steps)
    const ULONGLONG start = GetTickCount64();
    for (uint64_t i = 1; i <= 100; ++i) {
        EXPECT_TRUE(p.Step());
        ASSERT_EQ(i, p.GetPos());
    }
    // Every step changed the whole percentage, so every one asked for a display...
    EXPECT_EQ(100, p.setPosCalls);
    // ...but a quick loop gets the first and hardly any other.
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_GE(p.shows, 1);
    EXPECT_LE(static_cast<ULONGLONG>(p.shows), 1 + took / 100);
    const int shown = p.shows;
    EXPECT_TRUE(p.Step());
    EXPECT_EQ(0u, p.GetPos());
    Sleep(150);
    p.Step();
    EXPECT_EQ(shown + 1, p.shows);
    EXPECT_EQ(L"( 102 / 100 )", p.GetAllCountText());
}

TEST_F(MessageTest, StepsThatKeepTheWholePercentageDoNotAskForADisplay) {
    Probe p(L"thousand", 1000);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(p.Step());
    EXPECT_EQ(1, p.setPosCalls);  // at position 10, 1 %
    EXPECT_EQ(10u, p.GetPos());
}

TEST_F(MessageTest, SetPosBeyondTheTotalChangesNothing) {
    Probe p(L"ten", 10);
    EXPECT_TRUE(p.SetPos(3));
    EXPECT_EQ(L"( 3 / 10 )", p.GetCountText());
    EXPECT_FALSE(p.SetPos(11));
    EXPECT_EQ(3u, p.GetPos());
    EXPECT_DOUBLE_EQ(0.3, p.GetFraction());
    EXPECT_EQ(7u, p.GetFractionOf(25));
    // The overall position only ever rises.
    EXPECT_TRUE(p.SetPos(1));
    EXPECT_EQ(L"( 3 / 10 )", p.GetAllCountText());
    EXPECT_EQ(L"( 1 / 10 )", p.GetCountText());
}

TEST_F(MessageTest, OverallTotalsLastUntilTheLastReporterDies) {
    {
        Probe first(L"first", 100);
        {
            Probe second(L"second", 50);
            EXPECT_EQ(L"( 0 / 150 )", first.GetAllCountText());
            EXPECT_EQ(L"( 0 / 50 )", second.GetCountText());
            second.SetPos(40);
            EXPECT_DOUBLE_EQ(40.0 / 150.0, first.GetAllFraction());
        }
        EXPECT_EQ(L"( 40 / 150 )", first.GetAllCountText());
        EXPECT_EQ(1, MessageBase::GetLivingCount());
    }
    Probe after(L"after", 0);
    EXPECT_EQ(L"( 0 / 0 )", after.GetAllCountText());
    EXPECT_EQ(0u, after.GetAllFractionOf(25));
}

TEST_F(MessageTest, ALivingCountSetToZeroMakesTheNextReporterStartAfresh) {
    Probe outer(L"outer", 100);
    outer.SetPos(20);
    // What the file opener does before it makes its own reporter.
    MessageBase::SetLivingCount(0);
    {
        Probe inner(L"::Open_File ...", 30);
        EXPECT_EQ(L"( 0 / 30 )", inner.GetAllCountText());
        EXPECT_EQ(1, MessageBase::GetLivingCount());
    }
    // The count never goes below 0, so the outer reporter's end leaves it at 0.
    EXPECT_EQ(0, MessageBase::GetLivingCount());
}

TEST_F(MessageTest, ResetClearsTheReporterButNotTheOverallValues) {
    Probe p(L"reset", 20);
    p.StartWithColor(L"again", 40, RGB(1, 2, 3));
    EXPECT_EQ(RGB(1, 2, 3), p.GetColor());
    EXPECT_EQ(L"( 0 / 40 )", p.GetAllCountText());
    p.SetPos(5);
    EXPECT_TRUE(p.Reset());
    EXPECT_EQ(0u, p.GetPos());
    EXPECT_EQ(0u, p.GetTotal());
    EXPECT_EQ(COLORREF(0x8000), p.GetColor());
    EXPECT_EQ(L"( 5 / 40 )", p.GetAllCountText());
    EXPECT_TRUE(p.Start(L"later", 10));
    EXPECT_EQ(L"( 5 / 50 )", p.GetAllCountText());
}

TEST_F(MessageTest, ReportersOnManyThreadsKeepTheSharedCountsConsistent) {
    // Inside the extension reporters run on the shell's threads at the same time.
    const int kThreads = 8, kRounds = 2000;
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    {
        Probe holder(L"holder", 10);  // keeps the overall values alive throughout
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([&] {
                ++ready;
                while (ready.load() < kThreads) {
                }
                for (int i = 0; i < kRounds; ++i) {
                    Probe p(L"worker", 10);
                    p.Step();
                }
            });
        for (auto& w : workers) w.join();
        EXPECT_EQ(1, MessageBase::GetLivingCount());
        const std::wstring want = L"( " + std::to_wstring(kThreads * kRounds) + L" / " +
                                  std::to_wstring(10 + 10 * kThreads * kRounds) + L" )";
        EXPECT_EQ(want, holder.GetAllCountText());
    }
}

TEST(MessageBase, TheBaseReporterShowsNothing) {
    struct Bare : MessageBase {
    } bare;
    EXPECT_FALSE(bare.Show());
    EXPECT_EQ(1, MessageBase::GetLivingCount());
}
