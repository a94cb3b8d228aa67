// test-link: velviewer variant_metafile_viewer variant_locks_flag
// The viewer's drawing helpers: where icons, bitmaps and memory images land (as arithmetic and as
// pixels), the picture record's ownership of its handles, and the viewer's form of the picture
// class, which measures a picture by its frame.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <type_traits>
#include <utility>

#include "classlib/CArray.h"
#include "tests/support/ScratchDir.h"
#include "tests/viewer/Canvas.h"
#include "thumbext/picture/MetaFile.h"
#include "viewer/pictures/DImageS.h"
#include "viewer/pictures/DrawInRect.h"
#include "viewer/pictures/MemoryDC.h"
#include "viewer/pictures/PictureFit.h"

namespace {

using canvas::Canvas;
using canvas::kWhite;
using canvas::SameRect;
using canvas::Show;

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

// Corners are given as two points and may come in either order. A picture larger than the area is
// scaled down even without scale, for example 32 into 30 gives 30. A smaller one is centred at its
// own size, for example (40 - 32) / 2 = 4. With scale the aspect is kept: 200 x 100 into 100 gives
// height 50 at 25. A zero width takes the picture's 50 and centres its 20 in 100 at 45.
TEST(PictureFit, Table) {
    struct Case {
        const char* name;
        RECT area;  // x1, y1, x2, y2 as given
        int w0, h0;
        bool scale, stretch;
        RECT expected;
    } cases[] = {
        {"32 icon, 30 square, no scaling: too big, so scaled",
         {0, 0, 30, 30},
         32,
         32,
         false,
         false,
         {0, 0, 30, 30}},
        {"32 icon, 40 square, no scaling: own size centred",
         {0, 0, 40, 40},
         32,
         32,
         false,
         false,
         {4, 4, 36, 36}},
        {"200 x 100 into 100 x 100, scaled", {0, 0, 100, 100}, 200, 100, true, false, {0, 25, 100, 75}},
        {"100 x 200 into 100 x 100, scaled", {0, 0, 100, 100}, 100, 200, true, false, {25, 0, 75, 100}},
        {"small picture with scaling grows to fit", {0, 0, 64, 64}, 16, 16, true, false, {0, 0, 64, 64}},
        {"corners given the other way round", {40, 40, 0, 0}, 32, 32, false, false, {4, 4, 36, 36}},
        {"stretch fills the rectangle", {10, 10, 60, 30}, 32, 32, true, true, {10, 10, 60, 30}},
        {"stretch without scale keeps the aspect", {0, 0, 60, 30}, 30, 30, false, true, {15, 0, 45, 30}},
        {"zero width takes the picture's", {5, 5, 5, 105}, 50, 20, false, false, {5, 45, 55, 65}},
        {"picture without size sits at the corner", {3, 4, 50, 50}, 0, 0, true, false, {3, 4, 3, 4}},
    };
    for (const auto& c : cases) {
        // The corners are passed as given, without normalising, so the reversed case tests the
        // function's own ordering.
        const RECT got = FitPictureToRect(c.area.left, c.area.top, c.area.right, c.area.bottom, c.w0, c.h0,
                                          c.scale, c.stretch);
        EXPECT_TRUE(SameRect(got, c.expected)) << c.name << ": " << Show(got);
    }
}

TEST(PictureFit, MemoryImageAtCentreAndStride) {
    // An empty rectangle, as at {10, 10, 10, 10}, puts the image at its own size at the origin,
    // not at the rectangle's corner.
    EXPECT_TRUE(SameRect(FitImageAtCentre(RECT{0, 0, 100, 100}, 200, 100), RECT{0, 25, 100, 75}));
    EXPECT_TRUE(SameRect(FitImageAtCentre(RECT{10, 10, 10, 10}, 30, 20), RECT{0, 0, 30, 20}));
    // Rows are padded to whole 32-bit units: 30 pixels at 24 bits are 90 bytes, rounded up to 92;
    // at 32 bits 120; a single 1-bit pixel still takes 4.
    EXPECT_EQ(DibStride(30, 24), 92);
    EXPECT_EQ(DibStride(30, 32), 120);
    EXPECT_EQ(DibStride(1, 1), 4);
}

TEST(DrawInRect, IconPixels) {
    UniqueIcon icon(canvas::SolidIcon(32, kRed));
    ASSERT_TRUE(icon);
    // Both sides come back in one 64-bit value, one side in each 32-bit half; a null icon gives 0.
    EXPECT_EQ(GetIconSize(icon.get()), (32ull << 32) | 32ull);

    Canvas fits(50, 50);
    // With both flags FALSE the icon fits like the first two fitting cases: centred at its own
    // size in 40, shrunk to 30 in 30.
    ASSERT_TRUE(DrawIconInRect(fits.dc(), 0, 0, 40, 40, icon.get(), FALSE, FALSE));
    EXPECT_TRUE(SameRect(fits.Painted(), RECT{4, 4, 36, 36})) << Show(fits.Painted());
    EXPECT_EQ(fits.At(4, 4), kRed);

    Canvas small(50, 50);
    ASSERT_TRUE(DrawIconInRect(small.dc(), 0, 0, 30, 30, icon.get(), FALSE, FALSE));
    EXPECT_TRUE(SameRect(small.Painted(), RECT{0, 0, 30, 30})) << Show(small.Painted());

    Canvas none(10, 10);
    // A null icon is refused even when scaling is asked for.
    EXPECT_FALSE(DrawIconInRect(none.dc(), 0, 0, 10, 10, nullptr, TRUE, FALSE));
    EXPECT_EQ(GetIconSize(nullptr), 0u);
}

TEST(DrawInRect, BitmapPixels) {
    UniqueGdi<HBITMAP> bitmap(canvas::SolidBitmap(200, 100, kBlue));
    Canvas c(100, 100);
    ASSERT_TRUE(DrawBitmapInRect(c.dc(), 0, 0, 100, 100, bitmap.get(), TRUE, FALSE));
    // The 200 x 100 bitmap scaled into 100 x 100 fills rows 25 to 74; the two pixel checks sit on
    // the first and last of these rows.
    EXPECT_TRUE(SameRect(c.Painted(), RECT{0, 25, 100, 75})) << Show(c.Painted());
    EXPECT_EQ(c.At(50, 25), kBlue);
    EXPECT_EQ(c.At(50, 74), kBlue);

    // A bitmap that is selected elsewhere cannot be drawn.
    UniqueDC holder(CreateCompatibleDC(nullptr));
    // A GDI bitmap can be selected into only one DC at a time, so while holder has it selected
    // StretchBitmapTo cannot select it and fails.
    const HGDIOBJ old = SelectObject(holder.get(), bitmap.get());
    EXPECT_FALSE(StretchBitmapTo(c.dc(), 0, 0, bitmap.get(), 0, 0));
    // The old object goes back into holder before holder and the bitmap are destroyed.
    SelectObject(holder.get(), old);
}

TEST(MemoryDC, ImageLayoutFillAndDraw) {
    MemoryDC image;
    ASSERT_TRUE(image.Create(30, 7, 24));
    ASSERT_NE(image.GetHeader(), nullptr);
    // 30 pixels at 24 bits make rows of 92 bytes, so 7 rows make 644 bytes of image.
    EXPECT_EQ(image.GetHeader()->biSizeImage, 92u * 7u);
    EXPECT_GT(image.GetHeader()->biHeight, 0);  // bottom-up rows
    EXPECT_EQ(image.Query(), 0);

    MemoryDC black;
    ASSERT_TRUE(black.Create(4, 2, 32));
    const auto* px = reinterpret_cast<const DWORD*>(black.GetBits());
    // A new 32-bit image has its colour bytes zero and its top byte set in every one of the 8
    // pixels.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(px[i], 0xFF000000u);

    // A memory image of 20 x 10 drawn into 40 x 40: 40 x 20 about the centre.
    MemoryDC red;
    ASSERT_TRUE(red.Create(20, 10, 24));
    const RECT all = {0, 0, 20, 10};
    red.GetDC()->FillSolidRect(&all, kRed);
    Canvas c(40, 40);
    ASSERT_TRUE(red.Draw(c.dc(), RECT{0, 0, 40, 40}, SRCCOPY));
    // 20 x 10 doubled to fit 40 x 40 is 40 x 20, centred from row 10 to row 30.
    EXPECT_TRUE(SameRect(c.Painted(), RECT{0, 10, 40, 30})) << Show(c.Painted());
    EXPECT_EQ(c.At(20, 20), kRed);

    EXPECT_TRUE(red.Release());
    // A second Release finds no image and fails, and Draw fails once the image is gone.
    EXPECT_FALSE(red.Release());
    EXPECT_EQ(red.Query(), 0) << "with or without an image";
    EXPECT_FALSE(red.Draw(c.dc(), RECT{0, 0, 40, 40}, SRCCOPY));
}

TEST(DImageS, OwnsItsHandlesAndMovesThem) {
    // These checks fail the build if the record ever becomes copyable or its move constructor may
    // throw.
    static_assert(!std::is_copy_constructible_v<DImageS> && !std::is_copy_assignable_v<DImageS>);
    static_assert(std::is_nothrow_move_constructible_v<DImageS>);

    ScratchDir dir(L"dimages");
    const std::wstring doc = dir / L"note.txt";
    ScratchDir::Write(doc, std::string("text"));

    Canvas c(48, 48);
    DImageS first{CString(doc)};
    // A zero-width rectangle is refused before anything is fetched for the document.
    EXPECT_FALSE(first.Draw(c.dc(), RECT{0, 0, 0, 48}));  // empty rectangle
    ASSERT_TRUE(first.Draw(c.dc(), RECT{0, 0, 48, 48}));
    EXPECT_EQ(first.GetSize().cx, 48);
    const HICON icon = first.GetIcon();
    const HBITMAP bitmap = first.GetBitmap();
    // A text document may come back from the shell as an icon or as a bitmap, so either one is
    // accepted.
    ASSERT_TRUE(icon || bitmap);

    CArray<DImageS> records;
    records.Add(std::move(first));
    // The move leaves the source empty and passes the same handles on, so exactly one record owns
    // them.
    EXPECT_TRUE(first.GetPath().IsEmpty());
    EXPECT_EQ(first.GetIcon(), nullptr);
    EXPECT_EQ(first.GetBitmap(), nullptr);
    EXPECT_EQ(records[0].GetPath(), CString(doc));
    EXPECT_EQ(records[0].GetIcon(), icon);
    EXPECT_EQ(records[0].GetBitmap(), bitmap);

    DImageS third;
    third = std::move(records[0]);
    EXPECT_EQ(third.GetIcon(), icon);
    // Removing the emptied record must not free the moved icon, which GetIconInfo confirms below
    // while the wrappers free the bitmaps it returns.
    records.RemoveAll();  // the emptied record frees nothing
    ICONINFO info = {};
    if (icon) {
        ASSERT_TRUE(GetIconInfo(icon, &info));
        UniqueGdi<HBITMAP> a(info.hbmColor), b(info.hbmMask);
    }
    third.Reset();
    if (icon) {
        EXPECT_FALSE(GetIconInfo(icon, &info)) << "the record destroys its icon";
    }

    DImageS nothing;
    EXPECT_FALSE(nothing.Draw(c.dc(), RECT{0, 0, 10, 10}));  // no path
    EXPECT_FALSE(nothing.DrawToWindow(nullptr));
}

// Frame 200 x 100 pixels, drawing only its left half: the frame's proportions, not the drawing's,
// decide where the viewer's form puts the picture.
TEST(ViewerMetaFile, MeasuresByFrame) {
    // The viewer form is the one delivered here, and the pixel checks below depend on it.
    EXPECT_EQ(DeliverableMetaFileForm(), MetaFileForm::Viewer);
    ScratchDir dir(L"viewermf");
    const std::wstring file = dir / L"half.emf";
    {
        UniqueDC screen(CreateCompatibleDC(nullptr));
        // An EMF frame is given in hundredths of a millimetre, so pixels are converted with the
        // reference DC's size in millimetres and pixels: the frame is 200 x 100 device pixels.
        const int hres = GetDeviceCaps(screen.get(), HORZRES), vres = GetDeviceCaps(screen.get(), VERTRES);
        const int hsize = GetDeviceCaps(screen.get(), HORZSIZE),
                  vsize = GetDeviceCaps(screen.get(), VERTSIZE);
        const RECT frame = {0, 0, 200 * hsize * 100 / hres, 100 * vsize * 100 / vres};
        HDC rec = CreateEnhMetaFileW(screen.get(), file.c_str(), &frame, nullptr);
        ASSERT_NE(rec, nullptr);
        const RECT half = {0, 0, 100, 100};
        UniqueGdi<HBRUSH> brush(CreateSolidBrush(kRed));
        FillRect(rec, &half, brush.get());
        // The metafile is closed and its handle freed inside this block, so the file is complete
        // before MetaFile opens it.
        UniqueEmf done(CloseEnhMetaFile(rec));
        ASSERT_TRUE(done);
    }
    MetaFile picture{CString(file)};
    EXPECT_EQ(picture.GetForm(), MetaFileForm::Viewer);
    Canvas c(100, 100);
    // A 2:1 frame fitted into 100 x 100 fills rows 25 to 75, and the red fill covers the frame's
    // left half, x 0 to 50.
    ASSERT_TRUE(picture.Draw(c.dc(), RECT{0, 0, 100, 100}));
    EXPECT_EQ(c.At(25, 50), kRed);
    EXPECT_EQ(c.At(25, 15), kWhite) << "a square picture would reach up here";
    EXPECT_EQ(c.At(75, 50), kWhite) << "the right half of the frame is empty";
}

}  // namespace
