// test-link: velviewer variant_metafile_viewer variant_locks_flag variant_filewait_viewer
// test-link: variant_abouttext_viewer
// test-rc: viewer/res/Kalvo.rc
// test-serial
// test-timeout: 300
// test-lock: clipboard
//
// Runs alone: it uses the list file, the product's settings folder and the clipboard.
// Pictures for documents through the viewer's main dialog: what the clipboard holds recorded as
// the selected document's cache picture, and files dropped on the window.
#include "tests/viewer/KalvoDlgFixture.h"

#include <cstring>

#include "foundation/FileStat.h"
#include "tests/support/EmfRecords.h"
#include "thumbext/picture/CachePath.h"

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
