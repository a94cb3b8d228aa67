/*
 * Tests for the wide-character CString and the CStringArray container: formatting into a growing
 * buffer, slicing with out-of-range arguments, search and replace, trimming and case, direct
 * buffer access, and array insertion, removal and growth. Each test works on its own strings, with
 * no shared state.
 */
#include <gtest/gtest.h>

#include "classlib/CArray.h"
#include "classlib/CString.h"

TEST(CString, FormatReadsPercentSAsWide) {
    CString s;
    // Here %s takes a wide string and %S a narrow one, so the narrow "ab" comes out widened in the
    // result.
    s.Format(L"[%s|%d|%S]", L"日本語", 42, "ab");
    EXPECT_STREQ(L"[日本語|42|ab]", s);
    s.AppendFormat(L"%s", L"x");
    EXPECT_STREQ(L"[日本語|42|ab]x", s);
}

TEST(CString, FormatGrowsPastItsFirstBuffer) {
    std::wstring big(5000, L'z');
    CString s;
    s.Format(L"%s!", big.c_str());
    EXPECT_EQ(5001, s.GetLength());
}

TEST(CString, SlicesClampOutOfRange) {
    CString s(L"abcdef");
    EXPECT_STREQ(L"ab", s.Left(2));
    EXPECT_STREQ(L"abcdef", s.Left(99));
    EXPECT_STREQ(L"", s.Left(-1));
    EXPECT_STREQ(L"ef", s.Right(2));
    EXPECT_STREQ(L"cd", s.Mid(2, 2));
    EXPECT_STREQ(L"", s.Mid(9));
    // A negative start counts as 0, so Mid(-3, 3) gives the first three characters rather than an
    // empty string.
    EXPECT_STREQ(L"abc", s.Mid(-3, 3));
}

TEST(CString, FindReplaceAndEdit) {
    CString s(L"a,b,,c");
    EXPECT_EQ(1, s.Find(L','));
    EXPECT_EQ(3, s.Find(L",", 2));
    EXPECT_EQ(4, s.ReverseFind(L','));
    EXPECT_EQ(-1, s.Find(L'x'));
    EXPECT_EQ(3, s.Replace(L",", L";;"));
    EXPECT_STREQ(L"a;;b;;;;c", s);
    // An empty pattern makes no replacement; the six semicolons that Remove counts next are
    // exactly the ones the first Replace put in.
    EXPECT_EQ(0, s.Replace(L"", L"x"));
    EXPECT_EQ(6, s.Remove(L';'));
    s.Insert(1, L"XY");
    // Remove left "abc"; inserting at 1 gives "aXYbc", and deleting one character at 0 gives
    // "XYbc".
    s.Delete(0, 1);
    EXPECT_STREQ(L"XYbc", s);
}

TEST(CString, TrimAndCase) {
    CString s(L" \t Ab Cd \r\n");
    s.Trim();
    EXPECT_STREQ(L"Ab Cd", s);
    s.MakeUpper();
    EXPECT_STREQ(L"AB CD", s);
    EXPECT_EQ(0, s.CompareNoCase(L"ab cd"));
    EXPECT_NE(0, s.Compare(L"ab cd"));
    CString t(L"xxaxx");
    t.Trim(L'x');
    EXPECT_STREQ(L"a", t);
}

TEST(CString, BufferRoundTrip) {
    CString s;
    wchar_t* p = s.GetBuffer(10);
    wcscpy(p, L"hey");
    s.ReleaseBuffer();
    EXPECT_EQ(3, s.GetLength());
    p = s.GetBuffer(0);
    // ReleaseBuffer(2) sets the length to 2 although "hey" is still in the buffer; without an
    // argument, as above, the length comes from the terminating NUL.
    s.ReleaseBuffer(2);
    EXPECT_STREQ(L"he", s);
}

TEST(CArray, AddInsertRemove) {
    CStringArray a;
    a.Add(L"x");
    a.Add(L"z");
    a.InsertAt(1, L"y");
    ASSERT_EQ(3, a.GetSize());
    EXPECT_STREQ(L"y", a[1]);
    a.RemoveAt(0, 2);
    ASSERT_EQ(1, a.GetSize());
    EXPECT_STREQ(L"z", a.GetAt(0));
    // Setting index 3 of a one-element array grows it to four elements.
    a.SetAtGrow(3, L"w");
    EXPECT_EQ(4, a.GetSize());
}
