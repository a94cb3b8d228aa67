/*
 * Tests Split.h. It covers quote-aware splitting at a set of characters or at a whole delimiter,
 * line splitting, plain string splitting without quote rules, joining, line-break replacement,
 * case-insensitive replacement and list operations. ToFields and ToArray convert between
 * CStringArray and std::vector<std::wstring>. This lets the CString and standard-string forms
 * share one expected table and one comparison. The output arrays are seeded before some calls to
 * show whether a function clears its output or appends to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Split.h"

namespace {

using Fields = std::vector<std::wstring>;

// Each element is copied through str(), so gtest can compare and print whole lists.
Fields ToFields(const CStringArray& a) {
    Fields f;
    for (const CString& s : a) f.push_back(s.str());
    return f;
}

CStringArray ToArray(const Fields& f) {
    CStringArray a;
    for (const auto& s : f) a.Add(CString(s));
    return a;
}

}  // namespace

// The three functions share these rules. A trailing delimiter adds no field, but a leading one
// does. A double or single quote that opens a field protects delimiters until the same quote
// closes it, and an unclosed quote takes the rest of the text. A quote later in a field is
// ordinary, so "a\"b,c\"" still splits. Quotes stay in the fields.
TEST(SplitBySet, QuoteAwareFieldsInBothFamilies) {
    struct Case {
        const wchar_t* text;
        const wchar_t* set;
        Fields fields;
    } cases[] = {
        {L"a,,b", L",", {L"a", L"", L"b"}},
        {L"a,", L",", {L"a"}},
        {L",a", L",", {L"", L"a"}},
        {L",", L",", {L""}},
        {L"", L",", {}},
        {L"\"a,b\",c", L",", {L"\"a,b\"", L"c"}},
        {L"'a,b'x,c", L",", {L"'a,b'x", L"c"}},
        {L"\"a,b", L",", {L"\"a,b"}},
        {L"x,\"a,b", L",", {L"x", L"\"a,b"}},
        {L"x,'a,b\",c", L",", {L"x", L"'a,b\",c"}},
        {L"a\"b,c\"", L",", {L"a\"b", L"c\""}},
        {L"\"\",x", L",", {L"\"\"", L"x"}},
        {L"a;b,c", L",;", {L"a", L"b", L"c"}},
        {L"a,b", L"", {L"a,b"}},
        {L"日本,語", L",", {L"日本", L"語"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fields, SplitWS(c.text, false, c.set)) << c.text;
        // The "stale" seed shows that SplitByChars clears its output before filling it.
        CStringArray out;
        out.Add(L"stale");
        EXPECT_TRUE(SplitByChars(c.text, out, c.set));
        EXPECT_EQ(c.fields, ToFields(out)) << c.text;
        // SplitAtChar takes one character, so only rows with a single-character set are run
        // through it.
        if (wcslen(c.set) == 1) {
            EXPECT_EQ(c.fields, SplitAtChar(c.text, c.set[0])) << c.text;
        }
    }
}

// With the flag set to true, the delimiter is one whole string. "a--b----c" gives an empty field
// between the two delimiters, and a quoted "--" does not cut.
TEST(SplitWS, WholeStringDelimiter) {
    struct Case {
        const wchar_t* text;
        const wchar_t* delim;
        Fields fields;
    } cases[] = {
        {L"a--b----c", L"--", {L"a", L"b", L"", L"c"}},
        {L"a--", L"--", {L"a"}},
        {L"a-b", L"--", {L"a-b"}},
        {L"\"a--b\"--c", L"--", {L"\"a--b\"", L"c"}},
        // An empty delimiter cuts nowhere (and must not spin).
        {L"a,b", L"", {L"a,b"}},
        {L"", L"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.fields, SplitWS(c.text, true, c.delim)) << c.text;
}

TEST(SplitLines, AtCrLfOrAtEachBreakCharacter) {
    // The second line opens a quote that closes only on the fourth: one line, breaks included.
    EXPECT_EQ((Fields{L"l1", L"\"q1\r\nq2\r\nq3\"", L"l5"}),
              SplitLines(L"l1\r\n\"q1\r\nq2\r\nq3\"\r\nl5\r\n", true));
    // With true, a line ends only at "\r\n" and quotes can join lines. With false, each "\r" or
    // "\n" alone ends a line, so an "\r\n" there yields an empty line.
    EXPECT_EQ((Fields{L"a", L"", L"b"}), SplitLines(L"a\r\n\r\nb", true));
    EXPECT_EQ((Fields{L"a", L"", L"b", L"c"}), SplitLines(L"a\r\nb\rc", false));
    // The literal is read as a C text, so its NUL ends the input and "c" and "d" are never seen.
    EXPECT_EQ((Fields{L"a", L"b"}), SplitLines(L"a\r\nb\0c\r\nd", true));
    EXPECT_EQ(Fields{}, SplitLines(L"", true));
    EXPECT_EQ(Fields{}, SplitLines(nullptr, false));
}

// SplitByString appends after whatever the array already holds, here "kept", and a quote does not
// stop a cut.
TEST(SplitByString, CutsAtEveryWholeSeparatorWithoutQuoteRules) {
    struct Case {
        const wchar_t* text;
        const wchar_t* sep;
        Fields fields;
    } cases[] = {
        {L"a\r\n\r\nb", L"\r\n", {L"a", L"", L"b"}},
        {L"a\r\n", L"\r\n", {L"a"}},
        {L"\r\n", L"\r\n", {L""}},
        {L"\"a\r\nb\"", L"\r\n", {L"\"a", L"b\""}},
        {L"xabyabab", L"ab", {L"x", L"y", L""}},
        {L"", L"\r\n", {}},
        // An empty separator cuts nowhere (and must not spin).
        {L"a\r\nb", L"", {L"a\r\nb"}},
        {L"", L"", {}},
    };
    for (const auto& c : cases) {
        CStringArray out;
        out.Add(L"kept");
        EXPECT_TRUE(SplitByString(c.text, out, c.sep));
        Fields expected{L"kept"};
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        EXPECT_EQ(expected, ToFields(out)) << c.text;
    }
}

// JoinStringArray appends to what out already holds, puts the separator between items and always
// ends with "\r\n", even for an empty array. JoinWS puts the separator only between items.
// JoinLines ends every line with "\r\n" and gives "\r\n" for an empty list.
TEST(Join, SeparatorsAndFinalLineBreaks) {
    CString out;
    EXPECT_TRUE(JoinStringArray(ToArray({L"a", L"b"}), out, L"\r\n"));
    EXPECT_STREQ(L"a\r\nb\r\n", out);
    out = L"";
    EXPECT_TRUE(JoinStringArray(CStringArray(), out, L"\r\n"));
    EXPECT_STREQ(L"\r\n", out);
    out = L"pre:";
    EXPECT_TRUE(JoinStringArray(ToArray({L"a", L"", L"b"}), out, L","));
    EXPECT_STREQ(L"pre:a,,b\r\n", out);

    EXPECT_EQ(L"a, b, c", JoinWS({L"a", L"b", L"c"}, L", "));
    EXPECT_EQ(L"a", JoinWS({L"a"}, L","));
    EXPECT_EQ(L"", JoinWS({}, L","));
    EXPECT_EQ(L",", JoinWS({L"", L""}, L","));

    EXPECT_EQ(L"\r\n", JoinLines({}));
    EXPECT_EQ(L"a\r\nb\r\n", JoinLines({L"a", L"b"}));
    // A list stored as lines reads back as the same list.
    const Fields list{L"txt", L"", L"log", L"日本"};
    // The final "\r\n" adds no field when read back, and the empty middle item survives because
    // empty fields between separators are kept.
    CStringArray back;
    SplitByString(JoinLines(list).c_str(), back, L"\r\n");
    EXPECT_EQ(list, ToFields(back));
}

// Each "\r" becomes the first character of the spec and each "\n" becomes the rest of it: with
// "<>=", "\r\n" becomes "<" followed by ">=". An empty spec removes both characters.
TEST(ReplaceLineBreaks, CrTakesTheFirstCharacterLfTheRest) {
    struct Case {
        const wchar_t* text;
        const wchar_t* spec;
        const wchar_t* out;
    } cases[] = {
        {L"a\r\nb", L"\t\t", L"a\t\tb"}, {L"a\rb\nc", L"|", L"a|bc"}, {L"a\r\nb", L"<>=", L"a<>=b"},
        {L"\n\n", L"xyz", L"yzyz"},      {L"x\r\n", L"", L"x"},       {L"no breaks", L"  ", L"no breaks"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.out, ReplaceLineBreaks(CString(c.text), CString(c.spec))) << c.text;
        EXPECT_EQ(c.out, ReplaceLineBreaks(std::wstring(c.text), std::wstring(c.spec))) << c.text;
    }
}

// The search ignores case and resumes after each inserted text, so "aaaa" with "aa" replaced by
// "a" gives "aa". An empty search text changes nothing.
TEST(ReplaceAll, ReplacesEveryOccurrenceInAnyCaseAndEnds) {
    struct Case {
        const wchar_t* text;
        const wchar_t* from;
        const wchar_t* to;
        const wchar_t* out;
    } cases[] = {
        {L"a-b-c", L"-", L"+", L"a+b+c"},
        {L"<BR>x<br>y<Br>", L"<br>", L"\n", L"\nx\ny\n"},
        // An exact occurrence later in the text must not hide an earlier one in other case.
        {L"xml XML", L"XML", L"Y", L"Y Y"},
        {L"ABC", L"b", L"x", L"AxC"},
        // Replacements that hold the searched text are not searched again.
        {L"a", L"a", L"ba", L"ba"},
        {L"aaa", L"a", L"aa", L"aaaaaa"},
        {L"Aa", L"a", L"[A]", L"[A][A]"},
        {L"aaaa", L"aa", L"a", L"aa"},
        {L"C:\\dir\\file", L"\\", L"/", L"C:/dir/file"},
        {L"abc", L"", L"x", L"abc"},
        {L"", L"a", L"b", L""},
        {L"abc", L"abc", L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, ReplaceAll(c.text, c.from, c.to)) << c.text << " / " << c.from;
}

// SortStrings orders the array in place. RemoveDuplicates keeps the first of each exactly equal
// text, case-sensitive, in its original order, and applies this to empty texts too.
// RemoveEmptyStrings drops every empty text. ReverseStringArray reports success even for an empty
// array.
TEST(StringLists, SortDeduplicateFilterAndReverse) {
    CStringArray a = ToArray({L"pear", L"apple", L"fig", L"apple", L"Fig"});
    EXPECT_TRUE(SortStrings(a));
    // The run time's collation in the default locale puts capitals first.
    EXPECT_EQ((Fields{L"Fig", L"apple", L"apple", L"fig", L"pear"}), ToFields(a));

    a = ToArray({L"a", L"A", L"b", L"a", L"A", L"", L" ", L""});
    EXPECT_TRUE(RemoveDuplicates(a));
    EXPECT_EQ((Fields{L"a", L"A", L"b", L"", L" "}), ToFields(a));

    EXPECT_EQ((Fields{L"a", L"b"}), RemoveEmptyStrings({L"", L"a", L"", L"b", L""}));
    EXPECT_EQ(Fields{}, RemoveEmptyStrings({L""}));

    a = ToArray({L"a", L"b", L"c"});
    EXPECT_TRUE(ReverseStringArray(a));
    EXPECT_EQ((Fields{L"c", L"b", L"a"}), ToFields(a));
    CStringArray empty;
    EXPECT_TRUE(ReverseStringArray(empty));
    EXPECT_EQ(0, empty.GetSize());
}
