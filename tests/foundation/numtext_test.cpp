/*
 * Pins down the text conversions of NumText.h with table-driven gtest cases. It covers integers in
 * any radix, with signs and zero padding; byte counts in a fixed column with a unit letter;
 * doubles through stream formatting and zero trimming; typed numbers read back as doubles; and
 * times through strftime-style formats with a length limit. Each table row is checked inside a
 * loop and streams its input on failure, so a broken row names itself. The tests share no state.
 * Only the local-time test depends on the clock, and it accepts the value read either before or
 * after the call.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <ios>
#include <string>

#include "foundation/NumText.h"

namespace {

// The radix boundary rows: 35 in radix 36 is the last single letter, and 36 rolls over to "10".
// ULLONG_MAX in radix 2 is the longest possible output, 64 ones, and is checked after the loop.
TEST(IntegerTexts, DigitsInEveryRadixWithClamping) {
    struct Case {
        unsigned long long v;
        int radix;
        const wchar_t* text;
    };
    const Case cases[] = {
        {255, 16, L"ff"},
        {0, 2, L"0"},
        {35, 36, L"z"},
        {36, 36, L"10"},
        {ULLONG_MAX, 16, L"ffffffffffffffff"},
        {ULLONG_MAX, 10, L"18446744073709551615"},
        // 0 would divide by zero and 1 never end; both become 2. Above 36 there is no letter.
        {10, 1, L"1010"},
        {10, 0, L"1010"},
        {10, -7, L"1010"},
        {35, 40, L"z"},
    };
    // The failure message carries both value and radix, because several rows share a value such as
    // 10 and differ only in radix.
    for (const auto& c : cases) EXPECT_EQ(c.text, UIntToText(c.v, c.radix)) << c.v << " r" << c.radix;
    EXPECT_EQ(std::wstring(64, L'1'), UIntToText(ULLONG_MAX, 2));
}

// In every row the negative flag is TRUE exactly when the value is below zero. LLONG_MIN and
// INT_MIN have no positive counterpart in their own type, so their magnitudes 9223372036854775808
// and 2147483648 are checked in decimal and again in hex.
TEST(IntegerTexts, SignedFormsIncludingTheMostNegativeValue) {
    struct Case64 {
        long long v;
        int radix;
        BOOL negative;
        const wchar_t* text;
    };
    // The rows {35, 40} and {10, 1} show that the signed form clamps its radix the same way the
    // unsigned form does.
    const Case64 cases64[] = {
        {35, 40, FALSE, L"z"},
        {10, 1, FALSE, L"1010"},
        {-5, 10, TRUE, L"-5"},
        {5, 10, FALSE, L"5"},
        {-255, 16, TRUE, L"-ff"},
        {0, 10, FALSE, L"0"},
        {LLONG_MAX, 10, FALSE, L"9223372036854775807"},
        {LLONG_MIN, 10, TRUE, L"-9223372036854775808"},
        {LLONG_MIN, 16, TRUE, L"-8000000000000000"},
    };
    for (const auto& c : cases64) EXPECT_EQ(c.text, Int64ToText(c.v, c.radix, c.negative)) << c.v;

    struct Case32 {
        int v;
        int radix;
        BOOL negative;
        const wchar_t* text;
    };
    // 7 with radix 0 gives "111", which is the clamp to 2 at work; INT_MAX in radix 36 gives
    // "zik0zj".
    const Case32 cases32[] = {
        {0xA00, 16, FALSE, L"a00"},
        {-1, 10, TRUE, L"-1"},
        {7, 0, FALSE, L"111"},
        {INT_MAX, 36, FALSE, L"zik0zj"},
        {INT_MIN, 10, TRUE, L"-2147483648"},
        {INT_MIN, 16, TRUE, L"-80000000"},
    };
    for (const auto& c : cases32) EXPECT_EQ(c.text, IntToText(c.v, c.radix, c.negative)) << c.v;
}

// The width is a minimum and never a limit: 1234 in a width of 3 keeps all four digits, and zero
// in a width of 0 still prints "0". PadLeft also returns texts that are already at or above the
// width unchanged, including when the width is negative.
TEST(IntegerTexts, PaddedFieldsAreNeverCut) {
    EXPECT_EQ(L"007", UIntToPaddedText(7, 10, 3));
    EXPECT_EQ(L"1234", UIntToPaddedText(1234, 10, 3));
    EXPECT_EQ(L"00ff", UIntToPaddedText(255, 16, 4));
    EXPECT_EQ(L"00ffffffff", UIntToPaddedText(UINT_MAX, 16, 10));
    EXPECT_EQ(L"0101", UIntToPaddedText(5, 1, 4));  // radix clamped to 2
    EXPECT_EQ(L"0", UIntToPaddedText(0, 10, 0));

    EXPECT_EQ(L"***ab", PadLeft(L"ab", 5, L'*'));
    EXPECT_EQ(L"abc", PadLeft(L"abc", 2, L'*'));
    EXPECT_EQ(L"abc", PadLeft(L"abc", 3, L'*'));
    EXPECT_EQ(L"   ", PadLeft(L"", 3, L' '));
    EXPECT_EQ(L"x", PadLeft(L"x", -4, L' '));
}

// Up to 1024 the count prints whole, right-aligned in six characters and followed by two blanks.
// Above that it is divided by 1024 until at most 1024 remains, then shown with two decimals and a
// unit letter. For example, 5000000000 / 1024^3 = 4.656…, shown as "  4.66 G". At exactly 1024 of
// a unit the text is nine characters.
TEST(ByteSize, EightCharacterColumnWithUnit) {
    struct Case {
        long long n;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, L"     0  "},
        {1024, L"  1024  "},
        {1025, L"  1.00 K"},
        {1LL << 20, L"1024.00 K"},
        {(1LL << 20) + 1, L"  1.00 M"},
        {1LL << 30, L"1024.00 M"},
        {5000000000LL, L"  4.66 G"},
        {3LL << 40, L"  3.00 T"},
        {(1LL << 50) + (1LL << 49), L"  1.50 P"},
        {-5, L"    -5  "},
        {LLONG_MIN + 7, L"     7  "},  // at most 1024: only the low 32 bits are printed
    };
    for (const auto& c : cases) EXPECT_STREQ(c.text, FormatByteSize(c.n)) << c.n;
}

// FormatDouble takes the value, the width, the precision and the stream flags. With fixed, a
// magnitude above 1e50 switches to scientific notation, so 1e60 reads "1.000000e+60". With no
// flags the stream's default notation applies, so 1234567 at precision 6 gives "1.23457e+06".
TEST(FloatingTexts, StreamFormatting) {
    const auto fixed = std::ios_base::fixed;
    const std::ios_base::fmtflags none{};
    EXPECT_EQ(L"1.500000", FormatDouble(1.5, 0, 6, fixed));
    EXPECT_EQ(L"    2.50", FormatDouble(2.5, 8, 2, fixed));
    EXPECT_EQ(L"1.000000e+60", FormatDouble(1e60, 0, 6, fixed));
    EXPECT_EQ(L"-1.000000e+60", FormatDouble(-1e60, 0, 6, fixed));
    const std::wstring atLimit = FormatDouble(1e50, 0, 0, fixed);
    // 51 is one leading digit plus fifty more; precision 0 leaves no point.
    EXPECT_EQ(51u, atLimit.size()) << atLimit;            // 1e50 itself stays in fixed notation
    EXPECT_EQ(L"1e+60", FormatDouble(1e60, 0, 6, none));  // flags 0: the default notation
    EXPECT_EQ(L"0.1", FormatDouble(0.1, 0, 6, none));
    EXPECT_EQ(L"1.23457e+06", FormatDouble(1234567.0, 0, 6, none));

    struct Case {
        double v;
        int precision;
        const wchar_t* text;
    };
    // FormatDoubleStream drops trailing fraction zeros, and precision 0 rounds -0.3 to "-0". The
    // rows fix the exact text of zero and near-zero values: 0.0 gives "0", while 1e-7 at precision
    // 6 gives "0.".
    const Case cases[] = {
        {0.5, 6, L"0.5"}, {0.25, 6, L"0.25"}, {-0.5, 6, L"-0.5"},
        {0.0, 6, L"0"},   {12.5, 6, L"12.5"}, {1234567.0, 6, L"1.23457e+06"},
        {-0.3, 0, L"-0"}, {0.3, 0, L"0"},     {1e-7, 6, L"0."},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.text, FormatDoubleStream(c.v, c.precision)) << c.v;
}

// TrimFractionZeros removes trailing fraction zeros and a point left bare. A non-zero fill
// character takes the place of each removed character, so the length stays: "2.000000" with a
// blank fill gives "2" and seven blanks. A '0' fill therefore changes nothing. A text with an
// exponent, with no point, or ending in any other character is returned as it is.
TEST(FloatingTexts, TrimFractionZeros) {
    struct Case {
        std::wstring in;
        wchar_t fill;
        std::wstring out;
    };
    const Case cases[] = {
        {L"1.500000", 0, L"1.5"},
        {L"2.000000", 0, L"2"},
        {L"2.000000", L' ', L"2       "},
        {L"2.50", L'_', L"2.5_"},
        {L"10.0", 0, L"10"},
        {L"-0.000", 0, L"-0"},
        {std::wstring(L"1.50\0\0", 6), 0, L"1.5"},  // NUL characters are passed over
        {L"1.500", L'0', L"1.500"},
        {L"1e+60", 0, L"1e+60"},
        {L"1.5E+10", 0, L"1.5E+10"},
        {L"100", 0, L"100"},
        {L"1.50 ", 0, L"1.50 "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, TrimFractionZeros(c.in, c.fill)) << c.in;
}

// ToDecimalPoint drops blanks but keeps tabs, and turns every comma into a point. TextToDouble
// skips leading white space and stops at the first character that cannot continue the number, so
// "1,5" reads as 1. Text with no number, and a null pointer, both give 0. The last line chains the
// two functions on a typed "1 234,5".
TEST(FloatingTexts, ReadingTypedNumbers) {
    EXPECT_EQ(L"1234.5", ToDecimalPoint(L"1 234,5"));
    EXPECT_EQ(L"1.2.3", ToDecimalPoint(L"1,2,3"));
    EXPECT_EQ(L"\t1", ToDecimalPoint(L"\t1"));
    EXPECT_EQ(L"", ToDecimalPoint(nullptr));

    EXPECT_DOUBLE_EQ(12.5, TextToDouble(L"12.5abc"));
    EXPECT_DOUBLE_EQ(0.0, TextToDouble(L"abc"));
    EXPECT_DOUBLE_EQ(-3.25, TextToDouble(L" \t-3.25"));
    EXPECT_DOUBLE_EQ(1.0, TextToDouble(L"1,5"));
    EXPECT_DOUBLE_EQ(1000.0, TextToDouble(L"1e3"));
    EXPECT_DOUBLE_EQ(0.0, TextToDouble(nullptr));
    EXPECT_DOUBLE_EQ(1234.5, TextToDouble(ToDecimalPoint(L"1 234,5").c_str()));
}

// tm_mon counts from zero, so 8 prints as month 09. tm_wday and tm_yday are filled in as well, for
// formats that read them.
TEST(TimeTexts, FormatTimeAndItsLimit) {
    tm t = {};
    t.tm_year = 2009 - 1900;
    t.tm_mon = 8;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    t.tm_wday = 6;
    t.tm_yday = 247;
    EXPECT_EQ(L"2009/09/05 07:08:09", FormatTime(t, L"%Y/%m/%d %H:%M:%S"));
    // Results of up to 254 characters come back whole, and anything of 255 or more comes back
    // empty. The limit is measured on the output: 250 letters plus %Y expanding to four digits is
    // exactly 254.
    EXPECT_EQ(std::wstring(254, L'a'), FormatTime(t, std::wstring(254, L'a').c_str()));
    EXPECT_EQ(L"", FormatTime(t, std::wstring(255, L'a').c_str()));
    // The limit holds for the formatted text, not for the format.
    EXPECT_EQ(std::wstring(250, L'a') + L"2009", FormatTime(t, (std::wstring(250, L'a') + L"%Y").c_str()));
    EXPECT_EQ(L"", FormatTime(t, (std::wstring(251, L'a') + L"%Y").c_str()));
    // An empty format and a null format both give an empty text.
    EXPECT_EQ(L"", FormatTime(t, L""));
    EXPECT_EQ(L"", FormatTime(t, nullptr));
}

// The local year and day of year are read both before and after FormatNow, so the check still
// passes if midnight falls during the call. "%Y-%j" is eight characters: a four-digit year, a dash
// and a three-digit day.
TEST(TimeTexts, FormatNowIsTheLocalTime) {
    auto localYearDay = []() {
        __time64_t now = _time64(nullptr);
        tm lt = {};
        _localtime64_s(&lt, &now);
        return FormatTime(lt, L"%Y-%j");
    };
    const std::wstring before = localYearDay();
    const std::wstring now = FormatNow(L"%Y-%j");
    const std::wstring after = localYearDay();
    EXPECT_TRUE(now == before || now == after) << now;
    EXPECT_EQ(8u, now.size());
    // FormatNow follows the same 255-character limit as FormatTime.
    EXPECT_EQ(L"", FormatNow(std::wstring(255, L'a').c_str()));
}

}  // namespace
