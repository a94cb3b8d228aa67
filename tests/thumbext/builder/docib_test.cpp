// The thumbnail builder: the choice of a document's picture, the kind tints, the encoding frame
// colours, the icon sides, and bitmaps of the requested size.
// test-link: velthumb variant_metafile_ext velcore variant_locks_kernel
// test-timeout: 120
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "foundation/Folders.h"
#include "tests/support/ScratchDir.h"
#include "tests/thumbext/TempRedirect.h"
#include "thumbext/picture/CachePath.h"
#include "thumbext/builder/DocIB.h"
#include "thumbext/document/BDocCSV_D.h"
#include "foundation/Paths.h"
#include "thumbext/document/DocKind.h"

namespace {

// CREATE_ALWAYS makes or empties the file, and share mode 0 bars other openers while it is open,
// so the handle is closed before returning and the builder, opening the document next, is not
// refused.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
    UniqueFile f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, f.get());
    DWORD n = 0;
    WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    f.reset();
}

// Records a single rectangle straight into a picture file at path. Closing the recording writes
// the file, and UniqueEmf then releases the picture handle so the file is not left open.
void WriteEmf(const std::wstring& path) {
    HDC dc = CreateEnhMetaFileW(nullptr, path.c_str(), nullptr, nullptr);
    ASSERT_NE(nullptr, dc);
    Rectangle(dc, 10, 10, 200, 120);
    const UniqueEmf recorded(CloseEnhMetaFile(dc));
}

// Any attributes at all count as existing, so a folder of that name counts too.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Gives each test its own documents folder and temporary folder, with the temporary folder
// redirected for the builder.
class DocIBChoice : public ::testing::Test {
protected:
    ScratchDir m_docs{L"docib_docs"};
    ScratchDir m_temp{L"docib_temp"};
    // Built from m_temp's path, so it must stay declared after m_temp, because members are
    // constructed in declaration order.
    TempRedirect m_redirect{m_temp.path() + L"\\"};

    std::wstring Doc(const wchar_t* name) const { return m_docs.path() + L"\\" + name; }
    // The cache picture path the builder would use for doc, with index 0.
    static std::wstring Cache(const std::wstring& doc) {
        return std::wstring(static_cast<LPCWSTR>(MakeCacheEmfPath(CString(doc.c_str()), 0)));
    }
    // A fresh DocIB each call, so nothing learnt by an earlier call carries over. The result is
    // the path of the picture it picked, or an empty string when there is none.
    static std::wstring Choose(const std::wstring& doc) {
        DocIB ib(CString(doc.c_str()));
        return std::wstring(static_cast<LPCWSTR>(ib.BuildDocumentEmf()));
    }
};

}  // namespace

// Code 0 gives CLR_INVALID rather than a colour. Code 7 is not among the listed codes and comes
// out black.
TEST(DocIBTables, EncodingFrameColours) {
    const struct {
        int code;
        COLORREF color;
    } cases[] = {{0, CLR_INVALID},         {8, RGB(230, 230, 128)},  {16, RGB(255, 128, 255)},
                 {17, RGB(128, 230, 230)}, {32, RGB(255, 64, 128)},  {33, RGB(64, 128, 128)},
                 {65, RGB(230, 230, 230)}, {74, RGB(128, 192, 128)}, {7, RGB(0, 0, 0)}};
    for (const auto& c : cases) EXPECT_EQ(c.color, EncodingFrameColor(c.code)) << c.code;
}

// Pairs of a smaller dimension and the icon side expected for it. The side steps up just past each
// boundary (16 gives 4, 17 gives 8). 193 still gives 48, while 256 gives 64 and 600 gives 148.
TEST(DocIBTables, IconSidesFollowTheSmallerDimension) {
    const int cases[][2] = {{1, 4},   {16, 4},   {17, 8},   {32, 8},   {33, 16},  {64, 16},  {65, 32},
                            {96, 32}, {128, 32}, {129, 48}, {192, 48}, {193, 48}, {256, 64}, {600, 148}};
    for (const auto& c : cases) EXPECT_EQ(c[1], IconSideFor(c[0])) << c[0];
}

// Only {0, 0} becomes the 600 x 600 default. A zero in just one dimension is passed through as it
// is.
TEST(DocIBTables, OnlyAnAllZeroSizeMeansTheDefault) {
    const struct {
        SIZE in, out;
    } cases[] = {{{0, 0}, {600, 600}}, {{0, 100}, {0, 100}}, {{100, 0}, {100, 0}}, {{96, 48}, {96, 48}}};
    for (const auto& c : cases) {
        const SIZE got = ThumbnailSize(c.in);
        EXPECT_EQ(c.out.cx, got.cx);
        EXPECT_EQ(c.out.cy, got.cy);
    }
}

// The extension match ignores case, so .TSV tints like .csv. An unknown extension, and a bare name
// with no folder, both keep the window colour unchanged.
TEST(DocIBTables, KindTintsOfAWhiteWindow) {
    const struct {
        const wchar_t* path;
        COLORREF tint;
    } cases[] = {{L"C:\\d\\a.csv", RGB(245, 235, 255)}, {L"C:\\d\\a.TSV", RGB(245, 235, 255)},
                 {L"C:\\d\\a.txt", RGB(235, 255, 255)}, {L"C:\\d\\a.stl", RGB(245, 255, 235)},
                 {L"C:\\d\\a.xyz", RGB(255, 255, 255)}, {L"a.csv", RGB(255, 255, 255)}};
    for (const auto& c : cases)
        EXPECT_EQ(c.tint, KindBackgroundColor(CString(c.path), RGB(255, 255, 255))) << c.path;
}

// Entries are separated by CRLF and compared case-sensitively. An empty extension matches only
// when the list holds an empty entry between two line ends.
TEST(DocKindLists, EntriesMatchExactlyAndAnEmptyEntryMatchesNoExtension) {
    EXPECT_TRUE(ExtensionInList(CString(L"log"), CString(L"txt\r\nlog\r\n")));
    EXPECT_FALSE(ExtensionInList(CString(L"LOG"), CString(L"txt\r\nlog\r\n")));
    EXPECT_FALSE(ExtensionInList(CString(L""), CString(L"txt\r\nlog\r\n")));
    EXPECT_TRUE(ExtensionInList(CString(L""), CString(L"txt\r\n\r\nlog\r\n")));
}

// A document with an EMF extension, here in capitals, is returned as its own path.
TEST_F(DocIBChoice, AnEmfDocumentIsItsOwnPicture) {
    const std::wstring doc = Doc(L"Report.EMF");
    WriteEmf(doc);
    EXPECT_EQ(doc, Choose(doc));
}

// With a.txt.emf beside a.txt, that full-name side picture is chosen, and no cache file is made.
TEST_F(DocIBChoice, AFullSideEmfIsUsedAndNoCacheIsWritten) {
    const std::wstring doc = Doc(L"a.txt");
    WriteBytes(doc, "hello\r\n");
    WriteEmf(doc + L".emf");
    EXPECT_EQ(doc + L".emf", Choose(doc));
    EXPECT_FALSE(Exists(Cache(doc)));
}

// For a txt document the sibling b.emf loses to a freshly rendered cache picture, which is written
// to the cache path.
TEST_F(DocIBChoice, ARenderedCacheIsPreferredOverTheSiblingEmf) {
    const std::wstring doc = Doc(L"b.txt");
    WriteBytes(doc, "hello\r\nworld\r\n");
    WriteEmf(Doc(L"b.emf"));
    const std::wstring cache = Cache(doc);
    EXPECT_EQ(cache, Choose(doc));
    EXPECT_TRUE(Exists(cache));
}

// An unlisted extension gets no picture at all until a sibling picture with the extension replaced
// appears, and then that sibling is used.
TEST_F(DocIBChoice, AnUnlistedKindWithoutSideEmfHasNoPicture) {
    const std::wstring doc = Doc(L"c.xyz");
    WriteBytes(doc, "data");
    EXPECT_EQ(L"", Choose(doc));
    WriteEmf(Doc(L"c.emf"));
    EXPECT_EQ(Doc(L"c.emf"), Choose(doc));
}

// Zero bytes still count as a table: a cache picture is rendered and written for it.
TEST_F(DocIBChoice, AnEmptyCsvGetsACachePictureOfAnEmptyTable) {
    const std::wstring doc = Doc(L"empty.csv");
    WriteBytes(doc, "");
    EXPECT_EQ(Cache(doc), Choose(doc));
    EXPECT_TRUE(Exists(Cache(doc)));
}

// A document that cannot be read when first seen must not leave a blank picture in the cache,
// where it would stay for good.
TEST_F(DocIBChoice, AnUnreadableDocumentGetsNoCachePictureUntilItCanBeRead) {
    // Opening with share mode 0 makes the document unreadable to the builder. Both a text and a
    // table kind are tried, and once the lock is dropped the same document is rendered and cached
    // normally.
    for (const wchar_t* name : {L"locked.txt", L"locked.csv"}) {
        const std::wstring doc = Doc(name);
        WriteBytes(doc, "x,1\r\ny,2\r\n");
        UniqueFile lock(CreateFileW(doc.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(INVALID_HANDLE_VALUE, lock.get());
        EXPECT_EQ(L"", Choose(doc)) << name;
        EXPECT_FALSE(Exists(Cache(doc))) << name;
        lock.reset();
        EXPECT_EQ(Cache(doc), Choose(doc)) << name;
        EXPECT_TRUE(Exists(Cache(doc))) << name;
    }
}

// The {0, 0} request comes back at the 600 x 600 default, and other sizes come back exactly as
// asked. A document that does not exist yields a null bitmap and a null icon.
TEST_F(DocIBChoice, BitmapsHaveTheRequestedSizeAndAMissingDocumentHasNone) {
    const std::wstring doc = Doc(L"d.csv");
    WriteBytes(doc, "a,b\r\n1,2\r\n");
    const struct {
        SIZE ask;
        LONG w, h;
    } cases[] = {{{0, 0}, 600, 600}, {{96, 48}, 96, 48}, {{16, 16}, 16, 16}};
    for (const auto& c : cases) {
        DocIB ib(CString(doc.c_str()));
        UniqueGdi<HBITMAP> bmp(ib.GetBitmap(&c.ask));
        ASSERT_NE(nullptr, bmp.get());
        BITMAP bm{};
        GetObjectW(bmp.get(), sizeof(bm), &bm);
        EXPECT_EQ(c.w, bm.bmWidth);
        EXPECT_EQ(c.h, bm.bmHeight);
        bmp.reset();
    }
    DocIB missing(CString((m_docs.path() + L"\\gone.csv").c_str()));
    SIZE size{0, 0};
    EXPECT_EQ(nullptr, missing.GetBitmap(&size));
    EXPECT_EQ(nullptr, missing.GetFileIcon(32));
}

namespace {

// The 32-bit pixels of a bitmap, top row first.
std::vector<DWORD> Pixels(HBITMAP bmp) {
    BITMAP bm{};
    GetObjectW(bmp, sizeof(bm), &bm);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = bm.bmWidth;
    // A negative height asks GetDIBits for top-down rows, so index 0 is the top-left pixel.
    info.bmiHeader.biHeight = -bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> px(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
    // The screen's device context is used only to convert the bitmap's pixels to 32-bit form.
    GetDIBits(UniqueWindowDC::Client(nullptr).get(), bmp, 0, bm.bmHeight, px.data(), &info, DIB_RGB_COLORS);
    return px;
}

// A picture's bytes with each font record cut to its LOGFONT: the platform's recorder leaves the
// rest of that record as it found the memory, so two recordings of one drawing differ there.
std::vector<BYTE> FontPartsOnly(std::vector<BYTE> b) {
    // 12 bytes of record type, record size and font handle index come before the LOGFONTW in an
    // EMR_EXTCREATEFONTINDIRECTW record. Everything after that offset is zeroed.
    const size_t logfontEnd = 12 + sizeof(LOGFONTW);
    for (size_t at = 0; at + 8 <= b.size();) {
        DWORD type = 0, size = 0;
        memcpy(&type, &b[at], 4);
        memcpy(&size, &b[at + 4], 4);
        // Stops at a size under 8, which would never advance. Comparing with b.size() - at, rather
        // than at + size, keeps the sum from overflowing.
        if (size < 8 || size > b.size() - at) break;
        // Font records no longer than the LOGFONT itself have nothing past it and are left as they
        // are.
        if (type == EMR_EXTCREATEFONTINDIRECTW && size > logfontEnd)
            std::fill(b.begin() + static_cast<std::ptrdiff_t>(at + logfontEnd),
                      b.begin() + static_cast<std::ptrdiff_t>(at + size), BYTE{0});
        at += size;
    }
    return b;
}

// A fresh DocIB for each call. The result is empty when no bitmap comes back, and the bitmap is
// freed once its pixels are read.
std::vector<DWORD> ThumbnailPixels(const std::wstring& doc, SIZE size) {
    DocIB ib(CString(doc.c_str()));
    UniqueGdi<HBITMAP> bmp(ib.GetBitmap(&size));
    if (!bmp) return {};
    std::vector<DWORD> px = Pixels(bmp.get());
    bmp.reset();
    return px;
}

}  // namespace

// A table's first thumbnail plays the picture it just recorded in memory, later ones the cache
// file it wrote: the pixels are the same, and the file holds what a recording straight into a
// file (under the same name, which the picture's description holds) would.
TEST_F(DocIBChoice, AFreshTablePictureDrawsAsItsCacheFile) {
    // A header line and 300 rows, some with non-ASCII bytes, which together give the table picture
    // several records.
    const std::wstring csv = Doc(L"t.csv");
    std::string text = "no,name,amount\r\n";
    for (int i = 0; i < 300; ++i)
        text += std::to_string(i) + ",\x8E\x52\x93\x63 " + std::to_string(i % 7) + "," +
                std::to_string(i * 37) + "\r\n";
    WriteBytes(csv, text);
    const std::wstring cache = MakeCacheEmfPath(CString(csv.c_str()), 0).str();
    // The cache is deleted before each size, so the first call renders and records anew while the
    // second plays the file that the first call wrote.
    for (SIZE size : {SIZE{256, 256}, SIZE{96, 160}}) {
        DeleteFileW(cache.c_str());
        const std::vector<DWORD> cold = ThumbnailPixels(csv, size);
        ASSERT_FALSE(cold.empty());
        // The cold call must already have written the cache file, or the second call would not be
        // playing it.
        ASSERT_TRUE(ScratchDir::Exists(cache));
        EXPECT_EQ(cold, ThumbnailPixels(csv, size)) << size.cx;
    }
    BDocCSV_D doc;
    ASSERT_TRUE(doc.LoadFile(CString(csv.c_str())));
    ScratchDir other(L"docib_recorded");
    // The same table is recorded straight into a file in another folder, under the cache file's
    // own name.
    const std::wstring direct = other / GetFileNamePart(CString(cache.c_str())).str();
    ASSERT_TRUE(doc.SaveAsEmf(CString(direct.c_str()), CSize(0, 0)));
    // Compared only after the font-record padding is cleared, since that padding differs between
    // any two recordings.
    EXPECT_EQ(FontPartsOnly(ScratchDir::Read(direct)), FontPartsOnly(ScratchDir::Read(cache)));
}

// A background drawn before is given again pixel for pixel; each encoding keeps its own frame,
// and the memory of backgrounds stays bounded however many sizes are asked for.
TEST_F(DocIBChoice, RememberedBackgroundsGiveTheSamePixels) {
    // Two one-line texts whose non-ASCII bytes are in different encodings, so each gets a
    // different encoding frame.
    const std::wstring utf8 = Doc(L"u.txt"), sjis = Doc(L"s.txt");
    WriteBytes(utf8, "line \xE6\x97\xA5\xE6\x9C\xAC\r\n");
    WriteBytes(sjis, "line \x93\xFA\x96\x7B\r\n");
    for (SIZE size : {SIZE{0, 0}, SIZE{96, 64}}) {
        // Clearing the remembered backgrounds makes the first call draw anew. The next two calls
        // can then use the remembered one, and must match it pixel for pixel.
        ForgetThumbnailBackgrounds();
        const std::vector<DWORD> drawn = ThumbnailPixels(utf8, size);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn, ThumbnailPixels(utf8, size)) << size.cx;
        EXPECT_EQ(drawn, ThumbnailPixels(utf8, size)) << size.cx;

        ForgetThumbnailBackgrounds();
        const std::vector<DWORD> other = ThumbnailPixels(sjis, size);
        EXPECT_EQ(other, ThumbnailPixels(sjis, size)) << size.cx;
        // The top-left pixel lies on the encoding frame.
        ASSERT_FALSE(other.empty());
        // The frame colours differ, so the two documents' backgrounds were not mixed up.
        EXPECT_NE(drawn[0], other[0]);
        // Remembering the second document's background leaves the first document's pixels
        // unchanged.
        EXPECT_EQ(drawn, ThumbnailPixels(utf8, size)) << size.cx;
    }
    // Forty distinct square sizes, each asked once, to push the number of remembered backgrounds
    // past the bound below.
    for (int side = 20; side < 60; ++side) {
        DocIB ib(CString(utf8.c_str()));
        const SIZE size{side, side};
        const UniqueGdi<HBITMAP> bmp(ib.GetBitmap(&size));
    }
    EXPECT_LE(RememberedBackgroundCount(), 16u);
}
