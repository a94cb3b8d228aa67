// test-link: velviewer variant_metafile_viewer variant_locks_flag variant_filewait_viewer
// test-link: variant_abouttext_viewer velrobustinputs
// test-rc: viewer/res/Kalvo.rc
// test-serial
// test-timeout: 300
// test-lock: clipboard
//
// Runs alone: it uses the list file, the product's settings folder and the clipboard.
// Pictures for documents through the viewer's main dialog: what the clipboard holds recorded as
// the selected document's cache picture, and files dropped on the window.
#include "tests/viewer/dialog/KalvoDlgFixture.h"

#include <cstring>

#include "foundation/FileStat.h"
#include "tests/support/EmfRecords.h"
#include "thumbext/picture/CachePath.h"
#include "thumbext/picture/PictureCheck.h"
#include "tools/robust/Inputs.h"
#include "viewer/dialog/PasteData.h"

namespace kalvotest {
namespace {

using namespace dialogkit;

// 2020-01-02 03:04:05 UTC: a document time that no fresh file has.
void SetOldTime(const std::wstring& path) {
    SYSTEMTIME st{2020, 1, 4, 2, 3, 4, 5, 0};
    FILETIME ft{};
    SystemTimeToFileTime(&st, &ft);
    UniqueFile h(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr));
    SetFileTime(h.get(), nullptr, nullptr, &ft);
}

// An EMF in memory made of its header and its end record alone, with the bounds given.
UniqueEmf EmfWithBounds(const RECTL& bounds) {
    ENHMETAHEADER head{};
    head.iType = EMR_HEADER;
    head.nSize = sizeof head;
    head.rclBounds = bounds;
    head.rclFrame = {0, 0, 0, 2000};
    head.dSignature = ENHMETA_SIGNATURE;
    head.nVersion = 0x10000;
    head.nRecords = 2;
    head.nHandles = 1;
    head.szlDevice = {1024, 768};
    head.szlMillimeters = {320, 240};
    EMREOF eof{};
    eof.emr.iType = EMR_EOF;
    eof.emr.nSize = sizeof eof;
    eof.offPalEntries = 16;
    eof.nSizeLast = sizeof eof;
    head.nBytes = sizeof head + sizeof eof;
    std::vector<BYTE> bits(head.nBytes);
    std::memcpy(bits.data(), &head, sizeof head);
    std::memcpy(bits.data() + sizeof head, &eof, sizeof eof);
    return UniqueEmf(SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data()));
}

// A small EMF file with one rectangle: an old picture that the paste may replace.
std::vector<BYTE> WriteOldPicture(const std::wstring& path) {
    HDC dc = CreateEnhMetaFileW(nullptr, path.c_str(), nullptr, nullptr);
    Rectangle(dc, 1, 2, 30, 40);
    UniqueEmf done(CloseEnhMetaFile(dc));
    done.reset();
    return ScratchDir::Read(path);
}

class KalvoPasteTest : public KalvoDlgTest {
protected:
    // Opens the dialog on one document with an old time and selects it; the cache picture of
    // size 500 is the place the paste writes.
    void OpenOn(const std::wstring& name) {
        m_doc = Doc(name);
        SetOldTime(m_doc);
        m_cache = MakeCacheEmfPath(CString(m_doc), 500).str();
        SetFileAttributesW(m_cache.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(m_cache.c_str());
        Open({m_doc});
        Select(0);
    }
    void TearDown() override {
        if (!m_cache.empty()) {
            SetFileAttributesW(m_cache.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(m_cache.c_str());
        }
        KalvoDlgTest::TearDown();
    }
    void Paste() { ASSERT_TRUE(Click(Dlg(), IDC_KALVO_PASTE)); }

    std::wstring m_doc, m_cache;
};

TEST_F(KalvoPasteTest, BitmapIsRecordedStretchedIntoItsOwnSize) {
    OpenOn(L"bitmap.txt");
    ASSERT_TRUE(SetClipboardBitmap(Dlg(), 640, 480, RGB(200, 30, 40)));
    Paste();
    const auto recs = emfrec::Records(m_cache);
    const auto blits = emfrec::RecordsOf<EMRSTRETCHBLT>(recs, EMR_STRETCHBLT);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].xDest, 0);
    EXPECT_EQ(blits[0].yDest, 0);
    EXPECT_EQ(blits[0].cxDest, 640);
    EXPECT_EQ(blits[0].cyDest, 480);
    EXPECT_EQ(blits[0].cxSrc, 640);
    EXPECT_EQ(blits[0].cySrc, 480);
    EXPECT_EQ(blits[0].dwRop, static_cast<DWORD>(SRCCOPY));
    EXPECT_EQ(GetFileMTime(CString(m_cache)), GetFileMTime(CString(m_doc))) << "the document's time";
}

TEST_F(KalvoPasteTest, TextIsDrawnLeftAligned) {
    OpenOn(L"text.txt");
    ASSERT_TRUE(SetClipboardText(Dlg(), L"first line\r\nsecond"));
    Paste();
    const auto texts = emfrec::Texts(emfrec::Records(m_cache));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, L"first line");
    EXPECT_EQ(texts[1].text, L"second");
    EXPECT_EQ(texts[0].at.x, 0);
    EXPECT_EQ(texts[1].at.x, 0);
    EXPECT_GT(texts[1].at.y, texts[0].at.y);
}

TEST_F(KalvoPasteTest, EmfHeaderLinesAndAZeroWidthPicture) {
    ENHMETAHEADER h{};
    h.rclBounds = {10, 20, 110, 70};  // 100 wide, 50 high
    h.rclFrame = {0, 0, 0, 500};      // no width
    EXPECT_EQ(EmfHeaderText(h).str(),
              L"T=   20\r\nL=   10\r\nR=  110\r\nB=   70\r\n0.500000\r\n\r\n"
              L"T=    0\r\nL=    0\r\nR=    0\r\nB=  500\r\n0.000000\r\n\r\n");

    OpenOn(L"zero.txt");
    UniqueEmf zero = EmfWithBounds({5, 0, 5, 100});
    ASSERT_TRUE(zero);
    ASSERT_TRUE(SetClipboardEmf(Dlg(), zero.get()));
    Paste();
    EXPECT_TRUE(::IsWindow(Dlg()));
    EXPECT_NE(emfrec::Header(m_cache).dSignature, 0u) << "a picture was recorded";
}

// Bounds that give no usable size fall back to the preview's; sides are counted without
// overflow, and a picture too large is recorded at most 32767 pixels on its longer side, with its
// proportions.
TEST(PastedPictureSize, Table) {
    const SIZE preview{240, 236};
    struct Case {
        const char* what;
        RECTL bounds;
        SIZE expected;
    } cases[] = {
        {"plain", {10, 20, 110, 70}, {100, 50}},
        {"empty picture, inside out", {0, 0, -1, -1}, preview},
        {"no width", {5, 0, 5, 100}, preview},
        {"right - left overflows", {-2147483647 - 1, 0, 2147483647, 100}, {32767, 1}},
        {"height overflows", {0, 2147483647, 100, -2147483647 - 1}, preview},
        {"huge", {0, 0, 100000, 50000}, {32767, 16383}},
        {"at the limit", {0, 0, 32767, 1}, {32767, 1}},
    };
    for (const Case& c : cases) {
        const SIZE got = PastedPictureSize(c.bounds, preview);
        EXPECT_EQ(got.cx, c.expected.cx) << c.what;
        EXPECT_EQ(got.cy, c.expected.cy) << c.what;
    }
}

// A text block that another program did not end with a NUL is taken up to the block's end and
// no further (the bytes past it are the heap's: a shrunk block keeps its old text beyond its
// end). Blocks that hold their NUL give the text up to it.
TEST(PastedText, EndsWithItsBlock) {
    auto block = [](const std::wstring& text, size_t bytes) {
        HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 4096);
        auto* p = static_cast<wchar_t*>(GlobalLock(b));
        for (size_t i = 0; i < 2048; ++i) p[i] = i < text.size() ? text[i] : L'A';
        GlobalUnlock(b);
        return GlobalReAlloc(b, bytes, GMEM_MOVEABLE);
    };
    struct Case {
        const char* what;
        std::wstring text;
        size_t bytes;
        std::wstring expected;
    } cases[] = {
        {"no NUL", L"", 100, std::wstring(50, L'A')},
        {"no NUL, odd size", L"", 101, std::wstring(50, L'A')},
        {"NUL inside", std::wstring(L"ab\0cd", 5), 100, L"ab"},
        {"one unit", L"", 2, L"A"},
    };
    for (const Case& c : cases) {
        HGLOBAL b = block(c.text, c.bytes);
        ASSERT_NE(b, nullptr) << c.what;
        ASSERT_EQ(GlobalSize(b), c.bytes) << c.what;
        EXPECT_EQ(PastedText(b), c.expected) << c.what;
        GlobalFree(b);
    }
    EXPECT_EQ(PastedText(nullptr), L"");
}

// Through the clipboard the platform ends a text block with a NUL in its last unit on the way;
// an unterminated block is pasted as the text that is left.
TEST_F(KalvoPasteTest, UnterminatedTextBlockIsPastedUpToItsEnd) {
    OpenOn(L"unterminated.txt");
    ASSERT_TRUE(dialogkit::OpenClipboardWithRetry(Dlg()));
    ::EmptyClipboard();
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 64);
    auto* p = static_cast<wchar_t*>(GlobalLock(b));
    for (int i = 0; i < 32; ++i) p[i] = L'T';
    GlobalUnlock(b);
    const bool placed = ::SetClipboardData(CF_UNICODETEXT, b) != nullptr;
    ::CloseClipboard();
    ASSERT_TRUE(placed);
    Paste();
    EXPECT_TRUE(::IsWindow(Dlg()));
    const auto texts = emfrec::Texts(emfrec::Records(m_cache));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text.find_first_not_of(L'T'), std::wstring::npos);
    EXPECT_GE(texts[0].text.size(), 31u);
    EXPECT_LE(texts[0].text.size(), 32u);
}

// Damaged pictures, made as the robustness run makes them, pasted one after the other: none
// crashes the viewer; a picture that fails the picture check (or that the platform cannot even
// give back from the clipboard) leaves the old picture byte for byte, one that passes is recorded.
TEST_F(KalvoPasteTest, DamagedPicturesArePastedOnlyWhenTheyPassTheCheck) {
    OpenOn(L"damaged.txt");
    const std::vector<BYTE> old = WriteOldPicture(m_cache);
    ASSERT_GT(old.size(), 100u);
    int refused = 0, recorded = 0, tried = 0;
    for (uint64_t index = 0; tried < 60 && index < 2000; ++index) {
        if (robust::KindOf(index) != robust::Kind::Emf) continue;
        const robust::Input in = robust::MakeInput(29, index);
        UniqueEmf damaged(SetEnhMetaFileBits(static_cast<UINT>(in.bytes.size()), in.bytes.data()));
        if (!damaged) continue;  // the platform refuses it before any clipboard
        ++tried;
        ASSERT_TRUE(SetClipboardEmf(Dlg(), damaged.get())) << in.how;
        // What the paste will find: the clipboard's picture, and whether it passes the check.
        bool passes = false;
        ASSERT_TRUE(dialogkit::OpenClipboardWithRetry(Dlg()));
        if (auto h = static_cast<HENHMETAFILE>(::GetClipboardData(CF_ENHMETAFILE))) {
            const std::vector<BYTE> bits = emfrec::Bits(h);
            ENHMETAHEADER head{};
            passes = bits.size() <= kPastedPictureLimit && CheckEmfBytes(bits.data(), bits.size()).ok &&
                     ::GetEnhMetaFileHeader(h, sizeof head, &head) >= sizeof head;
        }
        ::CloseClipboard();

        Paste();
        ASSERT_TRUE(::IsWindow(Dlg())) << in.how;
        const std::vector<BYTE> now = ScratchDir::Read(m_cache);
        if (passes) {
            ++recorded;
            EXPECT_NE(now, old) << index << " " << in.how;
            EXPECT_NE(emfrec::Header(m_cache).dSignature, 0u) << index << " " << in.how;
        } else {
            ++refused;
            EXPECT_EQ(now, old) << index << " " << in.how;
        }
        ScratchDir::Write(m_cache, old);
    }
    EXPECT_EQ(tried, 60);
    EXPECT_GT(refused, 0);
    EXPECT_GT(recorded, 0);
}

TEST_F(KalvoPasteTest, EmptyClipboardLeavesTheOldPicture) {
    OpenOn(L"empty.txt");
    const std::vector<BYTE> old = WriteOldPicture(m_cache);
    ASSERT_GT(old.size(), 100u);
    ASSERT_TRUE(ClearClipboard(Dlg()));
    Paste();
    EXPECT_EQ(ScratchDir::Read(m_cache), old);
}

TEST_F(KalvoPasteTest, ReadOnlyPictureIsReplacedAndStaysReadOnly) {
    OpenOn(L"readonly.txt");
    const std::vector<BYTE> old = WriteOldPicture(m_cache);
    ASSERT_TRUE(SetFileAttributesW(m_cache.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetClipboardText(Dlg(), L"replaced"));
    Paste();
    EXPECT_NE(ScratchDir::Read(m_cache), old);
    ASSERT_EQ(emfrec::Texts(emfrec::Records(m_cache)).size(), 1u);
    EXPECT_EQ(emfrec::Texts(emfrec::Records(m_cache))[0].text, L"replaced");
    EXPECT_EQ(GetFileAttributesW(m_cache.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileMTime(CString(m_cache)), GetFileMTime(CString(m_doc)));
}

TEST_F(KalvoDlgTest, DroppedNamesGoSortedToTheTop) {
    const std::wstring a = Doc(L"a.txt"), b = Doc(L"b.txt"), x = Doc(L"x.csv"), y = Doc(L"y.csv");
    for (const auto& p : {a, b}) DeleteFileW(MakeCacheEmfPath(CString(p), 500));
    Open({x, a, y});
    Select(2);
    DropFiles(Dlg(), {b, a});
    const std::vector<std::wstring> expected{a, b, x, y};
    EXPECT_EQ(Lines(m_dlg->GetDocumentPaths()), expected);
    EXPECT_EQ(ListFileLines(), expected);
    EXPECT_EQ(::SendDlgItemMessageW(Dlg(), IDC_KALVO_LIST, LB_GETCOUNT, 0, 0), 4);
    // Two names: the selection stays on its document, which moved.
    EXPECT_EQ(m_dlg->GetSelectedPath().str(), y);
    EXPECT_EQ(m_dlg->GetSelectionIndex(), 3);
    // Text kinds got their pictures.
    for (const auto& p : {a, b}) {
        const std::wstring pic = MakeCacheEmfPath(CString(p), 500).str();
        EXPECT_TRUE(ScratchDir::Exists(pic)) << p;
        DeleteFileW(pic.c_str());
    }
}

TEST_F(KalvoDlgTest, DropKindsFolderAndListFile) {
    // Text kinds: "txt" in any case, and what "File_Text_Ext" lists.
    WritePrivateProfileStringW(L"DocIB", L"File_Text_Ext", L"txt\\r\\nlog\\r\\n",
                               (m_settings / L"Velmora.ini").c_str());
    const std::wstring upper = Doc(L"UP.TXT"), log = Doc(L"l.log"), ini = Doc(L"i.ini"),
                       empty = Doc(L"e.txt", "");
    struct Case {
        std::wstring doc;
        bool pictured;
    } cases[] = {{upper, true}, {log, true}, {ini, false}, {empty, false}};
    for (const Case& c : cases) DeleteFileW(MakeCacheEmfPath(CString(c.doc), 500));
    Open({});
    for (const Case& c : cases) {
        DropFiles(Dlg(), {c.doc});
        const std::wstring pic = MakeCacheEmfPath(CString(c.doc), 500).str();
        EXPECT_EQ(ScratchDir::Exists(pic), c.pictured) << c.doc;
        DeleteFileW(pic.c_str());
        EXPECT_EQ(m_dlg->GetDocumentPaths()[0].str(), c.doc) << "listed in any case";
    }

    // A folder alone goes to the top and is selected.
    const std::wstring folder = m_docs.path();
    DropFiles(Dlg(), {folder});
    EXPECT_EQ(m_dlg->GetDocumentPaths()[0].str(), folder);
    EXPECT_EQ(m_dlg->GetSelectionIndex(), 0);
    EXPECT_EQ(ItemText(Dlg(), IDC_KALVO_PATH), folder);
    EXPECT_EQ(::SendDlgItemMessageW(Dlg(), IDC_KALVO_LIST, LB_GETCURSEL, 0, 0), 0);

    // The list file itself: it is read again first, then put on top.
    const std::wstring q = Doc(L"q.csv"), r = Doc(L"r.csv");
    WriteListFile({q, r});
    DropFiles(Dlg(), {GetSideFilePath()});
    EXPECT_EQ(Lines(m_dlg->GetDocumentPaths()), (std::vector<std::wstring>{GetSideFilePath(), q, r}));
    EXPECT_EQ(ListFileLines(), (std::vector<std::wstring>{GetSideFilePath(), q, r}));
}

TEST_F(KalvoDlgTest, DropBlockIsReleased) {
    const std::wstring a = Doc(L"a.csv");
    Open({});
    HDROP drop = MakeDropFiles({a});
    ASSERT_NE(drop, nullptr);
    ASSERT_NE(::GlobalSize(drop), 0u);
    ::SendMessageW(Dlg(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    EXPECT_EQ(::GlobalFlags(drop), static_cast<UINT>(GMEM_INVALID_HANDLE)) << "DragFinish freed the block";
    EXPECT_EQ(m_dlg->GetDocumentPaths()[0].str(), a);
}

}  // namespace
}  // namespace kalvotest
