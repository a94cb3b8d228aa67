#include <gtest/gtest.h>

#include <string>

#include "foundation/Escape.h"

// Space and non-ASCII text pass through unchanged; only the seven listed characters change.
TEST(EscapeText, WritesTheStoredFormOfEachSpecialCharacter) {
    struct Case {
        const wchar_t* in;
        const wchar_t* cs;  // EscapeText
        const wchar_t* ws;  // EscapeTextWS
    } cases[] = {
        {L"\t", L"\\t", L"\\t"},
        {L"\n", L"\\n", L"\\n"},
        {L"\r", L"\\r", L"\\r"},
        {L"\"", L"\\x22", L"\\x22"},
        {L"'", L"\\x27", L"\\x27"},
        {L",", L"\\x2c", L"\\x2c"},
        {L"\\", L"\\\\", L"\\x5c"},
        {L" ", L" ", L" "},
        {L"a\tb\r\nc \"d\",'e'\\f", L"a\\tb\\r\\nc \\x22d\\x22\\x2c\\x27e\\x27\\\\f",
         L"a\\tb\\r\\nc \\x22d\\x22\\x2c\\x27e\\x27\\x5cf"},
        {L"日本語", L"日本語", L"日本語"},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.cs, EscapeText(c.in)) << c.in;
        EXPECT_EQ(c.ws, EscapeTextWS(c.in)) << c.in;
    }
}

TEST(UnescapeText, ReadsEveryFormAndMarksStrayBackslashes) {
    struct Case {
        const wchar_t* in;
        const wchar_t* cs;  // UnescapeText
        const wchar_t* ws;  // UnescapeTextWS
    } cases[] = {
        {L"\\x20", L" ", L" "},
        {L"\\x22\\x27\\x2c", L"\"',", L"\"',"},
        {L"\\x0d\\x0a\\x09", L"\r\n\t", L"\r\n\t"},
        {L"\\r\\n\\t", L"\r\n\t", L"\r\n\t"},
        {L"\\\\", L"\\", L"\\"},
        {L"\\x5c", L" 'Error!' x5c", L"\\"},
        {L"\\q", L" 'Error!' q", L" 'Error!' q"},
        {L"a\\", L"a 'Error!' ", L"a 'Error!' "},
        {L"\\x2C", L" 'Error!' x2C", L" 'Error!' x2C"},
        {L"\\\\\\\\", L"\\\\", L"\\\\"},
        {L"\\\\n", L"\\n", L"\\n"},
        {L"\\\\\\n", L"\\\n", L"\\\n"},
        {L"\\x2", L" 'Error!' x2", L" 'Error!' x2"},
        {L"plain 日本", L"plain 日本", L"plain 日本"},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.cs, UnescapeText(c.in)) << c.in;
        EXPECT_EQ(c.ws, UnescapeTextWS(c.in)) << c.in;
    }
}

// Inputs that already look like escapes, or end in a backslash, must still come back exactly from
// each family's own writer.
TEST(UnescapeText, EachFamilyReadsBackWhatItsEscaperWrote) {
    const wchar_t* texts[] = {
        L"",           L"\t\n\r\"',\\ ", L"C:\\Program Files\\x22quoted\\x22",
        L"\\\\\\",     L"\\x5c\\x20\\t", L"'a,b',\"c\"\r\n日本語\\",
        L"trailing\\",
    };
    for (const wchar_t* t : texts) {
        EXPECT_STREQ(t, UnescapeText(EscapeText(t))) << t;
        EXPECT_EQ(t, UnescapeTextWS(EscapeTextWS(t).c_str())) << t;
        // The stored form stays on one INI line and never splits a comma list.
        const CString cs = EscapeText(t);
        const std::wstring ws = EscapeTextWS(t);
        // A null result from wcspbrk means none of the line-breaking or list-breaking characters
        // is left.
        EXPECT_EQ(nullptr, wcspbrk(cs, L"\t\r\n\"',")) << cs.GetString();
        EXPECT_EQ(std::wstring::npos, ws.find_first_of(L"\t\r\n\"',")) << ws;
    }
}

// Only one pair of the same quote character is removed, and only when it stands at both ends. A
// lone quote stays, and three quotes leave one.
TEST(StripQuotes, RemovesOnePairOfMatchingEnclosingQuotes) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"\"\"", L""},       {L"\"", L"\""},
        {L"\"a'", L"\"a'"},   {L"'a'", L"a"},
        {L"\"a b\"", L"a b"}, {L"\"\"\"", L"\""},
        {L"a", L"a"},         {L"", L""},
        {L"xax", L"xax"},     {L"\"a\" \"b\"", L"a\" \"b"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.out, StripQuotes(c.in)) << c.in;
}

// Surround repeats the character on both sides. EncloseInBrackets closes (, <, [ and { with their
// partners and repeats any other character, even ')'.
TEST(Surround, PutsTheCharacterOrItsPartnerAround) {
    EXPECT_EQ(L"\"a b\"", Surround(L"a b", L'"'));
    EXPECT_EQ(L"  ", Surround(L"", L' '));
    struct Case {
        wchar_t open;
        const wchar_t* out;
    } cases[] = {
        {L'(', L"(x)"}, {L'<', L"<x>"}, {L'[', L"[x]"},    {L'{', L"{x}"},
        {L'*', L"*x*"}, {L')', L")x)"}, {L'「', L"「x「"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, EncloseInBrackets(L"x", c.open)) << static_cast<int>(c.open);
}
