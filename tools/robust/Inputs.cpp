/*
 * Builds the inputs of a robustness run: each index picks a kind of document, then a seed of that
 * kind is taken and changed a few times. SeedsOf makes each kind's seeds once and caches them: EMF
 * and WMF pictures drawn through GDI, texts in several encodings, and small TGA, STL and settings
 * files. MakeInput seeds its Rng from the run seed and the index, so the same pair gives the same
 * input from the same seeds. Pictures mostly get changes aimed at their records, found by walking
 * them; other kinds get byte changes. Each change appends its name to `how`.
 */
#include "tools/robust/Inputs.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "classlib/Handles.h"

namespace robust {

namespace {

// The string's bytes as they stand, without a terminator.
Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

// With mark the bytes open with a byte-order mark in the chosen order. Each character then gives
// its low and high byte, swapped for big endian, so L"A" little endian is 41 00.
Bytes Utf16(const std::wstring& s, bool bigEndian, bool mark) {
    Bytes b;
    if (mark) {
        b.push_back(bigEndian ? 0xFE : 0xFF);
        b.push_back(bigEndian ? 0xFF : 0xFE);
    }
    for (wchar_t c : s) {
        const unsigned char lo = static_cast<unsigned char>(c & 0xFF),
                            hi = static_cast<unsigned char>(c >> 8);
        b.push_back(bigEndian ? hi : lo);
        b.push_back(bigEndian ? lo : hi);
    }
    return b;
}

Bytes Utf8(const std::wstring& s, bool mark) {
    Bytes b;
    if (mark) b = {0xEF, 0xBB, 0xBF};
    // The first call only measures and the second writes n bytes into a string of that size; an
    // empty string measures 0 and adds nothing.
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string u(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), u.data(), n, nullptr, nullptr);
    b.insert(b.end(), u.begin(), u.end());
    return b;
}

// A small DIB of the given depth with a palette where one is needed.
struct SmallDib {
    std::vector<unsigned char> info, bits;
    // Depths up to 8 get a full table of 2^bpp colours. Rows are padded to 4 bytes: 9 pixels at 24
    // bits are 216 bits, (216 + 31) / 32 = 7 dwords or 28 bytes, so 7 rows take 196 bytes.
    SmallDib(int width, int height, int bpp) {
        const int colours = bpp <= 8 ? (1 << bpp) : 0;
        info.assign(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD), 0);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        h->biSize = sizeof(BITMAPINFOHEADER);
        h->biWidth = width;
        h->biHeight = height;
        h->biPlanes = 1;
        h->biBitCount = static_cast<WORD>(bpp);
        h->biCompression = BI_RGB;
        auto* q = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
        for (int i = 0; i < colours; ++i) q[i] = RGBQUAD{BYTE(i * 37), BYTE(i * 91), BYTE(255 - i), 0};
        const int stride = ((width * bpp + 31) / 32) * 4;
        bits.resize(static_cast<size_t>(stride) * height);
        h->biSizeImage = static_cast<DWORD>(bits.size());
        // The bits follow a fixed pattern, so the same sizes always give the same bitmap.
        for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// Everything the pictures of documents and of other programs hold, drawn into one recording.
void DrawEverything(HDC dc, bool enhanced) {
    // Holders own every object made here. Each is selected out again before return, through
    // RestoreDC or the stock objects at the end, so none is deleted while selected.
    UniqueGdi<HPEN> pen(CreatePen(PS_DASH, 1, RGB(200, 0, 0)));
    LOGBRUSH lb = {BS_SOLID, RGB(0, 90, 200), 0};
    DWORD style[] = {4, 2, 6, 2};
    UniqueGdi<HPEN> wide(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_ROUND, 5, &lb, 4, style));
    UniqueGdi<HBRUSH> hatch(CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0)));
    UniqueGdi<HBRUSH> solid(CreateSolidBrush(RGB(250, 200, 10)));
    LOGFONTW lf = {};
    lf.lfHeight = -24;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    wcscpy(lf.lfFaceName, L"MS UI Gothic");
    UniqueGdi<HFONT> font(CreateFontIndirectW(&lf));
    // Window 1000 onto viewport 500 halves every coordinate, so the recording carries map-mode and
    // extent records.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1000, 1000, nullptr);
    SetViewportExtEx(dc, 500, 500, nullptr);
    // The state saved here comes before any selection, so RestoreDC(-1) puts the original pen,
    // brush and font back.
    SaveDC(dc);
    SelectObject(dc, pen.get());
    SelectObject(dc, hatch.get());
    Rectangle(dc, 10, 10, 300, 200);
    Ellipse(dc, 50, 50, 250, 180);
    RoundRect(dc, 300, 10, 500, 100, 20, 20);
    Arc(dc, 10, 300, 200, 400, 10, 300, 200, 400);
    Pie(dc, 210, 300, 400, 400, 210, 300, 400, 350);
    Chord(dc, 410, 300, 600, 400, 410, 300, 600, 350);
    POINT pts[] = {{10, 500}, {100, 450}, {200, 550}, {300, 480}, {400, 560}, {500, 470}, {600, 520}};
    Polyline(dc, pts, 7);
    SelectObject(dc, wide.get());
    Polygon(dc, pts, 5);
    PolyBezier(dc, pts, 7);
    INT counts[] = {3, 4};
    PolyPolygon(dc, pts, counts, 2);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 700, 700);
    SelectObject(dc, solid.get());
    SelectObject(dc, font.get());
    SetTextColor(dc, RGB(10, 20, 30));
    SetBkMode(dc, TRANSPARENT);
    const wchar_t text[] = L"表,計算 CSV \"quoted\"";
    INT dx[_countof(text)] = {};
    // dx has one entry per character plus the terminator; the call uses only wcslen(text) of them.
    for (int i = 0; i < static_cast<int>(_countof(text)); ++i) dx[i] = 14;
    RECT clip = {0, 600, 700, 660};
    ExtTextOutW(dc, 5, 600, ETO_CLIPPED | ETO_OPAQUE, &clip, text, static_cast<UINT>(wcslen(text)), dx);
    TextOutW(dc, 5, 680, L"plain text", 10);
    SetTextAlign(dc, TA_BASELINE | TA_CENTER);
    // eight and mono are used only in the enhanced branch.
    const SmallDib eight(16, 12, 8), true24(9, 7, 24), mono(16, 16, 1);
    // (The platform's recorder here fails on device-independent bitmaps with a colour table.)
    StretchDIBits(dc, 600, 100, 9, 7, 0, 0, 9, 7, true24.bits.data(), true24.Info(), DIB_RGB_COLORS, SRCCOPY);
    RestoreDC(dc, -1);
    // The calls below go only into enhanced recordings; a WMF ends with just the stock pen and
    // brush.
    if (enhanced) {
        POLYTEXTW poly[2] = {};
        poly[0] = {20, 720, 5, L"first", 0, {0, 0, 0, 0}, nullptr};
        poly[1] = {20, 760, 6, L"second", 0, {0, 0, 0, 0}, nullptr};
        PolyTextOutW(dc, poly, 2);
        BYTE types[] = {PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO | PT_CLOSEFIGURE};
        PolyDraw(dc, pts, types, 5);
        UniqueGdi<HRGN> rgn(CreateEllipticRgn(100, 800, 300, 900));
        FillRgn(dc, rgn.get(), solid.get());
        FrameRgn(dc, rgn.get(), hatch.get(), 2, 2);
        PaintRgn(dc, rgn.get());
        InvertRgn(dc, rgn.get());
        ExtSelectClipRgn(dc, rgn.get(), RGN_AND);
        SelectClipRgn(dc, nullptr);
        struct {
            WORD version, count;
            PALETTEENTRY entries[4];
        } pal = {0x300, 4, {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}}};
        UniqueGdi<HPALETTE> palette(CreatePalette(reinterpret_cast<LOGPALETTE*>(&pal)));
        SelectPalette(dc, palette.get(), FALSE);
        RealizePalette(dc);
        SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
        const char comment[] = "robust comment";
        GdiComment(dc, sizeof comment, reinterpret_cast<const BYTE*>(comment));
        TRIVERTEX v[3] = {
            {10, 900, 0xFF00, 0, 0, 0}, {200, 990, 0, 0xFF00, 0, 0}, {300, 920, 0, 0, 0xFF00, 0}};
        GRADIENT_TRIANGLE tri = {0, 1, 2};
        GradientFill(dc, v, 3, &tri, 1, GRADIENT_FILL_TRIANGLE);
        GRADIENT_RECT gr = {0, 1};
        GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H);
        // The blits need a memory context holding the 8-bit bitmap; they are skipped if either
        // cannot be made.
        UniqueDC mem(CreateCompatibleDC(dc));
        UniqueGdi<HBITMAP> bmp(CreateDIBitmap(dc, &eight.Info()->bmiHeader, CBM_INIT, eight.bits.data(),
                                              eight.Info(), DIB_RGB_COLORS));
        if (mem && bmp) {
            HGDIOBJ old = SelectObject(mem.get(), bmp.get());
            BitBlt(dc, 700, 700, 16, 12, mem.get(), 0, 0, SRCCOPY);
            StretchBlt(dc, 720, 700, 32, 24, mem.get(), 0, 0, 16, 12, SRCINVERT);
            BLENDFUNCTION blend = {AC_SRC_OVER, 0, 128, 0};
            AlphaBlend(dc, 760, 700, 16, 12, mem.get(), 0, 0, 16, 12, blend);
            TransparentBlt(dc, 780, 700, 16, 12, mem.get(), 0, 0, 16, 12, RGB(0, 0, 0));
            UniqueGdi<HBITMAP> maskBmp(CreateBitmap(16, 12, 1, 1, nullptr));
            MaskBlt(dc, 800, 700, 16, 12, mem.get(), 0, 0, maskBmp.get(), 0, 0, MAKEROP4(SRCCOPY, PATCOPY));
            POINT plg[3] = {{820, 700}, {840, 705}, {818, 720}};
            PlgBlt(dc, plg, mem.get(), 0, 0, 16, 12, nullptr, 0, 0);
            SelectObject(mem.get(), old);
        }
        // A packed DIB is the header and colours followed by the bits in one block, the form
        // CreateDIBPatternBrushPt takes.
        std::vector<unsigned char> packed(mono.info);
        packed.insert(packed.end(), mono.bits.begin(), mono.bits.end());
        UniqueGdi<HBRUSH> pattern(CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS));
        SelectObject(dc, pattern.get());
        BeginPath(dc);
        MoveToEx(dc, 10, 950, nullptr);
        LineTo(dc, 300, 990);
        LineTo(dc, 10, 990);
        CloseFigure(dc);
        EndPath(dc);
        StrokeAndFillPath(dc);
        XFORM x = {1.0f, 0.2f, -0.2f, 1.0f, 5.0f, 5.0f};
        // The world transform needs the advanced graphics mode set first.
        SetGraphicsMode(dc, GM_ADVANCED);
        SetWorldTransform(dc, &x);
        Rectangle(dc, 0, 0, 20, 20);
        // Stock objects push the created pen, pattern brush and font out of the context before
        // their holders delete them.
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
    } else {
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
    }
}

Bytes RecordEmf(bool rich, const std::wstring& words) {
    // The reference context is a memory one, so no window is needed.
    UniqueDC screen(CreateCompatibleDC(nullptr));
    // The frame is in hundredths of a millimetre and is fixed, so every recording gets the same
    // bounds.
    RECT frame = {0, 0, 20000, 20000};
    // The description is two zero-terminated strings ended by one more zero.
    HDC rec = CreateEnhMetaFileW(screen.get(), nullptr, &frame, L"robust\0seed\0");
    if (!rec) return {};
    if (rich) {
        DrawEverything(rec, true);
    } else {
        // A real font: the context's default one may report no average width under a display,
        // and tabs are expanded by it.
        UniqueGdi<HFONT> font(
            CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));
        HGDIOBJ old = SelectObject(rec, font.get());
        TEXTMETRICW tm = {};
        // DT_EXPANDTABS is asked for only when the font reports an average width above 0.
        const UINT tabs = GetTextMetricsW(rec, &tm) && tm.tmAveCharWidth > 0 ? DT_EXPANDTABS : 0;
        RECT r = {0, 0, 600, 600};
        DrawTextW(rec, words.c_str(), static_cast<int>(words.size()), &r, tabs | DT_NOPREFIX);
        SelectObject(rec, old);
    }
    UniqueEmf emf(CloseEnhMetaFile(rec));
    if (!emf) return {};
    // The first call measures and the second copies. An empty result means the recording failed,
    // and SeedsOf drops it.
    const UINT size = GetEnhMetaFileBits(emf.get(), 0, nullptr);
    Bytes b(size);
    GetEnhMetaFileBits(emf.get(), size, b.data());
    return b;
}

Bytes RecordWmf() {
    // A null file name records into memory.
    HDC rec = CreateMetaFileW(nullptr);
    if (!rec) return {};
    DrawEverything(rec, false);
    HMETAFILE wmf = CloseMetaFile(rec);
    if (!wmf) return {};
    const UINT size = GetMetaFileBitsEx(wmf, 0, nullptr);
    Bytes b(size);
    GetMetaFileBitsEx(wmf, size, b.data());
    // The handle is freed once its bytes are copied.
    DeleteMetaFile(wmf);
    return b;
}

Bytes Placeable(const Bytes& body) {
    // The 22-byte head put before a WMF body holds the key at byte 0, the box 0, 0, 1000, 800 at
    // byte 6, 1440 units per inch at byte 14 and a checksum at byte 20; the other bytes stay 0.
    Bytes b(22, 0);
    const DWORD key = 0x9AC6CDD7;
    std::memcpy(b.data(), &key, 4);
    const SHORT box[4] = {0, 0, 1000, 800};
    std::memcpy(b.data() + 6, box, 8);
    const WORD inch = 1440;
    std::memcpy(b.data() + 14, &inch, 2);
    WORD sum = 0;
    // XOR of the ten little-endian words before the checksum, whose own field is still 0 here.
    for (int i = 0; i < 10; ++i) sum ^= static_cast<WORD>(b[2 * i] | (b[2 * i + 1] << 8));
    std::memcpy(b.data() + 20, &sum, 2);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

std::vector<Bytes> MakeSeeds(Kind kind) {
    // CSV with Japanese text, a quoted comma and a quoted line break, reused below in several
    // encodings.
    const std::wstring jp = L"表計算,データ\r\n名前,値\r\n東京,\"1,234\"\r\n大阪,\"改\r\n行\"\r\n";
    switch (kind) {
        case Kind::Emf:
            return {RecordEmf(true, L""),
                    RecordEmf(false, L"Line one\r\nLine two\t\ttabbed\r\n日本語の行\r\n"),
                    RecordEmf(false, L"a,b,c\r\n1,2,3\r\n")};
        case Kind::Wmf:
            return {RecordWmf()};
        case Kind::PlaceableWmf:
            return {Placeable(RecordWmf())};
        case Kind::Csv:
            // Also doubled quotes, a quote with no closing one, lone LF and CR line ends and empty
            // fields.
            return {FromText("name,value,note\r\nalpha,1,\"x, "
                             "y\"\r\nbeta,2.5e3,'single'\r\n\"multi\r\nline\",-7,\r\n"),
                    Utf8(jp, true), Utf16(jp, false, true), Utf16(jp, true, true),
                    FromText("a,b\n\"\"\"\",\"\n\n\"\n1,2\r3,4\r\n,,,,\r\n")};
        case Kind::Tsv:
            return {FromText("col1\tcol2\tcol3\r\n1\t2\t3\r\n\"q\tq\"\t4\t\r\n"),
                    Utf8(L"列\t値\r\n一\t二\r\n", false)};
        case Kind::Text:
            return {
                FromText("Plain ASCII text.\r\nSecond line\r\n\tTabbed\r\n"),
                Utf8(jp, false),
                Utf8(jp, true),
                Utf16(L"UTF-16 text\r\n日本語\r\n", false, true),
                Utf16(L"big endian\r\n", true, true),
                FromText(
                    "\x82\xa0\x82\xa2\x82\xa4 Shift_JIS \x95\x5c\r\n\x83\x65\x83\x4c\x83\x58\x83\x67\r\n"),
                FromText("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<a>\x82\xa0</a>\r\n"),
                FromText("<html><head><meta charset=\"UTF-8\"></head><body>\xe3\x81\x82</body></html>\r\n"),
                FromText("#VRML V2.0 utf8\r\nShape {}\r\n")};
        case Kind::Tga: {
            // An 18-byte TGA header (image type 2, width 4, height 3, 24 bits) followed by 4 x 3 x
            // 3 = 36 bytes of pixels.
            Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 3, 0, 24, 0};
            for (int i = 0; i < 36; ++i) b.push_back(static_cast<unsigned char>(i * 9));
            return {b};
        }
        case Kind::Stl: {
            // Binary STL: an 80-byte header, a 4-byte facet count of 1 and one 50-byte facet of
            // zeros, 134 bytes in all.
            Bytes binary(80, ' ');
            std::memcpy(binary.data(), "binary model", 12);
            binary.resize(80 + 4 + 50, 0);
            binary[80] = 1;  // one facet
            return {
                FromText("solid cube\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
                         "   vertex 0 1 0\n  endloop\n endfacet\nendsolid cube\n"),
                binary};
        }
        case Kind::Ini:
            // Settings seeds: one UTF-16 with a byte-order mark, one in single bytes.
            return {
                Utf16(
                    L"[DocIB]\r\nFile_C_SV_Ext=csv\\r\\ntsv\\r\\nssv\\r\\n\r\nFile_Text_Ext="
                    L"txt\\r\\nini\\r\\n\r\n"
                    L"DrawEncodeFrameWidth=3\r\nDrawIconInImage=0\r\n[Draw]\r\nMetaFile_Draw_UseBounds=1\r\n",
                    false, true),
                FromText(
                    "[DocIB]\r\nFile_ShellExt=tga\\r\\nstl\\r\\n\r\nMakeTitleMF=1\r\n[Debug]\r\nLog=0\r\n")};
    }
    // Reached only for a value outside the listed kinds; SeedsOf then falls back to one byte.
    return {};
}

// ---- mutations --------------------------------------------------------------------------------

const uint32_t kInteresting[] = {0,          1,          2,          3,          4,          7,
                                 8,          0x10,       0x7F,       0x80,       0xFF,       0x100,
                                 0x3FFF,     0x7FFF,     0x8000,     0xFFFF,     0x10000,    0x100000,
                                 0x3FFFFFFF, 0x7FFFFFFE, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};

// Case 0 gives around - 8 to around + 8, wrapping below 0, so around 0 can give 0xFFFFFFF8. Case 1
// gives around times 1 to 4. Every other draw takes a boundary value from kInteresting.
uint32_t InterestingValue(Rng& rng, uint32_t around) {
    switch (rng.Below(4)) {
        case 0:
            return around + static_cast<uint32_t>(rng.Below(17)) - 8;
        case 1:
            return around * static_cast<uint32_t>(1 + rng.Below(4));
        default:
            return kInteresting[rng.Below(_countof(kInteresting))];
    }
}

// A write that would pass the end is dropped, and such a read gives 0; the bytes are in the
// machine's order.
void Put32(Bytes& b, size_t at, uint32_t v) {
    if (at + 4 <= b.size()) std::memcpy(b.data() + at, &v, 4);
}
void Put16(Bytes& b, size_t at, uint16_t v) {
    if (at + 2 <= b.size()) std::memcpy(b.data() + at, &v, 2);
}
uint32_t Get32(const Bytes& b, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Record starts of an EMF (by its sizes) or a WMF body (`base`: where its header starts).
std::vector<size_t> RecordStarts(const Bytes& b, bool emf, size_t base) {
    // At most 100000 starts. A size below the smallest record ends the walk, so a zero size cannot
    // loop forever.
    std::vector<size_t> out;
    if (emf) {
        // An EMF record keeps its byte size at offset 4; the first record is the header at 0.
        for (size_t off = 0; off + 8 <= b.size() && out.size() < 100000;) {
            out.push_back(off);
            const uint32_t n = Get32(b, off + 4);
            if (n < 8) break;
            off += n;
        }
    } else {
        // WMF records follow the 18-byte header, each keeping its size in words at its start; for
        // a placeable file base is 22, so the first record is at 40.
        for (size_t off = base + 18; off + 6 <= b.size() && out.size() < 100000;) {
            out.push_back(off);
            const uint64_t words = Get32(b, off);
            if (words < 3) break;
            off += static_cast<size_t>(words * 2);
        }
    }
    return out;
}

// Changes the record at one start from RecordStarts in one of seven ways; an input where no start
// is found is left as it is.
void MutatePicture(Bytes& b, Rng& rng, Kind kind, std::string& how) {
    const bool emf = kind == Kind::Emf;
    const size_t base = kind == Kind::PlaceableWmf ? 22 : 0;
    const std::vector<size_t> starts = RecordStarts(b, emf, base);
    if (starts.empty()) return;
    const size_t pick = starts[rng.Below(starts.size())];
    switch (rng.Below(7)) {
        case 0: {  // the record's size
            how += "record-size ";
            if (emf)
                Put32(b, pick + 4, InterestingValue(rng, Get32(b, pick + 4)));
            else
                Put32(b, pick, InterestingValue(rng, Get32(b, pick)));
            break;
        }
        case 1:
        case 2: {  // a field of the record: counts, offsets, sizes, indices
            how += "record-field ";
            // WMF sizes count words, so they are doubled into bytes here and in the later cases.
            const uint32_t n = emf ? Get32(b, pick + 4) : Get32(b, pick) * 2;
            const size_t room = std::min<size_t>(n, 160);
            if (room > 8) {
                // A field from byte 8 in 4-byte steps within min(size, 160) bytes: for a 40-byte
                // record, at = pick + 8 + 4k with k from 0 to 8.
                const size_t at = pick + 8 + 4 * rng.Below((room - 8) / 4 + 1);
                if (rng.OneIn(3))
                    Put16(b, at, static_cast<uint16_t>(InterestingValue(rng, Get32(b, at) & 0xFFFF)));
                else
                    Put32(b, at, InterestingValue(rng, Get32(b, at)));
            }
            break;
        }
        case 3: {  // the header's counts
            how += "header-count ";
            if (emf) {
                // EMF header fields: its size, byte and record counts, the 16-bit handle count at
                // 56, description length and offset, palette entries, and pixel-format size and
                // offset.
                const size_t fields[] = {4, 48, 52, 56, 60, 64, 68, 88, 92};
                const size_t at = fields[rng.Below(_countof(fields))];
                if (at == 56)
                    Put16(b, at, static_cast<uint16_t>(InterestingValue(rng, Get32(b, at) & 0xFFFF)));
                else
                    Put32(b, at, InterestingValue(rng, Get32(b, at)));
            } else {
                // WMF header fields, counted from base: the size at 6 and the largest record at 12
                // are 32 bits; the object count at 10, the header size at 2 and the word at 16 are
                // 16 bits.
                const size_t fields[] = {6, 10, 12, 2, 16};
                const size_t at = base + fields[rng.Below(_countof(fields))];
                if (at == base + 6 || at == base + 12)
                    Put32(b, at, InterestingValue(rng, Get32(b, at)));
                else
                    Put16(b, at, static_cast<uint16_t>(InterestingValue(rng, Get32(b, at) & 0xFFFF)));
            }
            break;
        }
        case 4: {  // a record repeated many times
            how += "record-repeat ";
            const uint32_t n = emf ? Get32(b, pick + 4) : Get32(b, pick) * 2;
            // Only records that lie wholly in the buffer and are shorter than 4096 bytes are
            // repeated; the copies go before the picked record, up to 20000 of them in one draw of
            // four, else up to 50.
            if (n >= 8 && pick + n <= b.size() && n < 4096) {
                const Bytes rec(b.begin() + pick, b.begin() + pick + n);
                const size_t times = 1 + rng.Below(rng.OneIn(4) ? 20000 : 50);
                Bytes many;
                for (size_t i = 0; i < times; ++i) many.insert(many.end(), rec.begin(), rec.end());
                b.insert(b.begin() + pick, many.begin(), many.end());
            }
            break;
        }
        case 5: {  // a record dropped
            how += "record-drop ";
            const uint32_t n = emf ? Get32(b, pick + 4) : Get32(b, pick) * 2;
            // Only a record that lies wholly in the buffer is removed.
            if (n >= 8 && pick + n <= b.size()) b.erase(b.begin() + pick, b.begin() + pick + n);
            break;
        }
        default: {  // cut at or near a record boundary
            how += "record-cut ";
            // Cuts 0 to 11 bytes past the record's start, never beyond the end.
            const size_t at = std::min(b.size(), pick + rng.Below(12));
            b.resize(at);
            break;
        }
    }
}

// One of eleven changes to raw bytes; n is the size before the change.
void MutateBytes(Bytes& b, Rng& rng, Kind kind, std::string& how) {
    const size_t n = b.size();
    switch (rng.Below(11)) {
        case 0: {
            how += "bit-flips ";
            // An empty input gets no flips.
            for (size_t i = 0, k = 1 + rng.Below(8); i < k && n; ++i) b[rng.Below(n)] ^= 1u << rng.Below(8);
            break;
        }
        case 1: {
            how += "insert ";
            Bytes add(1 + rng.Below(64));
            for (auto& c : add) c = static_cast<unsigned char>(rng.Next());
            b.insert(b.begin() + rng.Below(n + 1), add.begin(), add.end());
            break;
        }
        case 2: {
            how += "delete ";
            if (n) {
                // Removes 1 to 256 bytes from a random position, never past the end.
                const size_t at = rng.Below(n), len = 1 + rng.Below(std::min<size_t>(n - at, 256));
                b.erase(b.begin() + at, b.begin() + at + std::min(len, n - at));
            }
            break;
        }
        case 3: {
            how += "splice ";
            const auto& seeds = SeedsOf(kind);
            const Bytes& other = seeds[rng.Below(seeds.size())];
            if (!other.empty()) {
                // Keeps the first cut bytes and appends another seed of the same kind from
                // position from onward.
                const size_t cut = rng.Below(n + 1), from = rng.Below(other.size());
                b.resize(cut);
                b.insert(b.end(), other.begin() + from, other.end());
            }
            break;
        }
        case 4: {
            how += "truncate ";
            b.resize(rng.Below(n + 1));
            break;
        }
        case 5: {
            how += "long-run ";
            // One byte repeated up to 400000 times in one draw of three, else up to 4000 times;
            // the byte is random or copied from the input.
            const size_t len = 1 + rng.Below(rng.OneIn(3) ? 400000 : 4000);
            const unsigned char c =
                rng.OneIn(2) ? static_cast<unsigned char>(rng.Next()) : (n ? b[rng.Below(n)] : 'A');
            b.insert(b.begin() + rng.Below(n + 1), len, c);
            break;
        }
        case 6: {
            how += "nuls ";
            // Up to 5000 zero bytes in one draw of four, else up to 4.
            const size_t len = 1 + rng.Below(rng.OneIn(4) ? 5000 : 4);
            b.insert(b.begin() + rng.Below(n + 1), len, 0);
            break;
        }
        case 7: {
            how += "broken-multibyte ";
            static const Bytes pieces[] = {{0xE3},
                                           {0xE3, 0x81},
                                           {0x80},
                                           {0xC0, 0xAF},
                                           {0xF0, 0x9F, 0x98},
                                           {0x82},
                                           {0x81, 0x7F},
                                           {0xFF, 0xFE},
                                           {0xFE, 0xFF},
                                           {0x00, 0xD8},
                                           {0x00, 0xDC, 0x00, 0xD8},
                                           {0xEF, 0xBB},
                                           {0xED, 0xA0, 0x80}};
            // Inserts 1 to 20 pieces, each at a random place in the growing buffer.
            for (size_t i = 0, k = 1 + rng.Below(20); i < k; ++i) {
                const Bytes& p = pieces[rng.Below(_countof(pieces))];
                b.insert(b.begin() + rng.Below(b.size() + 1), p.begin(), p.end());
            }
            break;
        }
        case 8: {
            how += "line-quote-storm ";
            static const char storm[] = "\r\n\"',\t;";
            const size_t len = 1 + rng.Below(rng.OneIn(3) ? 200000 : 3000);
            Bytes add(len);
            // The alphabet is a prefix of storm, 1 to 7 characters long; a length of 2 uses only
            // CR and LF.
            const size_t alphabet = 1 + rng.Below(sizeof storm - 1);
            for (auto& c : add) c = static_cast<unsigned char>(storm[rng.Below(alphabet)]);
            b.insert(b.begin() + rng.Below(n + 1), add.begin(), add.end());
            break;
        }
        case 9: {
            how += "odd-length ";
            // An even size loses its last byte and an odd one stays, so 10 becomes 9 and 9 stays
            // 9; the optional extra byte can make it even again.
            if (n) b.resize(n - 1 + (n % 2));
            if (rng.OneIn(2)) b.push_back(static_cast<unsigned char>(rng.Next()));
            break;
        }
        default: {
            how += "overwrite-32 ";
            // A boundary value, or one near 0, written at any position where four bytes fit.
            if (n >= 4) Put32(b, rng.Below(n - 3), InterestingValue(rng, 0));
            break;
        }
    }
}

}  // namespace

// The state advances by a fixed odd step, and the sum is mixed by shifts, xors and multiplies; the
// same start always gives the same sequence.
uint64_t Rng::Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Both WMF kinds share "wmf"; a value outside the kinds gives "bin".
const wchar_t* ExtensionOf(Kind kind) {
    switch (kind) {
        case Kind::Emf:
            return L"emf";
        case Kind::Wmf:
        case Kind::PlaceableWmf:
            return L"wmf";
        case Kind::Csv:
            return L"csv";
        case Kind::Tsv:
            return L"tsv";
        case Kind::Text:
            return L"txt";
        case Kind::Tga:
            return L"tga";
        case Kind::Stl:
            return L"stl";
        case Kind::Ini:
            return L"ini";
    }
    return L"bin";
}

const char* NameOf(Kind kind) {
    switch (kind) {
        case Kind::Emf:
            return "emf";
        case Kind::Wmf:
            return "wmf";
        case Kind::PlaceableWmf:
            return "placeable-wmf";
        case Kind::Csv:
            return "csv";
        case Kind::Tsv:
            return "tsv";
        case Kind::Text:
            return "text";
        case Kind::Tga:
            return "tga";
        case Kind::Stl:
            return "stl";
        case Kind::Ini:
            return "settings";
    }
    return "?";
}

bool IsPicture(Kind kind) { return kind == Kind::Emf || kind == Kind::Wmf || kind == Kind::PlaceableWmf; }

// Nine slots, one per kind, indexed by its value, each filled once under the lock. Empty
// recordings are dropped and an empty list gets one 'x', so callers can always pick an element.
const std::vector<Bytes>& SeedsOf(Kind kind) {
    static std::mutex lock;
    static std::vector<Bytes> seeds[9];
    static bool made[9] = {};
    std::lock_guard<std::mutex> guard(lock);
    const int k = static_cast<int>(kind);
    if (!made[k]) {
        seeds[k] = MakeSeeds(kind);
        seeds[k].erase(
            std::remove_if(seeds[k].begin(), seeds[k].end(), [](const Bytes& b) { return b.empty(); }),
            seeds[k].end());
        if (seeds[k].empty()) seeds[k].push_back(Bytes{'x'});
        made[k] = true;
    }
    return seeds[k];
}

// Twenty slots weight the kinds. Indexes 0 to 6 are EMF, 7 and 8 WMF, 9 placeable WMF, 10 to 12
// CSV, 13 TSV, 14 to 16 text, then TGA, STL and settings; index 27 gives 27 % 20 = 7, WMF.
Kind KindOf(uint64_t index) {
    static const Kind table[20] = {Kind::Emf,  Kind::Emf,  Kind::Emf, Kind::Emf, Kind::Emf,
                                   Kind::Emf,  Kind::Emf,  Kind::Wmf, Kind::Wmf, Kind::PlaceableWmf,
                                   Kind::Csv,  Kind::Csv,  Kind::Csv, Kind::Tsv, Kind::Text,
                                   Kind::Text, Kind::Text, Kind::Tga, Kind::Stl, Kind::Ini};
    return table[index % 20];
}

Input MakeInput(uint64_t seed, uint64_t index) {
    // The run seed and the index are mixed by two odd constants, so each index gets its own
    // sequence, the same on every run with that seed.
    Rng rng(seed * 0x100000001B3ull ^ (index + 1) * 0xC2B2AE3D27D4EB4Full);
    Input in;
    in.kind = KindOf(index);
    const auto& seeds = SeedsOf(in.kind);
    in.bytes = seeds[rng.Below(seeds.size())];
    // 1 to 3 rounds, or 1 to 8 in one draw of four.
    const size_t rounds = 1 + rng.Below(rng.OneIn(4) ? 8 : 3);
    for (size_t i = 0; i < rounds; ++i) {
        // Pictures take a record change in two draws of three and a byte change otherwise.
        if (IsPicture(in.kind) && !rng.OneIn(3))
            MutatePicture(in.bytes, rng, in.kind, in.how);
        else
            MutateBytes(in.bytes, rng, in.kind, in.how);
        // The input is cut to 4 MiB after each round, so repeats and long runs cannot pile up
        // beyond that.
        if (in.bytes.size() > (size_t{4} << 20)) in.bytes.resize(size_t{4} << 20);
    }
    return in;
}

}  // namespace robust
