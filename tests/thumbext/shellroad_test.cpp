// The shell road under damage and contention: pictures are checked before they are played, a
// document another program holds is not waited for, long paths get pictures, an unusable
// temporary folder gets nothing written in its place, and requested sizes are bounded.
// test-link: velthumb variant_metafile_ext velcore variant_locks_kernel
// test-timeout: 120
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "foundation/TextFile.h"
#include "tests/support/ScratchDir.h"
#include "tests/thumbext/TempRedirect.h"
#include "thumbext/builder/DocIB.h"
#include "thumbext/picture/CachePath.h"
#include "thumbext/picture/PictureCheck.h"

namespace {

using Bytes = std::vector<BYTE>;

// Records whatever `draw` does into an enhanced metafile held in memory and returns its serialized
// bytes. The first GetEnhMetaFileBits call, with no buffer, answers the size and the second fills
// the vector. Closing the recording DC hands the metafile to UniqueEmf.
Bytes EmfOf(void (*draw)(HDC)) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    draw(dc);
    UniqueEmf emf(CloseEnhMetaFile(dc));
    Bytes b(GetEnhMetaFileBits(emf.get(), 0, nullptr));
    GetEnhMetaFileBits(emf.get(), static_cast<UINT>(b.size()), b.data());
    return b;
}

// Leaves at least one record of each kind the damage cases look up: a polyline, a wide-character
// text output, a brush creation and an object selection.
void DrawSome(HDC dc) {
    POINT pts[] = {{0, 0}, {50, 20}, {90, 80}};
    Polyline(dc, pts, 3);
    ExtTextOutW(dc, 5, 5, 0, nullptr, L"text", 4, nullptr);
    UniqueGdi<HBRUSH> brush(CreateSolidBrush(RGB(1, 2, 3)));
    SelectObject(dc, brush.get());
    Rectangle(dc, 1, 1, 40, 40);
    // The stock brush goes back in so the created brush is no longer selected when UniqueGdi
    // deletes it.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

// Offset of the first record of a type; 0 when there is none.
size_t Find(const Bytes& b, DWORD type) {
    // Walks records by the size word each one carries at offset 4, with the type at offset 0. A
    // record's 8-byte header must fit before it is read.
    for (size_t off = 0; off + 8 <= b.size();) {
        DWORD t, n;
        std::memcpy(&t, &b[off], 4);
        std::memcpy(&n, &b[off + 4], 4);
        if (t == type) return off;
        // A size below 8 would keep the walk in place or move it backwards, so the walk stops and
        // answers 0.
        if (n < 8) break;
        off += n;
    }
    return 0;
}

// Overwrites one 4-byte word in native byte order. The caller keeps at + 4 within the buffer.
void Put(Bytes& b, size_t at, DWORD v) { std::memcpy(&b[at], &v, 4); }

// Each case copies the good bytes and damages one field, so a refusal can only come from that
// field.
TEST(PictureCheck, RecordedPicturesPassAndDamagedOnesAreRefused) {
    const Bytes good = EmfOf(&DrawSome);
    ASSERT_TRUE(CheckEmfBytes(good.data(), good.size()).ok) << CheckEmfBytes(good.data(), good.size()).why;
    // The recorder may store the polyline in its 16-bit or its 32-bit form, so both types are
    // tried.
    const size_t poly = Find(good, EMR_POLYLINE16) ? Find(good, EMR_POLYLINE16) : Find(good, EMR_POLYLINE);
    const size_t text = Find(good, EMR_EXTTEXTOUTW);
    const size_t brush = Find(good, EMR_CREATEBRUSHINDIRECT);
    const size_t select = Find(good, EMR_SELECTOBJECT);
    // A zero offset means a record is absent, and the offsets below would then land inside the
    // header.
    ASSERT_TRUE(poly && text && brush && select);
    // Offsets 48 and 52 are the header's byte and record counts. From a record's start, +4 is its
    // size. Polyline +24 is its point count. Text +44 and +48 are the character count and the
    // string offset. Brush +8 and select +8 are handle indexes, and brush +12 is the brush style.
    const struct {
        const char* what;
        size_t at;
        DWORD value;
        size_t cut;  // bytes to drop from the end
    } cases[] = {
        {"byte count beyond the file", 48, static_cast<DWORD>(good.size() + 4), 0},
        {"record count", 52, 1, 0},
        {"record size not a multiple of 4", poly + 4, 30, 0},
        {"record size zero", poly + 4, 0, 0},
        {"record size beyond the picture", poly + 4, 0x7FFFFFF0, 0},
        {"point count beyond the record", poly + 24, 0x10000000, 0},
        {"string beyond the record", text + 48, 0xFFFF0000, 0},
        {"string length beyond the record", text + 44, 100000, 0},
        {"handle index beyond the table", brush + 8, 5000, 0},
        {"brush given by a pointer", brush + 12, BS_DIBPATTERNPT, 0},
        {"selected handle beyond the table", select + 8, 77, 0},
        {"no end record", 0, 0, 20},
    };
    for (const auto& c : cases) {
        Bytes bad = good;
        if (c.cut) {
            // The last 20 bytes are the end record. The header's byte count is rewritten to the
            // shorter length, so only the missing end record can cause the refusal.
            bad.resize(bad.size() - c.cut);
            Put(bad, 48, static_cast<DWORD>(bad.size()));
        } else {
            Put(bad, c.at, c.value);
        }
        EXPECT_FALSE(CheckEmfBytes(bad.data(), bad.size()).ok) << c.what;
    }
}

TEST(PictureCheck, WindowsMetafilesAreCheckedToo) {
    HDC dc = CreateMetaFileW(nullptr);
    POINT pts[] = {{0, 0}, {50, 20}, {90, 80}};
    Polyline(dc, pts, 3);
    UniqueGdi<HPEN> pen(CreatePen(PS_SOLID, 1, RGB(1, 2, 3)));
    SelectObject(dc, pen.get());
    LineTo(dc, 5, 5);
    HMETAFILE wmf = CloseMetaFile(dc);
    Bytes b(GetMetaFileBitsEx(wmf, 0, nullptr));
    GetMetaFileBitsEx(wmf, static_cast<UINT>(b.size()), b.data());
    DeleteMetaFile(wmf);
    ASSERT_TRUE(CheckWmfBytes(b.data(), b.size()).ok) << CheckWmfBytes(b.data(), b.size()).why;
    // The polyline's count, then every record's size word in turn.
    Bytes bad = b;
    // Records start after the 18-byte header. Each one has a 4-byte size in 16-bit words, then a
    // 2-byte function number, with parameters from off + 6.
    for (size_t off = 18; off + 6 <= b.size();) {
        DWORD words;
        WORD function;
        std::memcpy(&words, &b[off], 4);
        std::memcpy(&function, &b[off + 4], 2);
        // The polyline's first parameter is its point count. Writing 0x7FFF makes it claim far
        // more points than the record holds. This damage goes only into `bad`, which is checked
        // after the walk.
        if (function == META_POLYLINE) {
            bad[off + 6] = 0xFF;
            bad[off + 7] = 0x7F;
        }
        if (function == META_SELECTOBJECT) {
            Bytes other = b;
            // Sets the low byte of the selected object's index to 0x40, a value beyond the objects
            // this recording created.
            other[off + 6] = 0x40;
            EXPECT_FALSE(CheckWmfBytes(other.data(), other.size()).ok) << "object index";
        }
        Bytes sized = b;
        // Every record's size word, the end record's included, is enlarged by 1000 words in its
        // own copy and must be refused.
        Put(sized, off, words + 1000);
        EXPECT_FALSE(CheckWmfBytes(sized.data(), sized.size()).ok) << "record size at " << off;
        // Sizes count words, so a 5-word record moves off by 10 bytes. A size below 3 cannot be a
        // valid record and stops the walk.
        if (words < 3) break;
        off += words * 2;
    }
    EXPECT_FALSE(CheckWmfBytes(bad.data(), bad.size()).ok) << "polyline count";
    // Dropping the last 6 bytes removes the 3-word end record.
    EXPECT_FALSE(CheckWmfBytes(b.data(), b.size() - 6).ok) << "cut before the end record";
}

TEST(PictureCheck, PlayingStopsAtTheBudget) {
    // Each of the 5000 rectangles is its own record, so an unbounded play exceeds 5000.
    Bytes many = EmfOf([](HDC dc) {
        for (int i = 0; i < 5000; ++i) Rectangle(dc, i % 90, i % 70, i % 90 + 5, i % 70 + 5);
    });
    ASSERT_TRUE(CheckEmfBytes(many.data(), many.size()).ok);
    UniqueEmf emf(SetEnhMetaFileBits(static_cast<UINT>(many.size()), many.data()));
    // The memory DC gets a 100×100 bitmap so the play has a surface to draw on.
    UniqueDC dc(CreateCompatibleDC(nullptr));
    UniqueGdi<HBITMAP> bmp(CreateCompatibleBitmap(dc.get(), 100, 100));
    SelectObject(dc.get(), bmp.get());
    const RECT r = {0, 0, 100, 100};
    // With a budget of {100, 10000} the play answers exactly 100, while the default budget lets
    // every record through.
    EXPECT_EQ(100u, PlayEmfWithin(dc.get(), emf.get(), r, PlayBudget{100, 10000}));
    EXPECT_GT(PlayEmfWithin(dc.get(), emf.get(), r), 5000u);
}

// m_temp is declared before m_redirect, so the folder exists when the redirect is made. The
// redirect is destroyed first, before the folder is removed.
class ShellRoad : public ::testing::Test {
protected:
    ScratchDir m_docs{L"road_docs"};
    ScratchDir m_temp{L"road_temp"};
    TempRedirect m_redirect{m_temp.path() + L"\\"};
};

// steady_clock is used so the timing is unaffected by changes to the wall clock.
double SecondsOf(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same CSV bytes are written under four extensions, so each builder meets the same locked
// file.
TEST_F(ShellRoad, HeldDocumentIsNotWaitedFor) {
    for (const wchar_t* name : {L"held.csv", L"held.txt", L"held.tga", L"held.stl"}) {
        SCOPED_TRACE(testing::Message() << name);
        const std::wstring doc = m_docs / name;
        ScratchDir::Write(doc, Bytes{'a', ',', 'b', '\r', '\n', '1', ',', '2', '\r', '\n'});
        // Share mode 0 refuses every other open while `held` lives. The builder cannot read the
        // document, and both calls must still return within half a second.
        UniqueFile held(
            CreateFileW(doc.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        DocIB ib{CString(doc.c_str())};
        const SIZE size = {96, 96};
        HBITMAP bitmap = nullptr;
        EXPECT_LT(SecondsOf([&] { bitmap = ib.GetBitmap(&size); }), 0.5);
        if (bitmap) DeleteObject(bitmap);
        CString tip;
        EXPECT_LT(SecondsOf([&] { tip = ib.GetInfoTipText(); }), 0.5);
        EXPECT_GE(tip.Find(name), 0);  // what can be said without reading it: the name, at least
        // No cache picture is left for a document that could not be read.
        EXPECT_FALSE(ScratchDir::Exists(MakeCacheEmfPath(CString(doc.c_str()), 0).str()));
    }
}

TEST_F(ShellRoad, LockHeldElsewhereGivesNoPictureInBoundedTime) {
    const std::wstring doc = m_docs / L"t.csv";
    ScratchDir::Write(doc, Bytes{'a', '\r', '\n'});
    // Creating the mutex here keeps the named object alive, so the thread's OpenMutexW finds it.
    // The thread then owns it for 3 s.
    UniqueHandle mutex(CreateMutexW(nullptr, FALSE, L"DocIB::GetBitmap"));
    std::thread holder([&] {
        UniqueHandle mine(OpenMutexW(SYNCHRONIZE, FALSE, L"DocIB::GetBitmap"));
        WaitForSingleObject(mine.get(), INFINITE);
        Sleep(3000);
        ReleaseMutex(mine.get());
    });
    // Gives the thread time to take the mutex before GetBitmap asks for it.
    Sleep(200);
    const DWORD old = BitmapLockWaitMs();
    // With a 300 ms wait the call must give up in under 1 s, well before the 3 s hold ends.
    SetBitmapLockWaitMs(300);
    DocIB ib{CString(doc.c_str())};
    const SIZE size = {96, 96};
    // Starting from a non-null value proves GetBitmap actually returned null.
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    EXPECT_LT(SecondsOf([&] { bitmap = ib.GetBitmap(&size); }), 1.0);
    EXPECT_EQ(nullptr, bitmap);
    // The wait is restored before join, which blocks until the thread releases the mutex.
    SetBitmapLockWaitMs(old);
    holder.join();
}

TEST_F(ShellRoad, CsvUnderALongPathGetsItsPicture) {
    std::wstring folder = m_docs.path();
    // Adds 40-character folder levels until the folder path passes 300 characters. The document's
    // path then exceeds the 260-character limit, as the assertion checks.
    while (folder.size() < 300) {
        folder += L"\\" + std::wstring(40, L'f');
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    const std::wstring doc = folder + L"\\table.csv";
    ASSERT_GE(doc.size(), 260u);
    ScratchDir::Write(doc, Bytes{'a', ',', 'b', '\r', '\n', '1', ',', '2', '\r', '\n'});
    DocIB ib{CString(doc.c_str())};
    const CString emf = ib.BuildDocumentEmf();
    EXPECT_FALSE(emf.IsEmpty());
    const SIZE size = {96, 96};
    UniqueGdi<HBITMAP> bitmap(ib.GetBitmap(&size));
    EXPECT_TRUE(bitmap);
}

TEST_F(ShellRoad, UnusableTemporaryFolderGetsNothingWrittenElsewhere) {
    const std::wstring doc = m_docs / L"t.csv";
    ScratchDir::Write(doc, Bytes{'a', ',', 'b', '\r', '\n'});
    const std::wstring text = m_docs / L"t.txt";
    ScratchDir::Write(text, Bytes{'h', 'i', '\r', '\n'});
    // The host's current folder is where relative names would land.
    ScratchDir cwd{L"road_cwd"};
    wchar_t before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    // Relative names written by the builder would land in this scratch folder, where they are
    // counted afterwards.
    SetCurrentDirectoryW(cwd.path().c_str());
    // The temporary folders tried are one that does not exist, one longer than the path limit, and
    // a relative one.
    for (const std::wstring& tmp :
         {m_docs / L"missing", L"C:\\" + std::wstring(300, L'z'), std::wstring(L"rel")}) {
        SCOPED_TRACE(testing::Message() << tmp.substr(0, 40));
        // Both a CSV and a text document are built under each redirect, asking for a picture and a
        // tip.
        TempRedirect unusable{tmp};
        for (const std::wstring& d : {doc, text}) {
            DocIB ib{CString(d.c_str())};
            const SIZE size = {96, 96};
            UniqueGdi<HBITMAP> bitmap(ib.GetBitmap(&size));
            ib.GetInfoTipText();
        }
        EXPECT_FALSE(ScratchDir::Exists(tmp)) << "the missing folder was made";
    }
    // The current folder is restored before counting, so a failed expectation does not leave the
    // host pointed at the scratch folder.
    SetCurrentDirectoryW(before);
    // Nothing in the current folder, nothing beside the documents.
    WIN32_FIND_DATAW fd;
    UniqueFindFile find(FindFirstFileW((cwd.path() + L"\\*").c_str(), &fd));
    int entries = 0;
    // "." and ".." are always listed, so only other entries count.
    if (find) do {
            if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L"..")) ++entries;
        } while (FindNextFileW(find.get(), &fd));
    EXPECT_EQ(0, entries);
}

// The longer side is scaled to 4096 with the aspect kept. For 8192×4096 the factor is 0.5, giving
// 4096×2048. For 100×100000 the width becomes 100×4096/100000 = 4.096, kept as 4. A side of 0
// stays 0, and exactly 4096 is untouched.
TEST(ShellRoadSizes, RequestsBeyondTheCapAreScaledToIt) {
    const struct {
        SIZE in, out;
    } cases[] = {{{5000, 5000}, {4096, 4096}},
                 {{8192, 4096}, {4096, 2048}},
                 {{100, 100000}, {4, 4096}},
                 {{4096, 4096}, {4096, 4096}},
                 {{0, 9000}, {0, 4096}}};
    for (const auto& c : cases) {
        const SIZE got = ThumbnailSize(c.in);
        EXPECT_EQ(c.out.cx, got.cx);
        EXPECT_EQ(c.out.cy, got.cy);
    }
}

TEST(ReplaceInTextFileWrite, AFailedWriteIsReported) {
    // The device that is always full: every write to it fails.
    if (GetFileAttributesW(L"Z:\\dev\\full") == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no full device here";
    ScratchDir dir{L"replace"};
    const std::wstring source = dir / L"in.txt";
    ScratchDir::Write(source, Bytes{'a', 'b', 'c', '\r', '\n'});
    // Reading the source succeeds; only writing the result fails, and the call must report it.
    EXPECT_FALSE(ReplaceInTextFile(L"b", L"x", CString(source.c_str()), L"Z:\\dev\\full"));
}

}  // namespace
