// test-link: velcore variant_locks_flag
// The throttle both progress displays share, on a fake clock: the interval, a throttle that knows
// no display yet, the tick count's wrap, a clock set back, and opening and forgetting.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "services/progress/DisplayThrottle.h"
#include "services/progress/TickClock.h"

namespace {

// The throttle reads this fake tick through FakeNow, so each ask sets it before calling Allows.
DWORD g_now = 0;
DWORD FakeNow() { return g_now; }

class DisplayThrottleTest : public ::testing::Test {
protected:
    // TearDown puts back the tick function saved here, so later tests read the real clock again.
    void SetUp() override { m_previous = SetTickFunction(&FakeNow); }
    void TearDown() override { SetTickFunction(m_previous); }
    TickFunction m_previous = nullptr;
};

TEST_F(DisplayThrottleTest, LetsADisplayThroughOncePerInterval) {
    struct Ask {
        DWORD tick;
        bool allowed;
    };
    struct Case {
        const char* what;
        bool known;
        DWORD last;
        std::vector<Ask> asks;
    } cases[] = {
        {"knowing none, the first goes through; then the interval counts from it",
         false,
         0,
         {{5000, true}, {5099, false}, {5100, true}, {5150, false}}},
        {"a display known at tick 0 counts like any other", true, 0, {{50, false}, {100, true}}},
        {"close across the tick count's wrap", true, 0xFFFFFFC0u, {{0x10, false}, {0x24, true}}},
        {"a clock set back is close to the last display", true, 5000, {{4950, false}, {4900, true}}},
    };
    // In the wrap case the last display is at 0xFFFFFFC0: at 0x10 only 0x50 (80) ticks have
    // passed, and at 0x24 exactly 0x64 (100), the interval.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayThrottle throttle(100);
        if (c.known) throttle.SetLast(c.last);
        for (const Ask& a : c.asks) {
            g_now = a.tick;
            EXPECT_EQ(throttle.Allows(), a.allowed) << a.tick;
        }
    }
}

TEST_F(DisplayThrottleTest, OpeningLetsTheNextThroughAndForgettingKnowsNone) {
    // 6910 is 7010 minus the 100-tick interval, so after Open the next ask is due at once.
    DisplayThrottle throttle(100, 7000);
    EXPECT_TRUE(throttle.IsKnown());
    g_now = 7010;
    throttle.Open();
    EXPECT_EQ(throttle.GetLast(), 6910u);
    EXPECT_TRUE(throttle.Allows());
    EXPECT_FALSE(throttle.Allows());

    // After Forget the throttle knows no display, so the next ask goes through and records 7010.
    throttle.Forget();
    EXPECT_FALSE(throttle.IsKnown());
    EXPECT_TRUE(throttle.Allows());
    EXPECT_EQ(throttle.GetLast(), 7010u);

    g_now = 8000;
    // Restart counts the interval from 8000, so 8099 is one tick short.
    throttle.Restart();
    g_now = 8099;
    EXPECT_FALSE(throttle.Allows());
}

}  // namespace
