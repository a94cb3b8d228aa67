// The built extension driven through the shell client, as the shell drives it: tints, encoding
// frames, sizes, the asynchronous request, missing files, the cache picture, two clients at once,
// and whole info-tip texts. GDI+ is switched off so that every colour is exact.
// test-serial
// test-link: velthumb variant_metafile_ext velcore variant_locks_kernel
// test-timeout: 240
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "tests/services/IniTestSupport.h"
#include "tests/tools/HostRun.h"
#include "thumbext/picture/CachePath.h"
#include "tests/thumbext/TipPieces.h"

namespace {

using hostrun::DllPath;
using hostrun::Finish;
using hostrun::HostRun;
using hostrun::RunToEnd;
using hostrun::Start;

// A decoded .bmp as shellhost writes it (24 or 32 bits, bottom-up rows).
struct Picture {
    // bytesPerPixel is 3 or 4 as LoadBmp sets it, and bits begins at the first stored row, which
    // is the picture's bottom row.
    int width = 0, height = 0, bytesPerPixel = 3;
    std::vector<BYTE> bits;
    // Each row is padded to a multiple of 4 bytes. A width of 600 at 3 bytes is 1800, already a
    // multiple; a width of 97 is 291, rounded up to 292.
    size_t Stride() const { return (static_cast<size_t>(width) * bytesPerPixel + 3) & ~size_t{3}; }
    COLORREF At(int x, int y) const {
        // Rows are stored bottom-up, so row y from the top is stored row height - 1 - y. With
        // height 600, y 8 is stored row 591. Each pixel's bytes run blue, green, red, hence the
        // reversed RGB.
        const BYTE* p = bits.data() + static_cast<size_t>(height - 1 - y) * Stride() +
                        static_cast<size_t>(x) * bytesPerPixel;
        return RGB(p[2], p[1], p[0]);
    }
};

// Answers false when the file does not open, is shorter than both headers, is not 24 or 32 bits,
// has a height of zero or less (top-down), or holds fewer pixel bytes than Stride() times height.
bool LoadBmp(const std::wstring& path, Picture& pic) {
    UniqueFile f(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!f) return false;
    std::vector<BYTE> all(GetFileSize(f.get(), nullptr));
    DWORD n = 0;
    ReadFile(f.get(), all.data(), static_cast<DWORD>(all.size()), &n, nullptr);
    f.reset();
    if (all.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return false;
    const auto* fh = reinterpret_cast<const BITMAPFILEHEADER*>(all.data());
    const auto* ih = reinterpret_cast<const BITMAPINFOHEADER*>(all.data() + sizeof(BITMAPFILEHEADER));
    if ((ih->biBitCount != 24 && ih->biBitCount != 32) || ih->biHeight <= 0) return false;
    pic.width = ih->biWidth;
    pic.height = ih->biHeight;
    pic.bytesPerPixel = ih->biBitCount / 8;
    // The pixel bytes start at bfOffBits; anything after the last row is kept too.
    pic.bits.assign(all.begin() + fh->bfOffBits, all.end());
    return pic.bits.size() >= pic.Stride() * pic.height;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    UniqueFile f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD n = 0;
    WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    f.reset();
}

// Records one rectangle into an enhanced metafile on disk. The handle from closing the recording
// goes into a UniqueEmf held only to the end of the function.
void WriteEmf(const std::wstring& path) {
    HDC dc = CreateEnhMetaFileW(nullptr, path.c_str(), nullptr, nullptr);
    Rectangle(dc, 10, 10, 200, 120);
    const UniqueEmf recorded(CloseEnhMetaFile(dc));
}

// Answers the last write time and, when access is given, the last access time. If the attributes
// cannot be read, d stays zeroed and both come back as zero.
FILETIME Times(const std::wstring& path, FILETIME* access) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d);
    if (access) *access = d.ftLastAccessTime;
    return d.ftLastWriteTime;
}

// Four bytes for each UTF-16 unit is enough: one unit needs at most 3 UTF-8 bytes, and a surrogate
// pair needs 4 for two units. On failure n is 0 and the string comes back empty.
std::string Utf8(const std::wstring& w) {
    std::string out(w.size() * 4, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? n : 0);
    return out;
}

// Joins the two halves into one 64-bit count so that times compare as numbers.
ULONGLONG Ticks(FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

class Thumbnails : public ::testing::Test {
protected:
    // Runs once for the whole suite. It points settings at a scratch folder, turns GDI+ off in
    // both ini files, makes the documents folder and registers the DLL for five extensions. The
    // register run must exit with 0.
    static void SetUpTestSuite() {
        settings_ = new initest::SettingsFolderOverride(L"e2e_thumbs");
        for (const wchar_t* ini : {L"Velmora.ini", L"shellhost.ini"})
            WritePrivateProfileStringW(L"GDIPlus", L"UseGDIPlus", L"0", (*settings_ / ini).c_str());
        docs_ = new ScratchDir(L"e2e_docs");
        ASSERT_EQ(0, RunToEnd(L"register \"" + DllPath() + L"\" csv txt stl tga vtxz", Out(L"reg")).code);
    }
    // Deletes the documents folder before the settings override, then removes the ShellEx subkey
    // of each of the five extensions that SetUpTestSuite registered.
    static void TearDownTestSuite() {
        delete docs_;
        delete settings_;
        for (const wchar_t* e : {L"csv", L"txt", L"stl", L"tga", L"vtxz"})
            RegDeleteTreeW(HKEY_CURRENT_USER,
                           (std::wstring(L"Software\\Classes\\.") + e + L"\\ShellEx").c_str());
    }
    static std::wstring Out(const wchar_t* tag) {
        return initest::TempFolderLong() + L"e2e_out_" + tag + L".txt";
    }
    static std::wstring Doc(const std::wstring& name) { return *docs_ / name; }

    // Runs "thumb" and loads the written picture.
    static HostRun Thumb(const std::wstring& doc, const std::wstring& extra, Picture* pic) {
        // Deleted first so that a picture left by an earlier case cannot pass LoadBmp when this
        // run writes none.
        const std::wstring bmp = Doc(L"out.bmp");
        DeleteFileW(bmp.c_str());
        HostRun r = RunToEnd(L"thumb \"" + doc + L"\" " + extra + L" --out \"" + bmp + L"\"", Out(L"t"));
        if (pic) {
            // With pic null nothing is loaded or checked, so runs that write no picture can still
            // be tested.
            EXPECT_TRUE(LoadBmp(bmp, *pic)) << r.out;
        }
        return r;
    }

    static initest::SettingsFolderOverride* settings_;
    static ScratchDir* docs_;
};

initest::SettingsFolderOverride* Thumbnails::settings_ = nullptr;
ScratchDir* Thumbnails::docs_ = nullptr;

}  // namespace

TEST_F(Thumbnails, KindTintsAndEncodingFramesAreExactWithoutGdiPlus) {
    // Only stl and vtxz documents get a metafile beside them, named as the document plus ".emf".
    WriteEmf(Doc(L"model.stl.emf"));
    WriteEmf(Doc(L"other.vtxz.emf"));
    WriteBytes(Doc(L"model.stl"), "solid x\n");
    // Given with an explicit length of 8 because the literal holds zero bytes.
    WriteBytes(Doc(L"other.vtxz"), std::string("\x01\x02\x03\x00\xff\xfe\x00\x00", 8));
    WriteBytes(Doc(L"table.csv"), "a,b\r\n1,2\r\n");
    WriteBytes(Doc(L"bom.txt"), "\xEF\xBB\xBFhello\r\n");
    const struct {
        const wchar_t* doc;
        COLORREF tint;
        COLORREF frame;
    } cases[] = {
        {L"table.csv", RGB(245, 235, 255), RGB(230, 230, 230)},
        {L"bom.txt", RGB(235, 255, 255), RGB(230, 230, 128)},
        {L"model.stl", RGB(245, 255, 235), RGB(230, 230, 230)},
        {L"other.vtxz", RGB(255, 255, 255), CLR_INVALID},
    };
    for (const auto& c : cases) {
        Picture pic;
        const HostRun r = Thumb(Doc(c.doc), L"", &pic);
        ASSERT_EQ(0, r.code) << r.out;
        // A find result of 0 means the output begins with the size "600x600".
        EXPECT_EQ(0u, r.out.find("600x600")) << r.out;
        ASSERT_EQ(600, pic.width);
        // Points 8 pixels in from two opposite corners of the 600-pixel picture must both carry
        // the kind's tint.
        EXPECT_EQ(c.tint, pic.At(8, 8)) << r.out;
        EXPECT_EQ(c.tint, pic.At(591, 591)) << r.out;
        // CLR_INVALID marks the case with no frame colour; there the left edge is only checked not
        // to be black.
        if (c.frame != CLR_INVALID) {
            EXPECT_EQ(c.frame, pic.At(0, 300)) << r.out;
        } else {
            EXPECT_NE(RGB(0, 0, 0), pic.At(0, 300)) << r.out;
        }
    }
}

TEST_F(Thumbnails, SizesAsyncAndMissingFiles) {
    WriteBytes(Doc(L"sizes.csv"), "a,b\r\n");
    const struct {
        const wchar_t* args;
        const char* line;
    } cases[] = {
        {L"--size 96x48", "96x48 "}, {L"--size 0x0", "600x600 "}, {L"--async --size 64x64", "64x64 "}};
    for (const auto& c : cases) {
        const HostRun r = Thumb(Doc(L"sizes.csv"), c.args, nullptr);
        EXPECT_EQ(0, r.code) << r.out;
        EXPECT_NE(std::string::npos, r.out.find(c.line)) << r.out;
    }
    const HostRun async = Thumb(Doc(L"sizes.csv"), L"--async", nullptr);
    EXPECT_NE(std::string::npos, async.out.find("GetLocation E_PENDING")) << async.out;
    // One zero dimension is taken as given, not as the default size.
    const HostRun zero = Thumb(Doc(L"sizes.csv"), L"--size 0x100", nullptr);
    EXPECT_EQ(0, zero.code) << zero.out;
    EXPECT_EQ(std::string::npos, zero.out.find("600x600")) << zero.out;

    const HostRun missing = Thumb(Doc(L"gone.csv"), L"", nullptr);
    // A missing document is not a failed run: it exits with 0 and prints "no picture".
    EXPECT_EQ(0, missing.code) << missing.out;
    EXPECT_NE(std::string::npos, missing.out.find("no picture")) << missing.out;
}

TEST_F(Thumbnails, TheCachePictureIsWrittenOnceAndTouchedOnReuse) {
    const std::wstring doc = Doc(L"cached.txt");
    WriteBytes(doc, "first text\r\n");
    // The cache path is derived from the document's path. It is deleted first so that the first
    // run has to write it.
    const std::wstring cache(static_cast<LPCWSTR>(MakeCacheEmfPath(CString(doc.c_str()), 0)));
    DeleteFileW(cache.c_str());
    ASSERT_EQ(0, Thumb(doc, L"", nullptr).code);
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(cache.c_str()));
    // Age the picture's times so that a touch shows.
    FILETIME old{};
    // Any time well in the past serves, as long as a later touch or write moves past it.
    SYSTEMTIME st{2020, 1, 3, 1, 12, 0, 0, 0};
    SystemTimeToFileTime(&st, &old);
    UniqueFile h(CreateFileW(cache.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                             nullptr));
    // Sets last access and last write to old and leaves the creation time alone.
    SetFileTime(h.get(), nullptr, &old, &old);
    h.reset();
    // New content, so a rebuilt cache picture would show as a moved write time.
    WriteBytes(doc, "second text that would change the picture\r\n");

    ASSERT_EQ(0, Thumb(doc, L"", nullptr).code);
    FILETIME access{};
    const FILETIME written = Times(cache, &access);
    // An unchanged write time means the picture was reused, not written again; a later access time
    // means it was touched.
    EXPECT_EQ(Ticks(old), Ticks(written)) << "the cache picture was written again";
    EXPECT_GT(Ticks(access), Ticks(old)) << "the cache picture was not touched";
    DeleteFileW(cache.c_str());
}

TEST_F(Thumbnails, TwoClientsAtOnceBothGetTheirPicture) {
    WriteBytes(Doc(L"one.csv"), "a,b\r\n1,2\r\n");
    WriteBytes(Doc(L"two.txt"), "two\r\n");
    const std::wstring b1 = Doc(L"one.bmp"), b2 = Doc(L"two.bmp");
    // Both runs start before either is waited on, so the two clients overlap.
    PROCESS_INFORMATION p1 = Start(L"thumb \"" + Doc(L"one.csv") + L"\" --out \"" + b1 + L"\"", Out(L"p1"));
    PROCESS_INFORMATION p2 = Start(L"thumb \"" + Doc(L"two.txt") + L"\" --out \"" + b2 + L"\"", Out(L"p2"));
    const HostRun r1 = Finish(p1, Out(L"p1"));
    const HostRun r2 = Finish(p2, Out(L"p2"));
    EXPECT_EQ(0, r1.code) << r1.out;
    EXPECT_EQ(0, r2.code) << r2.out;
    Picture a, b;
    EXPECT_TRUE(LoadBmp(b1, a));
    EXPECT_TRUE(LoadBmp(b2, b));
    // The tints are the csv and txt tints from the first test.
    EXPECT_EQ(RGB(245, 235, 255), a.At(8, 8));
    EXPECT_EQ(RGB(235, 255, 255), b.At(8, 8));
}

TEST_F(Thumbnails, InfoTipsThroughTheRealDllAreTheWholeTexts) {
    const std::wstring LE = L"\u3000 \r\n";
    // 3 BOM bytes, 12 for "first\tline\r\n", 3 for one character and 2 for its line end make the
    // 20 bytes in the expected head.
    WriteBytes(Doc(L"tip.txt"),
               "\xEF\xBB\xBF"
               "first\tline\r\n\xE3\x81\x82\r\n");
    WriteBytes(Doc(L"tip.tga"),
               std::string("\0\0\x02", 3) + std::string(9, '\0') + std::string("\x80\x02\xe0\x01\x18\0", 6));
    // 8 + 20 + 60 = 88 bytes, the size in the expected head.
    WriteBytes(Doc(L"tip.stl"), "solid m\n facet normal 0 0 1\n" + std::string(60, ' '));
    WriteBytes(Doc(L"tip.vtxz"), std::string(512, '\0'));
    auto head = [&](const wchar_t* name, const wchar_t* size) {
        return tippieces::ReportHead(Doc(name), size + std::wstring(L"バイト"));
    };
    const std::wstring folder = L"場所： " + docs_->path();
    const struct {
        const wchar_t* name;
        std::function<std::wstring()> want;
    } cases[] = {
        {L"tip.txt",
         [&] {
             // The tab in the file shows as a space in the tip.
             return head(L"tip.txt", L"    20  ") + L"  BOM  ( UTF-8 )" + LE + L"first line\r\nあ\r\n" +
                    folder;
         }},
        {L"tip.tga",
         [&] {
             return head(L"tip.tga", L"    18  ") + LE + L"大きさ： 640 x 480" + LE +
                    L"24 ビット色\u3000 RGB " + LE + folder;
         }},
        {L"tip.stl", [&] { return head(L"tip.stl", L"    88  ") + LE + L"STL ASCII  \r\n" + folder; }},
        {L"tip.vtxz", [&] { return tippieces::GeneralLines(Doc(L"tip.vtxz"), L"   512  "); }},
        {L"gone.txt", [] { return std::wstring(L"ファイルが存在しません"); }},
    };
    for (const auto& c : cases) {
        // Each case is a separate run of the client, and its output must equal the whole expected
        // text plus a newline.
        const HostRun r = RunToEnd(L"tip \"" + Doc(c.name) + L"\"", Out(L"tip"));
        EXPECT_EQ(0, r.code) << r.out;
        // The expected text is made after the run: reading the file may have moved its access time.
        EXPECT_EQ(Utf8(c.want()) + "\n", r.out) << Utf8(c.name);
    }
}
