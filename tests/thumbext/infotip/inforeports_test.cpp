// Info-tip reports of text files, TGA images and STL models, and the text test: whole report
// texts compared for small fixtures built byte by byte.
// test-link: velthumb velcore variant_locks_flag
// test-code-pages: both
#include <gtest/gtest.h>

#include "tests/support/ByteFixtures.h"

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/ScratchDir.h"
#include "tests/support/RetryPause.h"
#include "thumbext/infotip/InfoReports.h"
#include "tests/thumbext/DocBytes.h"
#include "tests/thumbext/TipPieces.h"

namespace {

using tippieces::TypeName;

// Builds UTF-32 bytes from the low 16 bits of each wchar_t, with the two high bytes zero, so only
// basic-plane characters come out as their code point. For example, L'a' gives 61 00 00 00
// little-endian, and bigEndian reverses each group to 00 00 00 61.
Bytes Utf32(const std::wstring& s, bool bigEndian) {
    Bytes out;
    for (wchar_t c : s) {
        const BYTE le[4] = {BYTE(c & 0xFF), BYTE(c >> 8), 0, 0};
        if (bigEndian)
            out.insert(out.end(), {le[3], le[2], le[1], le[0]});
        else
            out.insert(out.end(), le, le + 4);
    }
    return out;
}

// Every report line ends with a full-width space, a blank and CRLF, so expected texts join their
// lines with this.
const std::wstring LE = L"\u3000 \r\n";

// The expected modified-time text, taken from the file's own stat time through the shared tip
// helpers.
std::wstring MTime(const std::wstring& path) { return tippieces::TimeText(tippieces::StatOf(path).st_mtime); }
// The opening of a report, built by the shared tip helpers from the full path and the text that
// follows the size label.
std::wstring Head(const ScratchDir& dir, const std::wstring& name, const std::wstring& sizeText) {
    return tippieces::ReportHead(dir / name, sizeText);
}
// The closing report line: the label, the scratch folder path and the line end.
std::wstring Tail(const ScratchDir& dir) { return L"場所： " + dir.path() + LE; }

std::wstring Repeat(const std::wstring& s, int n) {
    std::wstring out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Makes "L1\r\n" through "Ln\r\n". For 20 lines that is 9 lines of 4 characters plus 11 lines of
// 5, so 91, the size the lines20 case expects.
std::wstring NumberedLines(int count) {
    std::wstring out;
    for (int i = 1; i <= count; ++i) out += L"L" + std::to_wstring(i) + L"\r\n";
    return out;
}
// Narrows each wchar_t to its low byte, so it is fit only for ASCII text.
Bytes Ascii(const std::wstring& s) {
    Bytes out;
    for (wchar_t c : s) out.push_back(static_cast<BYTE>(c));
    return out;
}

// One text fixture. The body is the expected shown lines, each ending in CRLF, that sit between
// the head line and the tail.
struct TextCase {
    const wchar_t* name;
    Bytes bytes;
    const wchar_t* sizeAndWords;  // after the size label, before the line end
    std::wstring body;
};

// Each case must give the same whole report from both ReportTextFile and ReportIfTextFile, so
// every fixture here also passes the text test. u16le is 12 bytes: five 2-byte characters plus the
// 2-byte mark. lines16 is 15 numbered lines (66 bytes) plus "last", so 70. blank is 8 + 6 = 14
// bytes, with 0x01 and 0x7F shown as two blanks before the NUL ends the text.
TEST(ReportTextFile, WholeReportForEachEncodingAndShape) {
    ScratchDir dir(L"irtext");
    // 100 digits, so a line cut at 80 characters shows "...". long.txt is 100 + 2 + 80 = 182
    // bytes.
    const std::wstring digits = Repeat(L"0123456789", 10);
    const std::vector<TextCase> cases = {
        {L"u8.txt", B({0xEF, 0xBB, 0xBF}) + B("Line1\r\nA\tB\r\n\xE3\x81\x82"),
         L"    18  バイト  BOM  ( UTF-8 )", L"Line1\r\nA B\r\n\u3042\r\n"},
        {L"u16le.txt", Utf16LE(L"hi\r\n\u3044"), L"    12  バイト  BOM  ( UTF-16 )", L"hi\r\n\u3044\r\n"},
        {L"u16be.txt", Utf16BE(L"hi\r\n"), L"    10  バイト  BOM  ( UTF-16 Big Endian )", L"hi\r\n"},
        // The mark test sees only FF FE; the body is still read as UTF-32.
        {L"u32le.txt", B({0xFF, 0xFE, 0, 0}) + Utf32(L"ab", false), L"    12  バイト  BOM  ( UTF-16 )",
         L"ab\r\n"},
        {L"u32be.txt", B({0, 0, 0xFE, 0xFF}) + Utf32(L"ab", true), L"    12  バイト  ( UTF-32 Big Endian )",
         L"ab\r\n"},
        {L"ascii.txt", B("one\r\ntwo"), L"     8  バイト  ( ASCII )", L"one\r\ntwo\r\n"},
        {L"sjis.txt", B({0x8A, 0xBF, 0x8E, 0x9A, 0x0D, 0x0A}), L"     6  バイト  ( Shift JIS )",
         L"\u6F22\u5B57\r\n"},
        {L"decl.xml", B("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<a/>"),
         L"    48  バイト  ( Shift JIS )", L"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<a/>\r\n"},
        {L"lines20.txt", Ascii(NumberedLines(20)), L"    91  バイト  ( ASCII )",
         NumberedLines(15) + L"...\r\n"},
        // Exactly 16 pieces: the 16th is shown as "..." too.
        {L"lines16.txt", Ascii(NumberedLines(15) + L"last"), L"    70  バイト  ( ASCII )",
         NumberedLines(15) + L"...\r\n"},
        {L"long.txt", Ascii(digits + L"\r\n" + digits.substr(0, 80)), L"   182  バイト  ( ASCII )",
         digits.substr(0, 80) + L"...\r\n" + digits.substr(0, 80) + L"\r\n"},
        // Empty pieces stay lines; the text ends at its first NUL; other controls become blanks.
        {L"blank.txt", B(std::string("a\r\n\r\nb\x01\x7f", 8) + std::string("\0zz\r\nq", 6)),
         L"    14  バイト  ( ASCII )", L"a\r\n\r\nb  \r\n"},
        {L"empty.txt", Bytes(), L"     0  バイト  ( ASCII )", L""},
    };
    // All files are written before any is read, so each report sees a finished folder.
    for (const TextCase& c : cases) ScratchDir::Write(dir / c.name, c.bytes);
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A report is the head line, the line end, the body lines and the folder line. For
        // empty.txt the body adds nothing.
        const std::wstring expected = Head(dir, c.name, c.sizeAndWords) + LE + c.body + Tail(dir);
        EXPECT_EQ(expected, ReportTextFile((dir / c.name).c_str()).str());
        EXPECT_EQ(expected, ReportIfTextFile((dir / c.name).c_str()).str());
    }
    // A missing file gives a fixed not-found text ending in the extension in capitals, not a
    // report.
    EXPECT_EQ(L"ファイルが存在しません．TXT", ReportTextFile((dir / L"gone.txt").c_str()).str());
}

// Beyond the read limit the report still shows the first lines and the text test still answers.
TEST(ReportTextFile, FileBeyondTheReadLimit) {
    ScratchDir dir(L"irbig");
    const std::wstring path = dir / L"big.log";
    std::string bytes = "first\r\nsecond\r\n";
    // One byte past 16 MiB. The third line runs to the end of the file, so it is shown cut to 80
    // 'z' characters with "...", and the size text reads 16.00 M.
    bytes.resize(std::size_t{16} * 1024 * 1024 + 1, 'z');
    ScratchDir::Write(path, bytes);
    const std::wstring expected = Head(dir, L"big.log", L" 16.00 Mバイト  ( ASCII )") + LE +
                                  L"first\r\nsecond\r\n" + std::wstring(80, L'z') + L"...\r\n" + Tail(dir);
    EXPECT_EQ(expected, ReportTextFile(path.c_str()).str());
    // The text test still answers TRUE for a file larger than the read limit.
    EXPECT_TRUE(IsTextFile(path.c_str()));
    EXPECT_EQ(expected, ReportIfTextFile(path.c_str()).str());
}

// A long text of many lines: the lines shown, its encoding and its size are those of the whole
// text, in UTF-8 and in Shift-JIS.
TEST(ReportTextFile, LongTextOfManyLines) {
    ScratchDir dir(L"irlong");
    std::wstring lines;
    // 30000 lines, each an ideograph, a blank, the number, a blank and three ideographs, so the
    // encoded size differs between UTF-8 and Shift JIS.
    for (int i = 0; i < 30000; ++i) lines += L"\u884c " + std::to_wstring(i) + L" \u65e5\u672c\u8a9e\r\n";
    // Two passes of WideCharToMultiByte: the first, with no buffer, returns the byte count; the
    // second fills a string of that size. Code page 932 gives the Shift JIS case.
    auto encode = [](UINT cp, const std::wstring& w) {
        const int n =
            WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
        std::string b(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), b.data(), n, nullptr, nullptr);
        return b;
    };
    // Only the first 15 lines are shown, then "...", as with lines20.
    std::wstring shown;
    for (int i = 0; i < 15; ++i) shown += L"\u884c " + std::to_wstring(i) + L" \u65e5\u672c\u8a9e\r\n";
    shown += L"...\r\n";
    const struct {
        const wchar_t* name;
        std::string bytes;
        const wchar_t* words;
    } cases[] = {
        {L"long8.txt", encode(CP_UTF8, lines), L"( UTF-8 )"},
        {L"longsj.txt", encode(932, lines), L"( Shift JIS )"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = dir / c.name;
        ScratchDir::Write(path, c.bytes);
        const std::wstring report = ReportIfTextFile(path.c_str()).str();
        // Only the encoding words are checked here; the size text depends on the encoded length
        // and is left unchecked.
        EXPECT_NE(report.find(c.words), std::wstring::npos) << report;
        // The end of the report, from the line end after the head through the folder line, must
        // match exactly.
        const std::wstring end = LE + shown + Tail(dir);
        ASSERT_GT(report.size(), end.size());
        EXPECT_EQ(end, report.substr(report.size() - end.size()));
        EXPECT_EQ(report, ReportTextFile(path.c_str()).str());
    }
}

// An 18-byte header: byte 2 holds the type; bytes 8 to 15 hold the x origin, y origin, width and
// height, each 16-bit little-endian; byte 16 holds the depth.
Bytes TgaHeader(int type, int xo, int yo, int w, int h, int depth) {
    return B({0, 0, type, 0, 0, 0, 0, 0, xo & 0xFF, (xo >> 8) & 0xFF, yo & 0xFF, (yo >> 8) & 0xFF, w & 0xFF,
              (w >> 8) & 0xFF, h & 0xFF, (h >> 8) & 0xFF, depth, 0x20});
}

// The report's middle is a dimensions line and a depth-and-kind line. vga.tga is the 18-byte
// header plus 3 bytes, so 21. In origin.tga, 10 - 20 = -10 and 10 - 300 = -290. In WIDE.TGA,
// 0xFFFF reads as -1, 0x8000 as -32768, and depth 0xF8 as the signed byte -8. In pal.tga, 3 - 1 =
// 2 and 2 - 1 = 1.
TEST(ReportTgaImage, WholeReportFromTheHeader) {
    ScratchDir dir(L"irtga");
    struct Case {
        const wchar_t* name;
        Bytes bytes;
        const wchar_t* size;
        const wchar_t* dims;
        const wchar_t* depthAndKind;
    } cases[] = {
        {L"vga.tga", TgaHeader(2, 0, 0, 640, 480, 24) + B({1, 2, 3}), L"    21  バイト", L"640 x 480",
         L"24 ビット色\u3000 RGB "},
        // Ten bytes: the rest of the header reads as zeros; an unknown type gives two blanks.
        {L"ten.tga", B({0, 0, 99, 0, 0, 0, 0, 0, 0, 0}), L"    10  バイト", L"0 x 0", L"0 ビット色\u3000   "},
        // Sizes are width and height less the origin, in 16 bits, signed.
        {L"origin.tga", TgaHeader(10, 20, 300, 10, 10, 32), L"    18  バイト", L"-10 x -290",
         L"32 ビット色\u3000 RLE 圧縮 RGB "},
        {L"WIDE.TGA", TgaHeader(3, 0, 0, 0xFFFF, 0x8000, 0xF8), L"    18  バイト", L"-1 x -32768",
         L"-8 ビット色\u3000 白黒 "},
        {L"pal.tga", TgaHeader(9, 1, 1, 3, 2, 8), L"    18  バイト", L"2 x 1",
         L"8 ビット色\u3000 RLE 圧縮 パレット形式 "},
        {L"cm.tga", TgaHeader(33, 0, 0, 1, 1, 4), L"    18  バイト", L"1 x 1",
         L"4 ビット色\u3000 CompMap 4 "},
    };
    for (const Case& c : cases) ScratchDir::Write(dir / c.name, c.bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring expected =
            Head(dir, c.name, c.size) + LE + L"大きさ： " + c.dims + LE + c.depthAndKind + LE + Tail(dir);
        EXPECT_EQ(expected, ReportTgaImage((dir / c.name).c_str()).str());
    }
    // The same bytes under another extension give an empty report, so the extension is checked
    // before the header.
    ScratchDir::Write(dir / L"vga.bmp", cases[0].bytes);
    EXPECT_EQ(L"", ReportTgaImage((dir / L"vga.bmp").c_str()).str());
    EXPECT_EQ(L"ファイルが存在しません．TGA", ReportTgaImage((dir / L"gone.tga").c_str()).str());
}

// While HeldFile keeps each file open with share mode 0, the reports cannot open them and give
// empty text instead of an error message.
TEST(InfoReports, FileThatDoesNotOpenGivesNoReport) {
    ScratchDir dir(L"irheld");
    const std::wstring tga = dir / L"held.tga", stl = dir / L"held.stl";
    ScratchDir::Write(tga, TgaHeader(2, 0, 0, 4, 4, 24));
    ScratchDir::Write(stl, std::string(100, 'x'));
    {
        const ShortRetryPause pause(1);
        HeldFile heldTga(tga, GENERIC_READ, 0), heldStl(stl, GENERIC_READ, 0);
        ASSERT_TRUE(heldTga.ok());
        ASSERT_TRUE(heldStl.ok());
        EXPECT_EQ(L"", ReportTgaImage(tga.c_str()).str());
        EXPECT_EQ(L"", ReportStlModel(stl.c_str()).str());
    }
    // Once the block ends and the holds are released, the same TGA file reports normally.
    EXPECT_NE(std::wstring::npos, ReportTgaImage(tga.c_str()).str().find(L"4 x 4"));
}

// Cuts or NUL-fills s to exactly n bytes.
std::string Padded(const std::string& s, size_t n) {
    std::string out = s;
    out.resize(n, '\0');
    return out;
}

// ascii.stl is 85 bytes (11 + 21 + 15 + 19 + 19). late.stl puts "facet" at byte 87 and shows no
// model line. exact.stl ends "facet" at byte 80 and does. upper.stl shows that capitals count.
// BIN.STL, with no such word, gives only head and tail.
TEST(ReportStlModel, WholeReportAndModelLine) {
    ScratchDir dir(L"irstl");
    const std::string ascii =
        "solid cube\n  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n";
    const std::string late = "solid " + std::string(80, 'x') + "\nfacet normal 0 0 1\n";
    // A code-page 932 lead byte just before the word swallows its first letter there.
    const std::string lead =
        "solid \x81"
        "facet" +
        std::string(80, ' ');
    // The expected model line for lead.stl follows the system code page, read at run time.
    const bool cp932 = GetACP() == 932;
    struct Case {
        const wchar_t* name;
        std::string bytes;
        const wchar_t* size;
        bool model;
    } cases[] = {
        {L"ascii.stl", ascii, L"    85  バイト", true},
        {L"BIN.STL", Padded("binary header", 80) + std::string("\x01\0\0\0", 4) + std::string(50, '\0'),
         L"   134  バイト", false},
        {L"upper.stl", Padded("exported FACET data", 84), L"    84  バイト", true},
        {L"exact.stl", std::string(75, 'x') + "facet", L"    80  バイト", true},
        {L"late.stl", late, L"   106  バイト", false},
        {L"lead.stl", lead, L"    92  バイト", !cp932},
    };
    for (const Case& c : cases) ScratchDir::Write(dir / c.name, c.bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The model line is the only text between head and tail, and it appears only for cases
        // marked as models.
        const std::wstring expected =
            Head(dir, c.name, c.size) + LE + (c.model ? L"STL ASCII  \r\n" : L"") + Tail(dir);
        EXPECT_EQ(expected, ReportStlModel((dir / c.name).c_str()).str());
    }
    // 79 bytes of the same model text give no report at all, and neither does the .obj extension.
    ScratchDir::Write(dir / L"short.stl", ascii.substr(0, 79));
    ScratchDir::Write(dir / L"model.obj", ascii);
    EXPECT_EQ(L"", ReportStlModel((dir / L"short.stl").c_str()).str());
    EXPECT_EQ(L"", ReportStlModel((dir / L"model.obj").c_str()).str());
    EXPECT_EQ(L"ファイルが存在しません．STL", ReportStlModel((dir / L"gone.stl").c_str()).str());
}

TEST(IsTextFile, ArchivesNulsDeclarationsAndShortDecodes) {
    ScratchDir dir(L"iristext");
    // 100 bytes with a NUL at index 2. Two characters decoded out of 100 bytes is far too few,
    // while shortnul keeps 2 of 5 and passes.
    const std::string nulAt2 = std::string("ab\0", 3) + std::string(97, 'c');
    struct Case {
        const wchar_t* name;
        Bytes bytes;
        BOOL text;
    } cases[] = {
        {L"plain.txt", B("hello\r\nworld"), TRUE},
        {L"empty.txt", Bytes(), TRUE},
        {L"doc.docx", B("PK\x03\x04plain looking text"), FALSE},
        {L"end.zip", B("PK\x05\x06plain looking text"), FALSE},
        {L"span.zip", B("PK\x07\x08plain looking text"), FALSE},
        {L"pk.txt", B("PK\x01\x02plain looking text"), TRUE},
        // Decoding stops at the NUL; the few bytes before it are not far fewer than the file.
        {L"shortnul.bin", B(std::string("ab\0cd", 5)), TRUE},
        {L"zero.bin", B(nulAt2), FALSE},
        // "<?xm" declares nothing; the text is far shorter than the file, whose zeros tell.
        {L"noxml.txt", B({'<', '?', 'x', 'm'}) + Bytes(60, 0), FALSE},
        {L"decl.xml", B("<?xml version=\"1.0\"?>") + Bytes(200, 0), TRUE},
        {L"charset.htm", B("<html><meta charset=\"utf-8\">") + Bytes(200, 0), TRUE},
        // UTF-32 decoding passes over NUL characters; the zero bytes of the file then tell.
        {L"u32nul.txt",
         B({0xFF, 0xFE, 0, 0}) + Utf32(std::wstring(L"a") + std::wstring(10, L'\0') + L"b", false), FALSE},
        {L"u32.txt", B({0xFF, 0xFE, 0, 0}) + Utf32(L"abcdefgh", false), TRUE},
        {L"u16.txt", Utf16LE(L"text"), TRUE},
    };
    for (const Case& c : cases) ScratchDir::Write(dir / c.name, c.bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, IsTextFile((dir / c.name).c_str()));
        // ReportIfTextFile gives the full text report exactly when the text test passes, and empty
        // text otherwise.
        const CString report = ReportIfTextFile((dir / c.name).c_str());
        EXPECT_EQ(c.text ? ReportTextFile((dir / c.name).c_str()).str() : L"", report.str());
    }
}

// 512 bytes are shown as a plain count and 2048 as 2.00 K. The folder comes without a trailing
// separator, and each piece is empty for a missing file.
TEST(InfoReportPieces, SizeTimeTypeAndFolder) {
    ScratchDir dir(L"irpieces");
    ScratchDir::Write(dir / L"a512.txt", std::string(512, 'x'));
    ScratchDir::Write(dir / L"a2048.txt", std::string(2048, 'x'));
    EXPECT_EQ(L"   512  バイト", GetSizeText((dir / L"a512.txt").c_str()).str());
    EXPECT_EQ(L"  2.00 Kバイト", GetSizeText((dir / L"a2048.txt").c_str()).str());
    EXPECT_EQ(MTime(dir / L"a512.txt"), GetModifiedTimeText((dir / L"a512.txt").c_str()).str());
    EXPECT_EQ(TypeName(dir / L"a512.txt"), GetShellTypeName((dir / L"a512.txt").c_str()).str());
    EXPECT_EQ(dir.path(), FolderIfExists((dir / L"a512.txt").c_str()).str());

    const std::wstring gone = dir / L"gone.txt";
    EXPECT_EQ(L"", GetModifiedTimeText(gone.c_str()).str());
    EXPECT_EQ(L"", GetShellTypeName(gone.c_str()).str());
    EXPECT_EQ(L"", FolderIfExists(gone.c_str()).str());
}

}  // namespace
