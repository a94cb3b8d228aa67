// CArchive: buffered loading and storing over a CFile, lines, and failures as status.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "classlib/CArchive.h"
#include "classlib/CFile.h"
#include "tests/support/ScratchDir.h"

namespace {

// Checks CArchive by storing bytes and 16-bit text through a CFile, then loading them back and
// comparing with what the file really holds. Each test opens a CFile and wraps it in a CArchive
// for store or load. A storing archive must be closed or destroyed before the file is read back,
// because its writes stay buffered until then. FileBytes reopens the scratch path with mode 32 and
// returns the whole contents, or an empty vector when the open fails.
class CArchiveTest : public ::testing::Test {
protected:
    std::vector<BYTE> FileBytes() {
        CFile f;
        if (!f.Open(m_path.c_str(), 32)) return {};
        std::vector<BYTE> v(static_cast<size_t>(f.GetLength()));
        // Read may return fewer bytes than the reported length, so the vector is cut to the count
        // actually read.
        v.resize(f.Read(v.data(), static_cast<UINT>(v.size())));
        return v;
    }

    ScratchDir m_dir{L"carchive"};
    // Declared after m_dir because members initialise in declaration order and the path is built
    // from the folder.
    const std::wstring m_path = m_dir / L"data.bin";
};

// Repeatable test bytes from i*31+7 mod 251, so values run 0..250 and the pattern repeats every
// 251 bytes, out of step with 4096-byte blocks; e.g. byte 0 is 7, byte 1 is 38, and byte 8 is 255
// mod 251 = 4.
std::vector<BYTE> Pattern(size_t n) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>((i * 31 + 7) % 251);
    return v;
}

TEST_F(CArchiveTest, BytesRoundTripAcrossTheBufferBoundary) {
    struct Case {
        size_t size;
        UINT writeChunk, readChunk;
    };
    // Sizes are zero, one, and just below, at and above 4096 and its multiples; chunks run from
    // one byte to more than the whole data (100000), so single calls both fit inside and span
    // block edges.
    const Case cases[] = {
        {0, 1, 1},       {1, 1, 1},       {4095, 7, 4096},     {4096, 4096, 1},
        {4097, 1, 4097}, {8195, 5000, 3}, {20000, 4095, 9000}, {20000, 100000, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.size << " bytes, write " << c.writeChunk << ", read " << c.readChunk);
        const std::vector<BYTE> data = Pattern(c.size);
        {
            CFile f;
            ASSERT_TRUE(f.Open(m_path.c_str(), 4114));
            CArchive ar(&f, CArchive::store);
            EXPECT_TRUE(ar.IsStoring());
            for (size_t at = 0; at < data.size(); at += c.writeChunk) {
                // The last chunk is cut to what remains, e.g. 8195 bytes in chunks of 5000 give
                // 5000 then 3195.
                const UINT n = static_cast<UINT>(std::min<size_t>(c.writeChunk, data.size() - at));
                ASSERT_TRUE(ar.Write(data.data() + at, n));
            }
            EXPECT_TRUE(ar.Close());
        }
        EXPECT_EQ(data, FileBytes());

        CFile f;
        ASSERT_TRUE(f.Open(m_path.c_str(), 32));
        CArchive ar(&f, CArchive::load);
        EXPECT_TRUE(ar.IsLoading());
        std::vector<BYTE> back;
        std::vector<BYTE> chunk(c.readChunk);
        // Only the first got bytes of each chunk are new data; e.g. 20000 bytes read in 9000-byte
        // chunks give 9000, 9000 and 2000, and the loop stops.
        for (;;) {
            const UINT got = ar.Read(chunk.data(), c.readChunk);
            back.insert(back.end(), chunk.begin(), chunk.begin() + got);
            if (got < c.readChunk) break;  // only the end of the data gives a short read
        }
        EXPECT_EQ(data, back);
        // A read past the end returns 0 and, as HasError shows, is not a failure.
        EXPECT_EQ(0u, ar.Read(chunk.data(), 1));
        EXPECT_FALSE(ar.HasError());
    }
}

TEST_F(CArchiveTest, StoringArchiveThatIsNotClosedStillWritesItsBuffer) {
    CFile f;
    ASSERT_TRUE(f.Open(m_path.c_str(), 4114));
    {
        CArchive ar(&f, CArchive::store);
        ASSERT_TRUE(ar.Write("abc", 3));
        EXPECT_EQ(0u, f.GetLength());  // still buffered
    }
    EXPECT_EQ(3u, f.GetLength());
    EXPECT_TRUE(f.IsOpen());  // the archive never closes its file
}

TEST_F(CArchiveTest, ClosingALoadingArchiveLeavesTheFileWhereTheReaderStands) {
    {
        CFile f;
        ASSERT_TRUE(f.Open(m_path.c_str(), 4114));
        const std::vector<BYTE> data = Pattern(10000);
        ASSERT_TRUE(f.Write(data.data(), 10000));
    }
    CFile f;
    ASSERT_TRUE(f.Open(m_path.c_str(), 32));
    CArchive ar(&f, CArchive::load);
    BYTE buf[10];
    ASSERT_EQ(10u, ar.Read(buf, 10));
    EXPECT_TRUE(ar.Close());
    // Close must leave the file position at the 10 bytes the reader consumed, not at the end of
    // whatever the archive had buffered.
    EXPECT_EQ(10u, f.Seek(0, CFile::current));
    EXPECT_EQ(0u, ar.Read(buf, 1));  // a closed archive reads nothing
}

TEST_F(CArchiveTest, LinesAreSixteenBitUnitsSplitAtLineFeeds) {
    const std::wstring longLine(3000, L'\u3042');  // 6000 bytes: crosses the buffer boundary
    {
        CFile f;
        ASSERT_TRUE(f.Open(m_path.c_str(), 4114));
        CArchive ar(&f, CArchive::store);
        for (const wchar_t* piece :
             {L"abc\r\n", L"\r\n", L"x\ny", L"\u65e5\u672c\r\n", longLine.c_str(), L"\n", L"a\rb\n", L"tail"})
            ASSERT_TRUE(ar.WriteString(piece));
        ASSERT_TRUE(ar.Close());
    }
    // No terminator and no line end is added by WriteString.
    const size_t units = 5 + 2 + 3 + 4 + 3000 + 1 + 4 + 4;
    // Piece lengths in units are 5, 2, 3, 4, 3000, 1, 4 and 4, totalling 3023 units of two bytes
    // each, 6046 bytes.
    EXPECT_EQ(units * 2, FileBytes().size());

    CFile f;
    ASSERT_TRUE(f.Open(m_path.c_str(), 32));
    CArchive ar(&f, CArchive::load);
    std::vector<std::wstring> lines;
    CString line;
    while (ar.ReadString(line)) lines.push_back(line.str());
    const std::vector<std::wstring> expected = {L"abc",   L"",     L"x",   L"y\u65e5\u672c",
                                                longLine, L"a\rb", L"tail"};
    EXPECT_EQ(expected, lines);
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_FALSE(ar.ReadString(line));
}

TEST_F(CArchiveTest, FailuresAreReportedAsStatusNotThrown) {
    {
        CFile f;
        ASSERT_TRUE(f.Open(m_path.c_str(), 4114));
        ASSERT_TRUE(f.Write("0123456789", 10));
    }
    {
        // Storing through a read-only open: the buffered write fails when it reaches the file.
        CFile f;
        ASSERT_TRUE(f.Open(m_path.c_str(), 32));
        CArchive ar(&f, CArchive::store);
        EXPECT_TRUE(ar.Write("abc", 3));
        EXPECT_FALSE(ar.Close());
        EXPECT_TRUE(ar.HasError());
        EXPECT_EQ(CFileException::accessDenied, ar.GetError().m_cause);
        // After a failure the archive refuses further writes, even ones that would only be
        // buffered.
        EXPECT_FALSE(ar.Write("abc", 3));
    }
    {
        // A write larger than the buffer goes to the file at once and fails at once.
        CFile f;
        ASSERT_TRUE(f.Open(m_path.c_str(), 32));
        CArchive ar(&f, CArchive::store);
        const std::vector<BYTE> big = Pattern(5000);
        EXPECT_FALSE(ar.Write(big.data(), 5000));
        EXPECT_EQ(CFileException::accessDenied, ar.GetError().m_cause);
        EXPECT_FALSE(ar.Write("x", 1));  // the first failure sticks
    }
    {
        // Loading through a write-only open.
        CFile f;
        ASSERT_TRUE(f.Open(m_path.c_str(), CFile::modeWrite | CFile::shareExclusive));
        CArchive ar(&f, CArchive::load);
        BYTE buf[4];
        // The failure happens at the file, and the archive keeps the cause; Read itself only
        // reports a count of 0.
        EXPECT_EQ(0u, ar.Read(buf, 4));
        EXPECT_TRUE(ar.HasError());
        EXPECT_EQ(CFileException::accessDenied, ar.GetError().m_cause);
    }
    {
        // The wrong direction and a file that is not open.
        CFile f;
        ASSERT_TRUE(f.Open(m_path.c_str(), 32));
        CArchive loading(&f, CArchive::load);
        // Each archive works only in its own direction: a loading archive rejects Write, and a
        // storing one returns 0 from Read.
        EXPECT_FALSE(loading.Write("x", 1));
        CArchive storing(&f, CArchive::store);
        BYTE b;
        EXPECT_EQ(0u, storing.Read(&b, 1));
        CFile closed;
        CArchive none(&closed, CArchive::load);
        // An archive over an unopened CFile has invalidFile recorded right after construction,
        // before any call.
        EXPECT_EQ(CFileException::invalidFile, none.GetError().m_cause);
        EXPECT_EQ(0u, none.Read(&b, 1));
        EXPECT_FALSE(none.Close());
    }
    EXPECT_EQ(10u, FileBytes().size());  // nothing reached the file
}

}  // namespace
