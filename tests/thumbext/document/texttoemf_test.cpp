// Text documents drawn into 500 x 500 pictures: the line count and font size rule by its worked
// examples, the recorded strings, positions and fonts, staleness of an existing picture,
// documents without text, recordings that cannot start, and huge documents drawn within the
// read limit in bounded time and memory.
// test-link: velthumb variant_metafile_ext velcore variant_locks_kernel
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>

#include <chrono>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "classlib/Gdi.h"
#include "tests/support/ScratchDir.h"
#include "tests/thumbext/DocBytes.h"
#include "tests/support/EmfRecords.h"
#include "thumbext/picture/ReadLimit.h"
#include "thumbext/document/TextToEmf.h"

namespace {

// Appends `piece` `times` times in order; zero times gives an empty string.
std::wstring Repeat(const std::wstring& piece, size_t times) {
    std::wstring s;
    for (size_t i = 0; i < times; ++i) s += piece;
    return s;
}

// n lines of `width` characters, each ended by CR LF.
std::wstring Lines(int n, int width) { return Repeat(std::wstring(width, L'x') + L"\r\n", n); }

// Modification time of the file moved by `seconds` from now.
void SetModified(const std::wstring& path, long long seconds) {
    // Only the attribute-writing right is asked for, and with read and write sharing, so the time
    // can be set even while the file is open elsewhere for reading or writing.
    UniqueFile h(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, h.get());
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    // FILETIME counts 100-nanosecond units, so -3600 seconds is -36,000,000,000 units; a negative
    // sum wraps in the unsigned QuadPart and so subtracts.
    t.QuadPart += seconds * 10000000LL;
    FILETIME ft{t.LowPart, t.HighPart};
    // Only the last-write time is passed; the null creation and access times are left as they
    // were.
    ASSERT_TRUE(SetFileTime(h.get(), nullptr, nullptr, &ft));
    h.reset();
}

// Gives the last-write time in whole seconds of the FILETIME count, or -1 when the attributes
// cannot be read; the division truncates, so two times within the same second compare equal.
long long ModifiedSeconds(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return -1;
    ULARGE_INTEGER t;
    t.LowPart = d.ftLastWriteTime.dwLowDateTime;
    t.HighPart = d.ftLastWriteTime.dwHighDateTime;
    return static_cast<long long>(t.QuadPart / 10000000ULL);
}

// What the recording's device makes of a font of `tenths` tenths of a point: the height the
// font record must carry and the line pitch the text must keep.
struct Metrics {
    LONG fontHeight;
    LONG lineHeight;
    LONG aveChar;
};
// Measures the font on the screen's device context, so the expected height follows the screen's
// LOGPIXELSY rather than a fixed value.
Metrics ScreenMetrics(int tenths) {
    const UniqueWindowDC owner = UniqueWindowDC::Client(nullptr);
    const HDC screen = owner.get();
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    LOGFONTW lf = {};
    // A point is 1/72 inch, so tenths of a point per inch are 720; at 96 dpi, 320 tenths give 96 *
    // 320 / 720 = 42 (42.67 truncated), and the negative sign asks for character height.
    lf.lfHeight = -(dpi * tenths / 720);
    wcscpy_s(lf.lfFaceName, L"MS UI Gothic");
    UniqueGdi<HFONT> font(CreateFontIndirectW(&lf));
    // The old font is put back before `font` goes out of scope, so the screen context does not
    // keep the created font selected.
    HGDIOBJ old = SelectObject(screen, font.get());
    TEXTMETRICW tm = {};
    GetTextMetricsW(screen, &tm);
    SelectObject(screen, old);
    // The requested height is what the recorded font must carry; tmHeight is the pitch expected
    // between drawn lines.
    return {lf.lfHeight, tm.tmHeight, tm.tmAveCharWidth};
}

// Every string is drawn clipped to the picture's rectangle.
void ExpectClippedToPicture(const std::vector<emfrec::Text>& texts) {
    for (const auto& t : texts) {
        // The y position is streamed so a failing string can be told apart.
        EXPECT_TRUE(t.options & ETO_CLIPPED) << t.at.y;
        EXPECT_GE(t.clip.left, 0);
        EXPECT_GE(t.clip.top, 0);
        EXPECT_LE(t.clip.right, 500);
        EXPECT_LE(t.clip.bottom, 500);
    }
}

// Both helpers join a name to the same scratch folder; they differ only in what the calling test
// names with them.
class TextToEmfTest : public ::testing::Test {
protected:
    ScratchDir m_dir{L"textemf"};
    std::wstring Doc(const wchar_t* name) const { return m_dir / name; }
    std::wstring Emf(const wchar_t* name) const { return m_dir / name; }
};

// ---- the size rule ---------------------------------------------------------------------------

TEST(TextFontSize, WorkedExamples) {
    struct Case {
        const char* what;
        std::wstring text;
        int lines;
        long long longest;
        int tenths;
    };
    // By these cases, only CR ends a counted line (an LF-only text counts none), the count stops
    // at 100, and an LF after a CR is measured with the next line, so 20 x's give a longest of 21.
    const Case cases[] = {
        {"one line without CR", L"just one line", 0, 0, 500},
        {"LF-only text counts no line", Repeat(L"abc\n", 30), 0, 0, 500},
        {"10 CR LF lines of 20", Lines(10, 20), 10, 21, 320},
        {"10 CR LF lines of 40", Lines(10, 40), 10, 41, 190},
        {"60 short lines, 400 chars", Repeat(L"abcdef\r", 57) + L"\r\r\r" + std::wstring(1, L'y'), 60, 6,
         300},
        {"60 lines, 2000 chars", Lines(60, 32) + std::wstring(20, L'z'), 60, 33, 120},
        {"120 lines count 100", Lines(120, 3), 100, 4, 120},
        {"120 empty lines count 100", Repeat(L"\r", 120), 100, 0, 300},
        {"CR only, lone lines", L"ab\rcdef\r", 2, 4, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextLineStats stats = CountTextLines(c.text);
        EXPECT_EQ(c.lines, stats.lines);
        EXPECT_EQ(c.longest, stats.longest);
        // The size is chosen from the counts and the whole text length, so the same counts can
        // give 300 or 120 depending on the length.
        EXPECT_EQ(c.tenths, TextFontSizeTenths(stats, c.text.size()));
    }
    // The 400-character case really is under 500 characters and the 2000 one above.
    EXPECT_LT((Repeat(L"abcdef\r", 57) + L"\r\r\ry").size(), 500u);
    // 60 * 34 + 20 = 2060 characters, at least 2000.
    EXPECT_GE((Lines(60, 32) + std::wstring(20, L'z')).size(), 2000u);
}

// A longest line of millions of characters must not wrap the width test into a large font.
TEST(TextFontSize, HugeLongestLineGivesSmallestFont) {
    // The last value exceeds the 32-bit signed range, so the width test must not narrow `longest`
    // to int.
    for (long long longest : {100'000LL, 20'000'000LL, 4'000'000'000LL}) {
        TextLineStats s;
        s.lines = 1;
        s.longest = longest;
        EXPECT_EQ(120, TextFontSizeTenths(s, static_cast<size_t>(longest))) << longest;
    }
}

TEST(CropTextLines, KeepsLeadingLinesAndColumnsWithTheirBreaks) {
    struct Case {
        std::wstring text;
        int lines, columns;
        std::wstring expected;
    };
    // Lines end at CR LF, LF CR, a lone CR or a lone LF, each break kept after its line; columns
    // cut the text within a line, and a third column that would hold only the high half of a
    // surrogate pair is dropped.
    const Case cases[] = {
        {L"abc\r\ndef\r\nghi", 2, 10, L"abc\r\ndef\r\n"},
        {L"abc\n\rdef\rghi\njkl", 3, 10, L"abc\n\rdef\rghi\n"},
        {L"a\r\rb", 2, 10, L"a\r\r"},  // two lone CRs are two lines
        {L"abcdefgh\r\nxy", 5, 3, L"abc\r\nxy"},
        {std::wstring(L"ab\xD83D\xDE00z"), 1, 3, L"ab"},  // no half of a surrogate pair
        {L"short", 5, 10, L"short"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CropTextLines(c.text, c.lines, c.columns)) << c.text.size();
}

// ---- reading within the limit -------------------------------------------------------------------

TEST_F(TextToEmfTest, HeadCutInsideCharacterStaysInItsEncoding) {
    // UTF-8 without mark: a cut through the last character must not make it read as another code page.
    std::string utf8;
    // Twenty copies of a 6-byte pair of 3-byte characters: 120 bytes.
    for (int i = 0; i < 20; ++i) utf8 += "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
    const std::wstring doc = Doc(L"utf8.txt");
    ScratchDir::Write(doc, utf8);
    // A 22-byte limit holds three pairs (18 bytes), one more whole character (3 bytes) and a
    // single byte that is dropped, giving 7 characters.
    EXPECT_EQ(Repeat(L"\x65E5\x672C", 3) + L"\x65E5", ReadTextHead(doc.c_str(), 6 * 3 + 4));
    EXPECT_EQ(Repeat(L"\x65E5\x672C", 20), ReadTextHead(doc.c_str(), 1000));

    const std::wstring wide = Doc(L"utf16.txt");
    ScratchDir::Write(wide, Utf16LE(L"abcdefgh"));
    // Nine bytes are the 2-byte mark and 7 bytes of text: three whole units and an odd byte that
    // is discarded.
    EXPECT_EQ(L"abc", ReadTextHead(wide.c_str(), 9));  // mark + 3.5 units: the half unit goes

    // A file that cannot be opened reads as empty text.
    EXPECT_EQ(L"", ReadTextHead(Doc(L"missing.txt").c_str(), 100));
}

// ---- drawing ------------------------------------------------------------------------------------

TEST_F(TextToEmfTest, DrawsEveryLineAtItsPitchInTheChosenFont) {
    const std::wstring doc = Doc(L"lines.txt"), emf = Emf(L"lines.emf");
    std::wstring text;
    for (int i = 0; i < 10; ++i) text += L"line" + std::to_wstring(i) + L" & more\r\n";
    ScratchDir::Write(doc, Utf16LE(text));
    ASSERT_TRUE(RenderTextDocumentEmf(doc.c_str(), emf.c_str(), FALSE));

    const auto recs = emfrec::Records(emf);
    const auto fonts = emfrec::Fonts(recs);
    // Every line is drawn in one font, so exactly one font record is expected.
    ASSERT_EQ(1u, fonts.size());
    // 10 lines of 12 characters: (500 / 12 * 8 / 10) * 10 = 320, and 13 * 320 / 10 = 416 is narrow enough.
    const Metrics m = ScreenMetrics(320);
    EXPECT_EQ(m.fontHeight, fonts[0].lfHeight);
    EXPECT_STREQ(L"MS UI Gothic", fonts[0].lfFaceName);

    const auto texts = emfrec::Texts(recs);
    ASSERT_EQ(10u, texts.size());
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(L"line" + std::to_wstring(i) + L" & more", texts[i].text);  // the '&' is kept
        EXPECT_EQ(0, texts[i].at.x);
        // Lines start at the left edge and step down by the measured tmHeight, so the pitch
        // follows the device rather than the requested height.
        EXPECT_EQ(i * m.lineHeight, texts[i].at.y);
    }
    ExpectClippedToPicture(texts);
    const ENHMETAHEADER head = emfrec::Header(emf);
    // The recorded bounds lie in the picture's positive quadrant and the frame is not empty.
    EXPECT_GE(head.rclBounds.left, 0);
    EXPECT_GE(head.rclBounds.top, 0);
    EXPECT_GT(head.rclFrame.right, head.rclFrame.left);
    EXPECT_GT(head.rclFrame.bottom, head.rclFrame.top);
}

TEST_F(TextToEmfTest, TabsExpandAndLongLinesAreCutAtTheRightEdge) {
    const std::wstring doc = Doc(L"tabs.txt"), emf = Emf(L"tabs.emf");
    // No CR: one line, 50 points; the second line (after LF) is 2000 characters wide.
    ScratchDir::Write(doc, Utf16LE(L"a\tb\n" + std::wstring(2000, L'w')));
    ASSERT_TRUE(RenderTextDocumentEmf(doc.c_str(), emf.c_str(), FALSE));
    const Metrics m = ScreenMetrics(500);
    const auto recs = emfrec::Records(emf);
    ASSERT_EQ(1u, emfrec::Fonts(recs).size());
    // Without a CR no line is counted, which gives the largest size, 500 tenths.
    EXPECT_EQ(m.fontHeight, emfrec::Fonts(recs)[0].lfHeight);

    const auto texts = emfrec::Texts(recs);
    ASSERT_GE(texts.size(), 2u);
    std::wstring first;
    size_t i = 0;
    // The first line may be recorded as several strings; every string at y 0 belongs to it and
    // they are joined in order.
    for (; i < texts.size() && texts[i].at.y == 0; ++i) first += texts[i].text;
    EXPECT_EQ(std::wstring::npos, first.find(L'\t'));  // the tab is expanded, not drawn
    EXPECT_NE(std::wstring::npos, first.find(L'b'));
    ASSERT_LT(i, texts.size());
    // The LF is not counted for sizing but still starts a new drawn line one pitch down.
    EXPECT_EQ(m.lineHeight, texts[i].at.y);
    EXPECT_LE(texts[i].text.size(), static_cast<size_t>(kTextPictureMaxColumns));
    // The cut keeps a single run of 'w' with nothing else in it.
    EXPECT_EQ(std::wstring::npos, texts[i].text.find_first_not_of(L'w'));
    ExpectClippedToPicture(texts);  // no wrapping: cut at the edge
}

TEST_F(TextToEmfTest, ManyLinesAreDrawnDownToTheBottomEdge) {
    const std::wstring doc = Doc(L"many.txt"), emf = Emf(L"many.emf");
    std::wstring text;
    for (int i = 0; i < 120; ++i) text += L"r" + std::to_wstring(i) + L"\r\n";
    ScratchDir::Write(doc, Utf16LE(text));  // 100 lines counted, over 500 characters: 12 points
    ASSERT_TRUE(RenderTextDocumentEmf(doc.c_str(), emf.c_str(), FALSE));
    const auto recs = emfrec::Records(emf);
    const Metrics m = ScreenMetrics(120);
    EXPECT_EQ(m.fontHeight, emfrec::Fonts(recs).at(0).lfHeight);
    const auto texts = emfrec::Texts(recs);
    ASSERT_FALSE(texts.empty());
    // Lines needed to reach the bottom, rounded up: with a pitch of 16, 515 / 16 = 32, the last
    // one partly hidden.
    const size_t visible = static_cast<size_t>((500 + m.lineHeight - 1) / m.lineHeight);
    EXPECT_GE(texts.size(), visible);
    EXPECT_LE(texts.size(), visible + 2);
    // Strings come in document order with no line skipped.
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(L"r" + std::to_wstring(i), texts[i].text);
}

// ---- an existing picture ------------------------------------------------------------------------

TEST_F(TextToEmfTest, ExistingPictureIsKeptWithinThreeSecondsAndRedrawnOtherwise) {
    const std::wstring doc = Doc(L"doc.txt");
    ScratchDir::Write(doc, Utf16LE(L"hello\r\n"));
    struct Case {
        long long emfOffset;
        bool redrawn;
    };
    // An offset of two seconds either way keeps the picture; four seconds either way redraws it.
    const Case cases[] = {{0, false}, {2, false}, {-2, false}, {4, true}, {-4, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emfOffset);
        const std::wstring emf = m_dir / (L"pic" + std::to_wstring(n++) + L".emf");
        // The placeholder is not a metafile, so a kept picture is recognised by its first three
        // bytes.
        ScratchDir::Write(emf, std::string("old picture"));
        SetModified(doc, 0);
        SetModified(emf, c.emfOffset);
        // A kept picture counts as success, as a redrawn one does.
        EXPECT_TRUE(RenderTextDocumentEmf(doc.c_str(), emf.c_str(), FALSE));
        const auto texts = emfrec::Texts(emfrec::Records(emf));
        if (c.redrawn) {
            ASSERT_EQ(1u, texts.size());
            EXPECT_EQ(L"hello", texts[0].text);
        } else {
            EXPECT_EQ(std::vector<BYTE>({'o', 'l', 'd'}), emfrec::Head(emf, 3));
        }
    }
}

TEST_F(TextToEmfTest, CopyTimeGivesThePictureTheDocumentsTime) {
    const std::wstring doc = Doc(L"dated.txt");
    ScratchDir::Write(doc, Utf16LE(L"dated\r\n"));
    // The document is an hour old, so without copying, the fresh picture is over 3000 seconds
    // newer.
    SetModified(doc, -3600);
    for (BOOL copy : {FALSE, TRUE}) {
        const std::wstring emf = m_dir / (copy ? L"copy.emf" : L"nocopy.emf");
        ASSERT_TRUE(RenderTextDocumentEmf(doc.c_str(), emf.c_str(), copy));
        // Both times are whole seconds, so a copied time gives a gap of exactly 0.
        const long long gap = ModifiedSeconds(emf) - ModifiedSeconds(doc);
        if (copy)
            EXPECT_EQ(0, gap);
        else
            EXPECT_GT(gap, 3000);
    }
}

// ---- no picture ---------------------------------------------------------------------------------

TEST_F(TextToEmfTest, NoTextOrNoRecordingGivesFalseAndNoFile) {
    ScratchDir::Write(Doc(L"empty.txt"), std::string());
    // A file that begins with a zero byte, ahead of any text.
    ScratchDir::Write(Doc(L"nul.txt"), std::string("\0abc", 4));
    // A regular file named "blocker" means the folder "blocker\sub" cannot exist, so the recording
    // cannot be created.
    ScratchDir::Write(Doc(L"blocker"), std::string("a file where a folder should be"));
    ScratchDir::Write(Doc(L"ok.txt"), Utf16LE(L"text\r\n"));
    struct Case {
        const wchar_t* doc;
        std::wstring emf;
    };
    const Case cases[] = {
        {L"empty.txt", Emf(L"a.emf")},
        {L"missing.txt", Emf(L"b.emf")},
        {L"nul.txt", Emf(L"c.emf")},
        {L"ok.txt", m_dir / L"blocker\\sub\\d.emf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        EXPECT_FALSE(RenderTextDocumentEmf(Doc(c.doc).c_str(), c.emf.c_str(), FALSE));
        // On failure no picture file is left behind.
        EXPECT_FALSE(ScratchDir::Exists(c.emf));
    }
}

// ---- huge documents ----------------------------------------------------------------------------

SIZE_T PeakPrivateBytes() {
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    // The peak committed private bytes of the process; it never falls, so a later reading minus an
    // earlier one is how far one render raised it, and zero if it stayed under an earlier peak.
    return pmc.PeakPagefileUsage;
}

TEST_F(TextToEmfTest, HugeDocumentsAreDrawnWithinTheLimits) {
    struct Case {
        const wchar_t* name;
        std::string piece;
        const wchar_t* firstText;
    };
    const Case cases[] = {
        {L"oneline.txt", "0123456789abcdef", L"0123456789abcdef"},  // one line of 64 MB
        {L"lines.txt", "a line of text\r\n", L"a line of text"},
    };
    // 64 MiB is 67,108,864 bytes, far above the read limit.
    const size_t total = size_t{64} << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring doc = Doc(c.name), emf = m_dir / (std::wstring(c.name) + L".emf");
        WriteBig(doc, "", c.piece, total);
        const SIZE_T before = PeakPrivateBytes();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(RenderTextDocumentEmf(doc.c_str(), emf.c_str(), FALSE));
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        // The whole render, including reading and decoding, must finish within three seconds.
        EXPECT_LT(ms, 3000);
        // The limit's bytes and their UTF-16 text, with room for the decoder's work: never the file.
        const SIZE_T grown = PeakPrivateBytes() - before;
        EXPECT_LT(grown, 6 * kThumbReadLimit) << grown;

        const auto texts = emfrec::Texts(emfrec::Records(emf));
        ASSERT_FALSE(texts.empty());
        // The first drawn string starts with the file's first piece, so drawing begins at the
        // file's start.
        EXPECT_EQ(0u, texts[0].text.find(c.firstText));
        size_t chars = 0;
        for (const auto& t : texts) {
            EXPECT_LE(t.text.size(), static_cast<size_t>(kTextPictureMaxColumns));
            EXPECT_LT(t.at.y, 500);
            chars += t.text.size();
        }
        // At most 600 strings of the column limit in all, however large the file.
        EXPECT_LE(chars, static_cast<size_t>(kTextPictureMaxColumns) * 600);
        ExpectClippedToPicture(texts);
        // The 64 MiB document is removed after each case; the picture stays.
        DeleteFileW(doc.c_str());
    }
}

}  // namespace
