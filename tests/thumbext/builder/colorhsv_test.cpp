// Colour type: conversions, the background tints of the thumbnail kinds, greys, alpha.
// test-link: velthumb
#include <gtest/gtest.h>

#include <windows.h>

#include "thumbext/builder/ColorHSV.h"

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Hue in degrees 0 to 359, saturation and value 0 to 255, as the expected cases below use them.
struct Hsv {
    int h, s, v;
};

// Checks all three components and tags every failure with `what`, so a failing case shows which
// stage (the original or the returned copy) went wrong.
void ExpectHsv(const Hsv& want, const ColorHSV& c, const char* what) {
    EXPECT_EQ(want.h, c.GetHue()) << what;
    EXPECT_EQ(want.s, c.GetSaturation()) << what;
    EXPECT_EQ(want.v, c.GetValue()) << what;
}
}  // namespace

// Expected values follow max/min HSV. For RGB(100, 50, 25) the value is 100 and the saturation is
// (100 - 25) * 255 / 100 = 191.25, kept as 191. Red is the largest, so the hue is 60 * (50 - 25) /
// 75 = 20.
TEST(ColorHSV, ConversionFromColorRef) {
    struct Case {
        COLORREF rgb;
        Hsv hsv;
    } cases[] = {
        {RGB(0, 0, 0), {0, 0, 0}},           {kWhite, {0, 0, 255}},
        {RGB(255, 0, 0), {0, 255, 255}},     {RGB(0, 255, 0), {120, 255, 255}},
        {RGB(0, 0, 255), {240, 255, 255}},   {RGB(255, 255, 0), {60, 255, 255}},  // red wins a tie with green
        {RGB(0, 255, 255), {180, 255, 255}},  // green wins a tie with blue
        {RGB(255, 0, 255), {300, 255, 255}}, {RGB(240, 240, 240), {0, 0, 240}},
        {RGB(255, 0, 1), {359, 255, 255}},   // 359.76 truncates
        {RGB(10, 20, 30), {210, 170, 30}},   // saturation 170.0 exactly
        {RGB(100, 50, 25), {20, 191, 100}},  // saturation 191.25 truncates
    };
    for (const auto& c : cases) {
        ColorHSV x(c.rgb);
        ExpectHsv(c.hsv, x, "from rgb");
    }
}

TEST(ColorHSV, PrimaryAndSecondaryColoursRoundTrip) {
    const COLORREF colours[] = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255), RGB(255, 255, 0),
                                RGB(0, 255, 255), RGB(255, 0, 255), RGB(128, 0, 0), RGB(0, 0, 128)};
    // Only these exact channel values are claimed to come back unchanged; other colours can lose a
    // step to truncation.
    for (COLORREF c : colours) EXPECT_EQ(c, ColorHSV(c).ToColorRef()) << std::hex << c;
}

TEST(ColorHSV, ThumbnailBackgroundTints) {
    // The window colour turned by the kinds' amounts: CSV 270, text 180, shell-extension kinds 90.
    struct Case {
        COLORREF base;
        int turn;
        Hsv hsv;
        COLORREF tint;
    } cases[] = {
        {kWhite, 270, {270, 20, 255}, RGB(245, 235, 255)},
        {kWhite, 180, {180, 20, 255}, RGB(235, 255, 255)},
        {kWhite, 90, {90, 20, 255}, RGB(245, 255, 235)},
        {RGB(240, 240, 240), 270, {270, 20, 240}, RGB(230, 221, 240)},
        {RGB(0, 0, 0), 90, {90, 255, 20}, RGB(10, 20, 0)},
        {RGB(255, 0, 0), 180, {180, 255, 255}, RGB(0, 255, 255)},
    };
    for (const auto& c : cases) {
        ColorHSV x(c.base);
        // Both the object and the returned copy must hold the turned colour. For white turned by
        // 270, the saturation lifted to 20 gives a minimum channel of 235, and hue 270 sits midway
        // between blue and magenta, giving RGB(245, 235, 255).
        ColorHSV copy = x.TurnHue(c.turn);
        ExpectHsv(c.hsv, x, "turned");
        ExpectHsv(c.hsv, copy, "copy");
        EXPECT_EQ(c.tint, x.ToColorRef()) << std::hex << c.base << " turned " << std::dec << c.turn;
    }
}

TEST(ColorHSV, HueTurnsWrapBothWays) {
    struct Case {
        COLORREF base;
        int turn;
        int hue;
    } cases[] = {
        {RGB(0, 0, 255), 200, 80},  {RGB(0, 0, 255), -300, 300}, {RGB(0, 0, 255), -360, 240},
        {RGB(0, 0, 255), 360, 240}, {RGB(255, 0, 0), -1, 359},   {RGB(255, 0, 0), 0, 0},
    };
    // Turns wrap modulo 360 in both directions: 240 + 200 = 440 wraps to 80, and 240 - 300 = -60
    // wraps to 300.
    for (const auto& c : cases) {
        ColorHSV x(c.base);
        x.TurnHue(c.turn);
        EXPECT_EQ(c.hue, x.GetHue()) << c.turn;
        EXPECT_EQ(255, x.GetSaturation());
    }
    ColorHSV y(kWhite);
    y.SetHue(725);
    EXPECT_EQ(5, y.GetHue());
    y.SetHue(-1);  // taken as 65535
    // 65535 - 182 * 360 = 15.
    EXPECT_EQ(15, y.GetHue());
}

// By these cases, setting a hue raises a saturation below 20 to 20. A value below 20 becomes value
// 20 at full saturation.
TEST(ColorHSV, SetHueLiftsWashedOutAndDarkColours) {
    struct Case {
        COLORREF base;
        Hsv after;
    } cases[] = {
        {RGB(250, 250, 255), {100, 20, 255}},  // saturation 5 rises to 20
        {RGB(19, 19, 19), {100, 255, 20}},     // too dark: full saturation at value 20
        {RGB(0, 0, 19), {100, 255, 20}},
        {RGB(20, 20, 20), {100, 20, 20}},   // value 20 is dark enough already
        {RGB(0, 0, 200), {100, 255, 200}},  // unchanged but for the hue
    };
    for (const auto& c : cases) {
        ColorHSV x(c.base);
        x.SetHue(100);
        ExpectHsv(c.after, x, "set hue");
    }
}

// By these cases, the amount is first read as 16 bits and limited to ±255. When value leaves
// 0..255 it is clamped, and saturation moves by twice the whole amount, not just the excess.
// Upward shifts lower saturation; downward shifts raise it, then it is clamped to 0..255.
TEST(ColorHSV, ShiftValue) {
    struct Case {
        COLORREF base;
        int amount;
        Hsv after;
    } cases[] = {
        {RGB(100, 50, 25), 50, {20, 191, 150}},
        {RGB(100, 50, 25), 155, {20, 191, 255}},  // exactly to the top
        {RGB(100, 50, 25), 156, {20, 0, 255}},    // past it: saturation gives way (191 - 312 < 0)
        {RGB(200, 100, 0), 60, {30, 135, 255}},   // 255 - 120
        {RGB(100, 50, 25), -100, {20, 191, 0}},   // exactly to the bottom
        {RGB(100, 50, 25), -30, {20, 191, 70}},
        {RGB(100, 50, 25), -101, {20, 255, 0}},   // past it: saturation rises, limited to 255
        {RGB(100, 100, 100), -110, {0, 220, 0}},  // 0 + 220
        {RGB(100, 50, 25), 0, {20, 191, 100}},
        {RGB(100, 50, 25), 1000, {20, 0, 255}},          // limited to 255 steps
        {RGB(100, 50, 25), 65536 + 10, {20, 191, 110}},  // taken as a 16-bit amount
        {RGB(100, 50, 25), -32768, {20, 255, 0}},
    };
    for (const auto& c : cases) {
        ColorHSV x(c.base);
        ColorHSV copy = x.ShiftValue(c.amount);
        ExpectHsv(c.after, x, "shifted");
        ExpectHsv(c.after, copy, "copy");
    }
}

TEST(ColorHSV, EveryGreyRoundTripsWithItsAlpha) {
    const BYTE alphas[] = {0x00, 0x01, 0x7F, 0xFF};
    for (BYTE a : alphas) {
        // ASSERT stops at the first failing grey instead of reporting up to 1024 failures.
        for (int g = 0; g <= 255; ++g) {
            // The alpha byte sits above the RGB bytes in the top 8 bits of the COLORREF.
            const COLORREF c = RGB(g, g, g) | static_cast<COLORREF>(a) << 24;
            ColorHSV x(c);
            ASSERT_EQ(0, x.GetSaturation()) << g;
            ASSERT_EQ(c, x.ToColorRef()) << g << " alpha " << int(a);
        }
    }
}

TEST(ColorHSV, AlphaSurvivesEveryOperation) {
    const COLORREF c = RGB(12, 200, 99) | 0xA5000000u;
    ColorHSV x(c);
    EXPECT_EQ(0xA5, x.GetAlpha());
    EXPECT_EQ(0xA5u, x.TurnHue(90).ToColorRef() >> 24);
    EXPECT_EQ(0xA5u, x.SetHue(10).ToColorRef() >> 24);
    EXPECT_EQ(0xA5u, x.ShiftValue(300).ToColorRef() >> 24);
    EXPECT_EQ(0xA5u, x.ShiftValue(-300).ToColorRef() >> 24);
    // The same tint as white turned by 270 in ThumbnailBackgroundTints, with the alpha byte kept
    // on top.
    EXPECT_EQ(0xA5000000u | RGB(245, 235, 255), ColorHSV(kWhite | 0xA5000000u).TurnHue(270).ToColorRef());
    // A default-constructed colour is black with alpha 0, so its COLORREF is exactly 0.
    EXPECT_EQ(0, ColorHSV().GetAlpha());
    EXPECT_EQ(0u, ColorHSV().ToColorRef());
}
