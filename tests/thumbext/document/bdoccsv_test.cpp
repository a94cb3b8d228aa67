// The CSV table document and its drawing: the record splitter, the row and cell rules, column
// widths and numeric flags, the CSV and aligned-text forms, the rows' texts, the recorded table
// picture (strings, positions in measured character units, font heights), and files far over
// the read limit drawn within the picture's limits in bounded time and memory.
// test-link: velthumb variant_metafile_ext velcore variant_locks_flag
// test-code-pages: both
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "classlib/CArchive.h"
#include "classlib/CFile.h"
#include "classlib/Handles.h"
#include "foundation/Encoding.h"
#include "foundation/Split.h"
#include "tests/support/ScratchDir.h"
#include "tests/thumbext/DocBytes.h"
#include "tests/thumbext/document/DocPictureProbe.h"
#include "thumbext/document/BDocCSV.h"
#include "thumbext/document/BDocCSV_D.h"
#include "thumbext/picture/ReadLimit.h"

namespace {

using Strings = std::vector<std::wstring>;

// Returns the cell texts of one row. A null row gives the single marker "<no row>", so a missing
// row never compares equal to a row that exists but has no cells, which gives an empty list.
Strings Cells(BDocCSV1* row) {
    Strings out;
    if (!row) return {L"<no row>"};
    for (int i = 0; i < row->GetLineCount(); ++i) out.push_back(row->GetLine(i).str());
    return out;
}

// Collects the data rows only: GetLineCount counts data rows, and the header row is reached
// separately through GetHeaderRow. Missing rows show up as the "<no row>" marker.
std::vector<Strings> DataRows(BDocCSV& doc) {
    std::vector<Strings> out;
    for (int i = 0; i < doc.GetLineCount(); ++i) out.push_back(Cells(doc.GetRow(i)));
    return out;
}

Strings Lines(const CStringArray& a) {
    Strings out;
    for (const CString& s : a) out.push_back(s.str());
    return out;
}

// Both copy the document's column arrays into standard vectors so that EXPECT_EQ can compare them
// with the case tables and print them.
std::vector<DWORD> Widths(BDocCSV& doc) { return doc.GetColumnWidths().vec(); }
std::vector<int> Flags(BDocCSV& doc) { return doc.GetColumnFlags().vec(); }

// A saved text file as text: UTF-16LE after its mark, else code page 932.
std::wstring SavedText(const std::wstring& path) {
    const Bytes b = ScratchDir::Read(path);
    // The FF FE mark means UTF-16LE. The mark's two bytes are skipped, and an odd trailing byte is
    // dropped by the division by two.
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return std::wstring(reinterpret_cast<const wchar_t*>(b.data() + 2), (b.size() - 2) / 2);
    // The first call, with no buffer, only asks for the length in UTF-16 units. The second call
    // fills a string of exactly that size. A conversion that fails gives a length of zero and so
    // an empty string.
    const int n = MultiByteToWideChar(932, 0, reinterpret_cast<const char*>(b.data()),
                                      static_cast<int>(b.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(932, 0, reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()),
                        out.data(), n);
    return out;
}

// PagefileUsage is the process's commit charge, its private bytes. The structure starts zeroed, so
// a failed query reads as zero.
SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return pmc.PagefileUsage;
}

// The most private memory the process held above its level at construction, sampled every
// millisecond on a thread of its own (the process's own peak counter cannot be reset).
class PeakGrowth {
public:
    // The members are initialized in declaration order: m_base, m_peak and m_stop come before
    // m_thread, so the sampling thread starts only once the atomics it reads exist. Declaring
    // m_thread earlier would let it run against uninitialized members.
    PeakGrowth()
        : m_base(PrivateBytes()), m_thread([this] {
              while (!m_stop) {
                  const SIZE_T now = PrivateBytes();
                  // The read and the store are two separate steps, but only this thread ever
                  // writes m_peak, so no sample is lost.
                  if (now > m_peak) m_peak = now;
                  Sleep(1);
              }
          }) {}
    ~PeakGrowth() { Stop(); }
    // Stop can be called more than once, through the joinable check, and the destructor calls it
    // again. Later calls return the same growth without joining twice. If no sample rose above the
    // base, the growth is zero.
    SIZE_T Stop() {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
        return m_peak > m_base ? m_peak - m_base : 0;
    }

private:
    SIZE_T m_base;
    std::atomic<SIZE_T> m_peak{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Elapsed wall time in whole milliseconds on the steady clock, so clock adjustments cannot make a
// timing negative.
long long MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

class CsvTest : public ::testing::Test {
protected:
    // Each test gets its own scratch directory, and every file below is written inside it.
    ScratchDir m_dir{L"bdoccsv"};

    // Writes the bytes and returns the path. Writing the same name again overwrites the earlier
    // file.
    std::wstring File(const std::wstring& name, const Bytes& bytes) {
        const std::wstring path = m_dir / name;
        ScratchDir::Write(path, bytes);
        return path;
    }
    // The document loaded from a file holding bytes.
    void Load(BDocCSV& doc, const Bytes& bytes) {
        // An ASSERT inside a helper leaves only the helper. The calling test goes on, and its own
        // checks then fail on the empty document.
        ASSERT_TRUE(doc.LoadFile(File(L"table.csv", bytes).c_str()));
    }
    // The picture of a table file, as the thumbnail builder records it.
    docpic::Picture Picture(const Bytes& bytes, const std::wstring& name = L"table.csv") {
        // Loads through the drawing document, records it as an enhanced metafile next to the table
        // and reads the recording back. EXPECT rather than ASSERT lets it still return a picture,
        // so callers check pic.ok. The name parameter lets cases within one test use distinct
        // files.
        BDocCSV_D doc;
        EXPECT_TRUE(doc.LoadFile(File(name, bytes).c_str()));
        const std::wstring emf = m_dir / (name + L".emf");
        EXPECT_TRUE(doc.SaveAsEmf(emf.c_str(), CSize(0, 0)));
        return docpic::Read(emf);
    }
};

// ---- records and cells ------------------------------------------------------------------------

TEST(CsvRecords, SplitAtLineBreaksOutsideQuotes) {
    struct Case {
        const char* what;
        std::wstring text;
        Strings records;
    };
    // A CR LF pair is one break, while a lone CR, a lone LF and each half of LF CR are breaks of
    // their own. A break at the very end adds no record. Double quotes and apostrophes both open
    // stretches in which breaks do not split records.
    const Case cases[] = {
        {"final CR LF adds no record", L"a,b\r\nc,d\r\n", {L"a,b", L"c,d"}},
        {"empty record kept", L"a,b\r\n\r\nc", {L"a,b", L"", L"c"}},
        {"lone CR and lone LF end records", L"a\rb\nc", {L"a", L"b", L"c"}},
        {"LF CR is two breaks", L"a\n\rb", {L"a", L"", L"b"}},
        {"break inside double quotes stays", L"x,\"1\r\n2\",y\r\n", {L"x,\"1\r\n2\",y"}},
        {"apostrophe opens a stretch", L"it's,a\r\nb,c", {L"it's,a\r\nb,c"}},
        {"stretch closed by the next apostrophe", L"it's,a\r\nb's\r\nc", {L"it's,a\r\nb's", L"c"}},
        {"doubled quote keeps the stretch open", L"\"a\"\"\r\nb\"\r\nc", {L"\"a\"\"\r\nb\"", L"c"}},
        {"unclosed quote takes the rest", L"a\r\n\"b\r\nc\r\n", {L"a", L"\"b\r\nc\r\n"}},
        {"only breaks", L"\r\n\n", {L"", L""}},
        {"nothing", L"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.records, SplitCsvRecords(c.text));
    }
    // The second argument caps the number of records: the text holds three, and only the first two
    // come back.
    EXPECT_EQ((Strings{L"a", L"b"}), SplitCsvRecords(L"a\nb\nc\n", 2));
}

TEST(CsvRecords, CopyReplacesTheTarget) {
    CStringArray target;
    target.Add(L"old");
    // The copy replaces what the target held, here the single "old" entry. A null target is
    // refused with FALSE.
    EXPECT_TRUE(CopyToStringArray({L"x", L"", L"y"}, &target));
    EXPECT_EQ((Strings{L"x", L"", L"y"}), Lines(target));
    EXPECT_FALSE(CopyToStringArray({L"x"}, nullptr));
}

TEST(CsvCells, LinesSplitAtCommasWithQuotesKept) {
    struct Case {
        std::wstring line;
        Strings cells;
    };
    // The cases pin the cell rules. A trailing comma adds no empty cell, while a leading or
    // doubled comma does. An empty line gives no cells, and tabs never separate. Quotes stay in
    // the cell text, and an unclosed quote takes the rest of the line.
    const Case cases[] = {
        {L"a,,b", {L"a", L"", L"b"}},
        {L"a,b,", {L"a", L"b"}},
        {L",a", {L"", L"a"}},
        {L"", {}},
        {L"a\tb\tc", {L"a\tb\tc"}},
        {L"\"a,b\",c", {L"\"a,b\"", L"c"}},
        {L"'x,y',z", {L"'x,y'", L"z"}},
        {L"it's,a", {L"it's", L"a"}},
        {L"\"q\"tail,b", {L"\"q\"tail", L"b"}},
        {L"\"open,rest", {L"\"open,rest"}},
        {L"x,\"1\r\n2\",y", {L"x", L"\"1\r\n2\"", L"y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        BDocCSV doc;
        // A document fed a single line turns it into the header row, with no data rows.
        doc.AddLine(c.line.c_str());
        ASSERT_TRUE(doc.LinesToRows());
        EXPECT_EQ(c.cells, Cells(doc.GetHeaderRow()));
        EXPECT_EQ(L",", doc.GetSeparator().str());
        // The same cells as the library's quote-aware splitter gives.
        CStringArray library;
        // The hand-written rules above must agree with SplitByChars case by case, so a change to
        // either splitter shows up here.
        SplitByChars(c.line.c_str(), library, L",");
        EXPECT_EQ(Lines(library), Cells(doc.GetHeaderRow()));
    }
}

TEST_F(CsvTest, FirstRecordIsTheHeaderAndTheRestAreDataRows) {
    struct Case {
        const char* what;
        Bytes bytes;
        Strings header;
        std::vector<Strings> rows;
    };
    // In "apostrophe stretch" the apostrophe of "it's" opens a stretch that swallows the line
    // break. The whole file is then one record, and the header's second cell holds the break.
    const Case cases[] = {
        {"one line", B("a,b,c"), {L"a", L"b", L"c"}, {}},
        {"two lines", B("a,b\r\nc,d\r\n"), {L"a", L"b"}, {{L"c", L"d"}}},
        {"empty line is a row without cells", B("a,b\r\n\r\nc"), {L"a", L"b"}, {{}, {L"c"}}},
        {"break inside quotes", B("x,\"1\r\n2\",y\r\n"), {L"x", L"\"1\r\n2\"", L"y"}, {}},
        {"apostrophe stretch", B("it's,a\r\nb,c"), {L"it's", L"a\r\nb", L"c"}, {}},
        {"tabs are no separators", B("h1\th2\r\n1\t2\r\n"), {L"h1\th2"}, {{L"1\t2"}}},
        {"UTF-16 text",
         Utf16LE(L"\x540D,\x5024\r\n\x3042,1\r\n"),
         {L"\x540D", L"\x5024"},
         {{L"\x3042", L"1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BDocCSV doc;
        Load(doc, c.bytes);
        EXPECT_EQ(c.header, Cells(doc.GetHeaderRow()));
        EXPECT_EQ(c.rows, DataRows(doc));
        // The header is never counted among the lines: a one-line file has zero data rows and a
        // header count of 1.
        EXPECT_EQ(static_cast<int>(c.rows.size()), doc.GetLineCount());
        EXPECT_EQ(1, doc.GetHeaderRowCount());
    }
}

TEST_F(CsvTest, ColumnsAreMeasuredAndNumericColumnsMarked) {
    struct Case {
        const char* what;
        std::wstring text;
        std::vector<DWORD> widths;
        std::vector<int> flags;
    };
    // Widths are counted in character columns, quotes and blanks included. Traced for column v of
    // the first case: "12" is 2, " 3 " is 3, "\"1,024\"" is 7 and the empty cell 0, so the width
    // is 7. Every cell passes the number rule, so the flag is 1.
    const Case cases[] = {
        {"numbers, quoted, blank-padded and empty cells",
         L"h,v,e\r\nx,12,1\r\ny, 3 ,1\r\nz,\"1,024\",1\r\nw,,1\r\n",
         {1, 7, 1},
         {0, 1, 1}},
        {"one n/a makes the column text", L"h,v\r\nx,12\r\ny,n/a\r\nz,3\r\n", {1, 3}, {0, 0}},
        {"header cells never count", L"name,count\r\nx,1e5\r\ny,+3.0\r\nz,--\r\n", {4, 5}, {0, 1}},
        {"wide, half-width and quoted widths",
         L"a,b,c\r\n\x6F22\x5B57,\xFF71\xFF72,\"ab\"\r\n",
         {4, 2, 4},
         {0, 0, 0}},
        {"a row longer than the header adds a column", L"a\r\nb,c\r\n", {1, 1}, {0, 0}},
        {"header only: flags stay 1", L"abc,de", {3, 2}, {1, 1}},
        {"a wide header widens its column", L"longheader,b\r\nx,y\r\n", {10, 1}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BDocCSV doc;
        Load(doc, Utf16LE(c.text));
        EXPECT_EQ(c.widths, Widths(doc));
        EXPECT_EQ(c.flags, Flags(doc));
    }
    BDocCSV doc;
    Load(doc, B("a,b\r\n1,2\r\n"));
    // An index outside the columns, below or above, answers 0 for both width and flag rather than
    // failing.
    EXPECT_EQ(0u, doc.GetColumnWidth(-1));
    EXPECT_EQ(0u, doc.GetColumnWidth(2));
    EXPECT_EQ(0, doc.GetColumnFlag(2));
    EXPECT_EQ(1, doc.GetColumnFlag(1));
}

TEST(CsvNumbers, NumberTextRule) {
    struct Case {
        std::wstring text;
        BOOL number;
    };
    // Blanks of any kind (tab, CR, LF, NUL, the ideographic blank) and the characters + - . e ,
    // and quotes may surround or mix with ASCII digits, and the empty text also counts as a
    // number. A letter other than e, a tab between digits, full-width digits, hex forms and % make
    // a text non-numeric.
    const Case cases[] = {
        {L"12", TRUE},
        {L" 3 ", TRUE},
        {L"\"1,024\"", TRUE},
        {L"", TRUE},
        {L" \t\r\n", TRUE},
        {L"1e5", TRUE},
        {L"+3.0", TRUE},
        {L"--", TRUE},
        {L"'7'", TRUE},
        {L"1 234", TRUE},
        {std::wstring{L'\0', L'5', L'\0'}, TRUE},
        {L"n/a", FALSE},
        {L"12a", FALSE},
        {L"1\t2", FALSE},
        {L"0x1F", FALSE},
        {L"\xFF11", FALSE},
        {L"1%", FALSE},
        {std::wstring{L'\x3000', L'1'}, TRUE},  // the ideographic blank is white space
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.number, IsNumberText(c.text)) << "[" << testing::PrintToString(c.text) << "]";
}

// ---- rows back to text ------------------------------------------------------------------------

TEST_F(CsvTest, RowsBecomeCsvLinesQuotedWhereNeeded) {
    BDocCSV doc;
    BDocCSV1* header = doc.NewRow();
    // The header cells exercise the quoting rule. "a,b" gains quotes because of its comma, while
    // the already double-quoted cell, the lone quote and the apostrophe-wrapped cell are written
    // unchanged.
    for (const wchar_t* cell : {L"a,b", L"\"q,r\"", L"\"", L"plain", L"'s,t'"}) header->AddLine(cell);
    doc.SetHeaderRow(header);
    BDocCSV1* second = doc.NewRow();
    second->AddLine(L"x");
    // SetRow grows the row list to index 1, leaving data row 0 null.
    doc.SetRow(1, second);  // data row 0 stays missing
    ASSERT_TRUE(doc.RowsToLines());
    // Each row becomes one line ending in CR LF, and a missing row becomes an empty line with no
    // line break.
    EXPECT_EQ((Strings{L"\"a,b\",\"q,r\",\",plain,'s,t'\r\n", L"", L"x\r\n"}), Lines(doc.GetLines()));

    BDocCSV noHeader;
    BDocCSV1* only = noHeader.NewRow();
    only->AddLine(L"y");
    noHeader.SetRow(0, only);
    ASSERT_TRUE(noHeader.RowsToLines());
    // Without a header row, the first line is empty.
    EXPECT_EQ((Strings{L"", L"y\r\n"}), Lines(noHeader.GetLines()));
}

// GetColumnTexts appends to the array rather than replacing it, which is why "kept" stays first.
// Each cell is padded to its column's width and followed by one blank. Numeric columns are
// right-aligned.
TEST_F(CsvTest, ColumnTextsAlignEveryColumnToItsWidth) {
    struct Case {
        const char* what;
        std::wstring text;
        Strings lines;
    };
    const Case cases[] = {
        {"widths 3 and 2, flags 0 and 1", L"abc,12\r\nab,7\r\n", {L"abc 12 ", L"ab   7 "}},
        {"wide characters take their two columns",
         L"\x6570,x\r\n1,\x6F22\x5B57\r\n22,y\r\n",
         {L"\x6570 x    ", L" 1 \x6F22\x5B57 ", L"22 y    "}},
        {"quotes and line breaks", L"h,n\r\n\"a\r\nb\",\"1,5\"\r\n", {L"h          n ", L"a  b     1,5 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BDocCSV doc;
        Load(doc, Utf16LE(c.text));
        CStringArray out;
        out.Add(L"kept");
        ASSERT_TRUE(doc.GetColumnTexts(out));
        Strings expected = {L"kept"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(expected, Lines(out));
    }
}

TEST_F(CsvTest, AlignedTextOfAWideCellAboveManyRowsIsRefusedAtOnce) {
    // One quoted cell of 80,000 characters over 3,000 short rows would pad every row to its width:
    // 240 million characters. The table is refused instead, in a moment and with nothing added.
    std::wstring text = L"h,i\r\na,\"" + std::wstring(80000, L'x') + L"\"\r\n";
    for (int i = 0; i < 3000; ++i) text += L"b,c\r\n";
    BDocCSV doc;
    Load(doc, Utf16LE(text));
    CStringArray out;
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(doc.GetColumnTexts(out));
    EXPECT_LT(GetTickCount64() - start, 1000u);
    // The refusal adds nothing to the array: no partly aligned lines are left behind.
    EXPECT_EQ(0, out.GetSize());
    // A wide cell over a few rows stays within the bound and is aligned as ever.
    BDocCSV few;
    Load(few, Utf16LE(L"h,i\r\na,\"" + std::wstring(2000, L'x') + L"\"\r\nb,c\r\n"));
    CStringArray lines;
    ASSERT_TRUE(few.GetColumnTexts(lines));
    ASSERT_EQ(3, lines.GetSize());
    EXPECT_GT(lines[1].GetLength(), 2000);
    // The header and the data row are both padded to the same column widths, so the aligned lines
    // have equal lengths.
    EXPECT_EQ(lines[0].GetLength(), lines[1].GetLength());
}

TEST_F(CsvTest, SavingWritesCsvLinesOrAlignedTextByExtension) {
    BDocCSV doc;
    Load(doc, B("a,b\r\nc,\"d,e\"\r\n10,x\r\n"));
    const std::wstring csv = m_dir / L"out.csv", txt = m_dir / L"out.TXT";
    // The extension picks the form, and its case does not matter. ".csv" writes the CSV lines back
    // with their quotes, while ".TXT" writes the aligned column text.
    ASSERT_TRUE(doc.SaveFile(csv.c_str()));
    EXPECT_EQ(L"a,b\r\nc,\"d,e\"\r\n10,x\r\n", SavedText(csv));
    ASSERT_TRUE(doc.SaveFile(txt.c_str()));
    EXPECT_EQ(L"a  b     \r\nc  d,e   \r\n10 x     \r\n", SavedText(txt));  // quotes dropped
    // The byte check is made only where the ANSI code page is not 932. SavedText reads either
    // encoding.
    if (GetACP() != 932) {
        EXPECT_EQ(0xFF, ScratchDir::Read(csv)[0]);  // UTF-16LE with its mark
    }
}

TEST_F(CsvTest, RowTextsNameEveryRow) {
    BDocCSV doc;
    Load(doc, B("h\r\n1\r\n2\r\n"));
    doc.SetHeaderSuffix(L",Extra");
    // LinesFromRowTexts replaces the lines with one text per row. The header gives "Base,Class"
    // followed by the suffix, and each data row gives "Data,Item".
    ASSERT_TRUE(doc.LinesFromRowTexts());
    EXPECT_EQ((Strings{L"Base,Class,Extra", L"Data,Item", L"Data,Item"}), Lines(doc.GetLines()));
    EXPECT_EQ(L",Extra", doc.GetHeaderSuffix().str());
    BDocCSV1 row;
    // A null label is accepted and stored as the empty label.
    EXPECT_TRUE(row.SetLabel(nullptr));
    EXPECT_EQ(L"", row.GetLabel().str());
    row.SetLabel(L"L");
    EXPECT_EQ(L"L", row.GetLabel().str());
}

TEST_F(CsvTest, RowsAreOwnedAndOutOfRangeAnswersNeutrally) {
    BDocCSV doc;
    EXPECT_EQ(nullptr, doc.GetHeaderRow());
    EXPECT_TRUE(doc.DeleteHeaderRow());
    // Rows come from NewRow and are handed to the document by SetRow. The test never frees them,
    // so the document owns them.
    BDocCSV1* row = doc.NewRow();
    row->AddLine(L"r");
    // Setting row 2 of an empty table grows it to three rows, with rows 0 and 1 left null.
    EXPECT_TRUE(doc.SetRow(2, row));
    EXPECT_EQ(3, doc.GetLineCount());
    EXPECT_EQ(nullptr, doc.GetRow(0));
    EXPECT_EQ(nullptr, doc.GetRow(-1));
    EXPECT_EQ(nullptr, doc.GetRow(3));
    // RowAt returns the same pointer as GetRow for a row in range.
    EXPECT_EQ(row, doc.RowAt(2));
    EXPECT_FALSE(doc.SetRow(-1, doc.NewRow()));
    EXPECT_TRUE(doc.DeleteRow(0));
    // Deleting out of range still reports success and changes nothing. The earlier delete of row 0
    // shifted the row to index 1.
    EXPECT_TRUE(doc.DeleteRow(7));
    EXPECT_EQ(2, doc.GetLineCount());
    EXPECT_EQ(row, doc.GetRow(1));
    // Clear empties both the data rows and the header, so the header count drops to 0.
    EXPECT_TRUE(doc.Clear());
    EXPECT_EQ(0, doc.GetLineCount());
    EXPECT_EQ(0, doc.GetHeaderRowCount());
}

TEST_F(CsvTest, FailedReadLeavesAnEmptyTable) {
    const std::wstring path = File(L"t.csv", B("a,b\r\nc,d\r\n"));
    BDocCSV_D doc;
    // A successful load comes first, so the clearing after the failed read is observable.
    ASSERT_TRUE(doc.LoadFile(path.c_str()));
    ASSERT_EQ(1, doc.GetLineCount());
    // The thumbnail builder loads through Serialize; a read error there is a failure.
    CFile writeOnly;
    // The file is opened for writing only, so the load archive cannot read it and Serialize fails.
    ASSERT_TRUE(writeOnly.Open(path.c_str(), CFile::modeWrite | CFile::shareDenyNone));
    CArchive ar(&writeOnly, CArchive::load);
    EXPECT_FALSE(doc.Serialize(ar));
    EXPECT_EQ(0, doc.GetLineCount());
    EXPECT_EQ(nullptr, doc.GetHeaderRow());
    EXPECT_EQ(0, doc.GetLines().GetSize());
    // The failed read leaves nothing behind: rows, header, lines and column widths are all gone.
    EXPECT_TRUE(doc.GetColumnWidths().IsEmpty());
}

// ---- the picture ------------------------------------------------------------------------------

TEST(CsvPicture, PointSizeFollowsTheRowCount) {
    // The sizes are tenths of a point. Zero or one data row gives 3600, larger counts give 3600
    // divided by the count, and from 30 rows on the size stays at 120. Traced: 3600 / 29 = 124.1,
    // truncated to 124.
    const int cases[][2] = {{0, 3600}, {1, 3600}, {2, 1800}, {10, 360}, {29, 124}, {30, 120}, {5000, 120}};
    for (const auto& c : cases) EXPECT_EQ(c[1], BDocCSV_D::CsvPointSize(c[0])) << c[0];
}

TEST_F(CsvTest, HeaderOnlyGivesAnEmptyPicture) {
    const docpic::Picture pic = Picture(B("a,b,c\r\n"));
    ASSERT_TRUE(pic.ok);
    EXPECT_TRUE(pic.texts.empty());
    ASSERT_EQ(1u, pic.fonts.size());
    // With no data rows nothing is drawn, yet one font is still created at the one-row size of
    // 3600.
    EXPECT_EQ(docpic::Measure(3600, kDocFontFace).FontHeight(), pic.fonts[0].height);
}

// Column starts add each width plus one gap unit: 0, then 10 + 1 = 11, then 11 + 7 + 1 = 19, then
// 19 + 6 + 1 = 26.
TEST_F(CsvTest, CellsAreDrawnInColumnsOfMeasuredCharacterUnits) {
    // Columns at 0, 11, 19 and 26 units: widths 10 (from the header), 7 (numeric: "1,234" with its
    // quotes), 6 (the quoted line break) and 3.
    const std::wstring text =
        L"longheader,n,c,&\r\n"
        L"ab,\"1,234\",\"a\r\nb\",R&D\r\n"
        L"cd,7\r\n";
    const docpic::Picture pic = Picture(Utf16LE(text));
    ASSERT_TRUE(pic.ok);
    const docpic::Measure m(1800, kDocFontFace);  // two data rows
    ASSERT_EQ(1u, pic.fonts.size());
    EXPECT_EQ(m.FontHeight(), pic.fonts[0].height);
    // The "&" header and the "R&D" cell check that an ampersand is drawn as itself.
    EXPECT_EQ(L"MS UI Gothic", pic.fonts[0].face);
    const LONG c = m.CharUnit(), h = m.RowHeight();

    struct Drawn {
        std::wstring text;
        LONG units;  // left edge of the cell, or right edge of a numeric one
        bool right;
        LONG row;
    };
    const Drawn expected[] = {
        {L"ab", 0, false, 0},   {L"1,234", 11 + 7, true, 0}, {L"a  b", 19, false, 0},
        {L"R&D", 26, false, 0}, {L"cd", 0, false, 1},        {L"7", 11 + 7, true, 1},
    };
    ASSERT_EQ(std::size(expected), pic.texts.size());
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Drawn& e = expected[i];
        const docpic::Text& t = pic.texts[i];
        SCOPED_TRACE(e.text);
        EXPECT_EQ(e.text, t.text);
        EXPECT_EQ(e.row * h, t.y);
        // For a right-aligned numeric cell, the measured text width is added to its x so that its
        // right edge can be compared with the column's end.
        const LONG edge = e.right ? t.x + m.Width(t.text) : t.x;
        EXPECT_EQ(e.units * c, edge);
    }
}

TEST_F(CsvTest, MissingCellsLeaveTheirColumnsEmpty) {
    const docpic::Picture pic = Picture(B("a,b,c\r\n1,x,2\r\n3\r\n4,y,5\r\n"));
    // Three data rows give 3600 / 3 = 1200.
    const docpic::Measure m(3600 / 3, kDocFontFace);
    const LONG c = m.CharUnit(), h = m.RowHeight();
    // The row holding only "3" draws one text, so the picture holds 3 + 1 + 3 = 7 texts. Columns 1
    // and 2 of that row are simply skipped.
    ASSERT_EQ(7u, pic.texts.size());
    EXPECT_EQ(L"3", pic.texts[3].text);
    EXPECT_EQ(h, pic.texts[3].y);
    EXPECT_EQ(L"4", pic.texts[4].text);
    EXPECT_EQ(2 * h, pic.texts[4].y);
    EXPECT_EQ(L"y", pic.texts[5].text);
    // Every column is one unit wide, so column 1 starts at 1 + 1 = 2 units.
    EXPECT_EQ(2 * c, pic.texts[5].x);
    EXPECT_EQ(2 * h, pic.texts[5].y);
}

TEST_F(CsvTest, FontSizeFollowsTheDataRowsInTheRecording) {
    struct Case {
        int rows, tenths;
    };
    for (const Case& c : {Case{10, 360}, Case{30, 120}}) {
        std::string text = "h\r\n";
        for (int i = 0; i < c.rows; ++i) text += "r" + std::to_string(i) + "\r\n";
        // Each case writes its own file name, so the second case cannot read the first case's
        // recording.
        const docpic::Picture pic = Picture(B(text), L"rows" + std::to_wstring(c.rows) + L".csv");
        const docpic::Measure m(c.tenths, kDocFontFace);
        ASSERT_EQ(1u, pic.fonts.size());
        EXPECT_EQ(m.FontHeight(), pic.fonts[0].height);
        ASSERT_EQ(static_cast<size_t>(c.rows), pic.texts.size());
        // Each row is one row height below the one before, so the last one starts at rows - 1
        // heights.
        EXPECT_EQ((c.rows - 1) * m.RowHeight(), pic.texts.back().y);
    }
}

// ---- limits -----------------------------------------------------------------------------------

TEST_F(CsvTest, AtMostTheRowLimitIsKeptAndDrawn) {
    std::string text = "h\r\n";
    for (int i = 0; i < kCsvMaxDrawnRows + 500; ++i) text += std::to_string(i) + "\r\n";
    // Far over 30 rows the size is the smallest, 120.
    const LONG h = docpic::Measure(120, kDocFontFace).RowHeight();
    BDocCSV_D doc;
    Load(doc, B(text));
    // Loading keeps exactly the row limit. The 500 rows beyond it are not kept.
    EXPECT_EQ(kCsvMaxDrawnRows, doc.GetLineCount());
    // Rows given one by one beyond the limit are kept, but not drawn.
    BDocCSV1* extra = doc.NewRow();
    extra->AddLine(L"extra");
    // A row set past the limit is stored, but drawing stops at the limit row.
    doc.SetRow(kCsvMaxDrawnRows + 1, extra);
    const std::wstring emf = m_dir / L"rows.emf";
    ASSERT_TRUE(doc.SaveAsEmf(emf.c_str(), CSize(0, 0)));
    const docpic::Picture pic = docpic::Read(emf);
    ASSERT_EQ(static_cast<size_t>(kCsvMaxDrawnRows), pic.texts.size());
    // Row i holds the text i, so the last drawn row reads kCsvMaxDrawnRows - 1.
    EXPECT_EQ(std::to_wstring(kCsvMaxDrawnRows - 1), pic.texts.back().text);
    EXPECT_EQ((kCsvMaxDrawnRows - 1) * h, pic.texts.back().y);
}

// A long table is decoded only as far as the rows it keeps, and a long Shift-JIS file read only
// as far as its head decides them; they are the rows the whole text gives, also where quoted line
// breaks and double-byte characters fall across the decoded pieces and the heads.
TEST_F(CsvTest, KeptRowsOfALongTableAreThoseOfTheWholeText) {
    const struct {
        const char* what;
        int rows;
        // The padding lengthens each plain row, so the kept rows end past the first or second head
        // of the file. Every seventh row holds a quoted break and a comma, and the non-ASCII name
        // cells put double-byte characters where the pieces fall.
        size_t pad;     // blanks in each row's plain cell
        int plainRows;  // rows of ASCII only at the start
        UINT codePage;
    } cases[] = {
        {"Shift-JIS", 4 * kCsvMaxDrawnRows, 0, 0, 932},
        {"Shift-JIS beyond the first head", 4 * kCsvMaxDrawnRows, 150, 0, 932},
        {"Shift-JIS beyond the second head", 4 * kCsvMaxDrawnRows, 500, 0, 932},
        {"plain beyond the heads, then Shift-JIS", 3 * kCsvMaxDrawnRows, 500, 2 * kCsvMaxDrawnRows, 932},
        {"UTF-8 beyond the heads", 3 * kCsvMaxDrawnRows, 500, 0, CP_UTF8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring text = L"id,note,name\r\n";
        for (int i = 0; i < c.rows; ++i) {
            text += std::to_wstring(i) + L",";
            text += (i % 7 == 0) ? L"\"note " + std::to_wstring(i) + L"\r\nsecond, line\""
                                 : L"plain" + std::wstring(c.pad, L' ');
            text += (i < c.plainRows ? L",ab" : L",\x6F22\x5B57") + std::to_wstring(i) + L"\r\n";
        }
        // The same two-pass conversion as in SavedText: measure first, then fill a buffer of that
        // size.
        const int n = WideCharToMultiByte(c.codePage, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                          0, nullptr, nullptr);
        Bytes bytes(static_cast<size_t>(n));
        WideCharToMultiByte(c.codePage, 0, text.data(), static_cast<int>(text.size()),
                            reinterpret_cast<char*>(bytes.data()), n, nullptr, nullptr);
        BDocCSV_D doc;
        Load(doc, bytes);
        BDocCSV whole;
        // The reference decodes the whole file and keeps the header plus the row limit. The
        // document read within its limits must give the same rows.
        for (const std::wstring& record : SplitCsvRecords(DecodeText(bytes), kCsvMaxDrawnRows + 1))
            whole.AddLine(record.c_str());
        ASSERT_TRUE(whole.LinesToRows());
        ASSERT_EQ(whole.GetLineCount(), doc.GetLineCount());
        EXPECT_EQ(kCsvMaxDrawnRows, doc.GetLineCount());
        EXPECT_EQ(Cells(whole.GetHeaderRow()), Cells(doc.GetHeaderRow()));
        for (int i = 0; i < doc.GetLineCount(); ++i) {
            ASSERT_EQ(Cells(whole.GetRow(i)), Cells(doc.GetRow(i))) << "row " << i;
        }
    }
}

// A cell drawn directly records exactly what DrawText records for it.
TEST_F(CsvTest, CellTextRecordsWhatDrawTextRecords) {
    const std::wstring texts[] = {L"plain",
                                  L"\x6F22\x5B57\xFF76\xFF85 mixed",
                                  L"a&b&&c",
                                  L"12,345.67",
                                  L"tab\there",
                                  std::wstring(L"nul\0in", 6),
                                  L" lead",
                                  L"\xD83D\xDE00 pair",
                                  L"plain \x6F22\x5B57 12,345.67 again"};
    // 0: DrawText, 1: directly, 2: directly with the advances asked once per character.
    auto record = [&](int how) {
        HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
        CFont font;
        CDC ref;
        // The CDC wrapper only lends the recording DC for creating the font. Detach hands the DC
        // back so the wrapper does not delete it.
        ref.Attach(dc);
        CreateDocFont(font, 120, &ref);
        ref.Detach();
        SelectObject(dc, static_cast<HFONT>(font));
        int y = 0;
        CharWidths widths(dc);
        for (const std::wstring& t : texts) {
            for (bool right : {false, true}) {
                // Each text is drawn twice, left-aligned and right-aligned, and every drawing
                // moves 17 units down.
                RECT r = {7, y, right ? 300 : 600, 600};
                const CString text(t.data(), static_cast<int>(t.size()));
                if (how != 0)
                    DrawCellText(dc, text, r, right, how == 2 ? &widths : nullptr);
                else
                    DrawTextW(dc, text.GetString(), text.GetLength(), &r,
                              DT_NOCLIP | DT_NOPREFIX | (right ? DT_RIGHT : 0));
                y += 17;
            }
        }
        long long total = 0;
        // After the drawing the cache serves widths for the recording DC and reports a positive
        // total for "ab".
        EXPECT_NE(nullptr, widths.Of(dc, L"ab", 2, &total));  // served: the recording took them
        EXPECT_GT(total, 0);
        UniqueEmf emf(CloseEnhMetaFile(dc));
        // GetEnhMetaFileBits is called twice: first for the size, then to copy the bytes.
        Bytes b(GetEnhMetaFileBits(emf.get(), 0, nullptr));
        GetEnhMetaFileBits(emf.get(), static_cast<UINT>(b.size()), b.data());
        return b;
    };
    const Bytes drawText = record(0), direct = record(1), advances = record(2);
    // A recording of more than 1000 bytes rules out two empty recordings comparing equal.
    EXPECT_GT(drawText.size(), 1000u);
    EXPECT_TRUE(drawText == direct) << "the recordings differ";
    EXPECT_TRUE(drawText == advances) << "the recordings with advances differ";
    // Only a recording is served, and only in the font they were asked in.
    UniqueDC screen(CreateCompatibleDC(nullptr));
    CharWidths onScreen(screen.get());
    long long total = 0;
    // A memory DC on the screen is never served widths.
    EXPECT_EQ(nullptr, onScreen.Of(screen.get(), L"ab", 2, &total));
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    CharWidths recording(dc);
    EXPECT_NE(nullptr, recording.Of(dc, L"ab", 2, &total));
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    // After another font is selected into the same recording DC, the cache stops serving, because
    // its widths belong to the first font.
    EXPECT_EQ(nullptr, recording.Of(dc, L"ab", 2, &total));
    DeleteEnhMetaFile(CloseEnhMetaFile(dc));
}

TEST_F(CsvTest, LongRowsAreDrawnUpToTheColumnLimit) {
    const docpic::Measure m(1800, kDocFontFace);
    // The drawing limit is kCsvMaxDrawnColumns character units at the two-data-row size.
    const LONG limit = kCsvMaxDrawnColumns * m.CharUnit();
    // A numeric column made 5000 units wide by one cell: its right edge stays at the limit.
    std::string text = "h,n\r\na,7\r\nb," + std::string(5000, '1') + "\r\n";
    const docpic::Picture pic = Picture(B(text));
    ASSERT_EQ(4u, pic.texts.size());
    EXPECT_EQ(L"7", pic.texts[1].text);
    // The numeric column's right edge is held at the limit instead of the 5000 units its widest
    // cell asks for.
    EXPECT_EQ(limit, pic.texts[1].x + m.Width(L"7"));
    // The long cell starts at unit 2 (column 0 is one unit wide, plus the gap), so
    // kCsvMaxDrawnColumns - 2 characters fit before the limit.
    EXPECT_EQ(std::wstring(kCsvMaxDrawnColumns - 2, L'1'), pic.texts[3].text);
    EXPECT_EQ(limit, pic.texts[3].x + m.Width(pic.texts[3].text));
}

TEST_F(CsvTest, ManyCellsAndCharactersStayWithinTheBudgets) {
    struct Case {
        const char* what;
        std::string row;
        int rows;
    };
    // Building a font once before the timing keeps the platform's first-use cost out of the
    // measured drawings.
    const docpic::Measure warm(120, kDocFontFace);  // the platform's first font is not the drawing's cost
    const Case cases[] = {
        {"tiny cells",
         std::string(60, ',') + "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\r\n", 9000},
        {"long cells", std::string(1000, 'w') + "\r\n", 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "h\r\n";
        for (int i = 0; i < c.rows; ++i) text += c.row;
        // A drawing over its budget is over it every time, a busy machine only now and then: the
        // fastest of up to three drawings is held to the budget.
        long long fastest = -1;
        docpic::Picture pic;
        // The loop ends as soon as one drawing comes in under 4000 ms, and never after more than
        // three attempts.
        for (int attempt = 0; attempt < 3 && (fastest < 0 || fastest >= 4000); ++attempt) {
            const auto start = std::chrono::steady_clock::now();
            pic = Picture(B(text));
            const long long took = MsSince(start);
            if (fastest < 0 || took < fastest) fastest = took;
        }
        EXPECT_LT(fastest, 4000);
        ASSERT_TRUE(pic.ok);
        EXPECT_FALSE(pic.texts.empty());
        // However many cells the file has, the picture draws at most kCsvMaxCells texts and
        // kCsvMaxDrawnChars characters in all.
        EXPECT_LE(pic.texts.size(), static_cast<size_t>(kCsvMaxCells));
        size_t chars = 0;
        for (const auto& t : pic.texts) chars += t.text.size();
        EXPECT_LE(chars, static_cast<size_t>(kCsvMaxDrawnChars));
    }
}

TEST_F(CsvTest, FilesFarOverTheReadLimitAreDrawnInBoundedTimeAndMemory) {
    struct Case {
        const wchar_t* name;
        std::string prefix, piece;
        size_t texts;  // what the picture must hold
        std::wstring firstText;
    };
    const Case cases[] = {
        {L"lines.csv", "id,amount,note\r\n", "row,12345,some note\r\n", 3 * kCsvMaxDrawnRows, L"row"},
        {L"oneline.csv", "", "1,2,3,4,", 0, L""},  // one endless header record
        {L"onecell.csv", "h\r\n", "0123456789abcdef", 1, L"0123456789abcdef"},
        {L"onerow.csv", "h\r\n", "1,", kCsvMaxDrawnColumns / 2, L"1"},
    };
    const size_t total = size_t{64} << 20;
    const docpic::Measure big(3600, kDocFontFace);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring doc = m_dir / c.name, emf = doc + L".emf";
        // Each file grows to 64 MiB of the prefix followed by repeated pieces, far over the read
        // limit.
        WriteBig(doc, c.prefix, c.piece, total);
        // A drawing over its budget is over it every time, a busy machine only now and then: the
        // fastest of up to three drawings is held to the budget, each drawing to the memory bound.
        long long fastest = -1;
        for (int attempt = 0; attempt < 3 && (fastest < 0 || fastest >= 4000); ++attempt) {
            // Memory is sampled from just before the load, so the growth covers loading, drawing
            // and freeing the table.
            PeakGrowth memory;
            const auto start = std::chrono::steady_clock::now();
            {
                BDocCSV_D table;
                ASSERT_TRUE(table.LoadFile(doc.c_str()));
                ASSERT_TRUE(table.SaveAsEmf(emf.c_str(), CSize(0, 0)));
                EXPECT_LE(table.GetLineCount(), kCsvMaxDrawnRows);
                if (BDocCSV1* header = table.GetHeaderRow()) {
                    EXPECT_LE(header->GetLineCount(), kCsvMaxDrawnColumns);
                }
            }
            const long long took = MsSince(start);
            if (fastest < 0 || took < fastest) fastest = took;
            // The limit's bytes, their UTF-16 text and its cells at most: never the file's size.
            const SIZE_T grown = memory.Stop();
            // The bound is eight times the read limit, however large the file is.
            EXPECT_LT(grown, 8 * kThumbReadLimit) << grown;
        }
        EXPECT_LT(fastest, 4000);

        const docpic::Picture pic = docpic::Read(emf);
        ASSERT_TRUE(pic.ok);
        EXPECT_EQ(c.texts, pic.texts.size());
        if (!pic.texts.empty()) {
            EXPECT_EQ(0u, pic.texts[0].text.find(c.firstText));
        }
        for (const auto& t : pic.texts) {
            EXPECT_LE(t.text.size(), static_cast<size_t>(kCsvMaxDrawnColumns));
            // Every text starts left of the column limit, including the one cell of the endless
            // cell case.
            EXPECT_LT(t.x, kCsvMaxDrawnColumns * big.CharUnit());
        }
        // The 64 MiB files are removed at once instead of being left for the scratch directory's
        // cleanup.
        DeleteFileW(doc.c_str());
        DeleteFileW(emf.c_str());
    }
}

}  // namespace
