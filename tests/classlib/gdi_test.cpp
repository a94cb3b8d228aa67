// Drawing slice: value types, handle ownership, point fonts, the two handles of a device context
// and metafile recording, checked through the recorded EMF records and through pixels of filled
// shapes (never glyph pixels).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "classlib/Gdi.h"
#include "classlib/Handles.h"
#include "tests/support/EmfRecords.h"

namespace {

// The counter makes each name unique within the process, and the process ID keeps it apart from
// concurrent processes; the tag marks which test made the file.
std::wstring TempEmfPath(const wchar_t* tag) {
    static int counter = 0;
    wchar_t dir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + L"vel_gdi_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(++counter) + L"_" + tag + L".emf";
}

// Holds a temporary EMF path and deletes that file when the test's scope ends.
struct TempFile {
    std::wstring path;
    explicit TempFile(const wchar_t* tag) : path(TempEmfPath(tag)) {}
    ~TempFile() { DeleteFileW(path.c_str()); }
};

// The temporary window DC lasts until the end of the full expression, so GetDeviceCaps reads it
// before it goes away.
int ScreenDpiY() { return GetDeviceCaps(UniqueWindowDC::Client(nullptr).get(), LOGPIXELSY); }

// If GetLogFont fails, the returned fields stay zeroed.
LOGFONTW LogFontOf(const CFont& f) {
    LOGFONTW lf{};
    f.GetLogFont(&lf);
    return lf;
}

}  // namespace

// --- value types

TEST(Geometry, RectMeasuresAndTests) {
    // Each case gives a rectangle with its expected width, height, emptiness and nullness. For
    // example, (10, 10, 0, 20) has width 0 - 10 = -10 and is empty but not null.
    struct Case {
        CRect r;
        int w, h;
        bool empty, null;
    } cases[] = {
        {CRect(0, 0, 0, 0), 0, 0, true, true},          {CRect(10, 20, 110, 70), 100, 50, false, false},
        {CRect(5, 5, 5, 50), 0, 45, true, false},       {CRect(10, 10, 0, 20), -10, 10, true, false},
        {CRect(-5, 0, 100, 20), 105, 20, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.w, c.r.Width());
        EXPECT_EQ(c.h, c.r.Height());
        EXPECT_EQ(c.empty, !!c.r.IsRectEmpty());
        EXPECT_EQ(c.null, !!c.r.IsRectNull());
        EXPECT_EQ(CSize(c.w, c.h), c.r.Size());
    }

    // Normalizing swaps the reversed sides, so (10, 10, 0, 20) becomes (0, 10, 10, 20).
    CRect r(10, 10, 0, 20);
    r.NormalizeRect();
    EXPECT_EQ(CRect(0, 10, 10, 20), r);
    // The right and bottom edges lie outside.
    EXPECT_TRUE(r.PtInRect(CPoint(0, 10)));
    EXPECT_FALSE(r.PtInRect(CPoint(10, 15)));
    EXPECT_FALSE(r.PtInRect(CPoint(5, 20)));

    // Inflating by 1 and 2 moves each side outward, to (-1, 8, 11, 22). The four-argument deflate
    // then takes 1, 2, 3 and 4 off the left, top, right and bottom.
    r.InflateRect(1, 2);
    EXPECT_EQ(CRect(-1, 8, 11, 22), r);
    r.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(CRect(0, 10, 8, 18), r);
    r.OffsetRect(CPoint(5, -10));
    EXPECT_EQ(CRect(5, 0, 13, 8), r);
    // The centre of (5, 0, 13, 8) is ((5 + 13) / 2, (0 + 8) / 2) = (9, 4).
    EXPECT_EQ(CPoint(9, 4), r.CenterPoint());

    // & gives the overlap and | the bounding rectangle; disjoint rectangles overlap in all zeros,
    // which IsRectNull reports.
    EXPECT_EQ(CRect(5, 5, 10, 8), CRect(0, 5, 10, 10) & CRect(5, 0, 20, 8));
    EXPECT_EQ(CRect(0, 0, 20, 10), CRect(0, 5, 10, 10) | CRect(5, 0, 20, 8));
    EXPECT_TRUE((CRect(0, 0, 5, 5) & CRect(6, 6, 9, 9)).IsRectNull());

    // Works where the platform wants a RECT*.
    CRect client(1, 2, 3, 4);
    RECT copy;
    // CRect converts where the platform call takes a RECT pointer.
    CopyRect(&copy, client);
    EXPECT_EQ(client, CRect(copy));
    EXPECT_EQ(CSize(2, 3), CPoint(5, 7) - CPoint(3, 4));
    EXPECT_EQ(CPoint(4, 6), CPoint(1, 2) + CSize(3, 4));
}

// --- ownership

TEST(GdiObjects, ObjectsDeleteTheirHandles) {
    // Each maker builds an object inside a lambda and returns its handle after the object has
    // gone. A GetObjectType of 0 then shows the handle was deleted, and the name labels any
    // failure.
    std::vector<std::pair<const char*, std::function<HGDIOBJ()>>> makers = {
        {"font",
         [] {
             CFont f;
             EXPECT_TRUE(f.CreatePointFont(100, L"Arial"));
             return f.m_hObject;
         }},
        {"brush",
         [] {
             CBrush b(RGB(1, 2, 3));
             return b.m_hObject;
         }},
        {"pen",
         [] {
             CPen p(PS_SOLID, 2, RGB(1, 2, 3));
             return p.m_hObject;
         }},
        {"bitmap",
         [] {
             CBitmap b;
             EXPECT_TRUE(b.CreateBitmap(4, 4, 1, 32, nullptr));
             return b.m_hObject;
         }},
    };
    for (auto& [name, make] : makers) {
        HGDIOBJ h = make();
        ASSERT_NE(nullptr, h) << name;
        EXPECT_EQ(0u, GetObjectType(h)) << name << " outlived its object";
    }
}

TEST(GdiObjects, DetachMoveAndReplace) {
    HGDIOBJ detached = nullptr;
    {
        CBrush b(RGB(9, 9, 9));
        // Detach gives the handle to the caller, so it outlives the brush and has to be deleted
        // here.
        detached = b.Detach();
        EXPECT_EQ(nullptr, b.m_hObject);
    }
    EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), GetObjectType(detached));
    EXPECT_TRUE(DeleteObject(detached));

    HGDIOBJ moved = nullptr;
    {
        CPen a(PS_SOLID, 1, RGB(1, 1, 1));
        moved = a.m_hObject;
        // A move transfers the handle and empties the source. Only the last holder, c, deletes it
        // at the end of the block.
        CPen b(std::move(a));
        EXPECT_EQ(nullptr, a.m_hObject);
        EXPECT_EQ(moved, b.m_hObject);
        CPen c;
        c = std::move(b);
        EXPECT_EQ(moved, c.m_hObject);
        EXPECT_EQ(static_cast<DWORD>(OBJ_PEN), GetObjectType(moved));
    }
    EXPECT_EQ(0u, GetObjectType(moved));

    // Creating again replaces (and deletes) the handle held before; a failed creation keeps it.
    CFont f;
    ASSERT_TRUE(f.CreatePointFont(90, L"Arial"));
    HGDIOBJ first = f.m_hObject;
    // The second creation deletes the first font handle.
    ASSERT_TRUE(f.CreatePointFont(200, L"Arial"));
    EXPECT_EQ(0u, GetObjectType(first));
    HGDIOBJ second = f.m_hObject;
    // A null LOGFONT fails and leaves the current handle in place.
    EXPECT_FALSE(f.CreateFontIndirect(nullptr));
    EXPECT_EQ(second, f.m_hObject);

    // Stock and system-colour objects are borrowed, never deleted.
    CBrush sys;
    ASSERT_TRUE(sys.CreateSysColorBrush(COLOR_WINDOW));
    HGDIOBJ sysHandle = sys.m_hObject;
    // DeleteObject on a system-colour brush only lets go of it; the shared brush stays valid.
    sys.DeleteObject();
    EXPECT_EQ(sysHandle, GetSysColorBrush(COLOR_WINDOW));
    EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), GetObjectType(sysHandle));
}

TEST(CDCTest, ContextOwnership) {
    HDC owned = nullptr;
    HDC borrowedHandle = CreateCompatibleDC(nullptr);
    {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        owned = dc.m_hDC;
        // A compatible context serves as its own attribute context.
        EXPECT_EQ(dc.m_hDC, dc.m_hAttribDC);
        EXPECT_FALSE(dc.Attach(borrowedHandle));  // one context per object
        // Wraps the handle without owning it. After the block the owned context is gone, but the
        // borrowed one is still a memory DC, which the test then deletes.
        CBorrowedDC borrowed(borrowedHandle);
        EXPECT_EQ(borrowedHandle, borrowed.GetSafeHdc());
    }
    EXPECT_EQ(0u, GetObjectType(owned));
    EXPECT_EQ(static_cast<DWORD>(OBJ_MEMDC), GetObjectType(borrowedHandle));
    DeleteDC(borrowedHandle);

    CClientDC screen(nullptr);
    ASSERT_NE(nullptr, screen.m_hDC);
    // The screen context also uses a single handle for both output and attributes.
    EXPECT_EQ(screen.m_hDC, screen.m_hAttribDC);
    EXPECT_GT(screen.GetDeviceCaps(LOGPIXELSY), 0);
}

// --- point fonts

TEST(CFontTest, PointFontHeightsTruncateLikeTheClassLibrary) {
    // The expected heights assume 96 dpi, so any other screen skips this test.
    if (ScreenDpiY() != 96) GTEST_SKIP() << "the table is for a 96-dpi screen";
    // Height is -(96 * tenths / 720), truncated. For example, 124 gives 16.53 and so -16, and 500
    // gives 66.67 and so -66 rather than a rounded -67. Passing the screen context must give the
    // same heights.
    struct Case {
        int tenths;
        LONG height;
    } cases[] = {{120, -16}, {124, -16}, {190, -25},   {320, -42},
                 {360, -48}, {500, -66}, {1800, -240}, {3600, -480}};
    CClientDC screen(nullptr);
    for (const auto& c : cases) {
        CFont forScreen, forContext;
        ASSERT_TRUE(forScreen.CreatePointFont(c.tenths, L"MS UI Gothic"));
        ASSERT_TRUE(forContext.CreatePointFont(c.tenths, L"MS UI Gothic", &screen));
        EXPECT_EQ(c.height, LogFontOf(forScreen).lfHeight) << c.tenths;
        EXPECT_EQ(c.height, LogFontOf(forContext).lfHeight) << c.tenths;
        EXPECT_STREQ(L"MS UI Gothic", LogFontOf(forScreen).lfFaceName);
        // No character set was asked for, so DEFAULT_CHARSET is expected.
        EXPECT_EQ(DEFAULT_CHARSET, LogFontOf(forScreen).lfCharSet);
    }

    // CreatePointFontIndirect takes the other fields of the LOGFONT as they are.
    LOGFONTW lf{};
    // lfHeight is read as tenths of a point, so 120 becomes -16 at 96 dpi, while the weight passes
    // through unchanged.
    lf.lfHeight = 120;
    lf.lfWeight = FW_BOLD;
    wcscpy(lf.lfFaceName, L"Arial");
    CFont bold;
    ASSERT_TRUE(bold.CreatePointFontIndirect(&lf));
    EXPECT_EQ(-16, LogFontOf(bold).lfHeight);
    EXPECT_EQ(FW_BOLD, LogFontOf(bold).lfWeight);

    // A face name longer than the platform holds is cut, not overrun.
    CFont longFace;
    // 80 characters are cut to LF_FACESIZE - 1 = 31, which leaves room for the NUL.
    ASSERT_TRUE(longFace.CreatePointFont(120, std::wstring(80, L'F').c_str()));
    EXPECT_EQ(std::wstring(LF_FACESIZE - 1, L'F'), LogFontOf(longFace).lfFaceName);
}

TEST(CFontTest, PointFontFollowsTheAttributeContextsMapping) {
    // Output: a plain context; attribute: one in tenths of a millimetre. The font must be sized
    // for the attribute context, in its logical units.
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    HDC metric = CreateCompatibleDC(nullptr);
    ASSERT_NE(nullptr, metric);
    SetMapMode(metric, MM_LOMETRIC);
    // From here on the metric context is where the font is sized and measured.
    dc.SetAttribDC(metric);

    CFont f;
    ASSERT_TRUE(f.CreatePointFont(120, L"Arial", &dc));
    // The pixel height the font would have on a plain context: at 96 dpi, 96 * 120 / 720 = 16.
    const int px = GetDeviceCaps(metric, LOGPIXELSY) * 120 / 720;
    // Those pixels in tenths of a millimetre: VERTSIZE millimetres over VERTRES pixels is
    // millimetres per pixel, and the factor 10 converts to tenths.
    const double expected = px * 10.0 * GetDeviceCaps(metric, VERTSIZE) / GetDeviceCaps(metric, VERTRES);
    EXPECT_LT(LogFontOf(f).lfHeight, 0);
    EXPECT_NEAR(expected, -LogFontOf(f).lfHeight, 1.0);
    // Rules out a height left in pixels without conversion.
    EXPECT_NE(-px, LogFontOf(f).lfHeight);

    dc.ReleaseAttribDC();
    DeleteDC(metric);
}

// --- two handles

TEST(CDCTest, StateGoesToBothContextsMeasuringToTheAttributeContext) {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    HDC attr = CreateCompatibleDC(nullptr);
    dc.SetAttribDC(attr);

    CFont small, big;
    ASSERT_TRUE(small.CreatePointFont(80, L"Arial"));
    ASSERT_TRUE(big.CreatePointFont(400, L"Arial"));
    // Selecting through the wrapper sets the font in both contexts and returns the output
    // context's previous font.
    HFONT before = dc.SelectObject(&small);
    EXPECT_EQ(small.m_hObject, GetCurrentObject(dc.m_hDC, OBJ_FONT));
    EXPECT_EQ(small.m_hObject, GetCurrentObject(attr, OBJ_FONT));
    dc.SetTextColor(RGB(1, 2, 3));
    EXPECT_EQ(RGB(1, 2, 3), ::GetTextColor(dc.m_hDC));
    EXPECT_EQ(RGB(1, 2, 3), ::GetTextColor(attr));
    // Returns the previous mode, OPAQUE, which a new context starts with.
    EXPECT_EQ(OPAQUE, dc.SetBkMode(TRANSPARENT));
    EXPECT_EQ(TRANSPARENT, ::GetBkMode(dc.m_hDC));
    EXPECT_EQ(TRANSPARENT, ::GetBkMode(attr));

    // Give the attribute context alone a big font: measuring must see it, drawing state not.
    HGDIOBJ prev = ::SelectObject(attr, big);
    SIZE onAttr{}, onOut{};
    GetTextExtentPoint32W(attr, L"WWWW", 4, &onAttr);
    GetTextExtentPoint32W(dc.m_hDC, L"WWWW", 4, &onOut);
    // Unless the big font measures wider, the equalities below could not tell the two contexts
    // apart.
    ASSERT_GT(onAttr.cx, onOut.cx);
    // GetTextExtent measures on the attribute context, while GetOutputTextExtent measures on the
    // output context.
    EXPECT_EQ(CSize(onAttr), dc.GetTextExtent(CString(L"WWWW")));
    EXPECT_EQ(CSize(onOut), dc.GetOutputTextExtent(CString(L"WWWW")));
    TEXTMETRICW tm{}, tmAttr{};
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    GetTextMetricsW(attr, &tmAttr);
    EXPECT_EQ(tmAttr.tmHeight, tm.tmHeight);
    ::SelectObject(attr, prev);

    // Without an attribute context, measuring falls back to the output context.
    dc.ReleaseAttribDC();
    // With the attribute context released, GetTextExtent measures on the output context.
    EXPECT_EQ(CSize(onOut), dc.GetTextExtent(L"WWWW", 4));
    EXPECT_GT(dc.GetDeviceCaps(LOGPIXELSY), 0);

    // The previous object comes back, and selecting it restores the context.
    EXPECT_EQ(small.m_hObject, dc.SelectObject(before));
    EXPECT_EQ(before, GetCurrentObject(dc.m_hDC, OBJ_FONT));
    ::SelectObject(attr, before);
    DeleteDC(attr);
}

TEST(CDCTest, FilledShapesAndCopies) {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bmp;
    {
        CClientDC screen(nullptr);
        // The bitmap is made compatible with the screen rather than with dc, whose default bitmap
        // is monochrome. The screen context closes at the block's end, but the bitmap stays.
        ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screen, 20, 20));
    }
    HBITMAP old = dc.SelectObject(&bmp);
    // FillSolidRect paints with the background colour and then restores the previous one, as the
    // check below confirms.
    dc.FillSolidRect(0, 0, 20, 20, RGB(255, 255, 255));
    dc.SetBkColor(RGB(0, 0, 255));
    // The right and bottom edges are excluded: (2, 2, 7, 7) fills 2 to 6, so (7, 7) stays white.
    dc.FillSolidRect(CRect(2, 2, 7, 7), RGB(255, 0, 0));
    EXPECT_EQ(RGB(0, 0, 255), dc.GetBkColor());  // restored
    EXPECT_EQ(RGB(255, 0, 0), dc.GetPixel(2, 2));
    EXPECT_EQ(RGB(255, 0, 0), dc.GetPixel(6, 6));
    EXPECT_EQ(RGB(255, 255, 255), dc.GetPixel(7, 7));

    // Top-left colour on the top and left edges, bottom-right colour on the others and far corners.
    const COLORREF tl = RGB(0, 255, 0), br = RGB(0, 0, 255), white = RGB(255, 255, 255);
    dc.FillSolidRect(0, 0, 20, 20, white);
    // For the 10 × 10 rectangle, the top row and the left column up to 8 take tl. Column 9 and row
    // 9 take br, including the corners (9, 0) and (0, 9).
    dc.Draw3dRect(CRect(0, 0, 10, 10), tl, br);
    struct Px {
        int x, y;
        COLORREF c;
    } px[] = {{0, 0, tl}, {8, 0, tl}, {0, 8, tl},    {9, 0, br},
              {0, 9, br}, {9, 9, br}, {5, 5, white}, {10, 10, white}};
    for (const auto& p : px) EXPECT_EQ(p.c, dc.GetPixel(p.x, p.y)) << p.x << "," << p.y;

    CDC copy;
    ASSERT_TRUE(copy.CreateCompatibleDC(&dc));
    CBitmap bmp2;
    ASSERT_TRUE(bmp2.CreateCompatibleBitmap(&dc, 20, 20));
    HBITMAP old2 = copy.SelectObject(&bmp2);
    // The copy is checked at one pixel of each colour.
    ASSERT_TRUE(copy.BitBlt(0, 0, 20, 20, &dc, 0, 0, SRCCOPY));
    EXPECT_EQ(tl, copy.GetPixel(0, 0));
    EXPECT_EQ(br, copy.GetPixel(9, 9));
    // The original bitmaps go back before the contexts and bitmaps are destroyed.
    copy.SelectObject(old2);
    dc.SelectObject(old);
}

// --- metafile recording

TEST(CMetaFileDCTest, RecordsTextFontAndFrameIntoAnEmf) {
    TempFile file(L"rec");
    const wchar_t desc[] = L"prog\0title\0";  // the literal adds the second closing NUL
    // Read back unchanged from the header's rclFrame.
    CRect frame(0, 0, 2000, 1000);
    CMetaFileDC mdc;
    ASSERT_TRUE(mdc.CreateEnhanced(nullptr, file.path.c_str(), &frame, desc));
    // No reference context was given, so the recording has no attribute context.
    EXPECT_EQ(nullptr, mdc.m_hAttribDC);

    CFont font;
    // Without an attribute context the font is sized for the screen, which is what the recorded
    // height is compared with.
    ASSERT_TRUE(font.CreatePointFont(120, L"Arial", mdc.m_hAttribDC ? &mdc : nullptr));
    HFONT oldFont = mdc.SelectObject(&font);
    ASSERT_NE(nullptr, oldFont);
    mdc.SetBkMode(TRANSPARENT);
    ASSERT_TRUE(mdc.TextOut(10, 20, CString(L"A&B 表")));
    CRect box(30, 40, 400, 400);
    // DT_NOPREFIX keeps the & as text, so the recorded string is "x&y".
    EXPECT_GT(mdc.DrawText(CString(L"x&y"), &box, DT_NOCLIP | DT_NOPREFIX), 0);
    mdc.SelectObject(oldFont);
    // Ends the recording, returns the metafile and clears m_hDC.
    HENHMETAFILE emf = mdc.CloseEnhanced();
    ASSERT_NE(nullptr, emf);
    EXPECT_EQ(nullptr, mdc.m_hDC);

    auto recs = emfrec::Records(emf);
    auto texts = emfrec::Texts(recs);
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ(L"A&B 表", texts[0].text);
    EXPECT_EQ(10, texts[0].at.x);
    EXPECT_EQ(20, texts[0].at.y);
    EXPECT_EQ(L"x&y", texts[1].text);
    EXPECT_EQ(30, texts[1].at.x);
    EXPECT_EQ(40, texts[1].at.y);

    auto fonts = emfrec::Fonts(recs);
    ASSERT_EQ(1u, fonts.size());
    // The height recorded for a screen-sized font: at 96 dpi, -(96 * 120 / 720) = -16.
    EXPECT_EQ(-(ScreenDpiY() * 120 / 720), fonts[0].lfHeight);
    EXPECT_STREQ(L"Arial", fonts[0].lfFaceName);

    ENHMETAHEADER hdr{};
    ASSERT_TRUE(GetEnhMetaFileHeader(emf, sizeof hdr, &hdr));
    EXPECT_EQ(frame, CRect(hdr.rclFrame.left, hdr.rclFrame.top, hdr.rclFrame.right, hdr.rclFrame.bottom));
    // 12 characters: prog, NUL, title, NUL, and the literal's own NUL.
    EXPECT_EQ(12u, hdr.nDescription);
    wchar_t got[16] = {};
    ASSERT_EQ(12u, GetEnhMetaFileDescriptionW(emf, 16, got));
    EXPECT_EQ(std::wstring(desc, 12), std::wstring(got, 12));
    DeleteEnhMetaFile(emf);

    // The file on disk holds the same picture.
    HENHMETAFILE fromDisk = GetEnhMetaFileW(file.path.c_str());
    ASSERT_NE(nullptr, fromDisk);
    EXPECT_EQ(2u, emfrec::Texts(emfrec::Records(fromDisk)).size());
    DeleteEnhMetaFile(fromDisk);
}

TEST(CMetaFileDCTest, MeasuresOnAGivenReferenceContext) {
    CClientDC screen(nullptr);
    TempFile file(L"ref");
    CMetaFileDC mdc;
    ASSERT_TRUE(mdc.CreateEnhanced(&screen, file.path.c_str(), nullptr, nullptr));
    // The reference's attribute context measures for the recording; it is not the recording's own.
    EXPECT_EQ(screen.m_hAttribDC, mdc.m_hAttribDC);
    EXPECT_NE(mdc.m_hDC, mdc.m_hAttribDC);
    EXPECT_EQ(static_cast<DWORD>(OBJ_ENHMETADC), GetObjectType(mdc.m_hDC));

    CFont font;
    // The font is sized through mdc, whose attribute context is the screen's.
    ASSERT_TRUE(font.CreatePointFont(240, L"Arial", &mdc));
    HFONT old = mdc.SelectObject(&font);
    // Selecting into the recording also selects into the screen context it measures on; selecting
    // the old font back removes it again.
    EXPECT_EQ(font.m_hObject, GetCurrentObject(screen.m_hDC, OBJ_FONT));
    SIZE expect{};
    GetTextExtentPoint32W(screen.m_hDC, L"Measure", 7, &expect);
    EXPECT_EQ(CSize(expect), mdc.GetTextExtent(CString(L"Measure")));
    mdc.SelectObject(old);
    EXPECT_NE(font.m_hObject, GetCurrentObject(screen.m_hDC, OBJ_FONT));

    HENHMETAFILE emf = mdc.CloseEnhanced();
    ASSERT_NE(nullptr, emf);
    // Closing drops the borrowed attribute context but leaves the screen context alive.
    EXPECT_EQ(nullptr, mdc.m_hAttribDC);
    EXPECT_EQ(static_cast<DWORD>(OBJ_DC), GetObjectType(screen.m_hDC));  // still the caller's
    DeleteEnhMetaFile(emf);
}

TEST(CMetaFileDCTest, AttachedRecordingHasNoAttributeContextUntilGivenOne) {
    TempFile file(L"att");
    HDC raw = CreateEnhMetaFileW(nullptr, file.path.c_str(), nullptr, nullptr);
    ASSERT_NE(nullptr, raw);
    CMetaFileDC mdc;
    // Attaching a raw recording takes it as the output handle only.
    ASSERT_TRUE(mdc.Attach(raw));
    EXPECT_EQ(raw, mdc.m_hDC);
    EXPECT_EQ(nullptr, mdc.m_hAttribDC);
    EXPECT_EQ(ScreenDpiY(), mdc.GetDeviceCaps(LOGPIXELSY));  // the recording's reference device

    const UniqueWindowDC window = UniqueWindowDC::Client(nullptr);
    // A window DC can be lent for measuring and then released again without ending the recording.
    mdc.SetAttribDC(window.get());
    EXPECT_EQ(window.get(), mdc.m_hAttribDC);
    mdc.ReleaseAttribDC();
    EXPECT_EQ(nullptr, mdc.m_hAttribDC);
    EXPECT_EQ(nullptr, mdc.Close());  // a Windows-metafile close does not end an EMF recording
    EXPECT_EQ(raw, mdc.m_hDC);
    HENHMETAFILE emf = mdc.CloseEnhanced();
    ASSERT_NE(nullptr, emf);
    DeleteEnhMetaFile(emf);
}

TEST(CMetaFileDCTest, WindowsMetafileRecording) {
    TempFile file(L"wmf");
    CMetaFileDC mdc;
    ASSERT_TRUE(mdc.Create(file.path.c_str()));
    EXPECT_FALSE(mdc.Create(file.path.c_str()));  // one recording per object
    ASSERT_TRUE(mdc.Rectangle(0, 0, 100, 50));
    EXPECT_EQ(nullptr, mdc.CloseEnhanced());  // the other kind leaves the recording open
    HMETAFILE wmf = mdc.Close();
    ASSERT_NE(nullptr, wmf);
    // With no buffer the call returns the size in bytes, so a nonzero value shows that the
    // rectangle was recorded.
    EXPECT_GT(GetMetaFileBitsEx(wmf, 0, nullptr), 0u);
    DeleteMetaFile(wmf);
    // The recording was also written to the file and can be loaded back from it.
    HMETAFILE fromDisk = GetMetaFileW(file.path.c_str());
    EXPECT_NE(nullptr, fromDisk);
    DeleteMetaFile(fromDisk);
}

TEST(CMetaFileDCTest, UnfinishedRecordingIsClosedAtDestruction) {
    TempFile file(L"unf");
    HDC recording = nullptr;
    {
        CMetaFileDC mdc;
        ASSERT_TRUE(mdc.CreateEnhanced(nullptr, file.path.c_str(), nullptr, nullptr));
        recording = mdc.m_hDC;
        mdc.TextOut(1, 2, CString(L"left open"));
    }
    // The destructor closed the recording: the handle is no longer valid, and the file holds the
    // text drawn before.
    EXPECT_EQ(0u, GetObjectType(recording));
    HENHMETAFILE emf = GetEnhMetaFileW(file.path.c_str());
    ASSERT_NE(nullptr, emf);
    auto texts = emfrec::Texts(emfrec::Records(emf));
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(L"left open", texts[0].text);
    DeleteEnhMetaFile(emf);
}
