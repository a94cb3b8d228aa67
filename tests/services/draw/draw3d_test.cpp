// test-link: velcore variant_locks_kernel
// 3-D drawing with and without GDI+, checked on the pixels of device-independent bitmaps.
// Whether GDI+ may be used is read once per process from the settings, so every drawing case
// runs in a child copy of this program whose stores (registry form, below a scratch key) hold
// the "GDIPlus"/"UseGDIPlus" values of one row of the settings table.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "classlib/AppCore.h"
#include "classlib/Gdi.h"
#include "services/draw/Draw3D.h"
#include "services/draw/UseGdiPlus.h"
#include "tests/support/ChildTests.h"

namespace {

using childtests::EnvVar;

const wchar_t kKeyVar[] = L"VEL_DRAW3D_KEY";
const wchar_t kExpectVar[] = L"VEL_DRAW3D_GDIPLUS";
const wchar_t kAppName[] = L"Draw3DTestApp";

std::wstring Hex(COLORREF c) {
    wchar_t buf[16];
    wsprintfW(buf, L"%06X", static_cast<unsigned>(c));
    return buf;
}

// ---- a 32-bit top-down DIB section selected into a memory context ----

const COLORREF kMarker = RGB(1, 2, 3);

class Canvas {
public:
    Canvas(int width, int height) : m_width(width), m_height(height) {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_bitmap.reset(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        m_bits = static_cast<DWORD*>(bits);
        dc.CreateCompatibleDC(nullptr);
        m_old = dc.SelectObject(m_bitmap.get());
        Clear();
    }
    ~Canvas() {
        dc.SelectObject(m_old);
        dc.DeleteDC();
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void Clear() {
        GdiFlush();
        for (int i = 0; i < m_width * m_height; ++i) m_bits[i] = 0x00010203;  // kMarker as BGRX
    }
    COLORREF At(int x, int y) const {
        GdiFlush();
        const DWORD v = m_bits[y * m_width + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    int Changed() const {
        GdiFlush();
        int n = 0;
        for (int i = 0; i < m_width * m_height; ++i) n += (m_bits[i] & 0xFFFFFF) != 0x00010203;
        return n;
    }

    CDC dc;

private:
    int m_width, m_height;
    UniqueGdi<HBITMAP> m_bitmap;
    HBITMAP m_old = nullptr;
    DWORD* m_bits = nullptr;
};

int ChannelGap(COLORREF a, COLORREF b) {
    int d = std::abs(GetRValue(a) - GetRValue(b));
    d = std::max(d, std::abs(GetGValue(a) - GetGValue(b)));
    return std::max(d, std::abs(GetBValue(a) - GetBValue(b)));
}

int Luma(COLORREF c) { return GetRValue(c) * 3 + GetGValue(c) * 6 + GetBValue(c); }

// The colour a linear gradient from c1 at `from` to c2 at `to` has at the centre of pixel (x, y).
COLORREF GradientAt(COLORREF c1, COLORREF c2, POINT from, POINT to, int x, int y) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    double t = ((x + 0.5 - from.x) * dx + (y + 0.5 - from.y) * dy) / (dx * dx + dy * dy);
    t = std::min(1.0, std::max(0.0, t));
    auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return RGB(mix(GetRValue(c1), GetRValue(c2)), mix(GetGValue(c1), GetGValue(c2)),
               mix(GetBValue(c1), GetBValue(c2)));
}

#define EXPECT_COLOR(canvas, x, y, want) \
    EXPECT_EQ(Hex((canvas).At(x, y)), Hex(want)) << "at (" << (x) << ", " << (y) << ")"
#define EXPECT_NEAR_COLOR(canvas, x, y, want, tol)      \
    EXPECT_LE(ChannelGap((canvas).At(x, y), want), tol) \
        << "at (" << (x) << ", " << (y) << "): " << Hex((canvas).At(x, y)) << " vs " << Hex(want)

const COLORREF kColor = RGB(200, 120, 60);
const int kGradientTolerance = 6;

// ---- colour helpers (no settings involved) ----

TEST(ColorHelpers, PerChannelRules) {
    struct Row {
        COLORREF in, plus15, plus63, half, twoThirds;
    } rows[] = {
        {RGB(0, 0, 0), RGB(15, 15, 15), RGB(63, 63, 63), RGB(0, 0, 0), RGB(0, 0, 0)},
        {RGB(240, 241, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(120, 120, 127), RGB(160, 160, 170)},
        {RGB(192, 193, 1), RGB(207, 208, 16), RGB(255, 255, 64), RGB(96, 96, 0), RGB(128, 128, 0)},
        {RGB(200, 120, 60), RGB(215, 135, 75), RGB(255, 183, 123), RGB(100, 60, 30), RGB(133, 80, 40)},
        // the byte above the three channels is not a channel
        {0x12000000 | RGB(10, 20, 30), RGB(25, 35, 45), RGB(73, 83, 93), RGB(5, 10, 15), RGB(6, 13, 20)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(Hex(r.in));
        EXPECT_EQ(Hex(ColorPlus15(r.in)), Hex(r.plus15));
        EXPECT_EQ(Hex(ColorPlus63(r.in)), Hex(r.plus63));
        EXPECT_EQ(Hex(ColorHalf(r.in)), Hex(r.half));
        EXPECT_EQ(Hex(ColorTwoThirds(r.in)), Hex(r.twoThirds));
    }
}

TEST(ColorHelpers, BevelColorLayers) {
    const COLORREF c = kColor, p63 = ColorPlus63(c), p15 = ColorPlus15(c), h = ColorHalf(c),
                   tt = ColorTwoThirds(c);
    struct Row {
        int style;
        COLORREF k1, k5, k2, k4;
    } rows[] = {
        {5, p63, h, p15, tt},    {10, h, p63, tt, p15}, {6, h, h, tt, tt},
        {9, p63, p63, p15, p15}, {0, c, c, c, c},       {7, c, c, c, c},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.style);
        EXPECT_EQ(Hex(BevelColor(c, r.style, 1)), Hex(r.k1));
        EXPECT_EQ(Hex(BevelColor(c, r.style, 5)), Hex(r.k5));
        EXPECT_EQ(Hex(BevelColor(c, r.style, 2)), Hex(r.k2));
        EXPECT_EQ(Hex(BevelColor(c, r.style, 4)), Hex(r.k4));
        EXPECT_EQ(Hex(BevelColor(c, r.style, 3)), Hex(c));
        EXPECT_EQ(Hex(BevelColor(c, r.style, 0)), Hex(c));
        EXPECT_EQ(Hex(BevelColor(c, r.style, 6)), Hex(c));
    }
}

TEST(UseGdiPlusModule, ShutDownAtExitOnlyInsideTheProgram) {
    // This test program is an executable, so its static objects die outside the loader.
    EXPECT_TRUE(GdiPlusCodeIsInProgram());
}

// ---- the settings table: each row runs the drawing cases in a child process ----

class ScratchKey {
public:
    explicit ScratchKey(int row) {
        m_path = L"Software\\VelmoraTest\\draw3d_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                 std::to_wstring(row);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    }
    ~ScratchKey() {
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\VelmoraTest");  // only when empty
    }
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;

    // HKCU\Software\<registry key>\<store>\GDIPlus "UseGDIPlus"
    void Set(const std::wstring& store, DWORD value) {
        UniqueRegKey k;
        const std::wstring key = m_path + L"\\" + store + L"\\GDIPlus";
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, k.put(),
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(k.get(), L"UseGDIPlus", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
        k.reset();
    }
    // The application's registry key: the path below "Software\".
    std::wstring AppKey() const { return m_path.substr(wcslen(L"Software\\")); }

private:
    std::wstring m_path;
};

// Runs the child cases with the given environment; the child's exit code (0 = all passed).
int RunChildCases(const std::wstring& appKey, bool expectGdiPlus) {
    return childtests::RunChildTests(L"Draw3DChild.*",
                                     {{kKeyVar, appKey}, {kExpectVar, expectGdiPlus ? L"1" : L"0"}});
}

TEST(Draw3DSettings, GdiPlusIsUsedUnlessBothStoresSayZero) {
    struct Row {
        const char* what;
        int product;  // -1: no value (default 1)
        int program;
        bool gdiPlus;
    } rows[] = {
        {"no values", -1, -1, true},      {"both 1", 1, 1, true},  {"program store 0", 1, 0, true},
        {"product store 0", 0, -1, true}, {"both 0", 0, 0, false},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ScratchKey key(n++);
        if (r.product >= 0) key.Set(L"Velmora", static_cast<DWORD>(r.product));
        if (r.program >= 0) key.Set(kAppName, static_cast<DWORD>(r.program));
        EXPECT_EQ(RunChildCases(key.AppKey(), r.gdiPlus), 0);
    }
}

// ---- the child cases ----

class Draw3DChild : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring key = EnvVar(kKeyVar);
        if (key.empty()) GTEST_SKIP() << "runs in a child process with its own settings";
        m_gdiPlus = EnvVar(kExpectVar) == L"1";
        ReadSettingsOnce(key);
    }

    // The stores read the application's registry key; the switch keeps what it read.
    static void ReadSettingsOnce(const std::wstring& key) {
        static bool done = false;
        if (done) return;
        done = true;
        CWinApp app(kAppName);
        app.SetRegistryKey(key.c_str());
        UseGdiPlus::IsAllowed();
    }

    bool m_gdiPlus = false;
};

TEST_F(Draw3DChild, SwitchFollowsTheSettings) {
    EXPECT_EQ(UseGdiPlus::IsAllowed() != FALSE, m_gdiPlus);
    EXPECT_EQ(IsGdiPlusOn() != FALSE, m_gdiPlus);
    // Without permission GDI+ is never started, not even by drawing.
    Canvas c(20, 20);
    DrawIndicator(&c.dc, CRect(0, 0, 20, 20), kColor, 5, CSize(1, 1), CSize(1, 1), FALSE);
    EXPECT_EQ(UseGdiPlus::IsStarted() != FALSE, m_gdiPlus);
}

// The thumbnail builder's frame: style 5, edge (1, 1), corner (1, 1), fill FALSE.
TEST_F(Draw3DChild, ThumbnailFrame) {
    Canvas c(90, 30);
    EXPECT_TRUE(DrawIndicator(&c.dc, CRect(0, 0, 90, 30), kColor, 5, CSize(1, 1), CSize(1, 1), FALSE));
    if (m_gdiPlus) {
        // The rectangle less one pixel, in the inner gradient, running top to bottom. (The
        // rounded fill's bands reach half a pixel further right and down, so only the top and
        // left ring stay as they were.)
        EXPECT_COLOR(c, 45, 0, kMarker);
        EXPECT_COLOR(c, 0, 15, kMarker);
        const POINT from{0, 0}, to{0, 30};
        for (int y : {2, 8, 15, 22, 27}) {
            for (int x : {3, 45, 86})
                EXPECT_NEAR_COLOR(c, x, y,
                                  GradientAt(ColorPlus15(kColor), ColorTwoThirds(kColor), from, to, x, y),
                                  kGradientTolerance);
        }
    } else {
        // The five-layer rounded bevel with its face: light top and left, dark bottom and right.
        EXPECT_COLOR(c, 45, 15, kColor);
        EXPECT_COLOR(c, 0, 15, ColorPlus63(kColor));
        EXPECT_COLOR(c, 1, 15, ColorPlus15(kColor));
        EXPECT_COLOR(c, 45, 0, ColorPlus63(kColor));
        EXPECT_COLOR(c, 88, 15, ColorHalf(kColor));
        EXPECT_COLOR(c, 87, 15, ColorTwoThirds(kColor));
        EXPECT_COLOR(c, 45, 28, ColorHalf(kColor));
        EXPECT_COLOR(c, 89, 15, kMarker);
    }
}

// The progress bar: corner (100, 100) on a rectangle 40 high becomes a pill of height 40.
TEST_F(Draw3DChild, PillShapedBar) {
    Canvas c(120, 40);
    DrawIndicator(&c.dc, CRect(0, 0, 120, 40), kColor, 5, CSize(1, 1), CSize(100, 100), FALSE);
    // Round ends: the corners stay untouched, the middle of each end is painted.
    for (POINT p : {POINT{2, 2}, POINT{117, 2}, POINT{2, 37}, POINT{117, 37}})
        EXPECT_COLOR(c, p.x, p.y, kMarker);
    if (m_gdiPlus) {
        EXPECT_NE(Hex(c.At(3, 20)), Hex(kMarker));
        EXPECT_NE(Hex(c.At(116, 20)), Hex(kMarker));
        const POINT from{0, 0}, to{0, 40};
        EXPECT_NEAR_COLOR(c, 60, 5, GradientAt(ColorPlus15(kColor), ColorTwoThirds(kColor), from, to, 60, 5),
                          kGradientTolerance);
        EXPECT_NEAR_COLOR(c, 60, 34,
                          GradientAt(ColorPlus15(kColor), ColorTwoThirds(kColor), from, to, 60, 34),
                          kGradientTolerance);
    } else {
        EXPECT_COLOR(c, 60, 20, kColor);
        EXPECT_COLOR(c, 5, 20, kColor);
        EXPECT_COLOR(c, 60, 0, ColorPlus63(kColor));
    }
}

// Fill TRUE with an edge: outer gradient band, inner band, solid face; the gradient runs across
// the shorter side (vertically on a wide rectangle, horizontally on a tall one, diagonally on a
// square), light first for raised.
TEST_F(Draw3DChild, GradientDirectionFollowsTheShape) {
    struct Row {
        const char* what;
        CRect rect;
        POINT from, to;
    } rows[] = {
        {"wide", CRect(0, 0, 90, 30), {0, 0}, {0, 30}},
        {"tall", CRect(0, 0, 30, 90), {0, 0}, {30, 0}},
        {"square", CRect(0, 0, 40, 40), {0, 0}, {40, 40}},
        {"near square", CRect(0, 0, 40, 30), {0, 0}, {40, 30}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Canvas c(r.rect.Width(), r.rect.Height());
        DrawIndicator(&c.dc, r.rect, kColor, 5, CSize(2, 2), CSize(0, 0), TRUE);
        const int cx = r.rect.Width() / 2, cy = r.rect.Height() / 2;
        const int R = r.rect.right - 1, B = r.rect.bottom - 1;
        if (m_gdiPlus) {
            EXPECT_COLOR(c, 0, cy, kMarker);
            EXPECT_COLOR(c, cx, 0, kMarker);
            EXPECT_COLOR(c, cx, cy, kColor);
            // The outer band (one pixel inside the rectangle).
            for (POINT p : {POINT{1, 1}, POINT{R - 1, 1}, POINT{1, B - 1}, POINT{R - 1, B - 1}, POINT{cx, 1},
                            POINT{1, cy}})
                EXPECT_NEAR_COLOR(c, p.x, p.y,
                                  GradientAt(ColorPlus63(kColor), ColorHalf(kColor), r.from, r.to, p.x, p.y),
                                  kGradientTolerance);
            EXPECT_GT(Luma(c.At(1, 1)), Luma(c.At(R - 1, B - 1)));
        } else {
            // The polygon frame: light top and left, dark bottom and right, face inside.
            EXPECT_COLOR(c, cx, cy, kColor);
            EXPECT_COLOR(c, 0, cy, ColorPlus63(kColor));
            EXPECT_COLOR(c, cx, 0, ColorPlus63(kColor));
            EXPECT_COLOR(c, R, cy, ColorHalf(kColor));
            EXPECT_COLOR(c, cx, B, ColorHalf(kColor));
        }
    }
}

// Fill FALSE with edge (0, 0) and corner (0, 0): nothing with GDI+; without it the face (the
// frame polygons have no width).
TEST_F(Draw3DChild, NoEdgeNoFill) {
    Canvas c(40, 20);
    EXPECT_TRUE(DrawIndicator(&c.dc, CRect(0, 0, 40, 20), kColor, 5, CSize(0, 0), CSize(0, 0), FALSE));
    if (m_gdiPlus) {
        EXPECT_EQ(c.Changed(), 0);
    } else {
        for (POINT p : {POINT{0, 0}, POINT{20, 10}, POINT{39, 19}}) EXPECT_COLOR(c, p.x, p.y, kColor);
    }
}

// The status bar's background: fill TRUE, edge (0, 0), corner (0, 0): a flat face.
TEST_F(Draw3DChild, FlatFace) {
    Canvas c(40, 20);
    DrawIndicator(&c.dc, CRect(0, 0, 40, 20), kColor, 5, CSize(0, 0), CSize(0, 0), TRUE);
    EXPECT_COLOR(c, 20, 10, kColor);
    EXPECT_COLOR(c, 1, 1, kColor);
    EXPECT_COLOR(c, 38, 18, kColor);
    // GDI+ paints the rectangle less one pixel.
    EXPECT_COLOR(c, 0, 10, m_gdiPlus ? kMarker : kColor);
}

// Raised against sunken on the frame and on the two bevels; etched and bump draw as sunken
// frames without GDI+.
TEST_F(Draw3DChild, RaisedAndSunken) {
    struct Row {
        int style;
        bool lightTopLeft;
    } rows[] = {{5, true}, {10, false}, {6, false}, {9, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.style);
        Canvas c(60, 40);
        DrawIndicator(&c.dc, CRect(0, 0, 60, 40), kColor, r.style, CSize(4, 4), CSize(0, 0), TRUE);
        const int top = Luma(c.At(30, 2)), bottom = Luma(c.At(30, 37));
        if (m_gdiPlus && (r.style == 6 || r.style == 9)) {
            EXPECT_EQ(top, bottom);  // etched and bump bands start and end alike
        } else if (r.lightTopLeft) {
            EXPECT_GT(top, bottom);
        } else {
            EXPECT_LT(top, bottom);
        }
        EXPECT_COLOR(c, 30, 20, kColor);
    }
}

TEST_F(Draw3DChild, BevelFrameNarrowerThanTwoEdgesIsFaceOnly) {
    Canvas c(6, 40);
    DrawBevelFrame(&c.dc, CRect(0, 0, 6, 40), kColor, 'U', 4, 4);
    if (m_gdiPlus) {
        EXPECT_COLOR(c, 0, 20, kMarker);  // through DrawIndicator: one pixel in
        EXPECT_NE(Hex(c.At(1, 20)), Hex(kMarker));
    } else {
        for (int x = 0; x < 6; ++x)
            for (int y : {0, 1, 20, 38, 39}) EXPECT_COLOR(c, x, y, kColor);
    }
}

TEST_F(Draw3DChild, BevelFrameUpAndDown) {
    for (int ud : {'U', 'D'}) {
        SCOPED_TRACE(static_cast<char>(ud));
        Canvas c(60, 40);
        DrawBevelFrame(&c.dc, CRect(0, 0, 60, 40), kColor, ud, 4, 4);
        EXPECT_COLOR(c, 30, 20, kColor);
        const int top = Luma(c.At(30, 2)), bottom = Luma(c.At(30, 37));
        if (ud == 'U')
            EXPECT_GT(top, bottom);
        else
            EXPECT_LT(top, bottom);
        if (!m_gdiPlus) {
            EXPECT_COLOR(c, 2, 20, ud == 'U' ? ColorPlus63(kColor) : ColorHalf(kColor));
            EXPECT_COLOR(c, 57, 20, ud == 'U' ? ColorHalf(kColor) : ColorPlus63(kColor));
        }
    }
}

TEST_F(Draw3DChild, BevelEllipseAndRoundRect) {
    // With GDI+ both go through DrawIndicator with edge (5, 5) and fill TRUE, whose outer band is
    // square; the rounded shape shows in the inner band. Without GDI+ the layers are rounded.
    const POINT from{0, 0}, to{0, 40};
    {
        Canvas c(80, 40);
        DrawBevelEllipse(&c.dc, CRect(0, 0, 80, 40), kColor, 5);
        EXPECT_COLOR(c, 40, 20, kColor);
        EXPECT_GT(Luma(c.At(40, 1)), Luma(c.At(40, 37)));
        for (POINT p : {POINT{1, 1}, POINT{78, 1}, POINT{1, 38}, POINT{78, 38}}) {
            if (m_gdiPlus) {
                EXPECT_NEAR_COLOR(c, p.x, p.y,
                                  GradientAt(ColorPlus63(kColor), ColorHalf(kColor), from, to, p.x, p.y),
                                  kGradientTolerance);
            } else {
                EXPECT_COLOR(c, p.x, p.y, kMarker);
            }
        }
        // The inner band follows the ellipse: near a corner it leaves the outer band showing.
        if (m_gdiPlus) {
            EXPECT_NEAR_COLOR(c, 5, 5, GradientAt(ColorPlus63(kColor), ColorHalf(kColor), from, to, 5, 5),
                              kGradientTolerance);
        }
    }
    {
        Canvas c(80, 40);
        DrawBevelRoundRect(&c.dc, CRect(0, 0, 80, 40), kColor, 10, CSize(12, 12));
        EXPECT_COLOR(c, 40, 20, kColor);
        EXPECT_LT(Luma(c.At(40, 1)), Luma(c.At(40, 37)));
        if (m_gdiPlus) {
            EXPECT_NEAR_COLOR(c, 1, 1, GradientAt(ColorHalf(kColor), ColorPlus63(kColor), from, to, 1, 1),
                              kGradientTolerance);
        } else {
            EXPECT_COLOR(c, 1, 1, kMarker);
        }
    }
}

// A colour above 0xFFFFFF in the bevels stands for the button face (the highlight for sunken).
TEST_F(Draw3DChild, SystemColourInBevels) {
    const COLORREF sys = 0x80000000;
    struct Row {
        int style;
        int index;
    } rows[] = {{5, COLOR_BTNFACE}, {10, COLOR_HIGHLIGHT}, {6, COLOR_BTNFACE}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.style);
        Canvas c(80, 40);
        DrawBevelRoundRect(&c.dc, CRect(0, 0, 80, 40), sys, r.style, CSize(10, 10));
        EXPECT_COLOR(c, 40, 20, GetSysColor(r.index));
        c.Clear();
        DrawBevelEllipse(&c.dc, CRect(0, 0, 80, 40), sys, r.style);
        EXPECT_COLOR(c, 40, 20, GetSysColor(r.index));
    }
}

// A rectangle without area draws nothing on any road (GDI+ cannot make its gradient, and the
// frame polygons of a flat rectangle would reach outside it).
TEST_F(Draw3DChild, ZeroSizeDrawsNothing) {
    const CRect rects[] = {CRect(10, 10, 10, 30), CRect(10, 10, 50, 10), CRect(10, 10, 10, 10)};
    for (const CRect& r : rects) {
        SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                     "," + std::to_string(r.bottom));
        Canvas c(60, 40);
        EXPECT_TRUE(DrawIndicator(&c.dc, r, kColor, 5, CSize(3, 3), CSize(0, 0), TRUE));
        EXPECT_TRUE(DrawIndicator(&c.dc, r, kColor, 10, CSize(1, 1), CSize(100, 100), FALSE));
        EXPECT_TRUE(DrawIndicator(&c.dc, r, kColor, 5, CSize(0, 0), CSize(0, 0), TRUE));
        EXPECT_TRUE(DrawIndicator(&c.dc, r, kColor, 5, CSize(1, 1), CSize(20, 10), TRUE));
        EXPECT_TRUE(DrawBevelFrame(&c.dc, r, kColor, 'U', 3, 3));
        EXPECT_TRUE(DrawBevelRoundRect(&c.dc, r, kColor, 5, CSize(4, 4)));
        EXPECT_TRUE(DrawBevelEllipse(&c.dc, r, kColor, 5));
        EXPECT_EQ(c.Changed(), 0);
    }
}

// A context that GDI+ (or GDI) cannot draw on: every routine still answers TRUE.
TEST_F(Draw3DChild, NoContextDrawsNothing) {
    CDC none;
    EXPECT_TRUE(DrawIndicator(&none, CRect(0, 0, 40, 20), kColor, 5, CSize(1, 1), CSize(1, 1), TRUE));
    EXPECT_TRUE(DrawIndicator(nullptr, CRect(0, 0, 40, 20), kColor, 5, CSize(1, 1), CSize(1, 1), TRUE));
    EXPECT_TRUE(FillRoundedPlus(&none, CRect(0, 0, 40, 20), nullptr, CSize(4, 4)));
    EXPECT_TRUE(DrawBevelFrame(&none, CRect(0, 0, 40, 20), kColor, 'D', 2, 2));
    EXPECT_TRUE(DrawBevelEllipse(&none, CRect(0, 0, 40, 20), kColor, 5));
}

// After the unload query's shut-down the next drawing starts GDI+ again.
TEST_F(Draw3DChild, ShutDownThenDraw) {
    if (!m_gdiPlus) {
        EXPECT_TRUE(UseGdiPlus::ShutDown());
        EXPECT_FALSE(UseGdiPlus::IsStarted());
        return;
    }
    ASSERT_TRUE(IsGdiPlusOn());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(UseGdiPlus::ShutDown());
        EXPECT_FALSE(UseGdiPlus::IsStarted());
        Canvas c(90, 30);
        DrawIndicator(&c.dc, CRect(0, 0, 90, 30), kColor, 5, CSize(1, 1), CSize(1, 1), FALSE);
        EXPECT_TRUE(UseGdiPlus::IsStarted());
        // GDI+'s frame, not the GDI bevel: the outer ring untouched, a gradient inside.
        EXPECT_COLOR(c, 0, 15, kMarker);
        EXPECT_NEAR_COLOR(c, 45, 2,
                          GradientAt(ColorPlus15(kColor), ColorTwoThirds(kColor), {0, 0}, {0, 30}, 45, 2),
                          kGradientTolerance);
    }
}

// A shut-down asked for while a drawing holds GDI+ waits for that drawing to end.
TEST_F(Draw3DChild, ShutDownWaitsForTheDrawing) {
    if (!m_gdiPlus) GTEST_SKIP() << "GDI+ is not allowed in this row";
    {
        GdiPlusInUse drawing;
        ASSERT_TRUE(drawing.IsOn());
        EXPECT_EQ(UseGdiPlus::DrawingsInProgress(), 1);
        EXPECT_FALSE(UseGdiPlus::ShutDown());
        EXPECT_TRUE(UseGdiPlus::IsStarted());
        // The exit-time shut-down obeys the same rule.
        EXPECT_FALSE(UseGdiPlus::ShutDownAtExit(TRUE));
        EXPECT_TRUE(UseGdiPlus::IsStarted());
        // Drawing goes on with GDI+ meanwhile.
        Canvas c(40, 20);
        DrawIndicator(&c.dc, CRect(0, 0, 40, 20), kColor, 5, CSize(0, 0), CSize(0, 0), TRUE);
        EXPECT_COLOR(c, 0, 10, kMarker);
        EXPECT_COLOR(c, 20, 10, kColor);
        EXPECT_TRUE(UseGdiPlus::IsStarted());
    }
    // The last drawing ended: the waiting shut-down has happened.
    EXPECT_EQ(UseGdiPlus::DrawingsInProgress(), 0);
    EXPECT_FALSE(UseGdiPlus::IsStarted());
    Canvas c(40, 20);
    DrawIndicator(&c.dc, CRect(0, 0, 40, 20), kColor, 5, CSize(0, 0), CSize(0, 0), FALSE);
    EXPECT_EQ(c.Changed(), 0);
    EXPECT_TRUE(UseGdiPlus::IsStarted());
}

// Inside a DLL the exit-time instance dies in the loader's unload callback: it leaves GDI+ alone.
TEST_F(Draw3DChild, NoShutDownFromTheUnloadCallback) {
    if (!m_gdiPlus) GTEST_SKIP() << "GDI+ is not allowed in this row";
    ASSERT_TRUE(IsGdiPlusOn());
    EXPECT_FALSE(UseGdiPlus::ShutDownAtExit(FALSE));
    EXPECT_TRUE(UseGdiPlus::IsStarted());
    EXPECT_TRUE(UseGdiPlus::ShutDownAtExit(TRUE));
    EXPECT_FALSE(UseGdiPlus::IsStarted());
    // An instance that dies in the program shuts GDI+ down.
    ASSERT_TRUE(IsGdiPlusOn());
    { UseGdiPlus scoped; }
    EXPECT_FALSE(UseGdiPlus::IsStarted());
}

// Drawings on one thread while another keeps asking for the shut-down: every drawing is a whole
// GDI+ drawing, and nothing waits for ever.
TEST_F(Draw3DChild, ShutDownFromAnotherThreadNeverBreaksADrawing) {
    if (!m_gdiPlus) GTEST_SKIP() << "GDI+ is not allowed in this row";
    struct Shared {
        std::atomic<bool> stop{false};
        std::atomic<int> shutDowns{0};
    } shared;
    UniqueHandle thread(CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            while (!s->stop.load()) {
                UseGdiPlus::ShutDown();
                s->shutDowns++;
                Sleep(0);
            }
            return 0;
        },
        &shared, 0, nullptr));
    ASSERT_NE(thread.get(), nullptr);
    int bad = 0;
    const ULONGLONG until = GetTickCount64() + 1500;
    int drawings = 0;
    while (GetTickCount64() < until && drawings < 300) {
        Canvas c(30, 20);
        DrawIndicator(&c.dc, CRect(0, 0, 30, 20), kColor, 5, CSize(2, 2), CSize(0, 0), TRUE);
        if (c.At(0, 10) != kMarker || c.At(15, 10) != kColor) ++bad;
        ++drawings;
    }
    shared.stop = true;
    EXPECT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
    thread.reset();
    EXPECT_EQ(bad, 0) << "of " << drawings << " drawings";
    EXPECT_GT(shared.shutDowns.load(), 0);
}

}  // namespace
