// EMF and WMF pictures: file names and kinds, recordings checked through their EMF records and
// headers (never glyph pixels), the frame and measuring rules of both forms and their settings,
// the fitting rule checked on the pixels of filled pictures, placeable WMFs played from copies
// of their own, recordings that fail, the picture folder and its deletion at unload.
// test-link: velthumb variant_metafile_ext velcore variant_locks_kernel
// test-serial
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "classlib/Gdi.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "services/settings/Env.h"
#include "services/settings/SettingsFolder.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/IniTestSupport.h"
#include "tests/support/EmfRecords.h"
#include "tests/thumbext/TempRedirect.h"
#include "thumbext/picture/MetaFile.h"

using initest::ChildDispatch;
using initest::ReadResult;
using initest::RunChild;
using initest::SettingsFolderOverride;
using initest::WriteResult;

namespace {

// ---- reading pictures back ------------------------------------------------------------------

std::wstring DescriptionOf(const std::wstring& file) {
    // Returns the EMF description with its embedded and closing NULs, or an empty string when the
    // file will not open or has no description.
    std::wstring d;
    if (const UniqueEmf h{GetEnhMetaFileW(file.c_str())}) {
        const UINT n = GetEnhMetaFileDescriptionW(h.get(), 0, nullptr);
        if (n != GDI_ERROR && n > 0) {
            // n counts characters including every NUL, so the string is sized to hold them all and
            // keeps them after it is filled.
            d.assign(n, L'\0');
            GetEnhMetaFileDescriptionW(h.get(), n, d.data());
        }
    }
    return d;
}

// A 32-bit top-down DIB, white, with a device context to play pictures into.
class Dib {
public:
    // A negative height makes the DIB top-down, so row 0 is the top and pixel (x, y) is at
    // m_bits[y * width + x].
    Dib(int w, int h) : m_width(w), m_height(h) {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        m_dc.reset(CreateCompatibleDC(nullptr));
        m_bitmap.reset(
            CreateDIBSection(m_dc.get(), &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0));
        // The old bitmap is kept so the destructor can select it back; m_bitmap is then no longer
        // selected when it is freed after the destructor body.
        m_old = SelectObject(m_dc.get(), m_bitmap.get());
        // 32-bit rows have no padding, so w * h * 4 bytes cover every pixel, and 0xFF makes each
        // one white.
        std::memset(m_bits, 0xFF, static_cast<size_t>(w) * h * 4);
    }
    ~Dib() { SelectObject(m_dc.get(), m_old); }
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    HDC dc() const { return m_dc.get(); }
    // The smallest rectangle holding every pixel that is not white; empty when there is none.
    RECT Drawn() const {
        // Starts inverted (left = width, right = 0) so the first non-white pixel sets all four
        // edges; one black pixel at (3, 4) gives (3, 4, 4, 5).
        RECT r{m_width, m_height, 0, 0};
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if ((m_bits[static_cast<size_t>(y) * m_width + x] & 0xFFFFFF) != 0xFFFFFF) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        // right still 0 means nothing was found, and the inverted start is turned into an empty
        // rectangle.
        if (r.right == 0) r = RECT{0, 0, 0, 0};
        return r;
    }

private:
    int m_width, m_height;
    UniqueDC m_dc;
    UniqueGdi<HBITMAP> m_bitmap;
    HGDIOBJ m_old;
    DWORD* m_bits = nullptr;
};

std::string Show(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// Each edge may be off by up to tolerance; 0 asks for an exact match.
void ExpectNear(const RECT& want, const RECT& got, int tolerance) {
    SCOPED_TRACE("want " + Show(want) + " got " + Show(got));
    EXPECT_NEAR(want.left, got.left, tolerance);
    EXPECT_NEAR(want.top, got.top, tolerance);
    EXPECT_NEAR(want.right, got.right, tolerance);
    EXPECT_NEAR(want.bottom, got.bottom, tolerance);
}

// The screen's factors from pixels to 0.01 mm, as a recording frames a rectangle.
SIZE ScreenHimetricFactors() {
    const UniqueWindowDC screen = UniqueWindowDC::Client(nullptr);
    const HDC s = screen.get();
    // Millimetres times 100 over pixels gives 0.01 mm per pixel, truncated by integer division:
    // 527 mm over 1920 pixels gives 52700 / 1920 = 27.
    return SIZE{(GetDeviceCaps(s, HORZSIZE) * 100) / GetDeviceCaps(s, HORZRES),
                (GetDeviceCaps(s, VERTSIZE) * 100) / GetDeviceCaps(s, VERTRES)};
}

void SetDrawSetting(const wchar_t* key, int value) {
    // Writes the value into the Draw section of the product store, which is in the scratch
    // settings folder while a MetaFileTest runs.
    Env product(GetProductName());
    ASSERT_TRUE(product.WriteInt(L"Draw", key, value));
}

class MetaFileTest : public ::testing::Test {
protected:
    SettingsFolderOverride m_settings{L"mfset"};
    ScratchDir m_dir{L"metafile"};
    // Points the temporary folder into m_dir, so copies and pictures the code makes land in the
    // scratch directory.
    TempRedirect m_redirect{m_dir.path()};

    // Records a picture: draw(dc) between Create and Close.
    template <class Draw>
    std::wstring Record(const std::wstring& name, MetaFileForm form, const RECT& rect, Draw draw) {
        const std::wstring file = m_dir / name;
        MetaFile mf(0, form);
        // The path is returned even when recording fails; the EXPECTs have already marked the test
        // failed, and draw is skipped when there is no context.
        EXPECT_TRUE(mf.Create(nullptr, rect, file.c_str()));
        CDC* dc = mf.GetRefDC();
        EXPECT_NE(nullptr, dc);
        if (dc) draw(*dc);
        EXPECT_TRUE(mf.Close());
        return file;
    }
    // A black picture whose bounds are exactly w x h.
    std::wstring BlackPicture(int w, int h) {
        return Record(L"black_" + std::to_wstring(w) + L"x" + std::to_wstring(h) + L".emf",
                      MetaFileForm::Extension, CRect(), [&](CDC& dc) {
                          // FillRect stops short of the right and bottom edges, so filling to w +
                          // 1 colours pixels 0..w and the inclusive bounds measure w by right
                          // minus left.
                          RECT all{0, 0, w + 1, h + 1};
                          FillRect(dc.m_hDC, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                      });
    }
};

// ---- names and kinds ------------------------------------------------------------------------

TEST_F(MetaFileTest, SetFileNameSetsKindByExtensionOrAppendsIt) {
    // The extension, in any case, sets the kind; a name with neither extension gets the current
    // kind's extension added, and a dot in a folder name does not count.
    struct Case {
        int kind;
        const wchar_t* name;
        BOOL result;
        const wchar_t* stored;
        int kindAfter;
    } cases[] = {
        {MetaFile::kEmf, L"C:\\p\\pic", TRUE, L"C:\\p\\pic.emf", MetaFile::kEmf},
        {MetaFile::kEmf, L"C:\\p\\PIC.WMF", TRUE, L"C:\\p\\PIC.WMF", MetaFile::kWmf},
        {MetaFile::kWmf, L"C:\\p\\pic", TRUE, L"C:\\p\\pic.wmf", MetaFile::kWmf},
        {MetaFile::kWmf, L"C:\\p\\a.Emf", TRUE, L"C:\\p\\a.Emf", MetaFile::kEmf},
        {MetaFile::kEmf, L"C:\\p\\a.txt", TRUE, L"C:\\p\\a.txt.emf", MetaFile::kEmf},
        {MetaFile::kEmf, L"C:\\p.wmf\\a", TRUE, L"C:\\p.wmf\\a.emf", MetaFile::kEmf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
        MetaFile mf(c.kind, MetaFileForm::Extension);
        EXPECT_EQ(c.result, mf.SetFileName(c.name));
        EXPECT_EQ(std::wstring(c.stored), mf.GetFileName().str());
        // !! turns the BOOL results into bool for the comparison.
        EXPECT_EQ(c.kindAfter == MetaFile::kWmf, !!mf.IsWmf());
        EXPECT_EQ(c.kindAfter == MetaFile::kEmf, !!mf.IsEmf());
    }
    // Without a name, recording and playing work on a fixed name in the temporary folder.
    MetaFile emf(MetaFile::kEmf, MetaFileForm::Extension), wmf(MetaFile::kWmf, MetaFileForm::Extension);
    // An empty name is refused and the picture falls back to Error.Emf in the temporary folder;
    // the WMF object, never named, already has Error.Wmf.
    EXPECT_FALSE(emf.SetFileName(L""));
    EXPECT_EQ(GetTempFolder() + L"Error.Emf", emf.GetFileName());
    EXPECT_EQ(GetTempFolder() + L"Error.Wmf", wmf.GetFileName());
    // Built from a name, the kind follows that name's extension.
    MetaFile named(CString(L"C:\\q\\x.wmf"));
    EXPECT_TRUE(named.IsWmf());
    EXPECT_EQ(L"C:\\q\\x.wmf", named.GetFileName());
}

// ---- recording ------------------------------------------------------------------------------

TEST_F(MetaFileTest, RecordingHoldsTextFontsAndShapesAndADescription) {
    // An ampersand and non-ASCII characters must come back exactly as drawn in the text record.
    const std::wstring text = L"A&B \u65e5\u672c";
    const std::wstring file =
        Record(L"sub\\rec.emf", MetaFileForm::Extension, CRect(0, 0, 400, 300), [&](CDC& dc) {
            CFont font;
            ASSERT_TRUE(
                font.CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial"));
            HFONT old = dc.SelectObject(&font);
            dc.SetBkMode(TRANSPARENT);
            dc.TextOut(30, 40, text.c_str(), static_cast<int>(text.size()));
            dc.SelectObject(old);
            dc.Rectangle(100, 150, 300, 250);
        });
    // The checks read EMF records, not pixels: one text at (30, 40), one font of height -20 in
    // Arial, one rectangle.
    const auto recs = emfrec::Records(file);
    ASSERT_FALSE(recs.empty());
    const auto texts = emfrec::Texts(recs);
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(text, texts[0].text);
    EXPECT_EQ(30, texts[0].at.x);
    EXPECT_EQ(40, texts[0].at.y);
    const auto fonts = emfrec::RecordsOf<EMREXTCREATEFONTINDIRECTW>(recs, EMR_EXTCREATEFONTINDIRECTW);
    ASSERT_EQ(1u, fonts.size());
    EXPECT_EQ(-20, fonts[0].elfw.elfLogFont.lfHeight);
    EXPECT_STREQ(L"Arial", fonts[0].elfw.elfLogFont.lfFaceName);
    const auto rects = emfrec::RecordsOf<EMRRECTANGLE>(recs, EMR_RECTANGLE);
    ASSERT_EQ(1u, rects.size());
    // The box is kept inclusive-inclusive, as the format keeps it.
    ExpectNear(RECT{100, 150, 299, 249},
               RECT{rects[0].rclBox.left, rects[0].rclBox.top, rects[0].rclBox.right, rects[0].rclBox.bottom},
               0);
    // Program NUL title NUL NUL.
    EXPECT_EQ(initest::ProgramBase() + std::wstring(1, L'\0') + L"rec" + std::wstring(2, L'\0'),
              DescriptionOf(file));
}

// How a recording of a rectangle drawn at (20, 30)-(220, 130) is framed.
TEST_F(MetaFileTest, FrameIsTheDrawingOrTheGivenRectangleBySettingAndForm) {
    // The rectangle's inclusive bounds are always (20, 30, 219, 129); only the frame changes with
    // the setting and the form.
    const SIZE f = ScreenHimetricFactors();
    struct Case {
        const char* name;
        MetaFileForm form;
        int useSmallest;
        bool givenFrame;
    } cases[] = {
        {"extension, smallest", MetaFileForm::Extension, 1, false},
        {"extension, given", MetaFileForm::Extension, 0, true},
        {"viewer ignores the setting", MetaFileForm::Viewer, 0, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own setting first, so no case depends on the one before it.
        SetDrawSetting(L"MetaFile_Create_UseSmallest", c.useSmallest);
        const std::wstring file =
            Record(L"frame" + std::to_wstring(++n) + L".emf", c.form, CRect(0, 0, 400, 300),
                   [](CDC& dc) { dc.Rectangle(20, 30, 220, 130); });
        const ENHMETAHEADER h = emfrec::Header(file);
        ExpectNear(RECT{20, 30, 219, 129},
                   RECT{h.rclBounds.left, h.rclBounds.top, h.rclBounds.right, h.rclBounds.bottom}, 0);
        const RECT frame{h.rclFrame.left, h.rclFrame.top, h.rclFrame.right, h.rclFrame.bottom};
        if (c.givenFrame) {
            // A given frame is the 400 x 300 rectangle turned into 0.01 mm by the screen's
            // factors.
            ExpectNear(RECT{0, 0, 400 * f.cx, 300 * f.cy}, frame, 0);
        } else {
            // The drawing in 0.01 mm, give or take a pixel.
            ExpectNear(RECT{20 * f.cx, 30 * f.cy, 220 * f.cx, 130 * f.cy}, frame,
                       2 * std::max(f.cx, f.cy) + 30);
        }
    }
}

TEST_F(MetaFileTest, CreateForWindowWithoutWindowFramesSevenHundredPixels) {
    const SIZE f = ScreenHimetricFactors();
    SetDrawSetting(L"MetaFile_Create_UseSmallest", 0);
    MetaFile mf(0, MetaFileForm::Extension);
    const std::wstring file = m_dir / L"win.emf";
    // With no window, the frame is a 700 x 700 pixel square even though far less is drawn.
    ASSERT_TRUE(mf.CreateForWindow(nullptr, file.c_str()));
    mf.GetRefDC()->Rectangle(1, 1, 5, 5);
    ASSERT_TRUE(mf.Close());
    const ENHMETAHEADER h = emfrec::Header(file);
    ExpectNear(RECT{0, 0, 700 * f.cx, 700 * f.cy},
               RECT{h.rclFrame.left, h.rclFrame.top, h.rclFrame.right, h.rclFrame.bottom}, 0);
}

// A window lends its client rectangle to the frame and its context to the measuring.
TEST_F(MetaFileTest, RecordingForAWindowMeasuresOnItsContext) {
    HWND h =
        CreateWindowExW(0, L"STATIC", L"t", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    // Skips rather than fails where no window can be made.
    if (!h) GTEST_SKIP() << "no windows without a display";
    CWnd wnd;
    wnd.Attach(h);
    CRect client;
    wnd.GetClientRect(&client);
    ASSERT_FALSE(client.IsRectEmpty());
    const SIZE f = ScreenHimetricFactors();
    SetDrawSetting(L"MetaFile_Create_UseSmallest", 0);

    const std::wstring file = m_dir / L"window.emf";
    MetaFile mf(0, MetaFileForm::Extension);
    ASSERT_TRUE(mf.CreateForWindow(&wnd, file.c_str()));
    CDC* dc = mf.GetRefDC();
    ASSERT_NE(nullptr, dc);
    // The measuring context is the window's own, separate from the recording context.
    EXPECT_NE(nullptr, dc->m_hAttribDC);
    EXPECT_NE(dc->m_hDC, dc->m_hAttribDC);
    EXPECT_EQ(dc->m_hAttribDC, mf.GetRefDC()->m_hAttribDC);  // asked again: the same context
    dc->Rectangle(2, 2, 30, 30);
    ASSERT_TRUE(mf.Close());
    // Close leaves the CDC object in place but drops its attribute context.
    EXPECT_EQ(nullptr, dc->m_hAttribDC);
    const ENHMETAHEADER head = emfrec::Header(file);
    ExpectNear(RECT{0, 0, client.Width() * f.cx, client.Height() * f.cy},
               RECT{head.rclFrame.left, head.rclFrame.top, head.rclFrame.right, head.rclFrame.bottom}, 0);

    MetaFile player(0, MetaFileForm::Extension);
    // Playing into the window succeeds only with both a window and a file that exists.
    EXPECT_TRUE(player.DrawInWindow(&wnd, file.c_str()));
    EXPECT_FALSE(player.DrawInWindow(&wnd, (m_dir / L"missing.emf").c_str()));
    EXPECT_FALSE(player.DrawInWindow(nullptr, file.c_str()));
}

TEST_F(MetaFileTest, NothingToMeasureOrCloseBeforeCreate) {
    MetaFile mf(0, MetaFileForm::Extension);
    // Before Create there is no context, and Close has nothing to finish.
    EXPECT_EQ(nullptr, mf.GetRefDC());
    EXPECT_FALSE(mf.Close());
}

// A MetaFile whose platform call refuses every name until the n-th try.
class RefusingMetaFile : public MetaFile {
public:
    // Resets the names tried and replaces the platform's start call; s_described is cleared by the
    // tests, not here.
    explicit RefusingMetaFile(size_t acceptFrom) : MetaFile(kEmf, MetaFileForm::Extension) {
        s_tried.clear();
        s_acceptFrom = acceptFrom;
        SetStartRecordingCall(&Refuse);
    }
    static std::vector<std::wstring> s_tried;
    static std::vector<bool> s_described;

private:
    static HDC Refuse(int kind, HDC ref, LPCWSTR name, const RECT* frame, LPCWSTR description) {
        s_tried.push_back(name);
        s_described.push_back(description != nullptr);
        // Refuses while fewer than acceptFrom names have been tried: with 3, tries one and two
        // fail and the third reaches the real StartRecording.
        if (s_tried.size() < s_acceptFrom) return nullptr;
        return StartRecording(kind, ref, name, frame, description);
    }
    static size_t s_acceptFrom;
};
std::vector<std::wstring> RefusingMetaFile::s_tried;
std::vector<bool> RefusingMetaFile::s_described;
size_t RefusingMetaFile::s_acceptFrom = 0;

TEST_F(MetaFileTest, RefusedNameIsRetriedQuotedThenByShortName) {
    // Blanks in the name make the quoted and short forms differ from the plain one.
    const std::wstring file = m_dir / L"a long picture name.emf";
    {
        RefusingMetaFile mf(3);
        RefusingMetaFile::s_described.clear();
        ASSERT_TRUE(mf.Create(nullptr, CRect(0, 0, 100, 100), file.c_str()));
        mf.GetRefDC()->Rectangle(10, 10, 50, 50);
        ASSERT_TRUE(mf.Close());
    }
    ASSERT_EQ(3u, RefusingMetaFile::s_tried.size());
    EXPECT_EQ(file, RefusingMetaFile::s_tried[0]);
    EXPECT_EQ(L"\"" + file + L"\"", RefusingMetaFile::s_tried[1]);
    wchar_t shortName[1024] = {};
    GetShortPathNameW(file.c_str(), shortName, 1024);
    EXPECT_EQ(std::wstring(shortName), RefusingMetaFile::s_tried[2]);
    // Only the first try passes a description; the quoted and short-name retries pass none.
    EXPECT_EQ((std::vector<bool>{true, false, false}), RefusingMetaFile::s_described);
    // The picture went into the file made for the short name.
    EXPECT_EQ(1u, emfrec::RecordsOf<EMRRECTANGLE>(emfrec::Records(file), EMR_RECTANGLE).size());
}

TEST_F(MetaFileTest, RecordingThatCannotStartLeavesNoEmptyFile) {
    const std::wstring fresh = m_dir / L"never.emf";
    {
        // 99 refuses every try: three names are tried, Create fails and no context is left.
        RefusingMetaFile mf(99);
        EXPECT_FALSE(mf.Create(nullptr, CRect(0, 0, 100, 100), fresh.c_str()));
        EXPECT_EQ(nullptr, mf.GetRefDC());
    }
    EXPECT_EQ(3u, RefusingMetaFile::s_tried.size());
    // The file made for a refused recording is removed.
    EXPECT_FALSE(ScratchDir::Exists(fresh));

    // A file that was there before is not ours to remove.
    const std::wstring old = m_dir / L"old.emf";
    ScratchDir::Write(old, "older picture");
    {
        RefusingMetaFile mf(99);
        EXPECT_FALSE(mf.Create(nullptr, CRect(0, 0, 100, 100), old.c_str()));
    }
    // The older file keeps its exact bytes after the failed Create.
    EXPECT_EQ(ScratchDir::Read(old),
              (std::vector<BYTE>{'o', 'l', 'd', 'e', 'r', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}));

    // The platform's own refusal: a name no file may have.
    const std::wstring bad = m_dir / L"bad<>name.emf";
    MetaFile real(0, MetaFileForm::Extension);
    EXPECT_FALSE(real.Create(nullptr, CRect(0, 0, 100, 100), bad.c_str()));
    EXPECT_FALSE(ScratchDir::Exists(bad));
}

// ---- playing --------------------------------------------------------------------------------

TEST(MetaFileFit, MarginsAndCentringOfTheFittedRectangle) {
    struct Case {
        // With target 600 x 600 a wide picture spans the width less 13 on each side and is centred
        // top to bottom, a tall one the reverse, and a square keeps 13 on every side. An offset
        // target shifts the result with it, and a width of 0 or 0.5 gives an empty rectangle.
        RECT target;
        double c, d;
        RECT expected;
    } cases[] = {
        {{0, 0, 600, 600}, 1000, 500, {13, 163, 587, 437}},
        {{0, 0, 600, 600}, 500, 1000, {163, 13, 437, 587}},
        {{0, 0, 600, 600}, 400, 400, {13, 13, 587, 587}},
        {{100, 50, 400, 250}, 1000, 500, {106, 81, 394, 219}},
        {{0, 0, 600, 600}, 0, 500, {0, 0, 0, 0}},
        {{0, 0, 600, 600}, 0.5, 500, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.target) + " " + std::to_string(c.c) + "x" + std::to_string(c.d));
        // Compared exactly: the rule is pure arithmetic.
        ExpectNear(c.expected, FitPictureRect(c.target, c.c, c.d), 0);
    }
}

TEST_F(MetaFileTest, PictureOfKnownBoundsLandsWhereTheFittingRuleSays) {
    struct Case {
        int w, h;
        RECT target, expected;
    } cases[] = {
        {1000, 500, {0, 0, 600, 600}, {13, 163, 587, 437}},
        {500, 1000, {0, 0, 600, 600}, {163, 13, 437, 587}},
        {400, 400, {0, 0, 600, 600}, {13, 13, 587, 587}},
        {1000, 500, {100, 50, 400, 250}, {106, 81, 394, 219}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.target) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::wstring file = BlackPicture(c.w, c.h);
        Dib dib(600, 600);
        CBorrowedDC dc(dib.dc());
        MetaFile mf(0, MetaFileForm::Extension);
        ASSERT_TRUE(mf.SetFileName(file.c_str()));
        EXPECT_TRUE(mf.Draw(&dc, c.target));
        // The same rectangles as the rule's table, now found in the played pixels and allowed one
        // pixel off.
        ExpectNear(c.expected, dib.Drawn(), 1);
    }
}

// A picture framed 2:1 whose drawing is a square at its top left: the bounds say square, the
// frame says 2:1. The frame is what the platform maps onto the fitted rectangle, so the square
// begins at that rectangle's top left corner.
TEST_F(MetaFileTest, MeasureByBoundsOrFrameBySettingAndForm) {
    SetDrawSetting(L"MetaFile_Create_UseSmallest", 0);
    const std::wstring file =
        Record(L"half.emf", MetaFileForm::Extension, CRect(0, 0, 600, 300), [](CDC& dc) {
            RECT square{0, 0, 201, 201};
            FillRect(dc.m_hDC, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        });
    const ENHMETAHEADER h = emfrec::Header(file);
    ASSERT_EQ(200, h.rclBounds.right - h.rclBounds.left);
    ASSERT_EQ(200, h.rclBounds.bottom - h.rclBounds.top);
    Dib probe(1, 1);
    const float hres = static_cast<float>(GetDeviceCaps(probe.dc(), HORZRES));
    const float vres = static_cast<float>(GetDeviceCaps(probe.dc(), VERTRES));
    const float hmm = GetDeviceCaps(probe.dc(), HORZSIZE) * 100.0f,
                vmm = GetDeviceCaps(probe.dc(), VERTSIZE) * 100.0f;
    // The frame in pixels of the target (about 600 x 300).
    const double fw = std::trunc(h.rclFrame.right * hres / hmm) - std::trunc(h.rclFrame.left * hres / hmm);
    const double fh = std::trunc(h.rclFrame.bottom * vres / vmm) - std::trunc(h.rclFrame.top * vres / vmm);
    ASSERT_NEAR(600, fw, 15);
    ASSERT_NEAR(300, fh, 8);
    // The rectangle a 2:1 frame is fitted into; by bounds, the square is fitted instead, filling
    // 13..587.
    const CRect byFrame = FitPictureRect(CRect(0, 0, 600, 600), fw, fh);
    struct Case {
        const char* name;
        MetaFileForm form;
        int useBounds;
        LONG top;
    } cases[] = {
        {"extension, bounds", MetaFileForm::Extension, 1, 13},
        {"extension, frame", MetaFileForm::Extension, 0, byFrame.top},
        {"viewer ignores the setting", MetaFileForm::Viewer, 1, byFrame.top},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetDrawSetting(L"MetaFile_Draw_UseBounds", c.useBounds);
        Dib dib(600, 600);
        CBorrowedDC dc(dib.dc());
        MetaFile mf(0, c.form);
        mf.SetFileName(file.c_str());
        EXPECT_TRUE(mf.Draw(&dc, CRect(0, 0, 600, 600)));
        const RECT got = dib.Drawn();
        SCOPED_TRACE(Show(got));
        // The square starts at the fitted left edge either way, so only the top tells the two
        // measures apart.
        EXPECT_NEAR(13, got.left, 1);
        EXPECT_NEAR(c.top, got.top, 1);
    }
    EXPECT_NEAR(163, byFrame.top, 3);
}

TEST_F(MetaFileTest, PictureOfZeroWidthDrawsNothingAndSucceeds) {
    const std::wstring line = Record(L"line.emf", MetaFileForm::Extension, CRect(), [](CDC& dc) {
        dc.MoveTo(50, 10);
        dc.LineTo(50, 200);
    });
    const ENHMETAHEADER h = emfrec::Header(line);
    // A vertical line has bounds of zero width.
    ASSERT_EQ(h.rclBounds.left, h.rclBounds.right);
    Dib dib(200, 200);
    CBorrowedDC dc(dib.dc());
    MetaFile mf(CString(line.c_str()));
    // A zero-width picture paints nothing yet counts as a success; a missing file or a null
    // context counts as failure.
    EXPECT_TRUE(mf.Draw(&dc, CRect(0, 0, 200, 200)));
    ExpectNear(RECT{0, 0, 0, 0}, dib.Drawn(), 0);

    MetaFile missing(CString((m_dir / L"none.emf").c_str()));
    EXPECT_FALSE(missing.Draw(&dc, CRect(0, 0, 200, 200)));
    EXPECT_FALSE(mf.Draw(nullptr, CRect(0, 0, 200, 200)));
}

// WMF bodies: a black 600 x 300 rectangle in metafile units.
std::vector<BYTE> WmfBody(const std::wstring& scratch) {
    // Records through the platform's WMF calls, so the file on disk is a plain WMF and its bytes
    // can serve as a body.
    HDC rec = CreateMetaFileW(scratch.c_str());
    PatBlt(rec, 0, 0, 600, 300, BLACKNESS);
    DeleteMetaFile(CloseMetaFile(rec));
    return ScratchDir::Read(scratch);
}

TEST_F(MetaFileTest, PlainWmfIsPlayedWithTheProportionsOfTheDevice) {
    const std::wstring file = m_dir / L"plain.wmf";
    WmfBody(file);
    Dib dib(600, 600);
    CBorrowedDC dc(dib.dc());
    MetaFile mf(CString(file.c_str()));
    ASSERT_TRUE(mf.IsWmf());
    EXPECT_TRUE(mf.Draw(&dc, CRect(0, 0, 600, 600)));
    // A plain WMF is played straight from its file, with no copy made.
    EXPECT_TRUE(mf.GetTempName().IsEmpty());
    // Fitted by HORZRES x VERTRES; the window of 600 units maps isotropically into it.
    const CRect fit = FitPictureRect(CRect(0, 0, 600, 600), GetDeviceCaps(dib.dc(), HORZRES),
                                     GetDeviceCaps(dib.dc(), VERTRES));
    // The smaller side of the fit is the 600-unit window; on a 1920 x 1080 device the fit is wider
    // than tall, so unit is its height.
    const int unit = std::min(fit.Width(), fit.Height());
    ExpectNear(RECT{fit.left, fit.top, fit.left + unit, fit.top + unit / 2}, dib.Drawn(), 2);
}

std::vector<BYTE> Placeable(const std::vector<BYTE>& body, SHORT right, SHORT bottom) {
    // Zero-initialised, so the checksum starts at 0 and the XOR leaves only the header's words.
    PlaceableHeader h = {};
    h.key = kPlaceableKey;
    h.right = right;
    h.bottom = bottom;
    h.unitsPerInch = 1440;
    const WORD* w = reinterpret_cast<const WORD*>(&h);
    // XOR of the ten 16-bit words ahead of the checksum, as the placeable WMF format defines it.
    for (int i = 0; i < 10; ++i) h.checksum ^= w[i];
    std::vector<BYTE> out(reinterpret_cast<const BYTE*>(&h), reinterpret_cast<const BYTE*>(&h) + sizeof h);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TEST_F(MetaFileTest, PlaceableWmfIsPlayedFromACopyOfItsOwn) {
    const std::vector<BYTE> body = WmfBody(m_dir / L"body.wmf");
    const std::wstring file = m_dir / L"placed.wmf";
    ScratchDir::Write(file, Placeable(body, 1000, 500));
    // The platform will not open the file while the placeable header is in front.
    ASSERT_EQ(nullptr, GetMetaFileW(file.c_str()));

    std::wstring copy1, copy2;
    {
        // Two objects on one file, to check that each draw makes its own copy.
        MetaFile one(CString(file.c_str())), two(CString(file.c_str()));
        Dib dib(600, 600);
        CBorrowedDC dc(dib.dc());
        EXPECT_TRUE(one.Draw(&dc, CRect(0, 0, 600, 600)));
        EXPECT_EQ(1000, one.GetPlaceableHeader().right);
        EXPECT_EQ(500, one.GetPlaceableHeader().bottom);
        // Fitted 1000 x 500: (13, 163, 587, 437); the 600-unit window maps into 274 pixels.
        ExpectNear(RECT{13, 163, 13 + 274, 163 + 137}, dib.Drawn(), 2);

        EXPECT_TRUE(two.Draw(&dc, CRect(0, 0, 600, 600)));
        copy1 = one.GetTempName().str();
        copy2 = two.GetTempName().str();
        // The copies lie in a WMF.tmp folder under the temporary folder, which is redirected into
        // m_dir.
        EXPECT_EQ(m_dir / L"WMF.tmp", GetFolderPartWS(copy1));
        // The copy holds the body alone, without the placeable header.
        EXPECT_EQ(body, ScratchDir::Read(copy1));
        // Two drawings of one picture never share a copy.
        EXPECT_NE(copy1, copy2);
        EXPECT_EQ(body, ScratchDir::Read(copy2));
    }
    // Both copies are gone once their objects go out of scope.
    EXPECT_FALSE(ScratchDir::Exists(copy1));
    EXPECT_FALSE(ScratchDir::Exists(copy2));
}

TEST_F(MetaFileTest, WmfWithoutPlaceableHeadThatThePlatformRefusesDrawsNothing) {
    const std::wstring file = m_dir / L"junk.wmf";
    ScratchDir::Write(file, std::string(200, 'j'));
    Dib dib(100, 100);
    CBorrowedDC dc(dib.dc());
    MetaFile mf(CString(file.c_str()));
    // The platform refuses the junk, yet Draw still returns TRUE; no placeable header is read, and
    // nothing is painted.
    EXPECT_TRUE(mf.Draw(&dc, CRect(0, 0, 100, 100)));
    EXPECT_EQ(0, mf.GetPlaceableHeader().right);
    ExpectNear(RECT{0, 0, 0, 0}, dib.Drawn(), 0);
}

TEST_F(MetaFileTest, WmfRecordingReplacesTheOldFile) {
    const std::wstring file = m_dir / L"rec.wmf";
    ScratchDir::Write(file, std::string(5000, 'x'));
    MetaFile mf(MetaFile::kWmf, MetaFileForm::Extension);
    ASSERT_TRUE(mf.Create(nullptr, CRect(), file.c_str()));
    PatBlt(mf.GetRefDC()->m_hDC, 0, 0, 10, 10, BLACKNESS);
    ASSERT_TRUE(mf.Close());
    // The 5000 bytes of junk were replaced: the platform now opens the file as a WMF.
    HMETAFILE h = GetMetaFileW(file.c_str());
    EXPECT_NE(nullptr, h);
    if (h) DeleteMetaFile(h);
}

// ---- the picture folder ---------------------------------------------------------------------

TEST_F(MetaFileTest, UniqueNamesLieInThePictureFolder) {
    // The picture, cache and recent folders all sit under MFSE.tmp in the temporary folder.
    EXPECT_EQ(GetTempFolder() + L"MFSE.tmp\\_MetaFSE.tmp\\", MetaFileSE::PictureFolder());
    EXPECT_EQ(GetTempFolder() + L"MFSE.tmp\\", MetaFileSE::BaseFolder());
    EXPECT_EQ(GetTempFolder() + L"MFSE.tmp\\Cache\\", MetaFileSE::CacheFolder());
    EXPECT_EQ(GetTempFolder() + L"MFSE.tmp\\RecentFM\\", MetaFileSE::RecentFolder());

    MetaFileSE a(MetaFileForm::Extension), b(MetaFileForm::Extension);
    ASSERT_TRUE(a.UniqueName(L"mfse"));
    // An empty name uses "_" as the subfolder.
    ASSERT_TRUE(b.UniqueName(L""));
    const std::wstring folder = MetaFileSE::PictureFolder().str();
    const std::wstring na = a.GetFileName().str(), nb = b.GetFileName().str();
    ASSERT_EQ(folder + L"mfse\\", na.substr(0, folder.size() + 5));
    ASSERT_EQ(folder + L"_\\", nb.substr(0, folder.size() + 2));
    // "%H%M%S" "_" "%03d" ".emf"
    const std::wstring ta = na.substr(folder.size() + 5), tb = nb.substr(folder.size() + 2);
    ASSERT_EQ(14u, ta.size());
    ASSERT_EQ(14u, tb.size());
    // Index 6 is the underscore, so it is left out of the digit check.
    for (size_t i : {0, 1, 2, 3, 4, 5, 7, 8, 9}) EXPECT_TRUE(iswdigit(ta[i])) << i;
    EXPECT_EQ(L"_", ta.substr(6, 1));
    EXPECT_EQ(L".emf", ta.substr(10));
    // The counter in the names rises by one from the first object to the second.
    EXPECT_EQ(std::stoi(ta.substr(7, 3)) + 1, std::stoi(tb.substr(7, 3)));
}

TEST_F(MetaFileTest, CreateRecordingNamesAndRecords) {
    MetaFileSE se(MetaFileForm::Extension);
    // With no name given, the recording is named under the picture folder's mfse subfolder.
    CDC* dc = se.CreateRecording(nullptr, CRect(0, 0, 100, 100), FALSE);
    ASSERT_NE(nullptr, dc);
    dc->Rectangle(5, 5, 50, 50);
    ASSERT_TRUE(se.Close());
    const std::wstring file = se.GetFileName().str();
    EXPECT_EQ(MetaFileSE::PictureFolder().str() + L"mfse\\", file.substr(0, file.rfind(L'\\') + 1));
    EXPECT_EQ(1u, emfrec::RecordsOf<EMRRECTANGLE>(emfrec::Records(file), EMR_RECTANGLE).size());

    // A name given before is kept.
    MetaFileSE named(MetaFileForm::Extension);
    // The given name has no extension, so .emf is added and the recording goes there.
    named.SetFileName((m_dir / L"mine").c_str());
    ASSERT_NE(nullptr, named.CreateRecording(nullptr, CRect(), FALSE));
    named.Close();
    EXPECT_TRUE(ScratchDir::Exists(m_dir / L"mine.emf"));
}

// The child records two pictures, one to be deleted at unload, and hands back their names.
int ChildMain(const std::vector<std::wstring>& args) {
    // Runs in the child process; args[0] is the folder to use as the temporary folder, and args[1]
    // is the result file.
    TempRedirect redirect(args[0]);
    std::wstring names;
    for (BOOL unload : {TRUE, FALSE}) {
        MetaFileSE se;
        // The first recording is marked for deletion at unload, the second is not.
        CDC* dc = se.CreateRecording(nullptr, CRect(0, 0, 50, 50), unload);
        if (!dc) return 1;
        dc->Rectangle(1, 1, 20, 20);
        se.Close();
        // One name per line, in the order they were recorded.
        names += se.GetFileName().str() + L"\n";
    }
    WriteResult(args[1], names);
    return 0;
}
::testing::Environment* const g_child = ::testing::AddGlobalTestEnvironment(new ChildDispatch(&ChildMain));

TEST_F(MetaFileTest, PicturesMarkedForUnloadAreDeletedWhenTheProgramEnds) {
    const std::wstring result = m_dir / L"names.txt";
    // The child gets the scratch folder and the result path, and must exit with 0.
    ASSERT_EQ(0, RunChild({m_dir.path(), result}));
    const std::wstring names = ReadResult(result);
    const size_t cut = names.find(L'\n');
    ASSERT_NE(std::wstring::npos, cut);
    // For "A\nB\n", cut is 1 and the length 4 - 1 - 2 gives "B", without its newline.
    const std::wstring deleted = names.substr(0, cut), kept = names.substr(cut + 1, names.size() - cut - 2);
    EXPECT_EQ(m_dir.path(), deleted.substr(0, m_dir.path().size()));
    // The picture marked for unload is gone once the child has ended; the other is still there.
    EXPECT_FALSE(ScratchDir::Exists(deleted));
    EXPECT_TRUE(ScratchDir::Exists(kept));
}

// ---- time stamps ----------------------------------------------------------------------------

TEST_F(MetaFileTest, FileTimeStampIsTheLocalModificationTime) {
    const std::wstring file = m_dir / L"stamp.txt";
    ScratchDir::Write(file, "x");
    // The fields are year, month, day of week, day, hour, minute, second and millisecond; the day
    // of week is ignored when turning it into a FILETIME.
    SYSTEMTIME utc = {2021, 3, 0, 14, 15, 9, 26, 500};
    FILETIME ft;
    SystemTimeToFileTime(&utc, &ft);
    // Write-attribute access is enough to set the file's times.
    UniqueFile h(CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                             nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, h.get());
    // Only the last-write time is set.
    SetFileTime(h.get(), nullptr, nullptr, &ft);
    // The handle is closed before the stamp is taken.
    h.reset();
    SYSTEMTIME local;
    // The stamp is expected in local time, so the time is turned into the current zone first.
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
    CString expected;
    expected.Format(L"%04d%02d%02d.%02d%02d%02d", local.wYear, local.wMonth, local.wDay, local.wHour,
                    local.wMinute, local.wSecond);
    EXPECT_EQ(expected, FileTimeStamp(file.c_str()));
    // A missing file is stamped with the present time.
    const CString now = FileTimeStamp((m_dir / L"none").c_str());
    // yyyymmdd.hhmmss is 15 characters with the dot at index 8.
    EXPECT_EQ(15, now.GetLength());
    EXPECT_EQ(L'.', now[8]);
}

}  // namespace
