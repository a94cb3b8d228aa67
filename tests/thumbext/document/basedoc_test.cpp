// The document model: lines and their accessors, loading through an archive (decoding, the read
// limit, read failures), saving, the EMF picture sizes and names, and the plain text drawing
// checked through the recorded EMF records.
// test-link: velthumb variant_metafile_ext velcore variant_locks_flag
// test-code-pages: both
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "classlib/CArchive.h"
#include "classlib/CFile.h"
#include "tests/support/ScratchDir.h"
#include "tests/thumbext/DocBytes.h"
#include "tests/thumbext/document/DocPictureProbe.h"
#include "thumbext/document/BaseDoc.h"

namespace {

// Gathers every line through GetLine so that a test can compare the whole document with one
// expected vector; the count is read on each pass, so it reflects the document as it is at the
// call.
std::vector<std::wstring> Lines(BDocText& doc) {
    std::vector<std::wstring> out;
    for (int i = 0; i < doc.GetLineCount(); ++i) out.push_back(doc.GetLine(i).str());
    return out;
}

// The text of ReadDocumentText over a file holding bytes, at the given limit.
std::wstring ReadWithLimit(const ScratchDir& dir, const Bytes& bytes, size_t limit, BOOL* ok = nullptr) {
    // Each call overwrites the same read.bin in the scratch directory, so callers must not depend
    // on an earlier file.
    const std::wstring path = dir / L"read.bin";
    ScratchDir::Write(path, bytes);
    CFile file;
    // An open failure returns a marker that no case expects, so it shows up as a mismatched text
    // rather than an early exit.
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite)) return L"<no open>";
    CArchive ar(&file, CArchive::load);
    CString text;
    const BOOL r = ReadDocumentText(ar, text, limit);
    if (ok) *ok = r;
    return text.str();
}

// Remembers the rectangle that SaveAsEmf hands to Draw.
class RectProbe : public BDoc_Draw {
public:
    // Records the rectangle and then still draws through the base class, so the saved picture
    // stays readable for the check on its records.
    BOOL Draw(CDC* dc, const RECT& rect) override {
        drawn = rect;
        return BDoc_Draw::Draw(dc, rect);
    }
    // Starts at -1 on every side, which no case expects (all start at 0, 0), so a Draw that never
    // ran fails the comparison.
    CRect drawn{-1, -1, -1, -1};
};

// A drawing that runs out of memory half-way.
class FailingDraw : public BDoc_Draw {
public:
    // Draws completely and only then sets m_drawFailed and returns FALSE, so SaveAsEmf meets a
    // failure after records were already written.
    BOOL Draw(CDC* dc, const RECT& rect) override {
        BDoc_Draw::Draw(dc, rect);
        m_drawFailed = TRUE;
        return FALSE;
    }
};

// A document whose own reading fails after the text was taken in.
class FailingRead : public BDocText {
public:
    // The base reading runs first so the lines are really taken in; returning FALSE afterwards
    // tests that LoadFile drops them.
    BOOL ReadContents(CArchive& ar) override {
        BDocText::ReadContents(ar);
        return FALSE;
    }
};

class DocTest : public ::testing::Test {
protected:
    ScratchDir m_dir{L"basedoc"};
};

// ---- lines ------------------------------------------------------------------------------------

TEST(BDocTextLines, AccessorsAnswerOutOfRangeNeutrally) {
    // SetLine past the end pads with empty lines: index 3 on an empty document gives four lines,
    // the first three empty.
    BDocText doc;
    EXPECT_TRUE(doc.SetLine(3, L"x"));
    EXPECT_EQ((std::vector<std::wstring>{L"", L"", L"", L"x"}), Lines(doc));
    EXPECT_EQ(L"", doc.GetLine(-1).str());
    EXPECT_EQ(L"", doc.GetLine(4).str());
    EXPECT_FALSE(doc.SetLine(-1, L"y"));
    EXPECT_EQ(4, doc.GetLineCount());
    EXPECT_TRUE(doc.SetLine(1, L"b"));
    EXPECT_TRUE(doc.AddLine(L"z"));
    EXPECT_EQ((std::vector<std::wstring>{L"", L"b", L"", L"x", L"z"}), Lines(doc));

    // The old line must be replaced, not kept, by Assign, and Assign returns the document it was
    // called on.
    BDocText other;
    other.AddLine(L"old");
    EXPECT_EQ(&other, &other.Assign(doc));
    EXPECT_EQ(Lines(doc), Lines(other));
    doc.SetLine(0, L"changed");
    EXPECT_EQ(L"", other.GetLine(0).str());  // a copy, not the same array

    // SetLines takes a copy: the q added to the source afterwards must not appear in the document.
    CStringArray given;
    given.Add(L"p");
    EXPECT_TRUE(doc.SetLines(given));
    given.Add(L"q");
    EXPECT_EQ((std::vector<std::wstring>{L"p"}), Lines(doc));
    EXPECT_TRUE(doc.Clear());
    EXPECT_EQ(0, doc.GetLineCount());
}

// ---- loading ----------------------------------------------------------------------------------

TEST_F(DocTest, LoadSplitsTheDecodedTextAtCrLf) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::wstring> lines;
    };
    // The NUL case builds the string with an explicit length of 10 so that the embedded NUL and
    // the text after it really reach the file.
    const Case cases[] = {
        {"empty line kept", B("a\r\n\r\nb"), {L"a", L"", L"b"}},
        {"final CR LF adds no line", B("a\r\nb\r\n"), {L"a", L"b"}},
        {"a lone LF stays in its line", B("a\nb\r\nc"), {L"a\nb", L"c"}},
        {"UTF-16LE with mark", Utf16LE(L"x\r\ny"), {L"x", L"y"}},
        {"UTF-16BE with mark", Utf16BE(L"\x65E5\r\n2"), {L"\x65E5", L"2"}},
        {"UTF-8 with mark", B("\xEF\xBB\xBF\xE6\x97\xA5\xE6\x9C\xAC\r\n"), {L"\x65E5\x672C"}},
        {"code page 932", B("\x93\xFA\x96\x7B,1\r\n"), {L"\x65E5\x672C,1"}},
        {"text ends at a NUL", Utf16LE(std::wstring(L"ab\r\nc\0d\r\ne", 10)), {L"ab", L"c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case rewrites the same doc.txt and loads it into a fresh document.
        const std::wstring path = m_dir / L"doc.txt";
        ScratchDir::Write(path, c.bytes);
        BDocText doc;
        ASSERT_TRUE(doc.LoadFile(path.c_str()));
        EXPECT_EQ(c.lines, Lines(doc));
    }
}

TEST_F(DocTest, ReadingStopsAtTheLimitOnACharacterEdge) {
    struct Case {
        const char* what;
        Bytes bytes;
        size_t limit;
        std::wstring text;
    };
    const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本 in UTF-8
    // Worked example: "ab\r\ncd\r\nef" is 10 bytes, so limit 9 keeps the first 9; two UTF-8 pairs
    // of 3-byte characters are 12 bytes, and limit 7 keeps 6 bytes, two whole characters. The
    // UTF-16 texts fit if the 2-byte mark counts toward the limit: 9 leaves 7, three whole units.
    const Case cases[] = {
        {"within the limit: whole", B("ab\r\ncd"), 100, L"ab\r\ncd"},
        {"exactly the limit: whole", B("abcd"), 4, L"abcd"},
        {"over: cut at the limit", B("ab\r\ncd\r\nef"), 9, L"ab\r\ncd\r\ne"},
        {"UTF-8: a character is never cut", B(nihon + nihon), 7, L"\x65E5\x672C"},
        {"UTF-8: a cut after a whole character", B(nihon + nihon), 9, L"\x65E5\x672C\x65E5"},
        {"UTF-8 two-byte: never cut", B("\xC3\xA9\xC3\xA9\xC3\xA9"), 5, L"\x00E9\x00E9"},
        {"code page 932: whole pairs", B("\x93\xFA\x96\x7B\x93\xFA"), 4, L"\x65E5\x672C"},
        {"UTF-16: whole units only", Utf16LE(L"abcdef"), 9, L"abc"},
        {"UTF-16: no half surrogate pair", Utf16LE(L"a\xD83D\xDE00zz"), 6, L"a"},
        {"UTF-16BE: no half surrogate pair", Utf16BE(L"ab\xD83D\xDE00"), 8, L"ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BOOL ok = FALSE;
        EXPECT_EQ(c.text, ReadWithLimit(m_dir, c.bytes, c.limit, &ok));
        // Stopping at the limit is not a failure: ok must be TRUE in every case, cut or not.
        EXPECT_TRUE(ok);
    }
}

TEST_F(DocTest, DeclaredUtf8IsReadAsUtf8) {
    // The stray 0xFF byte would make the byte heuristic give up on UTF-8.
    const Bytes bytes = B("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\xC3\xA9\xFF\r\n");
    // A limit of 1000 exceeds the whole file, so the text is not cut.
    const std::wstring text = ReadWithLimit(m_dir, bytes, 1000);
    EXPECT_EQ(0u, text.find(L"<?xml"));
    EXPECT_NE(std::wstring::npos, text.find(L"\r\n\x00E9"));
}

TEST_F(DocTest, MissingOrEmptyFileIsNotOpened) {
    const std::wstring empty = m_dir / L"empty.txt";
    ScratchDir::Write(empty, Bytes());
    // Held without sharing: an open would retry for ten seconds before it gave up.
    UniqueFile hold(CreateFileW(empty.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, hold.get());
    BDocText doc;
    // Times both loads together; under 2 seconds shows neither waited out the ten-second retry.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(doc.LoadFile(empty.c_str()));
    EXPECT_FALSE(doc.LoadFile((m_dir / L"missing.txt").c_str()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    hold.reset();
}

TEST_F(DocTest, FailedReadIsReportedAndLeavesTheDocumentEmpty) {
    const std::wstring path = m_dir / L"doc.txt";
    ScratchDir::Write(path, B("a\r\nb\r\n"));

    // The document's own reading fails: LoadFile says so and keeps nothing of what was read.
    FailingRead failing;
    // A line present before loading shows that a failed load clears earlier content too, not only
    // what was read.
    failing.AddLine(L"before");
    EXPECT_FALSE(failing.LoadFile(path.c_str()));
    EXPECT_EQ(0, failing.GetLineCount());

    // The archive reports a read error (a file opened for writing only cannot be read).
    CFile writeOnly;
    // The file is opened for writing only, so the archive in load mode can only fail on its first
    // read.
    ASSERT_TRUE(writeOnly.Open(path.c_str(), CFile::modeWrite | CFile::shareDenyNone));
    CArchive ar(&writeOnly, CArchive::load);
    BDocText doc;
    EXPECT_FALSE(doc.Serialize(ar));
    EXPECT_TRUE(ar.HasError());
    EXPECT_EQ(0, doc.GetLineCount());
}

// ---- saving -----------------------------------------------------------------------------------

TEST_F(DocTest, SaveEndsEveryLineOnceInTheSystemsEncoding) {
    BDocText doc;
    // Holds an empty line and one already ending in CR LF, the two cases where saving must not
    // simply append CR LF.
    for (const wchar_t* line : {L"a", L"", L"\x65E5\x672C", L"b\r\n", L"c"}) doc.AddLine(line);
    const std::wstring path = m_dir / L"saved.txt";
    ASSERT_TRUE(doc.SaveFile(path.c_str()));
    const std::wstring text =
        L"a\r\n\x65E5\x672C\r\nb\r\nc\r\n";  // the empty line and b's own end add nothing
    // The expected bytes follow the system ANSI code page: under 932 the multi-byte form,
    // otherwise UTF-16LE.
    if (GetACP() == 932)
        EXPECT_EQ(B("a\r\n\x93\xFA\x96\x7B\r\nb\r\nc\r\n"), ScratchDir::Read(path));
    else
        EXPECT_EQ(Utf16LE(text), ScratchDir::Read(path));

    // Loading back gives four lines: the empty line is gone and b's own CR LF did not create an
    // extra line.
    BDocText back;
    ASSERT_TRUE(back.LoadFile(path.c_str()));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"\x65E5\x672C", L"b", L"c"}), Lines(back));

    // A target that cannot be opened for writing.
    EXPECT_FALSE(doc.SaveFile((m_dir / L"no\\such\\folder.txt").c_str()));
}

// ---- pictures ---------------------------------------------------------------------------------

TEST(BDocDrawSize, SmallSidesGrowToTheOtherSide) {
    struct Case {
        CSize asked, picture;
    };
    // By these cases a side under 10 takes the other side, with 10 as the least: {5, 40} gives 40
    // x 40, {7, 3} gives 10 x 10, and {0, 0} gives 500 x 500.
    const Case cases[] = {
        {{0, 0}, {500, 500}}, {{0, 50}, {50, 50}}, {{8, 8}, {10, 10}},     {{5, 40}, {40, 40}},
        {{40, 5}, {40, 40}},  {{7, 3}, {10, 10}},  {{120, 80}, {120, 80}}, {{-5, 40}, {40, 40}},
        {{10, 10}, {10, 10}}, {{50, 0}, {50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.asked.cx << " x " << c.asked.cy);
        const CSize got = BDoc_Draw::EmfPictureSize(c.asked);
        EXPECT_EQ(c.picture.cx, got.cx);
        EXPECT_EQ(c.picture.cy, got.cy);
    }
}

TEST_F(DocTest, SaveAsEmfNamesThePictureAndDrawsIntoItsRectangle) {
    struct Case {
        std::wstring asked, written;
        CSize size;
        CRect rect;
    };
    // A name already ending in .emf, in any letter case, is kept; otherwise .EMF is appended, so
    // c.png becomes c.png.EMF. The rectangle runs from 0, 0 to the size EmfPictureSize gives.
    const Case cases[] = {
        {L"a.emf", L"a.emf", {0, 0}, {0, 0, 500, 500}},
        {L"b.EmF", L"b.EmF", {0, 50}, {0, 0, 50, 50}},
        {L"c.png", L"c.png.EMF", {8, 8}, {0, 0, 10, 10}},
        {L"d", L"d.EMF", {40, 5}, {0, 0, 40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        RectProbe doc;
        doc.AddLine(L"x");
        EXPECT_TRUE(doc.SaveAsEmf((m_dir / c.asked).c_str(), c.size));
        EXPECT_EQ(c.rect, doc.drawn);
        EXPECT_TRUE(docpic::Read(m_dir / c.written).ok);
        // When the name is extended, no file may appear under the name that was asked for.
        if (c.asked != c.written) {
            EXPECT_FALSE(ScratchDir::Exists(m_dir / c.asked));
        }
    }
}

TEST_F(DocTest, DrawJoinsTheLinesIntoOneTextBlock) {
    // A 12-point font (120 tenths) measured on the screen supplies the LOGFONT height and row
    // height that the recorded picture must match.
    const docpic::Measure m(120, kDocFontFace);
    struct Case {
        std::vector<std::wstring> lines;
        std::vector<std::wstring> drawn;
    };
    const Case cases[] = {
        {{L"a", L"b"}, {L"a", L"b"}},
        {{L"a", L"", L"b"}, {L"a", L"b"}},   // the empty line is lost in the joining
        {{L"R&D", L"&&"}, {L"R&D", L"&&"}},  // no mnemonic prefixes
    };
    // Gives each case its own file, so a picture left by an earlier case cannot be read by a later
    // one.
    int n = 0;
    for (const Case& c : cases) {
        BDoc_Draw doc;
        for (const auto& line : c.lines) doc.AddLine(line.c_str());
        const std::wstring path = m_dir / (L"lines" + std::to_wstring(n++) + L".emf");
        ASSERT_TRUE(doc.SaveAsEmf(path.c_str(), CSize(0, 0)));
        const docpic::Picture pic = docpic::Read(path);
        ASSERT_TRUE(pic.ok);
        // Exactly one font is created for the whole block, at the measured height and in the MS UI
        // Gothic face.
        ASSERT_EQ(1u, pic.fonts.size());
        EXPECT_EQ(m.FontHeight(), pic.fonts[0].height);
        EXPECT_EQ(L"MS UI Gothic", pic.fonts[0].face);
        ASSERT_EQ(c.drawn.size(), pic.texts.size());
        for (size_t i = 0; i < c.drawn.size(); ++i) {
            EXPECT_EQ(c.drawn[i], pic.texts[i].text);
            // Each line becomes its own text record at x 0 and y equal to its index times the row
            // height, so the second text sits one RowHeight down.
            EXPECT_EQ(0, pic.texts[i].x);
            EXPECT_EQ(static_cast<LONG>(i) * m.RowHeight(), pic.texts[i].y);
        }
    }
}

TEST_F(DocTest, DrawingThatRunsOutOfMemoryLeavesNoPicture) {
    FailingDraw doc;
    doc.AddLine(L"half");
    const std::wstring path = m_dir / L"failed.emf";
    // The failure must be reported and leave no file at the path, even though records were drawn
    // before it.
    EXPECT_FALSE(doc.SaveAsEmf(path.c_str(), CSize(0, 0)));
    EXPECT_FALSE(ScratchDir::Exists(path));

    // With no lines and a null window, DrawToWindow must report failure.
    BDoc_Draw none;
    EXPECT_FALSE(none.DrawToWindow(nullptr));
}

}  // namespace
