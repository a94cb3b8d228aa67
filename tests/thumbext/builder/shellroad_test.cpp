// The shell road under damage and contention: pictures are checked before they are played, a
// document another program holds is not waited for, long paths get pictures, an unusable
// temporary folder gets nothing written in its place, and requested sizes are bounded.
// test-link: velthumb variant_metafile_ext velcore variant_locks_kernel
// test-timeout: 120
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "foundation/TextFile.h"
#include "services/report/DbgDump.h"
#include "tests/support/ChildTests.h"
#include "tests/support/ScratchDir.h"
#include "tests/thumbext/TempRedirect.h"
#include "thumbext/builder/DocIB.h"
#include "thumbext/picture/CachePath.h"
#include "thumbext/picture/PictureCheck.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes EmfOf(void (*draw)(HDC)) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    draw(dc);
    UniqueEmf emf(CloseEnhMetaFile(dc));
    Bytes b(GetEnhMetaFileBits(emf.get(), 0, nullptr));
    GetEnhMetaFileBits(emf.get(), static_cast<UINT>(b.size()), b.data());
    return b;
}

void DrawSome(HDC dc) {
    POINT pts[] = {{0, 0}, {50, 20}, {90, 80}};
    Polyline(dc, pts, 3);
    ExtTextOutW(dc, 5, 5, 0, nullptr, L"text", 4, nullptr);
    UniqueGdi<HBRUSH> brush(CreateSolidBrush(RGB(1, 2, 3)));
    SelectObject(dc, brush.get());
    Rectangle(dc, 1, 1, 40, 40);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

// Offset of the first record of a type; 0 when there is none.
size_t Find(const Bytes& b, DWORD type) {
    for (size_t off = 0; off + 8 <= b.size();) {
        DWORD t, n;
        std::memcpy(&t, &b[off], 4);
        std::memcpy(&n, &b[off + 4], 4);
        if (t == type) return off;
        if (n < 8) break;
        off += n;
    }
    return 0;
}

void Put(Bytes& b, size_t at, DWORD v) { std::memcpy(&b[at], &v, 4); }

TEST(PictureCheck, RecordedPicturesPassAndDamagedOnesAreRefused) {
    const Bytes good = EmfOf(&DrawSome);
    ASSERT_TRUE(CheckEmfBytes(good.data(), good.size()).ok) << CheckEmfBytes(good.data(), good.size()).why;
    const size_t poly = Find(good, EMR_POLYLINE16) ? Find(good, EMR_POLYLINE16) : Find(good, EMR_POLYLINE);
    const size_t text = Find(good, EMR_EXTTEXTOUTW);
    const size_t brush = Find(good, EMR_CREATEBRUSHINDIRECT);
    const size_t select = Find(good, EMR_SELECTOBJECT);
    ASSERT_TRUE(poly && text && brush && select);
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
            bad.resize(bad.size() - c.cut);
            Put(bad, 48, static_cast<DWORD>(bad.size()));
        } else {
            Put(bad, c.at, c.value);
        }
        EXPECT_FALSE(CheckEmfBytes(bad.data(), bad.size()).ok) << c.what;
    }
}

// A restore goes back only to states that were saved: the least integer as its count made the
// platform's player read through a null pointer.
TEST(PictureCheck, RestoresOfStatesNeverSavedAreRefused) {
    const Bytes good = EmfOf([](HDC dc) {
        SaveDC(dc);
        SaveDC(dc);
        Rectangle(dc, 1, 1, 40, 40);
        RestoreDC(dc, -2);
    });
    ASSERT_TRUE(CheckEmfBytes(good.data(), good.size()).ok) << CheckEmfBytes(good.data(), good.size()).why;
    const size_t restore = Find(good, EMR_RESTOREDC);
    ASSERT_NE(0u, restore);
    for (const LONG relative : {LONG(-3), LONG(0), LONG(1), LONG(0x80000000)}) {
        Bytes bad = good;
        Put(bad, restore + 8, static_cast<DWORD>(relative));
        EXPECT_FALSE(CheckEmfBytes(bad.data(), bad.size()).ok) << relative;
    }
}

// Bit-fields bitmaps need masks of one run of bits each, apart (a zero mask made the platform
// write through a null pointer), and bitmap records need upright bounds (bounds turned inside
// out kept one record busy for seconds); the empty mark of bounds still passes.
TEST(PictureCheck, BitmapMasksAndBoundsAreChecked) {
    const Bytes good = EmfOf([](HDC dc) {
        struct {
            BITMAPINFOHEADER head;
            DWORD masks[3];
        } info = {};
        info.head.biSize = sizeof(BITMAPINFOHEADER);
        info.head.biWidth = 4;
        info.head.biHeight = 4;
        info.head.biPlanes = 1;
        info.head.biBitCount = 32;
        info.head.biCompression = BI_BITFIELDS;
        info.masks[0] = 0x00FF0000;
        info.masks[1] = 0x0000FF00;
        info.masks[2] = 0x000000FF;
        const DWORD bits[16] = {0x00123456};
        StretchDIBits(dc, 1, 1, 8, 8, 0, 0, 4, 4, bits, reinterpret_cast<const BITMAPINFO*>(&info),
                      DIB_RGB_COLORS, SRCCOPY);
    });
    ASSERT_TRUE(CheckEmfBytes(good.data(), good.size()).ok) << CheckEmfBytes(good.data(), good.size()).why;
    const size_t at = Find(good, EMR_STRETCHDIBITS);
    ASSERT_NE(0u, at);
    DWORD offBmi;
    std::memcpy(&offBmi, &good[at + 48], 4);
    const size_t masks = at + offBmi + 40;
    const struct {
        const char* what;
        size_t field;
        DWORD value;
        bool ok;
    } cases[] = {
        {"zero green mask", masks + 4, 0, false},
        {"mask with a gap", masks + 4, 0x0000F0F0, false},
        {"masks sharing bits", masks + 4, 0x00FFFF00, false},
        {"five-six-five masks", masks, 0x00F80000, true},
        {"bounds turned inside out", at + 8, 65536, false},
        {"the empty mark", at + 8, 0, true},
    };
    for (const auto& c : cases) {
        Bytes b = good;
        Put(b, c.field, c.value);
        if (std::string(c.what) == "the empty mark") {
            Put(b, at + 12, 0);
            Put(b, at + 16, static_cast<DWORD>(-1));
            Put(b, at + 20, static_cast<DWORD>(-1));
        }
        EXPECT_EQ(c.ok, CheckEmfBytes(b.data(), b.size()).ok) << c.what;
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
    for (size_t off = 18; off + 6 <= b.size();) {
        DWORD words;
        WORD function;
        std::memcpy(&words, &b[off], 4);
        std::memcpy(&function, &b[off + 4], 2);
        if (function == META_POLYLINE) {
            bad[off + 6] = 0xFF;
            bad[off + 7] = 0x7F;
        }
        if (function == META_SELECTOBJECT) {
            Bytes other = b;
            other[off + 6] = 0x40;
            EXPECT_FALSE(CheckWmfBytes(other.data(), other.size()).ok) << "object index";
        }
        Bytes sized = b;
        Put(sized, off, words + 1000);
        EXPECT_FALSE(CheckWmfBytes(sized.data(), sized.size()).ok) << "record size at " << off;
        if (words < 3) break;
        off += words * 2;
    }
    EXPECT_FALSE(CheckWmfBytes(bad.data(), bad.size()).ok) << "polyline count";
    EXPECT_FALSE(CheckWmfBytes(b.data(), b.size() - 6).ok) << "cut before the end record";
}

TEST(PictureCheck, PlayingStopsAtTheBudget) {
    Bytes many = EmfOf([](HDC dc) {
        for (int i = 0; i < 5000; ++i) Rectangle(dc, i % 90, i % 70, i % 90 + 5, i % 70 + 5);
    });
    ASSERT_TRUE(CheckEmfBytes(many.data(), many.size()).ok);
    UniqueEmf emf(SetEnhMetaFileBits(static_cast<UINT>(many.size()), many.data()));
    UniqueDC dc(CreateCompatibleDC(nullptr));
    UniqueGdi<HBITMAP> bmp(CreateCompatibleBitmap(dc.get(), 100, 100));
    SelectObject(dc.get(), bmp.get());
    const RECT r = {0, 0, 100, 100};
    EXPECT_EQ(100u, PlayEmfWithin(dc.get(), emf.get(), r, PlayBudget{100, 10000}));
    EXPECT_GT(PlayEmfWithin(dc.get(), emf.get(), r), 5000u);
}

// Shapes, pens and fonts whose size one drawing call cannot get through in reasonable time: the
// picture is played up to them and no further, at once. The same picture at a sane size is
// played whole.
TEST(PictureCheck, AbsurdSizesEndPlayingAtOnce) {
    const int huge = 2000000000;
    const struct {
        const char* what;
        void (*draw)(HDC);
    } cases[] = {
        {"ellipse", [](HDC dc) { Ellipse(dc, -huge, -huge, huge, huge); }},
        {"arc", [](HDC dc) { Arc(dc, -huge, -huge, huge, huge, 0, 0, 10, 10); }},
        {"rounded rectangle", [](HDC dc) { RoundRect(dc, 0, 0, 50, 50, huge, huge); }},
        {"angle arc", [](HDC dc) { AngleArc(dc, 10, 10, 0x7fffffff, 0, 270); }},
        {"polyline",
         [](HDC dc) {
             POINT pts[] = {{0, 0}, {huge, 10}, {10, -huge}};
             Polyline(dc, pts, 3);
         }},
        {"pen",
         [](HDC dc) {
             UniqueGdi<HPEN> pen(CreatePen(PS_SOLID, 2147483646, RGB(1, 2, 3)));
             SelectObject(dc, pen.get());
             Ellipse(dc, 0, 0, 40, 40);
             SelectObject(dc, GetStockObject(BLACK_PEN));
         }},
        {"scale",
         [](HDC dc) {
             SetGraphicsMode(dc, GM_ADVANCED);
             const XFORM x = {1e7f, 0, 0, 1e7f, 0, 0};
             SetWorldTransform(dc, &x);
             Ellipse(dc, 0, 0, 40, 40);
         }},
        {"font",
         [](HDC dc) {
             UniqueGdi<HFONT> font(
                 CreateFontW(-huge, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));
             SelectObject(dc, font.get());
             TextOutW(dc, 0, 0, L"WMW", 3);
             SelectObject(dc, GetStockObject(SYSTEM_FONT));
         }},
    };
    UniqueDC dc(CreateCompatibleDC(nullptr));
    UniqueGdi<HBITMAP> bmp(CreateCompatibleBitmap(dc.get(), 100, 100));
    SelectObject(dc.get(), bmp.get());
    const RECT r = {0, 0, 100, 100};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Something before and after the absurd shape, so that a stop is seen.
        static void (*current)(HDC);
        current = c.draw;
        const Bytes b = EmfOf([](HDC dc) {
            Rectangle(dc, 1, 1, 20, 20);
            current(dc);
            Rectangle(dc, 5, 5, 30, 30);
        });
        ASSERT_TRUE(CheckEmfBytes(b.data(), b.size()).ok) << CheckEmfBytes(b.data(), b.size()).why;
        UniqueEmf emf(SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data()));
        size_t played = 0;
        const auto start = std::chrono::steady_clock::now();
        played = PlayEmfWithin(dc.get(), emf.get(), r);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 1.0);
        EXPECT_GE(played, 1u);                                             // the first rectangle
        EXPECT_LT(played, CheckEmfBytes(b.data(), b.size()).records - 2);  // not the last one
    }
    // Big but sane: a pen as wide as the picture, a font as tall, an ellipse larger than it.
    const Bytes sane = EmfOf([](HDC dc) {
        UniqueGdi<HPEN> pen(CreatePen(PS_SOLID, 100, RGB(1, 2, 3)));
        SelectObject(dc, pen.get());
        Ellipse(dc, -300, -300, 400, 400);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        UniqueGdi<HFONT> font(
            CreateFontW(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));
        SelectObject(dc, font.get());
        TextOutW(dc, 0, 0, L"W", 1);
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        Rectangle(dc, 5, 5, 30, 30);
    });
    ASSERT_TRUE(CheckEmfBytes(sane.data(), sane.size()).ok);
    UniqueEmf emf(SetEnhMetaFileBits(static_cast<UINT>(sane.size()), sane.data()));
    size_t drawn = 0;
    for (size_t i = 0; i + 8 <= sane.size();) {
        DWORD type, size;
        std::memcpy(&type, &sane[i], 4);
        std::memcpy(&size, &sane[i + 4], 4);
        if (IsPlayedEmfRecord(type)) ++drawn;
        i += size;
    }
    EXPECT_EQ(drawn, PlayEmfWithin(dc.get(), emf.get(), r));
}

// Text that lands outside the bitmap is not played, and the bitmap is the same as with every
// record played: fonts turned and slanted, every alignment, opaque rectangles reaching in from
// outside, text that moves the current position, places all around the picture.
TEST(PictureCheck, TextOutOfSightIsPassedOverWithTheSameBitmap) {
    const Bytes b = EmfOf([](HDC dc) {
        const UINT aligns[] = {TA_LEFT | TA_TOP, TA_RIGHT | TA_BOTTOM, TA_CENTER | TA_BASELINE,
                               TA_LEFT | TA_TOP | TA_UPDATECP};
        const int turns[] = {0, 450, 1800, 2700};
        int k = 0;
        for (UINT align : aligns) {
            for (int turn : turns) {
                UniqueGdi<HFONT> font(CreateFontW(-24, 0, turn, turn, FW_BOLD, turn == 450, 0, 0,
                                                  DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));
                HGDIOBJ old = SelectObject(dc, font.get());
                SetTextAlign(dc, align);
                MoveToEx(dc, -200, 150, nullptr);
                for (int y = -420; y < 720; y += 53) {
                    for (int x = -430; x < 730; x += 71) {
                        const std::wstring text = (k++ % 3 == 0) ? L"WMW\x6F22\x5B57gj" : L"ab";
                        if (k % 7 == 0) {
                            // An opaque rectangle far from its text, reaching into the picture.
                            SetBkColor(dc, RGB(200, 30, 30));
                            const RECT r = {x - 300, y - 40, x + 40, y + 300};
                            ExtTextOutW(dc, x, y, ETO_OPAQUE, &r, text.c_str(),
                                        static_cast<UINT>(text.size()), nullptr);
                        } else {
                            TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
                        }
                    }
                }
                SelectObject(dc, old);
            }
        }
    });
    ASSERT_TRUE(CheckEmfBytes(b.data(), b.size()).ok);
    const size_t records = CheckEmfBytes(b.data(), b.size()).records;
    UniqueEmf emf(SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data()));
    auto draw = [&](bool within, size_t* played) {
        UniqueDC dc(CreateCompatibleDC(nullptr));
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = 120;
        bi.bmiHeader.biHeight = -120;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        UniqueGdi<HBITMAP> bmp(CreateDIBSection(dc.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        SelectObject(dc.get(), bmp.get());
        PatBlt(dc.get(), 0, 0, 120, 120, WHITENESS);
        // The picture (its bounds) is played four times the bitmap's size: most text lands outside.
        const RECT r = {-200, -170, 280, 310};
        if (within)
            *played = PlayEmfWithin(dc.get(), emf.get(), r);
        else
            PlayEnhMetaFile(dc.get(), emf.get(), &r);
        GdiFlush();
        const auto* p = static_cast<const BYTE*>(bits);
        return Bytes(p, p + 120 * 120 * 4);
    };
    size_t played = 0;
    const Bytes all = draw(false, nullptr), within = draw(true, &played);
    EXPECT_LT(played * 4, records * 3);                      // much of the text was passed over
    EXPECT_GT(std::count(all.begin(), all.end(), 0), 1000);  // something was drawn
    EXPECT_TRUE(all == within) << "the bitmaps differ";
}

// The same bounds hold for a Windows metafile, whose mapping comes from the context.
TEST(PictureCheck, AbsurdSizesEndWmfPlayingAtOnce) {
    HDC rec = CreateMetaFileW(nullptr);
    Rectangle(rec, 1, 1, 20, 20);
    UniqueGdi<HPEN> pen(CreatePen(PS_SOLID, 30000, RGB(1, 2, 3)));
    SelectObject(rec, pen.get());
    Ellipse(rec, 0, 0, 30000, 30000);
    Rectangle(rec, 5, 5, 30, 30);
    HMETAFILE wmf = CloseMetaFile(rec);
    UniqueDC dc(CreateCompatibleDC(nullptr));
    UniqueGdi<HBITMAP> bmp(CreateCompatibleBitmap(dc.get(), 100, 100));
    SelectObject(dc.get(), bmp.get());
    SetMapMode(dc.get(), MM_ANISOTROPIC);
    SetWindowExtEx(dc.get(), 1, 1, nullptr);
    SetViewportExtEx(dc.get(), 1000, 1000, nullptr);
    const auto start = std::chrono::steady_clock::now();
    const size_t played = PlayWmfWithin(dc.get(), wmf);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    EXPECT_EQ(3u, played);  // the first rectangle, the pen made and chosen; not the ellipse, nor the rest
    DeleteMetaFile(wmf);
}

class ShellRoad : public ::testing::Test {
protected:
    ScratchDir m_docs{L"road_docs"};
    ScratchDir m_temp{L"road_temp"};
    TempRedirect m_redirect{m_temp.path() + L"\\"};
};

double SecondsOf(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fastest of up to three calls, stopping at one within `budget`: a wait for a held document
// shows in every call, a busy machine only now and then.
double FastestOf(double budget, const std::function<void()>& f) {
    double fastest = SecondsOf(f);
    for (int attempt = 1; attempt < 3 && fastest >= budget; ++attempt)
        fastest = std::min(fastest, SecondsOf(f));
    return fastest;
}

TEST_F(ShellRoad, HeldDocumentIsNotWaitedFor) {
    for (const wchar_t* name : {L"held.csv", L"held.txt", L"held.tga", L"held.stl"}) {
        SCOPED_TRACE(testing::Message() << name);
        const std::wstring doc = m_docs / name;
        ScratchDir::Write(doc, Bytes{'a', ',', 'b', '\r', '\n', '1', ',', '2', '\r', '\n'});
        UniqueFile held(
            CreateFileW(doc.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        // Each try asks a new object, as the shell does, so that nothing one asking learnt helps the next.
        const SIZE size = {96, 96};
        EXPECT_LT(FastestOf(0.5,
                            [&] {
                                DocIB ib{CString(doc.c_str())};
                                if (HBITMAP bitmap = ib.GetBitmap(&size)) DeleteObject(bitmap);
                            }),
                  0.5);
        CString tip;
        EXPECT_LT(FastestOf(0.5,
                            [&] {
                                DocIB ib{CString(doc.c_str())};
                                tip = ib.GetInfoTipText();
                            }),
                  0.5);
        EXPECT_GE(tip.Find(name), 0);  // what can be said without reading it: the name, at least
        // No cache picture is left for a document that could not be read.
        EXPECT_FALSE(ScratchDir::Exists(MakeCacheEmfPath(CString(doc.c_str()), 0).str()));
    }
}

// ---- another program holds a document ----------------------------------------------------------
// Children of this test program: one holds a document exclusively until told to let go, others
// ask for thumbnails of other documents from 8 threads and write down their slowest call.

std::wstring Var(const wchar_t* name) { return childtests::EnvVar(name); }

TEST(ShellRoadChild, HoldDocument) {
    const std::wstring path = Var(L"VEL_HOLD_PATH");
    if (path.empty()) GTEST_SKIP() << "child mode only";
    UniqueFile held(
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    UniqueHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, Var(L"VEL_HOLD_READY").c_str()));
    UniqueHandle release(OpenEventW(SYNCHRONIZE, FALSE, Var(L"VEL_HOLD_RELEASE").c_str()));
    ASSERT_TRUE(ready && release);
    SetEvent(ready.get());
    WaitForSingleObject(release.get(), 50000);
}

TEST(ShellRoadChild, AskThumbnails) {
    const std::wstring folder = Var(L"VEL_ASK_FOLDER");
    if (folder.empty()) GTEST_SKIP() << "child mode only";
    std::atomic<long long> slowest{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (const wchar_t* ext : {L"csv", L"txt"}) {
                    const std::wstring doc = folder + L"\\d" + std::to_wstring(t) + L"." + ext;
                    DocIB ib{CString(doc.c_str())};
                    const SIZE size = {96, 96};
                    const auto start = std::chrono::steady_clock::now();
                    UniqueGdi<HBITMAP> bitmap(ib.GetBitmap(&size));
                    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - start)
                                             .count();
                    long long seen = slowest.load();
                    while (ms > seen && !slowest.compare_exchange_weak(seen, ms)) {
                    }
                    // Drawn anew next round: the cache picture goes.
                    DeleteFileW(MakeCacheEmfPath(CString(doc.c_str()), 0));
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    const std::string text = std::to_string(slowest.load());
    ScratchDir::Write(Var(L"VEL_ASK_OUT"), Bytes(text.begin(), text.end()));
}

// Starts this program in one of the child modes above without waiting for it.
UniqueHandle StartChild(const wchar_t* test,
                        const std::vector<std::pair<const wchar_t*, std::wstring>>& vars) {
    for (const auto& [name, value] : vars) SetEnvironmentVariableW(name, value.c_str());
    std::wstring line = L"\"" + ThisProgramPath() + L"\" --gtest_filter=ShellRoadChild." + test;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    for (const auto& var : vars) SetEnvironmentVariableW(var.first, nullptr);
    if (!started) return UniqueHandle();
    UniqueHandle thread(pi.hThread);
    return UniqueHandle(pi.hProcess);
}

// The slowest thumbnail call of 2 processes x 8 threads asking for the documents of `folder`.
long long SlowestOfTwoAskers(const std::wstring& folder, const std::wstring& scratch) {
    std::vector<UniqueHandle> askers;
    for (int p = 0; p < 2; ++p)
        askers.push_back(StartChild(
            L"AskThumbnails",
            {{L"VEL_ASK_FOLDER", folder}, {L"VEL_ASK_OUT", scratch + L"\\slowest" + std::to_wstring(p)}}));
    long long slowest = 0;
    for (int p = 0; p < 2; ++p) {
        EXPECT_TRUE(askers[p]) << "asker " << p << " did not start";
        if (!askers[p]) return -1;
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(askers[p].get(), 90000));
        const Bytes text = ScratchDir::Read(scratch + L"\\slowest" + std::to_wstring(p));
        EXPECT_FALSE(text.empty());
        slowest = std::max(slowest, text.empty() ? -1 : std::stoll(std::string(text.begin(), text.end())));
    }
    return slowest;
}

TEST_F(ShellRoad, DocumentHeldByAnotherProcessDelaysNobody) {
    for (int t = 0; t < 8; ++t) {
        ScratchDir::Write(m_docs / (L"d" + std::to_wstring(t) + L".csv"),
                          Bytes{'a', ',', 'b', '\r', '\n', '1', ',', '2'});
        ScratchDir::Write(m_docs / (L"d" + std::to_wstring(t) + L".txt"),
                          Bytes{'l', 'i', 'n', 'e', '\r', '\n'});
    }
    ScratchDir held{L"road_held"};
    const std::wstring doc = held / L"busy.csv";
    ScratchDir::Write(doc, Bytes{'x', ',', 'y', '\r', '\n', '3', ',', '4'});
    const std::wstring readyName = L"vel-hold-ready-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring releaseName = L"vel-hold-release-" + std::to_wstring(GetCurrentProcessId());
    UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
    UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str()));
    UniqueHandle holder = StartChild(
        L"HoldDocument",
        {{L"VEL_HOLD_PATH", doc}, {L"VEL_HOLD_READY", readyName}, {L"VEL_HOLD_RELEASE", releaseName}});
    ASSERT_TRUE(holder);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready.get(), 30000));

    // The held document itself: answered at once, thumbnail and tip (each try a new object).
    const SIZE size = {96, 96};
    EXPECT_LT(FastestOf(0.5,
                        [&] {
                            DocIB ib{CString(doc.c_str())};
                            UniqueGdi<HBITMAP> owned(ib.GetBitmap(&size));
                        }),
              0.5);
    CString tip;
    EXPECT_LT(FastestOf(0.5,
                        [&] {
                            DocIB ib{CString(doc.c_str())};
                            tip = ib.GetInfoTipText();
                        }),
              0.5);
    EXPECT_GE(tip.Find(L"busy.csv"), 0);

    // The others' slowest call, first alone, then while this process keeps asking for the held
    // document. A wait for it would cost seconds per call, every time; the machine's own noise
    // is less and passes, so a busy moment gets two more tries.
    std::string seen;
    bool within = false;
    for (int attempt = 0; attempt < 3 && !within; ++attempt) {
        const long long without = SlowestOfTwoAskers(m_docs.path(), m_temp.path());
        std::atomic<bool> stop{false};
        std::thread asker([&] {
            while (!stop.load()) {
                DocIB again{CString(doc.c_str())};
                UniqueGdi<HBITMAP> b(again.GetBitmap(&size));
                again.GetInfoTipText();
            }
        });
        const long long with = SlowestOfTwoAskers(m_docs.path(), m_temp.path());
        stop = true;
        asker.join();
        seen += " without " + std::to_string(without) + " ms, with " + std::to_string(with) + " ms;";
        if (without < 0 || with < 0) break;
        within = with <= std::max(2 * without, without + 1000);
    }
    SetEvent(release.get());
    WaitForSingleObject(holder.get(), 30000);
    EXPECT_TRUE(within) << seen;
}

TEST_F(ShellRoad, LockHeldElsewhereGivesNoPictureInBoundedTime) {
    const std::wstring doc = m_docs / L"t.csv";
    ScratchDir::Write(doc, Bytes{'a', '\r', '\n'});
    UniqueHandle mutex(CreateMutexW(nullptr, FALSE, L"DocIB::GetBitmap"));
    std::thread holder([&] {
        UniqueHandle mine(OpenMutexW(SYNCHRONIZE, FALSE, L"DocIB::GetBitmap"));
        WaitForSingleObject(mine.get(), INFINITE);
        Sleep(3000);
        ReleaseMutex(mine.get());
    });
    Sleep(200);
    const DWORD old = BitmapLockWaitMs();
    SetBitmapLockWaitMs(300);
    DocIB ib{CString(doc.c_str())};
    const SIZE size = {96, 96};
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    EXPECT_LT(SecondsOf([&] { bitmap = ib.GetBitmap(&size); }), 1.0);
    EXPECT_EQ(nullptr, bitmap);
    SetBitmapLockWaitMs(old);
    holder.join();
}

// The extension's log stays silent and never waits for a program that holds the log's lock.
TEST(ShellRoadLog, ALogLockHeldElsewhereDelaysNoDll) {
    std::atomic<bool> held{false};
    std::thread holder([&] {
        UniqueHandle mutex(CreateMutexW(nullptr, TRUE, L"::LogMessage"));
        held = true;
        Sleep(2000);
        ReleaseMutex(mutex.get());
    });
    while (!held) Sleep(10);
    BOOL written = TRUE;
    EXPECT_LT(SecondsOf([&] { written = LogMessageFor(GetModuleHandleW(L"kernel32.dll"), L"held"); }), 0.5);
    EXPECT_FALSE(written);
    holder.join();
}

TEST_F(ShellRoad, CsvUnderALongPathGetsItsPicture) {
    std::wstring folder = m_docs.path();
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
    SetCurrentDirectoryW(cwd.path().c_str());
    for (const std::wstring& tmp :
         {m_docs / L"missing", L"C:\\" + std::wstring(300, L'z'), std::wstring(L"rel")}) {
        SCOPED_TRACE(testing::Message() << tmp.substr(0, 40));
        TempRedirect unusable{tmp};
        for (const std::wstring& d : {doc, text}) {
            DocIB ib{CString(d.c_str())};
            const SIZE size = {96, 96};
            UniqueGdi<HBITMAP> bitmap(ib.GetBitmap(&size));
            ib.GetInfoTipText();
        }
        EXPECT_FALSE(ScratchDir::Exists(tmp)) << "the missing folder was made";
    }
    SetCurrentDirectoryW(before);
    // Nothing in the current folder, nothing beside the documents.
    WIN32_FIND_DATAW fd;
    UniqueFindFile find(FindFirstFileW((cwd.path() + L"\\*").c_str(), &fd));
    int entries = 0;
    if (find) do {
            if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L"..")) ++entries;
        } while (FindNextFileW(find.get(), &fd));
    EXPECT_EQ(0, entries);
}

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
    EXPECT_FALSE(ReplaceInTextFile(L"b", L"x", CString(source.c_str()), L"Z:\\dev\\full"));
}

}  // namespace
