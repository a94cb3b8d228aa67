// test-code-pages: both
// The decoders name code page 932 themselves, so every result here must be the same whatever
// the ANSI code page of the process is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Encoding.h"
#include "foundation/EncodingConvert.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string Hex(const Bytes& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : b) {
        if (!s.empty()) s += ' ';
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

std::string HexUnits(const std::wstring& w) {
    char buf[8];
    std::string s;
    for (wchar_t c : w) {
        snprintf(buf, sizeof buf, "%s%04X", s.empty() ? "" : " ", static_cast<unsigned>(c));
        s += buf;
    }
    return s;
}

struct MarkCase {
    Bytes in;
    int code;
    Bytes rest;  // the buffer afterwards: mark removed, terminator appended
};

TEST(DetectEncoding, MarksInTheirOrderAndTerminatorPerCode) {
    const MarkCase cases[] = {
        {{0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00}, 32, {0x41, 0, 0, 0, 0, 0, 0, 0}},
        {{0xFF, 0xFE, 0x00, 0x00}, 32, {0, 0, 0, 0}},
        {{0xFF, 0xFE, 0x41, 0x00}, 16, {0x41, 0, 0, 0}},
        {{0xFF, 0xFE}, 16, {0, 0}},
        // The fourth byte is missing, so FF FE 00 is no UTF-32 mark.
        {{0xFF, 0xFE, 0x00}, 16, {0, 0, 0}},
        {{0xFF, 0xFE, 0x00, 0x01}, 16, {0x00, 0x01, 0, 0}},
        {{0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x41}, 33, {0, 0, 0, 0x41, 0, 0, 0, 0}},
        {{0x00, 0x00, 0xFE, 0xFF}, 33, {0, 0, 0, 0}},
        {{0x00, 0x00, 0xFE}, 65, {0x00, 0x00, 0xFE, 0}},
        {{0xFE, 0xFF, 0x00, 0x41}, 17, {0x00, 0x41, 0, 0}},
        {{0xFE, 0xFF, 0x00, 0x00}, 17, {0, 0, 0, 0}},
        {{0xFE}, 65, {0xFE, 0}},
        {{0xEF, 0xBB, 0xBF}, 8, {0}},
        {{0xEF, 0xBB, 0xBF, 0x61}, 8, {0x61, 0}},
        // A cut UTF-8 mark is no mark: the lone BB counts as a stray continuation byte.
        {{0xEF, 0xBB}, 0, {0xEF, 0xBB, 0}},
        {{}, 65, {0}},
        {{0x61, 0x62, 0x63}, 65, {0x61, 0x62, 0x63, 0}},
        {{0x82, 0xA0}, 74, {0x82, 0xA0, 0}},
        {{0xE3, 0x81, 0x82}, 8, {0xE3, 0x81, 0x82, 0}},
        {{0x80, 0x41, 0x80, 0x41}, 0, {0x80, 0x41, 0x80, 0x41, 0}},
    };
    for (const auto& c : cases) {
        Bytes b = c.in;
        EXPECT_EQ(c.code, DetectEncoding(b)) << Hex(c.in);
        EXPECT_EQ(Hex(c.rest), Hex(b)) << Hex(c.in);
    }
}

struct GuessCase {
    Bytes in;
    int code;
};

TEST(GuessEncoding, ShiftJisScanThenUtf8Scan) {
    const GuessCase cases[] = {
        {{}, 65},
        {{0x41}, 65},
        {{0xE9}, 65},  // fewer than two bytes
        {{0x61, 0x62, 0x63}, 65},
        {{0x41, 0x00, 0x42, 0x00}, 65},  // UTF-16 without a mark has no high byte
        {{0x61, 0xE9}, 65},              // the last byte is never a lead
        // Shift-JIS lead and trail ranges, at their edges.
        {{0xE9, 0x65}, 74},
        {{0x82, 0xA0}, 74},
        {{0x81, 0x40}, 74},
        {{0x9F, 0x7E}, 74},
        {{0x9F, 0xFC}, 74},
        {{0xE0, 0x40}, 74},
        {{0xE0, 0xC0}, 74},
        {{0xFC, 0xFC}, 74},
        {{0x81, 0x7F}, 0},  // 7F trails nothing; 81 is a stray continuation byte for UTF-8
        {{0x9F, 0xFD}, 0},
        {{0xA0, 0x40}, 0},  // A0 leads nothing
        {{0xE0, 0x80}, 0},  // E0 leads only 40-7E and C0-FC
        {{0xFD, 0x40}, 0},  // not a lead, and a cut five-byte UTF-8 form counts neither way
        // UTF-8, one sequence of every length.
        {{0xC3, 0xA9}, 8},
        {{0xE3, 0x81, 0x82}, 8},
        {{0xF0, 0x9F, 0x98, 0x80}, 8},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, 8},
        {{0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, 8},
        {{0x80, 0x41, 0x80, 0x41}, 0},
        {{0xC3, 0xA9, 0xFF}, 0},  // FF is always bad
        {{0xC3, 0xA9, 0xFE}, 0},
        // A run of high bytes is passed over whole: the pair 82 A0 inside it is not seen...
        {{0xC3, 0xA9, 0x82, 0xA0}, 0},
        // ...but one standing after a low byte decides, even in otherwise UTF-8 text.
        {{0xC3, 0xA9, 0x41, 0x82, 0xA0}, 74},
        // Inputs cut in the middle of a sequence.
        {{0xE3, 0x81, 0x82, 0xE3}, 8},        // a cut lead alone counts neither way
        {{0xE3, 0x81, 0x82, 0xE3, 0x81}, 0},  // its continuation byte is then stray
        {{0xC3, 0xA9, 0xC3}, 8},
        {{0xE3, 0x81, 0x82, 0xF0, 0x9F, 0x98}, 0},
        {{0x41, 0x82}, 65},        // a Shift-JIS lead cut from its trail
        {{0x82, 0xA0, 0x82}, 74},  // the first pair already decides
        {{0xC3, 0x41}, 0},         // lead without continuation, and nothing good
    };
    for (const auto& c : cases) EXPECT_EQ(c.code, GuessEncoding(c.in)) << Hex(c.in);
}

// The cases above placed at every offset of a long ASCII or high-byte run, so that each decision
// falls before, inside and after the stretches that are passed over many bytes at a time.
TEST(GuessEncoding, DecisionsDoNotDependOnWhereTheyFallInLongRuns) {
    const struct {
        Bytes tail;
        int afterAscii;  // code after an ASCII run
    } cases[] = {
        {{0x82, 0xA0}, 74},
        {{0xE3, 0x81, 0x82}, 8},
        {{0xC3, 0xA9, 0xFF}, 0},
        {{0x41, 0x82}, 65},
        {{0xE3, 0x81, 0x82, 0xE3, 0x81}, 0},
        {{0x81, 0x7F}, 0},
    };
    for (const auto& c : cases)
        for (size_t run = 0; run < 70; ++run) {
            Bytes b(run, 'a');
            b.insert(b.end(), c.tail.begin(), c.tail.end());
            // Low bytes after it (not after a lone lead, which they would trail).
            if (c.tail.back() != 0x82) b.insert(b.end(), run % 20, 'z');
            EXPECT_EQ(c.afterAscii, GuessEncoding(b)) << Hex(c.tail) << " after " << run;
        }
    // A long high-byte run passed over whole: the pair after it decides only after a low byte.
    for (size_t run = 1; run < 70; ++run) {
        Bytes utf8;
        for (size_t i = 0; i < run; ++i) utf8.insert(utf8.end(), {0xE3, 0x81, 0x82});
        EXPECT_EQ(8, GuessEncoding(utf8)) << run;
        Bytes glued = utf8;
        glued.insert(glued.end(), {0x82, 0xA0});
        EXPECT_EQ(0, GuessEncoding(glued)) << run;
        Bytes apart = utf8;
        apart.insert(apart.end(), {0x41, 0x82, 0xA0});
        EXPECT_EQ(74, GuessEncoding(apart)) << run;
    }
}

// Runs of three-byte sequences, which are checked several at a time, with a defect or another
// form at each place in and after them: every alignment against the start, every run length,
// and whole sequences after it. Overlong forms and surrogates are well-formed here (the scan
// looks at the lead and continuation classes only).
TEST(GuessEncoding, ThreeByteRunsWithEveryDefectAtEveryPlace) {
    const struct {
        Bytes defect;
        int code;
        bool last;  // only at the end of the buffer
    } cases[] = {
        {{0xE3, 0x81, 0x82}, 8, false},
        {{0xE0, 0x80, 0x80}, 8, false},  // overlong
        {{0xED, 0xA0, 0x80}, 8, false},  // surrogate
        {{0xEF, 0xBF, 0xBF}, 8, false},
        {{0xC3, 0xA9}, 8, false},
        {{0xF0, 0x9F, 0x98, 0x80}, 8, false},
        {{0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, 8, false},
        {{0x41}, 8, false},
        {{0xE3, 0x41}, 8, false},  // a lead without continuation is passed over
        {{0xE3}, 8, true},         // a cut lead counts neither way
        {{0xE3, 0x81}, 0, true},   // its continuation byte is then stray
        {{0xC3}, 8, true},
        {{0xF0, 0x9F, 0x98}, 0, true},
        {{0x80}, 0, false},  // stray continuation
        {{0xBF, 0xBF}, 0, false},
        {{0xE3, 0x81, 0xC3, 0xA9}, 0, false},  // the 81 left by a sequence that does not fit
        {{0xE3, 0x81, 0xE3, 0x81, 0x82}, 0, false},
        {{0xFF}, 0, false},
        {{0xFE, 0x80, 0x80}, 0, false},
        {{0xF8, 0x88, 0x80, 0x80}, 0, true},
    };
    for (const auto& c : cases)
        for (size_t ascii = 0; ascii < 17; ++ascii)
            for (size_t before = 1; before < 13; ++before)
                for (size_t after = 0; after < (c.last ? 1u : 7u); ++after) {
                    Bytes b(ascii, 'a');
                    for (size_t i = 0; i < before; ++i) b.insert(b.end(), {0xE3, 0x81, 0x82});
                    b.insert(b.end(), c.defect.begin(), c.defect.end());
                    for (size_t i = 0; i < after; ++i) b.insert(b.end(), {0xE6, 0x97, 0xA5});
                    ASSERT_EQ(c.code, GuessEncoding(b)) << Hex(c.defect) << " after " << ascii << " + "
                                                        << before << " x 3, " << after << " x 3 after";
                }
}

struct DecodeCase {
    Bytes in;
    std::wstring text;
};

TEST(DecodeText, EveryCodeUpToItsTerminator) {
    const DecodeCase cases[] = {
        {{}, L""},
        {{0xFF, 0xFE}, L""},
        {{0xEF, 0xBB, 0xBF}, L""},
        {{0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00}, L"A"},
        {{0xFF, 0xFE, 0x41, 0x00}, L"A"},
        // UTF-16 stops at a NUL; UTF-32 drops it and keeps both parts.
        {{0xFF, 0xFE, 0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, L"A"},
        {{0xFF, 0xFE, 0x00, 0x00, 0x41, 0, 0, 0, 0, 0, 0, 0, 0x42, 0, 0, 0}, L"AB"},
        {{0xFE, 0xFF, 0x30, 0x42, 0x00, 0x41}, L"\u3042A"},
        {{0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x30, 0x42, 0x00, 0x01, 0xF6, 0x00}, L"\u3042\xD83D\xDE00"},
        {{0xFF, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x11, 0x00}, L"\uFFFD"},  // beyond U+10FFFF
        {{0xEF, 0xBB, 0xBF, 0xE3, 0x81, 0x82}, L"\u3042"},
        {{0xEF, 0xBB, 0xBF, 0x61, 0x00, 0x62}, L"a"},
        {{0xE3, 0x81, 0x82}, L"\u3042"},
        {{0xC3, 0xA9}, L"\u00E9"},
        {{0x82, 0xA0}, L"\u3042"},
        {{0x93, 0xFA, 0x96, 0x7B, 0xB1}, L"\u65E5\u672C\uFF71"},
        {{0x61, 0x62, 0x63}, L"abc"},
        {{0x41, 0x00, 0x42, 0x00}, L"A"},  // unmarked UTF-16 reads as code page 932
        // Cut data: whole units and groups only, with the appended zero bytes filling the
        // last one.
        {{0xFF, 0xFE, 0x41, 0x00, 0x42}, L"AB"},
        {{0xFE, 0xFF, 0x00, 0x41, 0x00}, L"A"},
        {{0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00, 0x42}, L"AB"},
        {{0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x41, 0x00, 0x00}, L"A"},
    };
    for (const auto& c : cases) EXPECT_EQ(HexUnits(c.text), HexUnits(DecodeText(c.in))) << Hex(c.in);
}

TEST(DecodeText, CutMultiByteSequencesKeepTheWholeCharactersBeforeThem) {
    // Code 8 (mark) and code 74 (guessed): what the platform makes of the cut end is its own,
    // but the characters before it come through and nothing past the data is read.
    const std::wstring utf8 = DecodeText({0xEF, 0xBB, 0xBF, 0x61, 0xE3, 0x81});
    ASSERT_FALSE(utf8.empty());
    EXPECT_EQ(L'a', utf8[0]);
    EXPECT_EQ(std::wstring::npos, utf8.find_first_not_of(L"a\uFFFD"));

    const std::wstring sjis = DecodeText({0x82, 0xA0, 0x41, 0x82});
    ASSERT_GE(sjis.size(), 2u);
    EXPECT_EQ(L"\u3042A", sjis.substr(0, 2));
    EXPECT_LE(sjis.size(), 3u);
}

// A start decoded from pieces is exactly the start of the whole text, however the bytes around
// the cuts look, and the lengths agree with the whole text's.
bool SettlesAfterManyLines(const std::wstring& start) { return start.size() > 70000; }

TEST(DecodeTextStart, StartIsThePrefixOfTheWholeTextAndLengthsAgree) {
    auto repeat = [](const Bytes& unit, size_t bytes) {
        Bytes b;
        while (b.size() < bytes) b.insert(b.end(), unit.begin(), unit.end());
        return b;
    };
    const Bytes utf8Line = {0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC, 'a', 'b', 0xF0, 0x9F, 0x98, 0x80, '\r', '\n'};
    const Bytes sjisLine = {0x93, 0xFA, 0x96, 0x7B, 'x', ' ', 0x82, 0xA0, '\r', '\n'};
    // Shift-JIS whose lead bytes stand before CR, LF and the end: where a piece may be cut.
    const Bytes brokenSjis = {0x93, 0xFA, 0x81, '\r', '\n', 0x82, 'A', 0x83, 0x40, 0xFC, '\n'};
    // UTF-8 with stray continuation bytes and cut sequences before ASCII bytes.
    const Bytes brokenUtf8 = {0xE6, 0x97, 'q', 0x80, 0xBF, 'r', 0xF0, 0x9F, 0x98, '\r', '\n', 0xC3, 0xA9};
    Bytes marked = {0xEF, 0xBB, 0xBF};
    const Bytes body = repeat(utf8Line, 300000);
    marked.insert(marked.end(), body.begin(), body.end());
    Bytes zeroInside = repeat(sjisLine, 400000);
    zeroInside[300000] = 0;
    const struct {
        const char* what;
        Bytes bytes;
        bool whole;  // expected: the start cannot settle, or the text is decoded whole anyway
    } cases[] = {
        {"UTF-8", repeat(utf8Line, 400000), false},
        {"UTF-8 with a mark", marked, false},
        {"Shift-JIS", repeat(sjisLine, 400000), false},
        {"broken Shift-JIS", repeat(brokenSjis, 400000), false},
        {"broken UTF-8", repeat(brokenUtf8, 400000), false},
        {"a zero byte inside", zeroInside, false},
        {"short", repeat(utf8Line, 1000), true},
        {"no byte below 80", repeat({0x82, 0xA0}, 400000), true},
        {"UTF-16",
         [&] {
             Bytes b = {0xFF, 0xFE};
             for (int i = 0; i < 200000; ++i) b.insert(b.end(), {'a', 0, 0x42, 0x30, '\r', 0, '\n', 0});
             return b;
         }(),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring whole = DecodeText(c.bytes);
        const TextStart start = DecodeTextStart(c.bytes, &SettlesAfterManyLines);
        EXPECT_EQ(c.whole, start.whole);
        EXPECT_EQ(whole.compare(0, start.text.size(), start.text), 0) << "not a prefix";
        if (start.whole) {
            EXPECT_EQ(whole, start.text);
        }
        EXPECT_EQ(whole.size(), start.Length());
        EXPECT_LE(start.LengthAtLeast(), start.Length());
        int code = -1;
        DecodeText(c.bytes, &code);
        EXPECT_EQ(code, start.code);
        // Without `settled` the whole text, always.
        EXPECT_EQ(whole, DecodeTextStart(c.bytes, nullptr).text);
    }
}

// A head decides a start only where every text that begins with it has that start: a
// Shift-JIS pair in it, no mark, no zero byte, and a piece within it that settles.
TEST(DecodeStartOfHead, AHeadDecidesOnlyWhatEveryTextBeginningWithItHas) {
    auto repeat = [](const Bytes& unit, size_t bytes) {
        Bytes b;
        while (b.size() < bytes) b.insert(b.end(), unit.begin(), unit.end());
        return b;
    };
    auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Bytes sjisLine = {0x93, 0xFA, 0x96, 0x7B, 'x', ' ', 0x82, 0xA0, '\r', '\n'};
    const Bytes utf8Line = {0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC, 'a', 'b', '\r', '\n'};
    const Bytes asciiLine = {'p', 'l', 'a', 'i', 'n', ',', '1', '\r', '\n'};
    Bytes zeroInside = repeat(sjisLine, 300000);
    zeroInside[200000] = 0;
    const size_t head = 300000;
    const struct {
        const char* what;
        Bytes bytes;  // the head's bytes come first; more follow
        bool decided;
    } cases[] = {
        {"Shift-JIS", repeat(sjisLine, 600000), true},
        {"Shift-JIS, then UTF-8", join(repeat(sjisLine, head), repeat(utf8Line, 300000)), true},
        {"UTF-8", repeat(utf8Line, 600000), false},
        {"plain, then Shift-JIS after the head", join(repeat(asciiLine, head + 10), repeat(sjisLine, 300000)),
         false},
        {"marked", join({0xEF, 0xBB, 0xBF}, repeat(sjisLine, 600000)), false},
        {"a zero byte in the head", join(zeroInside, repeat(sjisLine, 300000)), false},
        {"Shift-JIS that never settles in the head", repeat(sjisLine, 60000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes h(c.bytes.begin(),
                      c.bytes.begin() + static_cast<std::ptrdiff_t>(std::min(head, c.bytes.size())));
        std::wstring start;
        ASSERT_EQ(c.decided, DecodeStartOfHead(h, &SettlesAfterManyLines, start));
        if (c.decided) {
            EXPECT_EQ(DecodeTextStart(c.bytes, &SettlesAfterManyLines).text, start);
            EXPECT_EQ(DecodeTextStart(h, &SettlesAfterManyLines).text, start);
        }
    }
}

TEST(Sjis, DecodesWithCodePage932InBothFamilies) {
    struct Case {
        const char* in;
        const wchar_t* out;
    };
    const Case cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"\x82\xa0", L"\u3042"},
        {"\x93\xfa\x96\x7b\x8c\xea", L"\u65E5\u672C\u8A9E"},
        {"\xb1\xb2", L"\uFF71\uFF72"},
        {"a\x5c", L"a\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexUnits(c.out), HexUnits(SjisToWString(c.in))) << c.in;
        EXPECT_EQ(HexUnits(c.out), HexUnits(SjisToWide(c.in).str())) << c.in;
    }
    EXPECT_EQ(L"", SjisToWString(nullptr));
    EXPECT_TRUE(SjisToWide(nullptr).IsEmpty());
}

TEST(Utf8ToCString, StopsAtCountOrFirstZeroAndGivesEmptyOnFailure) {
    struct Case {
        const char* in;
        int count;
        const wchar_t* out;
    };
    const Case cases[] = {
        {"\xe3\x81\x82", -1, L"\u3042"},
        {"", -1, L""},    // the converter counts only the terminator here
        {"abc", 0, L""},  // the converter fails and says 0
        {"abc", 2, L"ab"},
        {"abc", 3, L"abc"},  // no terminator inside count: the array must still have room for one
        {"a\0b", 3, L"a"},
        {"\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80", -1, L"\u00E9\u3042\xD83D\xDE00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexUnits(c.out), HexUnits(Utf8ToCString(c.in, c.count).str())) << c.in << " " << c.count;
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.in);
        EXPECT_EQ(HexUnits(c.out), HexUnits(Utf8ToCString(bytes, c.count).str()));
    }
    EXPECT_TRUE(Utf8ToCString(static_cast<const char*>(nullptr), -1).IsEmpty());
}

TEST(Utf8ToCString, EveryLengthRoundTrips) {
    // Lengths around the converter's own counts, where an array one unit short would show.
    std::wstring text;
    for (int i = 0; i < 40; ++i) {
        const std::string bytes = WideToUtf8(text.c_str());
        EXPECT_EQ(text, Utf8ToCString(bytes.c_str(), -1).str());
        EXPECT_EQ(text, Utf8ToCString(bytes.data(), static_cast<int>(bytes.size())).str());
        EXPECT_EQ(text, Utf8ToWide(bytes.data(), static_cast<int>(bytes.size())));
        text += (i % 3 == 0) ? L'\u3042' : (i % 3 == 1 ? L'x' : L'\u00E9');
    }
}

TEST(Utf8ToWide, CountAndEmptyResults) {
    EXPECT_EQ(L"\u00E9x", Utf8ToWide("\xc3\xa9x", 3));
    EXPECT_EQ(L"\u00E9", Utf8ToWide("\xc3\xa9x", 2));
    EXPECT_EQ(L"ab", Utf8ToWide("ab\0cd", -1));
    EXPECT_EQ(L"", Utf8ToWide("ab", 0));
    EXPECT_EQ(L"", Utf8ToWide("", -1));
    EXPECT_EQ(L"", Utf8ToWide(nullptr, 5));
}

TEST(WideConverters, BytesAndUtf8) {
    EXPECT_EQ("41 00 42 30", Hex(WideToBytes(L"A\u3042")));
    EXPECT_EQ("61 00 00 00 62 00", Hex(WideToBytes(std::wstring(L"a\0b", 3))));  // all units
    EXPECT_TRUE(WideToBytes(L"").empty());

    const std::string u = WideToUtf8(L"a\u3042\xD83D\xDE00");
    EXPECT_EQ("61 E3 81 82 F0 9F 98 80", Hex(Bytes(u.begin(), u.end())));
    EXPECT_EQ("", WideToUtf8(L""));
    EXPECT_EQ("", WideToUtf8(nullptr));
    EXPECT_EQ("61", Hex(StringToBytes(WideToUtf8(std::wstring(L"a\0b", 3).c_str()))));

    EXPECT_EQ("61 00 FF", Hex(StringToBytes(std::string("a\0\xff", 3))));
    EXPECT_TRUE(StringToBytes("").empty());

    EXPECT_EQ(L"ab", CopyToWString(std::wstring(L"ab\0cd", 5).c_str()));
    EXPECT_EQ(L"", CopyToWString(nullptr));
}

TEST(EnsureBom, ExactlyOneMarkInFront) {
    struct Case {
        std::wstring in, out;
    };
    const Case cases[] = {
        {L"\uFEFF\uFEFFx", L"\uFEFFx"}, {L"", L"\uFEFF"}, {L"\uFEFF\uFEFF", L"\uFEFF"}, {L"x", L"\uFEFFx"},
        {L"x\uFEFF", L"\uFEFFx\uFEFF"},  // only the leading ones collapse
    };
    for (const auto& c : cases) EXPECT_EQ(HexUnits(c.out), HexUnits(EnsureBom(c.in))) << HexUnits(c.in);
}

TEST(DetectXmlEncoding, FirstDeclaringLineAmongTheFirstTen) {
    std::wstring nineLines, tenLines;
    for (int i = 0; i < 9; ++i) nineLines += L"<a/>\r\n";
    tenLines = nineLines + L"\r\n";
    struct Case {
        std::wstring text;
        int code;
    };
    const Case cases[] = {
        {L"<?xml version=\"1.0\" encoding=\"utf-8\"?>", 8},
        {L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", 16},
        {L"<?xml version=\"1.0\" encoding=\"shift_jis\"?>", 74},
        {L"<?xml version=\"1.0\" encoding=\"EUC-JP\"?>", 0},
        {nineLines + L"<?xml encoding=\"UTF-8\"?>", 8},  // the tenth line
        {tenLines + L"<?xml encoding=\"UTF-8\"?>", 0},   // the eleventh line
        // A line with "encoding" but no "xml" is passed over.
        {L"encoding=\"UTF-16\"\r\n<?xml encoding=\"UTF-8\"?>", 8},
        // The first line with both words decides, even when its value is unknown.
        {L"<?xml encoding=\"EUC-JP\"?>\r\n<?xml encoding=\"UTF-8\"?>", 0},
        {L"<?XML encoding=\"UTF-8\"?>", 0},                       // "xml" is matched with its case
        {L"<?xml encoding=                     \"UTF-8\"?>", 0},  // beyond the 20 characters
        // Without '=' after "encoding" the 20 characters are taken from the line's start.
        {L"xml encoding utf-8", 8},
        {L"<?xml version=\"1.0\" encoding \"UTF-8\"", 0},
        // Only CR LF ends a line.
        {L"a\n<?xml encoding=\"UTF-8\"?>", 8},
        {L"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.code, DetectXmlEncoding(c.text.c_str())) << HexUnits(c.text);
    EXPECT_EQ(0, DetectXmlEncoding(nullptr));
}

}  // namespace
