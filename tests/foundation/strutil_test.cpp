// test-code-pages: both
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/StrUtil.h"

namespace {

// Three ideographs, three half-width katakana, two full-width Latin letters.
const wchar_t* const kIdeo3 = L"日本語";
// Each constant holds one width class: ideographs and full-width Latin take two columns each, and
// half-width katakana take one.
const wchar_t* const kHalfKana3 = L"ｱｲｳ";
const wchar_t* const kFullLatin2 = L"ＡＢ";

}  // namespace

// MakeSafeFileName maps character for character, so the length never changes. Separators, the
// colon, the question mark and blanks become '_'. Tabs, line breaks, the double quote, comma,
// semicolon and bar become '.'. '*' becomes 'x', and angle brackets become parentheses. CJK text
// and the other characters shown pass through unchanged.
TEST(MakeSafeFileName, ReplacesEachReservedCharacterAndKeepsLength) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"C:\\a b\\c*d?.txt", L"C__a_b_cxd_.txt"},
        {L"\t\n\r\",;|", L"......."},
        {L" /:?\\", L"_____"},
        {L"*<>", L"x()"},
        {L"日本語-._(1)", L"日本語-._(1)"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        CString r = MakeSafeFileName(c.in);
        EXPECT_STREQ(c.out, r) << c.in;
        EXPECT_EQ(static_cast<int>(wcslen(c.in)), r.GetLength());
    }
}

// The one-column ranges shown are up to U+007F and U+FF61 to U+FF9F. U+0080, U+FF60 and U+FFA0,
// just outside those ranges, count two. Tab, carriage return and line feed count one each.
TEST(DisplayWidth, CountsNarrowRangesOnceAndEverythingElseTwice) {
    struct Case {
        const wchar_t* in;
        int width;
    } cases[] = {
        {kIdeo3, 6},    {kHalfKana3, 3}, {kFullLatin2, 4}, {L"", 0},       {L"a日ｱ", 4},   {L"\x007f", 1},
        {L"\x0080", 2}, {L"\xff60", 2},  {L"\xff61", 1},   {L"\xff9f", 1}, {L"\xffa0", 2}, {L"\t\r\n", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(c.width, DisplayWidth(c.in)) << c.in;
}

// TruncateToWidth keeps the longest head that fits in the width. A wide character that would
// straddle the edge is left out. A non-zero pad fills the remaining columns, and that includes
// short texts. "日本語" at width 5 keeps "日本" (4 columns) plus one pad. A width of zero or below
// gives an empty text.
TEST(TruncateToWidth, CutsAtColumnsAndPads) {
    struct Case {
        const wchar_t* in;
        int width;
        wchar_t pad;
        const wchar_t* out;
    } cases[] = {
        {kIdeo3, 5, L' ', L"日本 "}, {kIdeo3, 5, 0, L"日本"},   {kIdeo3, 6, 0, L"日本語"},
        {kIdeo3, 1, L'.', L"."},     {L"abc", 0, L' ', L""},    {L"abc", -1, L' ', L""},
        {L"abc", -7, 0, L""},        {L"abcdef", 3, 0, L"abc"}, {L"ab", 5, L'.', L"ab..."},
        {L"a日b", 2, L' ', L"a "},   {L"a日b", 3, 0, L"a日"},   {kHalfKana3, 2, 0, L"ｱｲ"},
        {L"", 3, L'*', L"***"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.out, TruncateToWidth(c.in, c.width, c.pad)) << c.in << " w=" << c.width;
}

// This property check runs over widths 0 to 10. The cut must fit, must be a head of the input, and
// may stop short only where the next character would overflow. With a blank pad the width must be
// met exactly.
TEST(TruncateToWidth, NeverExceedsTheWidthAndFillsItExactlyWithAPad) {
    const wchar_t* texts[] = {L"", L"abc", kIdeo3, L"a日b本c", L"日a本b", L"ｱ日ｲ本ｳ", L"ＡＢＣ"};
    for (const wchar_t* t : texts) {
        for (int w = 0; w <= 10; ++w) {
            CString cut = TruncateToWidth(t, w, 0);
            EXPECT_LE(DisplayWidth(cut), w) << t << " w=" << w;
            EXPECT_EQ(0, wcsncmp(cut, t, cut.GetLength())) << "not a head of " << t;
            // Only a straddling wide character may be left out.
            if (cut.GetLength() < static_cast<int>(wcslen(t))) {
                // t[cut.GetLength()] is the first character left out, and adding its width must go
                // past w.
                EXPECT_GT(DisplayWidth(cut) + DisplayWidth(CString(t[cut.GetLength()])), w);
            }
            EXPECT_EQ(w, DisplayWidth(TruncateToWidth(t, w, L' '))) << t << " w=" << w;
        }
    }
}

// AlignRightToWidth pads on the left when the text is narrower than the width. When the text is
// wider, it cuts like TruncateToWidth with a blank pad, so "日本語" at 5 gives "日本 ". The loop checks
// that the result always has exactly the width.
TEST(AlignRightToWidth, RightAlignsOrCutsToExactlyTheWidth) {
    struct Case {
        const wchar_t* in;
        int width;
        const wchar_t* out;
    } cases[] = {
        {L"日", 3, L" 日"},      {L"ab", 4, L"  ab"},   {L"ab", 2, L"ab"},
        {L"abcdef", 4, L"abcd"}, {kIdeo3, 5, L"日本 "}, {L"a日", 6, L"   a日"},
        {L"ab", 0, L""},         {L"ab", -3, L""},      {L"", 2, L"  "},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.out, AlignRightToWidth(c.in, c.width)) << c.in << " w=" << c.width;
    for (const wchar_t* t : {L"x", L"日本", L"ｱ日x", L"abcdefgh"})
        for (int w = 1; w <= 9; ++w) EXPECT_EQ(w, DisplayWidth(AlignRightToWidth(t, w))) << t;
}

// Both forms first look for an exact match anywhere, and only then for a case-insensitive one. So
// "XML" in "xml then XML" is found at 9, while "<?xml" has no exact "XML" and falls back to 2.
// FindNoCaseWS reports npos where FindNoCase returns -1.
TEST(FindNoCase, PrefersAnExactMatchThenIgnoresCase) {
    struct Case {
        const wchar_t* text;
        const wchar_t* what;
        int pos;
    } cases[] = {
        {L"<?xml version", L"XML", 2},
        {L"xml then XML", L"XML", 9},
        {L"xml then XML", L"xml", 0},
        {L"abc", L"d", -1},
        {L"", L"a", -1},
        {L"ABC", L"bc", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.pos, FindNoCase(c.text, c.what)) << c.text << " / " << c.what;
        size_t ws = FindNoCaseWS(c.text, c.what);
        EXPECT_EQ(c.pos, ws == std::wstring::npos ? -1 : static_cast<int>(ws));
    }
}

// The start offset applies to both passes, and a start past the end gives npos.
TEST(FindNoCaseWS, SearchesFromTheStartPosition) {
    const std::wstring t = L"xml XML";
    EXPECT_EQ(4u, FindNoCaseWS(t, L"XML", 0));
    EXPECT_EQ(4u, FindNoCaseWS(t, L"xml", 1));
    EXPECT_EQ(std::wstring::npos, FindNoCaseWS(t, L"XML", 5));
    EXPECT_EQ(std::wstring::npos, FindNoCaseWS(t, L"xml", 99));
}

// Texts are equal when they are identical, or identical after lowering; a trailing blank still
// makes them differ.
TEST(EqualsNoCase, ExactOrAfterLowerCasing) {
    EXPECT_TRUE(EqualsNoCase(L"C:\\List.TXT", L"c:\\list.txt"));
    EXPECT_TRUE(EqualsNoCase(L"", L""));
    EXPECT_TRUE(EqualsNoCase(L"日本", L"日本"));
    EXPECT_FALSE(EqualsNoCase(L"abc", L"abd"));
    EXPECT_FALSE(EqualsNoCase(L"abc", L"abc "));
}

// Only ASCII letters change; digits, blanks and CJK pass through.
TEST(ToLowerWS, LowersAsciiLetters) {
    EXPECT_EQ(L"abc xyz 09 日本", ToLowerWS(L"ABC xYz 09 日本"));
    EXPECT_EQ(L"", ToLowerWS(L""));
}

// With 0 as the character, the trims strip white space and NUL from the chosen end. Any other
// character is the only one stripped.
TEST(TrimWS, RemovesWhiteSpaceAndNulsOrOneGivenCharacter) {
    EXPECT_EQ(L"", TrimWS(L" \t \t"));
    EXPECT_EQ(L"a b", TrimWS(std::wstring(L"\0 a b\r\n\0", 8)));
    EXPECT_EQ(L"a ", TrimLeftWS(L" \t a ", 0));
    EXPECT_EQ(L" \t a", TrimRightWS(L" \t a \n", 0));
    EXPECT_EQ(L"axx", TrimLeftWS(L"xxaxx", L'x'));
    EXPECT_EQ(L"xxa", TrimRightWS(L"xxaxx", L'x'));
    EXPECT_EQ(L"", TrimLeftWS(L"xxx", L'x'));
    EXPECT_EQ(L" a", TrimRightWS(L" a..", L'.'));
}

// Each element is written in lower-case hex at the full width of its type, then followed by
// blanks: one after a byte, two after a word, four after a 32-bit value. An empty array gives an
// empty text.
TEST(HexDump, WritesEveryElementWithItsTrailingBlanks) {
    CByteArray b;
    for (BYTE v : {0x00, 0xAB, 0x7F}) b.Add(v);
    EXPECT_STREQ(L"00 ab 7f ", HexDumpBytes(b));
    CWordArray w;
    for (WORD v : {0x0001, 0xBEEF}) w.Add(v);
    EXPECT_STREQ(L"0001  beef  ", HexDumpWords(w));
    CDWordArray d;
    for (DWORD v : {0xDEADBEEFu, 1u}) d.Add(v);
    EXPECT_STREQ(L"deadbeef    00000001    ", HexDumpDWords(d));
    CUIntArray u;
    for (UINT v : {0xFFFFFFFFu, 0x10u}) u.Add(v);
    EXPECT_STREQ(L"ffffffff    00000010    ", HexDumpUInts(u));
    EXPECT_STREQ(L"", HexDumpBytes(CByteArray()));
}

// The empty text counts as all digits, but signs and blanks do not.
TEST(IsAllDigits, EveryCharacterADecimalDigit) {
    EXPECT_TRUE(IsAllDigits(L""));
    EXPECT_TRUE(IsAllDigits(L"0123456789"));
    EXPECT_FALSE(IsAllDigits(L"12a"));
    EXPECT_FALSE(IsAllDigits(L" 1"));
    EXPECT_FALSE(IsAllDigits(L"-1"));
}

// Tabs and blanks at the ends are removed, but inside the text only blanks are dropped, so a tab
// between letters stays.
TEST(RemoveBlanks, TrimsThenDropsInnerBlanks) {
    EXPECT_STREQ(L"abc", RemoveBlanks(L"  a b  c \t"));
    EXPECT_STREQ(L"a\tb", RemoveBlanks(L"a \tb"));
    EXPECT_STREQ(L"", RemoveBlanks(L"   "));
}

// Both out-values are seeded with 7, so each row proves they are overwritten. A lone "\r\n" sets
// only the second value to 1, while a control character with text around it sets both. The
// overload without pointers must return the same text.
TEST(CleanFieldText, ReplacesControlsAndReportsThem) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
        int hadControl, replaced;
    } cases[] = {
        {L"a\x01"
         L"b",
         L"ab", 1, 1},
        {L"\r\n", L"", 0, 1},
        {L"x\r\ny", L"xy", 1, 1},
        {L"\r\n ", L"", 1, 1},
        {L" 1, 234 ", L"1 234", 0, 0},
        {L"\x3000", L"", 0, 0},
        {L"日 本", L"日本", 0, 0},
    };
    for (const auto& c : cases) {
        int a = 7, b = 7;
        EXPECT_STREQ(c.out, CleanFieldText(c.in, &a, &b)) << c.in;
        EXPECT_EQ(c.hadControl, a) << c.in;
        EXPECT_EQ(c.replaced, b) << c.in;
        EXPECT_STREQ(c.out, CleanFieldText(c.in));
    }
}

// ToFullWidth maps ASCII letters and digits to their full-width forms. ToHalfWidthKatakana turns
// hiragana and katakana into half-width katakana, with a voiced kana becoming two characters, and
// turns full-width Latin back into ASCII.
TEST(WidthMaps, FullWidthAndHalfWidthKatakana) {
    EXPECT_STREQ(L"ａｂｃ１", ToFullWidth(L"abc1"));
    EXPECT_STREQ(L"", ToFullWidth(L""));
    EXPECT_STREQ(L"ｱｲｳ", ToHalfWidthKatakana(L"あいう"));
    EXPECT_STREQ(L"ｶﾞｷﾞ", ToHalfWidthKatakana(L"がギ"));
    EXPECT_STREQ(L"abc", ToHalfWidthKatakana(L"ａｂｃ"));
    EXPECT_STREQ(L"", ToHalfWidthKatakana(L""));
}

// Each half-width kana maps to an ASCII character, and other characters pass through unchanged.
// The loop walks U+FF61 to U+FF9F and requires a printable ASCII result for each one.
TEST(KanaKeysToAscii, MapsHalfWidthKanaToTheirKeys) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"\xff81\xff7a", L"AB"},     {L"\xff9e", L"@"},  // listed twice: the first pair applies
        {L"\xff70\xff8d", L"\\^"},                        // likewise
        {L"ﾀﾃｲｽｶﾝ", L"QWERTY"},       {L"\xff66\xff68\xff6f", L"0EZ"},
        {L"ab 日あア", L"ab 日あア"}, {L"\xff60\xffa0", L"\xff60\xffa0"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.out, KanaKeysToAscii(c.in)) << c.in;
    // Every half-width character of the kana range lies on some key.
    for (wchar_t k = 0xff61; k <= 0xff9f; ++k) {
        wchar_t in[2] = {k, 0};
        wchar_t a = KanaKeysToAscii(in)[0];
        EXPECT_TRUE(a > 0x20 && a < 0x7f) << std::hex << static_cast<int>(k);
    }
}

TEST(MultiByteWalk, FollowsTheAnsiCodePageLeadBytes) {
    // The storage bytes are 41 81 41 00 41 41; the walk looks at the first three, and 0x81 is
    // a lead byte in code page 932 only.
    const CString t(L"\x8141\x0041\x4141");
    // The expected values depend on the process's ANSI code page, so each expectation picks its
    // value from whether that page is 932.
    const bool dbcs = GetACP() == 932;
    EXPECT_EQ(dbcs ? 1 : 0, CountLeadBytes(t));
    // Characters are counted within the first n bytes, where a lead byte and the byte after it
    // count as one. A negative n gives 0, and any n past the three walked bytes gives the same
    // count as 3.
    EXPECT_EQ(dbcs ? 2 : 3, CountMultiByteChars(t, 3));
    EXPECT_EQ(1, CountMultiByteChars(t, 1));
    EXPECT_EQ(0, CountMultiByteChars(t, -4));
    EXPECT_EQ(CountMultiByteChars(t, 3), CountMultiByteChars(t, 99));
    // MultiByteOffset gives the byte offset at which the n-th character starts, and is capped at
    // the three walked bytes.
    EXPECT_EQ(dbcs ? 3 : 2, MultiByteOffset(t, 2));
    EXPECT_EQ(3, MultiByteOffset(t, 99));
    EXPECT_EQ(0, MultiByteOffset(t, 0));
    // 亜 is U+4E9C, stored as 9C 4E: a lead byte first in code page 932.
    EXPECT_EQ(dbcs ? 1 : 0, CountLeadBytes(L"亜亜"));
    EXPECT_EQ(0, CountLeadBytes(L"abc"));
    EXPECT_EQ(0, CountLeadBytes(L""));
}
