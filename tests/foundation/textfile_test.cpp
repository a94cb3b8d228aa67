// test-code-pages: both
// test-link: velcore variant_locks_flag
#include <gtest/gtest.h>

#include "classlib/CArchive.h"
#include "classlib/CFile.h"
#include "foundation/FileAccess.h"
#include "foundation/TextFile.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ByteFixtures.h"
#include "tests/support/RetryPause.h"

namespace {

// FF FE and the UTF-16LE units of text.
Bytes Utf16WithMark(const std::wstring& text) {
    // A mark of FF FE comes first, then each 16-bit unit with its low byte before its high byte.
    // For example, L"A" gives FF FE 41 00.
    Bytes b = {0xFF, 0xFE};
    for (wchar_t c : text) {
        b.push_back(static_cast<BYTE>(c & 0xFF));
        b.push_back(static_cast<BYTE>(c >> 8));
    }
    return b;
}
// What the writers produce with the flag clear depends on the system's ANSI code page, so the
// expectations choose between Shift-JIS bytes and UTF-16LE by this test.
bool Cp932() { return GetACP() == 932; }

class TextFileTest : public ::testing::Test {
protected:
    // Builds the path of `name` inside the scratch directory.
    std::wstring File(const wchar_t* name) { return m_dir / name; }

    // It is declared before m_dir, so it is built before the scratch directory and destroyed after
    // it.
    ShortRetryPause m_pause{5};
    ScratchDir m_dir{L"textfile"};
};

// With the flag clear on a 932 system, text that 932 holds exactly is written as bare bytes with
// no mark, and anything else falls back to UTF-16LE with a mark. With the flag set, every case
// here comes out as UTF-16LE with a mark.
TEST_F(TextFileTest, SaveTextFileChoosesCodePage932OnlyWhenExact) {
    struct Case {
        std::wstring text;
        Bytes on932;  // what a code page 932 system writes with the flag clear
    };
    // Empty text on 932 gives a file of zero bytes, not a lone mark. Half-width ｱ takes one byte,
    // 0xB1, and CR LF passes through unchanged.
    const Case cases[] = {
        {L"abc", B("abc")},
        {L"日本語", B({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA})},
        {L"a\r\nｱ", B({'a', 0x0D, 0x0A, 0xB1})},
        {L"", Bytes{}},
        {L"\u0E01", Utf16WithMark(L"\u0E01")},  // not in 932 at all
        // In 932 only as look-alikes; writing those would change the text.
        {L"café", Utf16WithMark(L"café")},
        {L"¥100", Utf16WithMark(L"¥100")},
        {L"日本\u00E9", Utf16WithMark(L"日本\u00E9")},
    };
    const std::wstring f = File(L"save.txt");
    for (const Case& c : cases) {
        // Subtracting the array start gives the case index for failure messages.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        ASSERT_TRUE(SaveTextFile(f.c_str(), c.text.c_str(), FALSE));
        // On any other code page the UTF-16LE fall-back is the only expected result.
        EXPECT_EQ(Cp932() ? c.on932 : Utf16WithMark(c.text), ScratchDir::Read(f));
        // The flag forces what the fall-back writes.
        ASSERT_TRUE(SaveTextFile(f.c_str(), c.text.c_str(), TRUE));
        EXPECT_EQ(Utf16WithMark(c.text), ScratchDir::Read(f));
        // Reading the UTF-16 file back must give the text exactly, with the mark dropped.
        CString back;
        EXPECT_TRUE(LoadTextFile(f.c_str(), back));
        EXPECT_STREQ(c.text.c_str(), back);
    }
}

// Lines are joined with CR LF, and a line already ending in CR LF gets no second one. The table
// expects an empty line between others to leave nothing, a lone empty line to give CR LF, and no
// lines to give an empty file with no mark.
TEST_F(TextFileTest, WriteLinesFileEndsEveryLineOnce) {
    struct Case {
        std::vector<std::wstring> lines;
        std::wstring text;
    };
    const Case cases[] = {
        {{L"a", L"", L"b"}, L"a\r\nb\r\n"},
        {{L"x\r\n"}, L"x\r\n"},
        {{L""}, L"\r\n"},
        {{}, L""},
    };
    const std::wstring f = File(L"lines.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        CStringArray lines;
        for (const auto& l : c.lines) lines.Add(l.c_str());
        ASSERT_TRUE(WriteLinesFile(f.c_str(), lines, FALSE));
        // Copying element by element works only because every case text is ASCII. On 932 these
        // bytes are the whole file.
        std::string narrow(c.text.begin(), c.text.end());
        EXPECT_EQ(Cp932() ? B(narrow.c_str()) : Utf16WithMark(c.text), ScratchDir::Read(f));
    }
}

// The Shift-JIS writer does not depend on the code page: there is no Cp932 branch. Text stops at
// an embedded NUL, so "ab\0cd" writes only "ab".
TEST_F(TextFileTest, StandardStringWriters) {
    const std::wstring f = File(L"std.txt");
    struct SjisCase {
        std::wstring text;
        Bytes bytes;
    };
    // One '_' for each character 932 cannot hold, look-alikes included; a pair of surrogates
    // is one character.
    const SjisCase sjis[] = {
        {L"\u0E01", B({0x5F})},
        {L"aé¥日", B({'a', 0x5F, 0x5F, 0x93, 0xFA})},
        {L"x\U0001F600y", B({'x', 0x5F, 'y'})},
        {L"ｱ\r\n", B({0xB1, 0x0D, 0x0A})},
        {std::wstring(L"ab\0cd", 5), B("ab")},
    };
    for (const SjisCase& c : sjis) {
        SCOPED_TRACE(testing::Message() << "sjis " << (&c - sjis));
        EXPECT_TRUE(WriteTextFileSjis(f.c_str(), c.text));
        EXPECT_EQ(c.bytes, ScratchDir::Read(f));
    }

    // The flag decides the EF BB BF mark, even for empty text. After the mark, é is C3 A9 and 日 is
    // E6 97 A5.
    EXPECT_TRUE(WriteTextFileUtf8(f.c_str(), L"", FALSE));
    EXPECT_EQ(Bytes{}, ScratchDir::Read(f));
    EXPECT_TRUE(WriteTextFileUtf8(f.c_str(), L"", TRUE));
    EXPECT_EQ(B({0xEF, 0xBB, 0xBF}), ScratchDir::Read(f));
    EXPECT_TRUE(WriteTextFileUtf8(f.c_str(), L"é日", TRUE));
    EXPECT_EQ(B({0xEF, 0xBB, 0xBF, 0xC3, 0xA9, 0xE6, 0x97, 0xA5}), ScratchDir::Read(f));

    // Any number of leading U+FEFF characters collapse into the single mark the writer adds. Empty
    // text still gets FF FE.
    EXPECT_TRUE(WriteTextFileUtf16(f.c_str(), L"\uFEFF\uFEFFab"));
    EXPECT_EQ(Utf16WithMark(L"ab"), ScratchDir::Read(f));
    EXPECT_TRUE(WriteTextFileUtf16(f.c_str(), L""));
    EXPECT_EQ(B({0xFF, 0xFE}), ScratchDir::Read(f));
}

// One table serves both readers: UTF-16LE and UTF-16BE with marks, UTF-8 with a mark, and
// Shift-JIS and UTF-8 without one. For example, FE FF 65 E5 00 41 reads as big-endian 日A.
TEST_F(TextFileTest, ReadersDetectTheEncoding) {
    struct Case {
        Bytes bytes;
        std::wstring text;
    };
    const Case cases[] = {
        {Utf16WithMark(L"日本\r\nx"), L"日本\r\nx"},
        {B({0xFE, 0xFF, 0x65, 0xE5, 0x00, 0x41}), L"日A"},
        {B({0xEF, 0xBB, 0xBF, 0xE6, 0x97, 0xA5}), L"日"},
        {B({0x93, 0xFA, 'a'}), L"日a"},
        {B({0xE6, 0x97, 0xA5, 'a'}), L"日a"},
    };
    const std::wstring f = File(L"read.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        ScratchDir::Write(f, c.bytes);
        CString text;
        EXPECT_TRUE(LoadTextFile(f.c_str(), text));
        EXPECT_STREQ(c.text.c_str(), text);
        EXPECT_EQ(c.text, ReadTextFile(f.c_str()));
    }
    // An empty file makes LoadTextFile fail and clear "stale". A missing file fails too, and
    // ReadTextFile then returns an empty text.
    CString text = L"stale";
    ScratchDir::Write(f, Bytes{});
    EXPECT_FALSE(LoadTextFile(f.c_str(), text));
    EXPECT_STREQ(L"", text);
    EXPECT_FALSE(LoadTextFile(File(L"missing.txt").c_str(), text));
    EXPECT_EQ(L"", ReadTextFile(File(L"missing.txt").c_str()));
}

// The declaration decides for the class-library reader, the bytes for the standard one.
TEST_F(TextFileTest, XmlDeclarationOutranksTheShiftJisGuess) {
    std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    // In UTF-8, 0x82 can only follow a lead byte, so after a space it is invalid. That makes a
    // guess from the bytes reject UTF-8 for the whole file.
    std::string body = "\xE6\x97\xA5 \x82\xA0";  // 日 in UTF-8, then a Shift-JIS pair
    const std::wstring f = File(L"decl.xml");
    ScratchDir::Write(f, head + body);
    CString text;
    ASSERT_TRUE(LoadTextFile(f.c_str(), text));
    // CString::Find gives -1 when the text is absent, so this asserts that 日 was decoded right
    // after the declaration line.
    EXPECT_NE(-1, text.Find(L"\r\n日 "));
    EXPECT_EQ(std::wstring::npos, ReadTextFile(f.c_str()).find(L"日"));
}

// Splitting keeps empty lines between breaks, and a final CR LF adds no empty last line.
TEST_F(TextFileTest, LinesSplitAtCrLf) {
    const std::wstring f = File(L"lines.txt");
    ScratchDir::Write(f, std::string("a\r\n\r\nb"));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"", L"b"}), ReadLines(f.c_str()));
    CStringArray lines;
    lines.Add(L"before");
    // LoadTextLines appends to the array rather than replacing it, so "before" stays at index 0
    // and the three read lines follow.
    EXPECT_TRUE(LoadTextLines(f.c_str(), lines));
    ASSERT_EQ(4, lines.GetSize());
    EXPECT_STREQ(L"before", lines[0]);
    EXPECT_STREQ(L"", lines[2]);
    EXPECT_STREQ(L"b", lines[3]);
    ScratchDir::Write(f, std::string("a\r\n"));
    EXPECT_EQ((std::vector<std::wstring>{L"a"}), ReadLines(f.c_str()));
    EXPECT_TRUE(ReadLines(File(L"missing.txt").c_str()).empty());
}

// A missing file becomes just FF FE. A big-endian file with a mark is left byte for byte.
// Shift-JIS is rewritten as UTF-16LE with a mark.
TEST_F(TextFileTest, MakeFileUnicode) {
    const std::wstring f = File(L"u.txt");
    EXPECT_TRUE(MakeFileUnicode(f.c_str()));
    EXPECT_EQ(B({0xFF, 0xFE}), ScratchDir::Read(f));

    const Bytes bigEndian = B({0xFE, 0xFF, 0x00, 0x41});
    ScratchDir::Write(f, bigEndian);
    EXPECT_TRUE(MakeFileUnicode(f.c_str()));
    EXPECT_EQ(bigEndian, ScratchDir::Read(f));

    ScratchDir::Write(f, B({0x93, 0xFA, 'a', 0x0D, 0x0A}));
    EXPECT_TRUE(MakeFileUnicode(f.c_str()));
    EXPECT_EQ(Utf16WithMark(L"日a\r\n"), ScratchDir::Read(f));
}

TEST_F(TextFileTest, MakeFileUnicodeLeavesAnUnreadableFileAlone) {
    const std::wstring f = File(L"huge.txt");
    // 15 << 40 bytes is 15 TiB, held without disk space only as a sparse file. The test is skipped
    // where those cannot be made.
    if (!MakeSparseFile(f, 15LL << 40)) GTEST_SKIP() << "no sparse files here";
    EXPECT_FALSE(MakeFileUnicode(f.c_str()));
    EXPECT_EQ(15LL << 40, FileSizeOf(f.c_str()));
    CString text;
    EXPECT_FALSE(LoadTextFile(f.c_str(), text));
    EXPECT_EQ(L"", ReadTextFile(f.c_str()));
    // An empty destination means in place, and the file size must not change after the failure.
    EXPECT_FALSE(ReplaceInTextFile(L"a", L"b", f.c_str(), L""));
    EXPECT_EQ(15LL << 40, FileSizeOf(f.c_str()));
}

// Searching resumes after each inserted replacement. So "a"→"aa" on "aXa" gives "aaXaa", and
// "aa"→"b" on "aaaaa" matches left to right without overlap, giving "bba". An empty search text
// gives FALSE and leaves every line as it was.
TEST_F(TextFileTest, ReplaceAllInArrayNeverRescansInsertedText) {
    struct Case {
        const wchar_t *find, *repl, *line, *result;
        BOOL ok;
    };
    const Case cases[] = {
        {L"a", L"aa", L"aXa", L"aaXaa", TRUE}, {L"aa", L"b", L"aaaaa", L"bba", TRUE},
        {L"ab", L"", L"abcab", L"c", TRUE},    {L"x", L"x", L"xx", L"xx", TRUE},
        {L"", L"y", L"abc", L"abc", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CStringArray lines;
        lines.Add(c.line);
        lines.Add(L"none");
        EXPECT_EQ(c.ok, ReplaceAllInArray(c.find, c.repl, lines));
        EXPECT_STREQ(c.result, lines[0]);
        EXPECT_STREQ(L"none", lines[1]);
    }
}

TEST_F(TextFileTest, ReplaceInTextFile) {
    const std::wstring src = File(L"src.txt"), dst = File(L"dst.txt");
    ScratchDir::Write(src, std::string("one two\r\ntwo\r\n"));
    // The destination starts longer than the result, so the expected bytes show it is rewritten
    // whole rather than overwritten at the front.
    ScratchDir::Write(dst, std::string(100, 'z'));
    EXPECT_TRUE(ReplaceInTextFile(L"two", L"2", src.c_str(), dst.c_str()));
    EXPECT_EQ(Cp932() ? B("one 2\r\n2\r\n") : Utf16WithMark(L"one 2\r\n2\r\n"), ScratchDir::Read(dst));
    // A missing path is the other one: in place.
    EXPECT_TRUE(ReplaceInTextFile(L"one", L"1", L"", src.c_str()));
    CString text;
    ASSERT_TRUE(LoadTextFile(src.c_str(), text));
    EXPECT_STREQ(L"1 two\r\ntwo\r\n", text);
    // The call fails for an empty search text, for two empty paths, and for a missing source.
    EXPECT_FALSE(ReplaceInTextFile(L"", L"x", src.c_str(), dst.c_str()));
    EXPECT_FALSE(ReplaceInTextFile(L"a", L"b", L"", L""));
    EXPECT_FALSE(ReplaceInTextFile(L"a", L"b", File(L"missing.txt").c_str(), dst.c_str()));
}

// Writes through a storing archive and gives the file's bytes.
template <class Fn>
Bytes Store(const std::wstring& f, Fn fn) {
    CFile file;
    EXPECT_TRUE(file.Open(f.c_str(), 4114));
    {
        CArchive ar(&file, CArchive::store);
        fn(ar);
        // The archive is closed and destroyed in its own scope before the file closes, so
        // everything it stored is in the file when it is read back.
        ar.Close();
    }
    file.Close();
    return ScratchDir::Read(f);
}
template <class Fn>
void Load(const std::wstring& f, Fn fn) {
    CFile file;
    ASSERT_TRUE(file.Open(f.c_str(), 32));
    CArchive ar(&file, CArchive::load);
    // The archive and file live only until fn returns.
    fn(ar);
}

// With the flag clear, lines are stored like the text writers store them. The empty line is left
// out and "b\r\n" gets no second break. With the flag set the bytes are UTF-16LE with no mark.
TEST_F(TextFileTest, ArchiveLinesRoundTrip) {
    const std::wstring f = File(L"ar.txt");
    CStringArray lines;
    for (const wchar_t* l : {L"a", L"", L"b\r\n", L"日"}) lines.Add(l);
    Bytes stored = Store(f, [&](CArchive& ar) { ArchiveLines(ar, lines, FALSE); });
    EXPECT_EQ(Cp932() ? B({'a', 0x0D, 0x0A, 'b', 0x0D, 0x0A, 0x93, 0xFA, 0x0D, 0x0A})
                      : Utf16WithMark(L"a\r\nb\r\n日\r\n"),
              stored);
    Bytes wide = Store(f, [&](CArchive& ar) { ArchiveLines(ar, lines, TRUE); });
    Bytes expectedWide = Utf16WithMark(L"a\r\nb\r\n日\r\n");
    expectedWide.erase(expectedWide.begin(), expectedWide.begin() + 2);  // no mark
    EXPECT_EQ(expectedWide, wide);

    Store(f, [&](CArchive& ar) { ArchiveLines(ar, lines, FALSE); });
    CStringArray back;
    Load(f, [&](CArchive& ar) { EXPECT_TRUE(ArchiveLines(ar, back, FALSE)); });
    // Reading back gives three lines: the empty line stayed out and the line ends are removed.
    ASSERT_EQ(3, back.GetSize());
    EXPECT_STREQ(L"a", back[0]);
    EXPECT_STREQ(L"b", back[1]);
    EXPECT_STREQ(L"日", back[2]);
}

TEST_F(TextFileTest, StringArraysThroughArchives) {
    const std::wstring f = File(L"sa.bin");
    CStringArray items;
    items.Add(L"ab");
    items.Add(L"\u65E5\n");
    items.Add(L"never");
    // Only the first two items are stored, with nothing between them. Each character keeps only
    // its low byte, so U+65E5 becomes E5.
    EXPECT_EQ(B({'a', 'b', 0xE5, 0x0A}), Store(f, [&](CArchive& ar) { ArchiveStringArray(ar, items, 2); }));
    // The Ex form with TRUE stores each character as a UTF-16LE unit, still without separators.
    EXPECT_EQ(B({'a', 0, 'b', 0, 0xE5, 0x65, 0x0A, 0}),
              Store(f, [&](CArchive& ar) { ArchiveStringArrayEx(ar, items, 2, TRUE); }));

    // The line reader of the archive reads 16-bit units and drops the line end.
    ScratchDir::Write(f, B({'x', 0, 0x0D, 0, 0x0A, 0, 'y', 0}));
    CStringArray back;
    // Asking for three lines when the file holds two gives an empty third entry.
    Load(f, [&](CArchive& ar) { ArchiveStringArray(ar, back, 3); });
    ASSERT_EQ(3, back.GetSize());
    EXPECT_STREQ(L"x", back[0]);
    EXPECT_STREQ(L"y", back[1]);
    EXPECT_STREQ(L"", back[2]);

    // The Ex form with TRUE keeps the CR LF on the line it ends.
    Load(f, [&](CArchive& ar) { ArchiveStringArrayEx(ar, back, 2, TRUE); });
    ASSERT_EQ(2, back.GetSize());
    EXPECT_STREQ(L"x\r\n", back[0]);
    EXPECT_STREQ(L"y", back[1]);

    ScratchDir::Write(f, std::string("ab\ncd"));
    // The Ex form with FALSE reads bytes, splits after LF, and keeps the LF in the line.
    Load(f, [&](CArchive& ar) { ArchiveStringArrayEx(ar, back, 3, FALSE); });
    ASSERT_EQ(3, back.GetSize());
    EXPECT_STREQ(L"ab\n", back[0]);
    EXPECT_STREQ(L"cd", back[1]);
    EXPECT_STREQ(L"", back[2]);
}

}  // namespace
