// test-link: velcore variant_locks_flag
#include <gtest/gtest.h>

#include "foundation/EncodingFile.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/RetryPause.h"

namespace {

using Bytes = std::vector<BYTE>;

// Gives each test a scratch directory named "encfile"; every file below is built as a path inside
// it with m_dir / name.
class EncodingFileTest : public ::testing::Test {
protected:
    ScratchDir m_dir{L"encfile"};
};

// Each case rewrites the same file and checks that three probes agree. FF FE 00 00 still reports
// 16, and HasUnicodeBom is TRUE only for the UTF-16 marks, not for the UTF-8 one. A cut UTF-8
// mark, a lone FF or an empty file gives 0.
TEST_F(EncodingFileTest, MarksOfFiles) {
    struct Case {
        Bytes bytes;
        int bom;
        BOOL unicode;
    };
    const Case cases[] = {
        {{0xFF, 0xFE, 0x41, 0x00}, 16, TRUE},
        {{0xFF, 0xFE, 0x00, 0x00}, 16, TRUE},  // UTF-32LE is not told apart here
        {{0xFE, 0xFF, 0x00, 0x41}, 17, TRUE},
        {{0xEF, 0xBB, 0xBF, 'a'}, 8, FALSE},
        {{0xEF, 0xBB}, 0, FALSE},
        {{0xFF}, 0, FALSE},
        {{'a', 'b', 'c'}, 0, FALSE},
        {{}, 0, FALSE},
    };
    const std::wstring f = m_dir / L"bom.txt";
    for (const Case& c : cases) {
        // The pointer difference is the case's index, so a failure names which row broke.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        ScratchDir::Write(f, c.bytes);
        EXPECT_EQ(c.bom, DetectFileBom(f.c_str()));
        EXPECT_EQ(c.unicode, HasUnicodeBom(f.c_str()));
        EXPECT_EQ(c.bom, DetectFileEncoding(f.c_str()));
    }
    // A file that does not exist gives 0 and FALSE, the same as an unmarked file.
    EXPECT_EQ(0, DetectFileBom((m_dir / L"missing.txt").c_str()));
    EXPECT_FALSE(HasUnicodeBom((m_dir / L"missing.txt").c_str()));
    EXPECT_EQ(0, DetectFileEncoding((m_dir / L"missing.txt").c_str()));
}

// With no mark, DetectFileEncoding reads an XML declaration instead. It looks only at the first
// ten CR LF lines and the first 1024 bytes, and a line needs "xml" as well as "encoding". A UTF-8
// mark outranks a declaration that names Shift_JIS.
TEST_F(EncodingFileTest, DeclarationInTheHead) {
    struct Case {
        std::string text;
        int code;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<a/>", 74},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a/>", 8},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", 16},
        {"<a encoding=\"UTF-8\"/>", 0},
        {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n<?xml encoding=\"UTF-8\"?>", 8},  // tenth line
        {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n<?xml encoding=\"UTF-8\"?>", 0},
        // Only the first 1024 bytes are looked at.
        {std::string(1030, ' ') + "\r\n<?xml encoding=\"UTF-8\"?>", 0},
        {"\xEF\xBB\xBF<?xml encoding=\"Shift_JIS\"?>", 8},  // the mark wins
    };
    const std::wstring f = m_dir / L"decl.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        ScratchDir::Write(f, c.text);
        EXPECT_EQ(c.code, DetectFileEncoding(f.c_str()));
    }
}

TEST_F(EncodingFileTest, BusyFiles) {
    const std::wstring f = m_dir / L"busy.txt";
    ScratchDir::Write(f, Bytes{0xFF, 0xFE, 'a', 0});
    ShortRetryPause pause(1);
    {
        // Opened for reading and writing with 0 as the third argument, so while this handle lives
        // the probes cannot read the marked file and must fall back to 0 and FALSE.
        HeldFile held(f, GENERIC_READ | GENERIC_WRITE, 0);
        ASSERT_TRUE(held.ok());
        // The plain probes make one try; the mark test waits through its retries, then gives up.
        EXPECT_EQ(0, DetectFileBom(f.c_str()));
        EXPECT_EQ(0, DetectFileEncoding(f.c_str()));
        EXPECT_FALSE(HasUnicodeBom(f.c_str()));
    }
    // Once the handle is closed at the end of the block, the same file reads as marked again. So
    // the FALSE above came from the held handle, not from the content.
    EXPECT_TRUE(HasUnicodeBom(f.c_str()));
}

}  // namespace
