// Title and caption pictures, icon, bitmap and file-icon pictures: their names in the picture
// folder, the starting and measured sizes of text pictures, their recorded strings, fonts and
// colours, reuse of an existing picture, WMF names, and makers that have nothing to draw.
// Every case runs with the temporary folder pointed at a scratch folder of its own.
// test-link: velthumb variant_metafile_ext velcore variant_locks_kernel
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "classlib/AppCore.h"
#include "foundation/Paths.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/EmfRecords.h"
#include "tests/thumbext/TempRedirect.h"
#include "thumbext/picture/CachePath.h"
#include "thumbext/picture/MetaFile.h"
#include "thumbext/picture/TitlePicture.h"

namespace {

// The size check comes first so that s.size() - tail.size() cannot wrap around when s is shorter
// than tail.
bool EndsWith(const std::wstring& s, const std::wstring& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
// compare clamps the count to what s holds, so a shorter s compares unequal instead of throwing.
bool StartsWith(const std::wstring& s, const std::wstring& head) {
    return s.compare(0, head.size(), head) == 0;
}

// Concatenates the recorded strings in record order with no separator, so a title wrapped over
// several lines can be compared with one string.
std::wstring Joined(const std::vector<emfrec::Text>& texts) {
    std::wstring s;
    for (const auto& t : texts) s += t.text;
    return s;
}

// Collects the colour of each EMR_SETTEXTCOLOR record, in the order the records appear in the
// file.
std::vector<COLORREF> TextColors(const std::vector<std::vector<BYTE>>& recs) {
    std::vector<COLORREF> out;
    for (const auto& c : emfrec::RecordsOf<EMRSETTEXTCOLOR>(recs, EMR_SETTEXTCOLOR)) out.push_back(c.crColor);
    return out;
}

// Width of a text in the title font (the default GUI font at 100 units) on the screen.
LONG TitleTextWidth(const std::wstring& text) {
    LOGFONTW lf = {};
    // Starts from the stock GUI font's LOGFONT and changes only the height, so the face matches
    // the one the title picture is expected to use.
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfHeight = 100;
    UniqueGdi<HFONT> font(CreateFontIndirectW(&lf));
    const UniqueWindowDC screen = UniqueWindowDC::Client(nullptr);
    HGDIOBJ old = SelectObject(screen.get(), font.get());
    SIZE size = {};
    GetTextExtentPoint32W(screen.get(), text.c_str(), static_cast<int>(text.size()), &size);
    // The previous font is selected back before the screen DC and the font are released.
    SelectObject(screen.get(), old);
    return size.cx;
}

class TitlePictureTest : public ::testing::Test {
protected:
    // Declared before m_redirect, so the folder exists before the redirect is made, and the
    // redirect is undone before the folder goes, since members are destroyed in reverse order.
    ScratchDir m_dir{L"title"};
    TempRedirect m_redirect{m_dir.path()};
    // The expected names below are built as Folder() followed directly by a subfolder name, so
    // they assume this path ends in a separator.
    std::wstring Folder() const { return MetaFileSE::PictureFolder().str(); }
};

// ---- sizes and names -------------------------------------------------------------------------

TEST(TitleStartWidth, SquareRootRuleRaisedToTen) {
    // The expected width is 50 x (floor(sqrt(length)) + 2), raised to at least 500: 400 gives (20
    // + 2) x 50 = 1100, 80 gives floor 8, so 500, and 81 gives 9, so 550.
    const struct {
        size_t length;
        int width;
    } cases[] = {{0, 500}, {4, 500}, {64, 500}, {80, 500}, {81, 550}, {100, 600}, {400, 1100}, {32767, 9150}};
    for (const auto& c : cases) EXPECT_EQ(c.width, TitleStartWidth(c.length)) << c.length;
}

// Known operations become a dot and a ten-character tag padded with underscores; any other value
// becomes ten lowercase hex digits, zero-filled, so 0x12345 gives 0000012345.
TEST(RasterOpName, KnownOperationsAndTenHexDigitsOtherwise) {
    const struct {
        DWORD rop;
        const wchar_t* name;
    } cases[] = {
        {NOTSRCCOPY, L".NotSrcCopy"}, {SRCINVERT, L".SrcInvert_"},  {SRCAND, L".Src__And__"},
        {MERGEPAINT, L".MergePaint"}, {MERGECOPY, L".MergeCopy_"},  {SRCCOPY, L".Src__Copy_"},
        {0x12345, L".0000012345"},    {0xFFFFFFFF, L".00ffffffff"}, {0, L".0000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::wstring(c.name), RasterOpName(c.rop).str()) << c.rop;
}

// ---- title pictures ------------------------------------------------------------------------

TEST_F(TitlePictureTest, TitleShowsBaseNameUnderTheDocumentsSafeName) {
    // Only the last extension is stripped from the title, and an empty document path draws a fixed
    // placeholder.
    const struct {
        const wchar_t* document;
        const wchar_t* title;
    } cases[] = {
        {L"C:\\Docs\\Report.final.txt", L"Report.final"},
        {L"C:\\Docs\\Tom & Jerry.doc", L"Tom & Jerry"},  // the '&' is drawn, not taken as a prefix
        {L"", L"????????"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const std::wstring file = MakeTitleEmf(c.document).str();
        // The name is the FT_MF subfolder, "FT_", and the safe name of the shortened cache path,
        // followed by ".emf".
        EXPECT_EQ(Folder() + L"FT_MF\\FT_" + SafeFileNameOf(ShortenCachePath(c.document)).str() + L".emf",
                  file);
        ASSERT_TRUE(ScratchDir::Exists(file));
        const auto recs = emfrec::Records(file);
        const auto fonts = emfrec::Fonts(recs);
        // Exactly one font is created, at the 100-unit title height.
        ASSERT_EQ(1u, fonts.size());
        EXPECT_EQ(100, fonts[0].lfHeight);
        const auto texts = emfrec::Texts(recs);
        EXPECT_EQ(std::wstring(c.title), Joined(texts));
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(0, texts[0].at.x);
        EXPECT_EQ(0, texts[0].at.y);
        EXPECT_FALSE(texts[0].options & ETO_CLIPPED);  // drawn without clipping
    }
    // The full document name, extension included, stays in the picture's name before ".emf".
    EXPECT_TRUE(EndsWith(MakeTitleEmf(L"C:\\Docs\\Report.final.txt").str(), L"Report.final.txt.emf"));
}

// 200 characters (a file name holds at most 255) start from a width of (14 + 2) x 50 = 800.
TEST_F(TitlePictureTest, LongTitleWrapsWithinItsStartingWidth) {
    std::wstring words;
    while (words.size() < 200) words += L"word" + std::to_wstring(words.size() % 7) + L" ";
    words.resize(200);
    const std::wstring doc = L"C:\\Docs\\" + words + L".txt";
    const std::wstring file = MakeTitleEmf(doc).str();
    ASSERT_TRUE(ScratchDir::Exists(file));
    const auto texts = emfrec::Texts(emfrec::Records(file));
    ASSERT_GE(texts.size(), 2u);  // 200 characters of 100-unit glyphs cannot stand in one line of 800
    // Starting at -1 lets the first line at y = 0 pass the strictly-increasing check.
    LONG y = -1;
    for (const auto& t : texts) {
        EXPECT_EQ(0, t.at.x);
        EXPECT_GT(t.at.y, y);
        y = t.at.y;
        // Each line, measured on the screen in the same font, must fit in the starting width of
        // 800.
        EXPECT_LE(TitleTextWidth(t.text), 800) << std::string(t.text.begin(), t.text.end());
    }
    // Spaces are dropped on both sides because wrapping may move or remove them at line breaks;
    // every other character must still appear, in order.
    std::wstring all, expected;
    for (wchar_t ch : Joined(texts))
        if (ch != L' ') all += ch;
    for (wchar_t ch : words)
        if (ch != L' ') expected += ch;
    EXPECT_EQ(expected, all);
}

TEST_F(TitlePictureTest, ExistingPictureIsReusedUnchanged) {
    const std::wstring first = MakeTitleEmf(L"C:\\Docs\\again.txt").str();
    ASSERT_TRUE(ScratchDir::Exists(first));
    // The file is overwritten with four bytes; the second call must return the same name and leave
    // those bytes in place, so an existing picture is never redrawn.
    ScratchDir::Write(first, std::string("kept"));
    EXPECT_EQ(first, MakeTitleEmf(L"C:\\Docs\\again.txt").str());
    EXPECT_EQ(std::vector<BYTE>({'k', 'e', 'p', 't'}), ScratchDir::Read(first));
}

TEST_F(TitlePictureTest, DocumentWhoseSafeNameEndsInWmfGetsAWmf) {
    const std::wstring file = MakeTitleEmf(L"C:\\Pics\\clip.wmf").str();
    EXPECT_TRUE(EndsWith(file, L"clip.wmf"));
    EXPECT_FALSE(EndsWith(file, L".emf"));
    const auto head = emfrec::Head(file, 4);
    ASSERT_EQ(4u, head.size());
    EXPECT_TRUE(head[0] == 1 || head[0] == 2);   // memory or disk metafile
    EXPECT_EQ(9, head[2]);                       // header of 9 words
    // A WMF yields no EMF records, which tells the two formats apart.
    EXPECT_TRUE(emfrec::Records(file).empty());  // not an EMF
}

// A name the file system refuses (one level longer than 255 characters) is still returned, and
// nothing is left under it.
TEST_F(TitlePictureTest, RefusedNameLeavesNoFile) {
    // 300 characters in the document name make a safe file name too long to create.
    const std::wstring doc = L"C:\\Docs\\" + std::wstring(300, L'n') + L".txt";
    const std::wstring file = MakeTitleEmf(doc.c_str()).str();
    EXPECT_TRUE(StartsWith(file, Folder() + L"FT_MF\\FT_"));
    EXPECT_FALSE(ScratchDir::Exists(file));
}

// ---- captions -------------------------------------------------------------------------------

TEST_F(TitlePictureTest, CaptionIsDrawnInItsColourOnOneOrMoreLines) {
    std::wstring longText;
    while (longText.size() < 150) longText += L"caption text ";
    const struct {
        std::wstring text;
        COLORREF color;
        BOOL single;
        const wchar_t* key;
    } cases[] = {
        {L"A & B", RGB(255, 0, 0), TRUE, L"ff.A & B"},
        {L"green", RGB(0, 128, 0), FALSE, L"8000.green"},
        {longText, RGB(0, 0, 255), TRUE, nullptr},
        {longText, RGB(0, 0, 254), FALSE, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        const std::wstring file = MakeCaptionEmf(c.text.c_str(), c.color, c.single).str();
        EXPECT_TRUE(StartsWith(file, Folder() + L"FT_MF\\CAPTION_"));
        if (c.key) {
            EXPECT_EQ(Folder() + L"FT_MF\\CAPTION_" + SafeFileNameOf(c.key).str() + L".emf", file);
        }
        ASSERT_TRUE(ScratchDir::Exists(file));
        const auto recs = emfrec::Records(file);
        const auto colors = TextColors(recs);
        ASSERT_FALSE(colors.empty());
        EXPECT_EQ(c.color, colors[0]);
        const auto texts = emfrec::Texts(recs);
        // With single set, even the 156-character text must come out as one text record; otherwise
        // a text over 100 characters must break into several.
        if (c.single) {
            ASSERT_EQ(1u, texts.size());
            EXPECT_EQ(c.text, texts[0].text);
        } else if (c.text.size() > 100) {
            EXPECT_GT(texts.size(), 1u);
        }
    }
}

// ---- icons and bitmaps ----------------------------------------------------------------------

// The system's user interface module carries the standard icon and bitmap resources.
class ResourcePictureTest : public TitlePictureTest {
protected:
    // Resource numbers are looked up through the resource handle, so it is pointed at user32 for
    // each case; TearDown restores the saved handle so later tests see the old one.
    void SetUp() override {
        m_saved = AfxGetResourceHandle();
        AfxSetResourceHandle(GetModuleHandleW(L"user32.dll"));
    }
    void TearDown() override { AfxSetResourceHandle(m_saved); }
    HINSTANCE m_saved = nullptr;
    // Bitmap and icon picture names start with the IconMF subfolder, the running program's base
    // name, "_" and its file time stamp.
    std::wstring ProgramPrefix() const {
        wchar_t buf[MAX_PATH + 1] = {};
        GetModuleFileNameW(nullptr, buf, MAX_PATH);
        return Folder() + L"IconMF\\" + GetBaseName(buf).str() + L"_" + FileTimeStamp(buf).str();
    }
};

constexpr UINT kCloseBitmap = 32754;  // OBM_CLOSE
constexpr UINT kAppIcon = 32512;      // IDI_APPLICATION

TEST_F(ResourcePictureTest, BitmapIsCopiedInItsSizeWithTheRasterOperation) {
    // The bitmap's own size, against which the recorded copy is checked.
    const SIZE size = GetBitmapSize(kCloseBitmap);
    ASSERT_GT(size.cx, 0);
    ASSERT_GT(size.cy, 0);
    // The last value is not in RasterOpName's list of known operations, so its name takes the hex
    // form.
    for (DWORD rop : {SRCCOPY, NOTSRCCOPY, DWORD{0x00AA0029}}) {
        SCOPED_TRACE(rop);
        const std::wstring file = MakeBitmapEmf(kCloseBitmap, rop).str();
        // The resource number is written as five digits, so 7 becomes 00007 in the cases below.
        EXPECT_TRUE(StartsWith(file, ProgramPrefix() + L"_BITMAP_32754."));
        EXPECT_TRUE(EndsWith(file, RasterOpName(rop).str() + L".emf"));
        ASSERT_TRUE(ScratchDir::Exists(file));
        const auto blts = emfrec::RecordsOf<EMRBITBLT>(emfrec::Records(file), EMR_BITBLT);
        ASSERT_EQ(1u, blts.size());
        // One BitBlt at the origin, at the bitmap's full size, recording the requested operation.
        EXPECT_EQ(rop, blts[0].dwRop);
        EXPECT_EQ(0, blts[0].xDest);
        EXPECT_EQ(0, blts[0].yDest);
        EXPECT_EQ(size.cx, blts[0].cxDest);
        EXPECT_EQ(size.cy, blts[0].cyDest);
        EXPECT_EQ(file, MakeBitmapEmf(kCloseBitmap, rop).str());  // same name while loaded
    }
}

TEST_F(ResourcePictureTest, IconIsDrawnAndNamedByProgramAndNumber) {
    const std::wstring file = MakeIconEmf(kAppIcon).str();
    EXPECT_TRUE(StartsWith(file, ProgramPrefix() + L"_ICON___32512."));
    ASSERT_TRUE(ScratchDir::Exists(file));
    // A finished EMF; Wine records no drawing for an icon, so its records are not counted here.
    EXPECT_EQ(static_cast<DWORD>(EMR_HEADER), emfrec::Header(file).iType);
    EXPECT_EQ(file, MakeIconEmf(kAppIcon).str());
}

TEST_F(ResourcePictureTest, MissingResourcesAndFilesGiveANameWithoutFile) {
    // Number 7 is not a bitmap or icon in user32, so its size is 0 x 0; the makers still return
    // names but write no files.
    EXPECT_EQ(0, GetBitmapSize(7).cx);
    EXPECT_EQ(0, GetBitmapSize(7).cy);
    const std::wstring bitmap = MakeBitmapEmf(7, 0x12345).str();
    EXPECT_TRUE(StartsWith(bitmap, ProgramPrefix() + L"_BITMAP_00007."));
    EXPECT_TRUE(EndsWith(bitmap, L".0000012345.emf"));
    EXPECT_FALSE(ScratchDir::Exists(bitmap));
    const std::wstring icon = MakeIconEmf(7).str();
    EXPECT_TRUE(StartsWith(icon, ProgramPrefix() + L"_ICON___00007."));
    EXPECT_FALSE(ScratchDir::Exists(icon));

    // A file that does not exist still gets a name, with ".s.emf" for the small icon and "._.emf"
    // for the large one.
    const std::wstring missing = m_dir / L"no such file.txt";
    for (BOOL small : {TRUE, FALSE}) {
        const std::wstring file = MakeFileIconEmf(missing.c_str(), small).str();
        EXPECT_TRUE(StartsWith(file, Folder() + L"IconMF\\" + SafeFileNameOf(missing.c_str()).str() + L"."));
        EXPECT_TRUE(EndsWith(file, small ? L".s.emf" : L"._.emf"));
        EXPECT_FALSE(ScratchDir::Exists(file));
    }
}

TEST_F(ResourcePictureTest, FileIconIsNamedByFileTimeAndSize) {
    const std::wstring doc = m_dir / L"icon source.txt";
    // One byte is written so the file exists and has a time stamp to go into the name.
    ScratchDir::Write(doc, std::string("x"));
    for (BOOL small : {TRUE, FALSE}) {
        const std::wstring file = MakeFileIconEmf(doc.c_str(), small).str();
        EXPECT_EQ(Folder() + L"IconMF\\" + SafeFileNameOf(doc.c_str()).str() + L"." +
                      FileTimeStamp(doc.c_str()).str() + (small ? L".s.emf" : L"._.emf"),
                  file);
        ASSERT_TRUE(ScratchDir::Exists(file));
        EXPECT_EQ(static_cast<DWORD>(EMR_HEADER), emfrec::Header(file).iType);
    }
}

}  // namespace
