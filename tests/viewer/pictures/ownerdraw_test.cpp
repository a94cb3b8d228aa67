// test-serial
// test-link: velviewer variant_metafile_viewer variant_locks_flag
// The drawing objects of the owner-drawn document list: item heights from the list's font, the
// insets of the plain list, the highlight of a selected item around its picture square, icons at
// their own size or fitted, the EMF document as its own first picture, the background of the
// pictures from the product setting, and the index rules of the picture and icon arrays.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "classlib/CWnd.h"
#include "classlib/Handles.h"
#include "services/settings/Env.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/IniTestSupport.h"
#include "tests/viewer/Canvas.h"
#include "thumbext/picture/CachePath.h"
#include "viewer/pictures/OwnerDraw.h"

namespace {

using canvas::Canvas;
using canvas::SameRect;
using canvas::Show;

const COLORREF kRed = RGB(255, 0, 0);

// A plain list box window with a font of the given cell height.
class ListWindow {
public:
    explicit ListWindow(int fontHeight) {
        m_font.reset(CreateFontW(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                                 0, 0, L"Tahoma"));
        wnd.Attach(CreateWindowExW(0, L"LISTBOX", L"", WS_OVERLAPPEDWINDOW | LBS_OWNERDRAWFIXED, 0, 0, 200,
                                   100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
        wnd.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), FALSE);
    }
    int TextHeight() {
        const UniqueWindowDC dc = UniqueWindowDC::Client(wnd.m_hWnd);
        const HGDIOBJ old = SelectObject(dc.get(), m_font.get());
        SIZE s = {};
        GetTextExtentPoint32W(dc.get(), L"Test Apy_~|", 11, &s);
        SelectObject(dc.get(), old);
        return s.cy;
    }
    CWnd wnd;

private:
    UniqueGdi<HFONT> m_font;
};

// Heights from text heights: 12, 13 and 0 all give 20, while 14 and 16 give half as much again (21
// and 24), so 20 is the least an item gets.
TEST(OwnerDraw, ItemHeightFromTheListFont) {
    for (const auto& [text, height] : {std::pair{12, 20}, {13, 20}, {14, 21}, {16, 24}, {0, 20}})
        EXPECT_EQ(ItemHeightForTextHeight(text), height) << text;

    // With a real list window both drawing classes take their height from the window's font, and
    // the two must agree for the same font.
    for (const auto& [font, expected] : {std::pair{12, 20}, {16, 24}}) {
        ListWindow list(font);
        // A system that renders the test font at another height would make the expected item
        // heights wrong, so the test stops here instead of reporting a false height.
        ASSERT_EQ(list.TextHeight(), font) << "the test font measures differently";
        OwnerDraw drawing;
        ASSERT_TRUE(drawing.Attach(&list.wnd));
        EXPECT_EQ(drawing.GetItemHeight(), expected) << font;
        OwnerDrawDocMF docs;
        docs.Attach(&list.wnd);
        EXPECT_EQ(docs.GetItemHeight(), expected) << font;
    }
    {
        ListWindow list(12);
        OwnerDraw drawing;
        drawing.Attach(&list.wnd);
        // The averaged horizontal and vertical dots per inch, each multiplied by perInch and
        // truncated, give dotsPerMetre; converting exactly that many pixels must come out as 1000
        // millimetres.
        const double perInch = 39.370698751161434;
        int dotsPerMetre = 0;
        {
            // The client DC lives only in this block, so it is released before the conversion is
            // checked.
            const UniqueWindowDC dc = UniqueWindowDC::Client(list.wnd.m_hWnd);
            dotsPerMetre = static_cast<int>((GetDeviceCaps(dc.get(), LOGPIXELSY) * perInch +
                                             GetDeviceCaps(dc.get(), LOGPIXELSX) * perInch) *
                                            0.5);
        }
        EXPECT_DOUBLE_EQ(drawing.PixelsToMillimetres(dotsPerMetre), 1000.0);
    }
    OwnerDraw none;
    none.SetItemHeight(33);
    // Attaching after SetItemHeight(33) replaces that height: with no window the height falls back
    // to 20 and pixels convert one to one (37 stays 37).
    none.Attach(nullptr);
    EXPECT_EQ(none.GetItemHeight(), 20);
    EXPECT_DOUBLE_EQ(none.PixelsToMillimetres(37), 37.0);
    MEASUREITEMSTRUCT m = {};
    none.MeasureItem(&m);
    EXPECT_EQ(m.itemHeight, 20u);
    // CompareItem with no item data reports the two items as equal.
    EXPECT_EQ(none.CompareItem(nullptr), 0);
}

// The item rectangle is {10, 20, 100, 40}: the inner rectangle is inset by 2 on each side and by 3
// when focused, and the text by 5 across and 4 down, while an edge flagged as cut keeps the item's
// own edge (100 or 40) for both.
TEST(OwnerDraw, PlainItemInsets) {
    struct Case {
        const char* name;
        bool right, bottom, focus;
        RECT inner, text;
    } cases[] = {
        {"inside", true, true, false, {12, 22, 98, 38}, {15, 24, 95, 36}},
        {"inside, focused", true, true, true, {13, 23, 97, 37}, {15, 24, 95, 36}},
        {"cut at the right", false, true, false, {12, 22, 100, 38}, {15, 24, 100, 36}},
        {"cut at the bottom, focused", true, false, true, {13, 23, 97, 40}, {15, 24, 95, 40}},
    };
    for (const auto& c : cases) {
        const ItemRects r = PlainItemRects(RECT{10, 20, 100, 40}, c.right, c.bottom, c.focus);
        EXPECT_TRUE(SameRect(r.inner, c.inner)) << c.name << " inner " << Show(r.inner);
        EXPECT_TRUE(SameRect(r.text, c.text)) << c.name << " text " << Show(r.text);
    }
}

// The plain list is given a real window and DrawItem is called as the list box would call it, with
// the selected state on item 0 of a 150 x 30 item.
TEST(OwnerDraw, PlainSelectedItemHasAHighlightFrame) {
    ListWindow list(12);
    OwnerDraw drawing;
    drawing.Attach(&list.wnd);
    Canvas c(200, 40);
    DRAWITEMSTRUCT d = {};
    d.CtlType = ODT_LISTBOX;
    d.itemID = 0;
    d.itemState = ODS_SELECTED;
    d.hwndItem = list.wnd.m_hWnd;
    d.hDC = c.hdc();
    d.rcItem = RECT{0, 0, 150, 30};
    ASSERT_TRUE(drawing.DrawItem(&d));
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), window = GetSysColor(COLOR_WINDOW);
    // The highlight lies on the outer two pixels at the corners and sides, while (2, 2), just
    // inside the frame, keeps the window colour.
    EXPECT_EQ(c.At(0, 0), highlight);
    EXPECT_EQ(c.At(1, 15), highlight);
    EXPECT_EQ(c.At(2, 2), window);
    EXPECT_EQ(c.At(149, 29), highlight);
    d.itemID = 1;  // the plain list has one item
    EXPECT_FALSE(drawing.DrawItem(&d));
}

// A 32 icon in a 30 square is shrunk to fill it; a 16 icon in 18 and a 32 icon in 36 keep their
// size and sit centred ((18 - 16) / 2 = 1, (36 - 32) / 2 = 2); a 16 icon in 24 is enlarged to fill
// the square.
TEST(OwnerDrawIcon, IconsAtOwnSizeOrFitted) {
    struct Case {
        int iconSide, squareSide;
        RECT painted;
    } cases[] = {
        {32, 30, {0, 0, 30, 30}},  // scaled down
        {16, 18, {1, 1, 17, 17}},  // own size, centred
        {32, 36, {2, 2, 34, 34}},  // own size, centred
        {16, 24, {0, 0, 24, 24}},  // scaled up
    };
    for (const auto& c : cases) {
        OwnerDrawIcon drawing;
        drawing.SetItemHeight(c.squareSide);
        drawing.AddItem(L"", canvas::SolidIcon(c.iconSide, kRed));
        Canvas canvas(100, 50);
        // The band is 100 wide but the icon goes into the square at its left; item 0 exists, while
        // item 1 is past the single item and is refused.
        ASSERT_TRUE(drawing.DrawContent(canvas.dc(), RECT{0, 0, 100, c.squareSide}, 0));
        EXPECT_TRUE(SameRect(canvas.Painted(), c.painted))
            << c.iconSide << " in " << c.squareSide << ": " << Show(canvas.Painted());
        EXPECT_FALSE(drawing.DrawContent(canvas.dc(), RECT{0, 0, 100, c.squareSide}, 1));
    }
}

// Three items at height 20 fill bands 0-20, 20-40 and 40-60; the middle item has a null icon, and
// the last band of the 80-high area stays white because there is no fourth item.
TEST(OwnerDrawIcon, DrawAllGivesEachItemABandOfTheItemHeight) {
    OwnerDrawIcon drawing;
    drawing.SetItemHeight(20);
    drawing.AddItem(L"", canvas::SolidIcon(16, kRed));
    drawing.AddItem(L"", nullptr);
    drawing.AddItem(L"", canvas::SolidIcon(16, kRed));
    Canvas c(100, 80);
    // DrawAll succeeds although one item has no icon.
    ASSERT_TRUE(drawing.DrawAll(c.dc(), RECT{0, 0, 100, 80}));
    EXPECT_EQ(c.At(10, 10), kRed);
    EXPECT_EQ(c.At(10, 30), canvas::kWhite) << "the second item has no icon";
    EXPECT_EQ(c.At(10, 50), kRed);
    EXPECT_EQ(c.At(10, 70), canvas::kWhite) << "no fourth item";
}

// The background setting holds a system colour index, COLOR_INFOBK, and it is written before the
// drawing object is created; the square's edge later shows GetSysColor of that index.
TEST(OwnerDrawDocMF, SelectedItemIsHighlightedAroundItsPicture) {
    initest::SettingsFolderOverride settings(L"ownerdraw");
    ASSERT_TRUE(Env(GetProductName()).WriteInt(L"OwnerDrawMenu", L"OwnerDrawDocMF_Back", COLOR_INFOBK));

    ScratchDir dir(L"ownerdraw");
    const std::wstring emf = dir / L"picture.emf";
    canvas::WriteSolidEmf(emf, kRed);
    OwnerDrawDocMF drawing;
    drawing.SetItemHeight(30);
    // A document whose own path is an EMF file needs no cached picture: its path is stored as the
    // picture.
    ASSERT_TRUE(drawing.AddDocument(L"i", CString(emf)));
    EXPECT_EQ(drawing.GetPicture(0), CString(emf)) << "an EMF document is its own picture";

    Canvas c(200, 30);
    DRAWITEMSTRUCT d = {};
    d.CtlType = ODT_LISTBOX;
    d.itemID = 0;
    d.itemState = ODS_SELECTED;
    // No hwndItem is given, and DrawItem still succeeds for this class.
    d.hDC = c.hdc();
    d.rcItem = RECT{0, 0, 200, 30};
    ASSERT_TRUE(drawing.DrawItem(&d));
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // Highlight all around the square (2, 1)-(32, 29) and behind the text.
    EXPECT_EQ(c.At(0, 0), highlight);
    EXPECT_EQ(c.At(1, 15), highlight);
    EXPECT_EQ(c.At(16, 0), highlight);
    EXPECT_EQ(c.At(16, 29), highlight);
    EXPECT_EQ(c.At(120, 15), highlight);
    EXPECT_EQ(c.At(199, 2), highlight);
    // The square: the picture in the middle, the setting's background at its edge.
    EXPECT_EQ(c.At(17, 15), kRed);
    // (2, 1) is the square's top-left corner, so the setting's colour shows where the picture does
    // not reach.
    EXPECT_EQ(c.At(2, 1), GetSysColor(COLOR_INFOBK));

    // The picture gone: the icon stands in; no icon either: text only, square left as filled.
    DeleteFileW(emf.c_str());
    // A fresh canvas and a cleared itemState: no highlight, and with the EMF deleted and no icon
    // the square's middle keeps the window colour.
    Canvas fallback(200, 30);
    d.hDC = fallback.hdc();
    d.itemState = 0;
    ASSERT_TRUE(drawing.DrawItem(&d));
    EXPECT_EQ(fallback.At(17, 15), GetSysColor(COLOR_WINDOW));
    ASSERT_TRUE(drawing.SetIcon(0, canvas::SolidIcon(32, kRed)));
    // The icon set for item 0 now stands in for the missing picture at the square's middle.
    ASSERT_TRUE(drawing.DrawItem(&d));
    EXPECT_EQ(fallback.At(17, 15), kRed);
}

TEST(OwnerDrawDocMF, IndexRules) {
    OwnerDrawDocMF drawing;
    const CString doc = L"C:\\docs\\note.txt";
    ASSERT_TRUE(drawing.AddDocument(L"note.txt", doc));
    // A document that is not an EMF gets the cache path made from its own path and the index 0.
    EXPECT_EQ(drawing.GetPicture(0), MakeCacheEmfPath(doc, 0));
    // The upper-case .EMF extension is still taken as an EMF picture.
    ASSERT_TRUE(drawing.AddDocument(L"pic", L"C:\\docs\\pic.EMF"));
    EXPECT_EQ(drawing.GetPicture(1), CString(L"C:\\docs\\pic.EMF"));
    EXPECT_EQ(drawing.GetTextCount(), 2);
    EXPECT_EQ(drawing.GetIcon(0), nullptr) << "documents come without icons";

    // A negative index is refused, while index 4, past the two documents, grows the picture array;
    // the gap at 3 and any index past the end read back as empty.
    EXPECT_FALSE(drawing.SetPicture(-1, L"x.emf"));
    EXPECT_TRUE(drawing.SetPicture(4, L"far.emf"));
    EXPECT_EQ(drawing.GetPicture(4), CString(L"far.emf"));
    EXPECT_TRUE(drawing.GetPicture(3).IsEmpty());
    EXPECT_TRUE(drawing.GetPicture(9).IsEmpty());

    // The refused SetIcon leaves the spare icon with this wrapper, which destroys it; the icon set
    // at index 3 is left to the list, and Clear destroys it.
    UniqueIcon spare(canvas::SolidIcon(16, kRed));
    EXPECT_FALSE(drawing.SetIcon(-1, spare.get()));
    const HICON icon = canvas::SolidIcon(16, kRed);
    EXPECT_TRUE(drawing.SetIcon(3, icon));
    EXPECT_EQ(drawing.GetIcon(3), icon);
    EXPECT_EQ(drawing.GetIcon(2), nullptr);
    // Setting the handle the slot already holds succeeds and keeps the icon alive, as the
    // GetIconInfo call below shows.
    EXPECT_TRUE(drawing.SetIcon(3, icon)) << "the same icon again changes nothing";
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    // GetIconInfo hands back new colour and mask bitmaps that the caller must delete; these
    // wrappers free them.
    UniqueGdi<HBITMAP> color(info.hbmColor), mask(info.hbmMask);
    EXPECT_TRUE(drawing.GetText(5).IsEmpty());

    ASSERT_TRUE(drawing.Clear());
    EXPECT_EQ(drawing.GetTextCount(), 0);
    EXPECT_TRUE(drawing.GetPicture(0).IsEmpty());
    // After Clear the icon handle is no longer a valid icon, so GetIconInfo fails on it.
    EXPECT_FALSE(GetIconInfo(icon, &info)) << "Clear destroys the list's icons";
}

}  // namespace
