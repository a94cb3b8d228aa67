// Encoding of document heads: byte-order marks, declared encodings of XML, HTML and VRML/X3D
// heads, the head reader, and the bounded whole-file heuristic.
// test-link: velthumb velcore variant_locks_kernel
// test-code-pages: both
#include <gtest/gtest.h>

#include "classlib/Handles.h"
#include "tests/support/ByteFixtures.h"

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "foundation/Encoding.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/FileTimes.h"
#include "thumbext/document/DocHead.h"
#include "thumbext/picture/ReadLimit.h"

namespace {

// The UTF-16LE bytes of an ASCII text, without mark.
Bytes Utf16(const std::string& s) {
    Bytes out;
    for (char c : s) {
        out.push_back(static_cast<BYTE>(c));
        out.push_back(0);
    }
    return out;
}

// "日本語" in code page 932 and in UTF-8.
const Bytes kSjisWords = B({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA});
const Bytes kUtf8Words = B({0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC, 0xE8, 0xAA, 0x9E});

int WholeBufferCode(Bytes bytes) { return DetectEncoding(bytes); }

class DocHeadFiles : public ::testing::Test {
protected:
    ScratchDir m_dir{L"dochead"};
    std::wstring Put(const std::wstring& name, const Bytes& bytes) {
        std::wstring path = m_dir / name;
        ScratchDir::Write(path, bytes);
        return path;
    }
};

// ---- declared encodings -------------------------------------------------------------------

struct DeclCase {
    const wchar_t* text;
    int code;
};

TEST(DeclaredEncoding, RulesOfOneText) {
    const DeclCase cases[] = {
        {L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 8},
        {L"<?xml version='1.0' encoding='utf-16'?>", 16},
        {L"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", 74},
        {L"<?xml version=\"1.0\" encoding=\"SHIFT_JIS\"?>", 74},
        {L"<?xml version=\"1.0\" encoding=\"EUC-JP\"?>", 0},
        // The value is looked for after the keyword's "=", not after an earlier one.
        {L"<?xml version=\"UTF-8\" encoding=\"EUC-JP\"?>", 0},
        // Only 20 characters after "=" are the value.
        {L"<?xml version=\"1.0\" encoding=              \"UTF-8\"?>", 8},
        {L"<?xml version=\"1.0\" encoding=               \"UTF-8\"?>", 0},
        // Without "=" the value is the line's first 20 characters.
        {L"xml encoding UTF-8 and more", 8},
        {L"<?xml version=\"1.0\" encoding UTF-8", 0},
        // Keywords stand as given.
        {L"<?XML version=\"1.0\" ENCODING=\"UTF-8\"?>", 0},
        {L"encoding=\"UTF-8\" xml", 0},
        // An unknown XML value leaves the decision to the HTML rule.
        {L"<?xml version=\"1.0\" encoding=\"EUC-JP\"?><html><meta charset=\"utf-8\">", 8},
        {L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">", 74},
        {L"<!DOCTYPE html><html><head><meta charset=\"UTF-8\"></head>", 8},
        {L"<!DOCTYPE html><html><head><meta CHARSET=\"UTF-8\"></head>", 0},
        {L"<meta charset=\"UTF-8\"><html>", 0},
        {L"#VRML V2.0 utf8\nShape {}", 8},
        {L"#VRML V1.0 ascii", 0},
        {L"#X3D V3.0 utf8", 8},
        {L"#VRML V2.0 UTF8", 0},
        {L"#vrml V2.0 utf8", 0},
        {L"", 0},
    };
    for (const DeclCase& c : cases)
        EXPECT_EQ(c.code, DetectDeclaredEncoding(c.text)) << testing::PrintToString(std::wstring(c.text));
}

CStringArray Lines(std::initializer_list<const wchar_t*> list) {
    CStringArray out;
    for (const wchar_t* s : list) out.Add(s);
    return out;
}

TEST(DeclaredEncoding, RulesOverLines) {
    // The tenth line is looked at, the eleventh not.
    CStringArray lines;
    for (int i = 0; i < 9; ++i) lines.Add(L"text");
    lines.Add(L"<?xml encoding=\"UTF-8\"?>");
    EXPECT_EQ(8, DetectDeclaredEncodingInLines(lines));
    lines.InsertAt(0, CString(L"text"));
    EXPECT_EQ(0, DetectDeclaredEncodingInLines(lines));

    // The first XML line decides the XML rule, also when its value is unknown.
    EXPECT_EQ(0, DetectDeclaredEncodingInLines(
                     Lines({L"<?xml encoding=\"EUC-JP\"?>", L"<?xml encoding=\"UTF-8\"?>"})));
    // Lines without both keywords are passed over.
    EXPECT_EQ(16,
              DetectDeclaredEncodingInLines(Lines({L"encoding=\"UTF-8\"", L"<?xml encoding=\"UTF-16\"?>"})));
    // Both keywords must share a line.
    EXPECT_EQ(0, DetectDeclaredEncodingInLines(Lines({L"<html>", L"<meta charset=\"utf-8\">"})));
    EXPECT_EQ(74, DetectDeclaredEncodingInLines(Lines({L"<html>", L"<html><meta charset=Shift_JIS>"})));
    // The first VRML/X3D line decides.
    EXPECT_EQ(0, DetectDeclaredEncodingInLines(Lines({L"#VRML V1.0 ascii", L"#VRML V2.0 utf8"})));
    EXPECT_EQ(8, DetectDeclaredEncodingInLines(Lines({L"# header", L"#VRML V2.0 utf8"})));
    EXPECT_EQ(0, DetectDeclaredEncodingInLines(CStringArray()));
}

TEST(DeclaredEncoding, HasXmlDeclaration) {
    EXPECT_FALSE(HasXmlDeclaration(L""));
    EXPECT_FALSE(HasXmlDeclaration(L"<?xm"));
    EXPECT_FALSE(HasXmlDeclaration(L"<?XML version=\"1.0\"?>"));
    EXPECT_TRUE(HasXmlDeclaration(L"<?xml"));
    EXPECT_TRUE(HasXmlDeclaration(L"text before\r\n<?xml version=\"1.0\"?>"));
}

// ---- the head reader -----------------------------------------------------------------------

TEST_F(DocHeadFiles, ReadHeadIsContentThenZeros) {
    const std::wstring path = Put(L"abc.txt", B("abcdef"));
    EXPECT_EQ(B("abcd") + Bytes(6, 0), ReadHead(path.c_str(), 4));
    EXPECT_EQ(B("abcdef") + Bytes(16, 0), ReadHead(path.c_str(), 10));
    EXPECT_EQ(Bytes(2, 0), ReadHead(path.c_str(), 0));
    EXPECT_EQ(Bytes(22, 0), ReadHead(Put(L"empty.txt", {}).c_str(), 10));
    EXPECT_TRUE(ReadHead((m_dir / L"missing.txt").c_str(), 10).empty());
    EXPECT_TRUE(ReadHead(m_dir.path().c_str(), 10).empty());
    EXPECT_TRUE(ReadHead(nullptr, 10).empty());
}

// ---- byte-order marks and heads of files ---------------------------------------------------

struct FileCase {
    const char* name;
    Bytes bytes;
    int bom;   // DetectBomCode
    int head;  // DetectTextEncodingHead
};

TEST_F(DocHeadFiles, MarksAndDeclaredHeads) {
    const Bytes xmlSjis = B("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<a>") + kSjisWords + B("</a>");
    const Bytes xmlEuc =
        B("<?xml version=\"1.0\" encoding=\"EUC-JP\"?>\r\n<a>") + B({0xC6, 0xFC}) + B("</a>");
    const FileCase cases[] = {
        {"utf8 mark", B({0xEF, 0xBB, 0xBF}) + xmlSjis, 8, 8},
        {"utf16le mark", B({0xFF, 0xFE}) + Utf16("<?xml encoding=\"Shift_JIS\"?>"), 16, 16},
        {"utf16be mark", B({0xFE, 0xFF, 0x00, 0x41}), 17, 17},
        {"utf32le mark reads as utf16le", B({0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00}), 16, 16},
        {"utf8 mark alone", B({0xEF, 0xBB, 0xBF}), 8, 8},
        {"two bytes of a utf8 mark", B({0xEF, 0xBB}), 0, 0},
        {"one byte", B({0xFF}), 0, 0},
        {"empty", {}, 0, 0},
        {"xml in code page 932", xmlSjis, 0, 74},
        {"xml in euc-jp", xmlEuc, 0, 0},
        {"utf16le xml without mark", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<a/>"), 0, 16},
        {"html lower-case value", B("<html><head><meta charset=\"utf-8\">") + kUtf8Words, 0, 8},
        {"html content type",
         B("<html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"), 0, 74},
        {"html CHARSET keyword", B("<html><head><meta CHARSET=\"utf-8\">") + kUtf8Words, 0, 0},
        {"vrml utf8", B("#VRML V2.0 utf8\nShape { }\n"), 0, 8},
        {"vrml ascii", B("#VRML V1.0 ascii\nSeparator { }\n"), 0, 0},
        // The narrow reading ends at the first zero byte.
        {"declaration after a zero byte", B("ab") + Bytes(1, 0) + B("<?xml encoding=\"UTF-8\"?>"), 0, 0},
    };
    int i = 0;
    for (const FileCase& c : cases) {
        const std::wstring path = Put(L"f" + std::to_wstring(i++) + L".txt", c.bytes);
        EXPECT_EQ(c.bom, DetectBomCode(path.c_str())) << c.name;
        EXPECT_EQ(c.head, DetectTextEncodingHead(path.c_str())) << c.name;
        // One read answers as the head test and then the whole-file test do.
        const int whole = c.head != 0 ? c.head : DetectTextEncodingFile(path.c_str());
        BOOL fromMark = FALSE, fromMarkOfBytes = FALSE;
        Bytes read;
        ASSERT_TRUE(ReadBoundedFile(path.c_str(), read)) << c.name;
        EXPECT_EQ(whole, DetectTextEncoding(path.c_str(), &fromMark)) << c.name;
        EXPECT_EQ(whole, DetectTextEncodingOfBytes(path.c_str(), read, &fromMarkOfBytes)) << c.name;
        EXPECT_EQ(c.bom != 0, fromMark != FALSE) << c.name;
        EXPECT_EQ(c.bom != 0, fromMarkOfBytes != FALSE) << c.name;
    }
    EXPECT_EQ(0, DetectBomCode((m_dir / L"missing.txt").c_str()));
    EXPECT_EQ(0, DetectTextEncodingHead((m_dir / L"missing.txt").c_str()));
    EXPECT_EQ(0, DetectTextEncodingHead(m_dir.path().c_str()));
}

// The head is the first 1024 bytes: a declaration is seen only as far as it lies inside them.
TEST_F(DocHeadFiles, DeclarationAtTheEdgeOfTheHead) {
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const size_t valueEnd = decl.find("UTF-8") + 5;
    struct {
        size_t pad;
        int code;
    } cases[] = {
        {1024 - valueEnd, 8},      // the value's last byte is byte 1023
        {1024 - valueEnd + 1, 0},  // "UTF-" inside, "8" beyond the head
        {1030, 0},                 // the whole declaration beyond
    };
    for (const auto& c : cases) {
        const std::wstring path =
            Put(L"edge" + std::to_wstring(c.pad) + L".xml", B(std::string(c.pad, ' ') + decl));
        EXPECT_EQ(c.code, DetectTextEncodingHead(path.c_str())) << c.pad;
    }
    // A UTF-16LE head holds 512 characters.
    const std::wstring wide = Put(L"wide.xml", Utf16(std::string(600, ' ') + decl));
    EXPECT_EQ(0, DetectTextEncodingHead(wide.c_str()));
    const std::wstring wideNear = Put(L"wideNear.xml", Utf16(std::string(400, ' ') + decl));
    EXPECT_EQ(8, DetectTextEncodingHead(wideNear.c_str()));
}

// ---- the whole-file heuristic ----------------------------------------------------------------

TEST_F(DocHeadFiles, FileCodeIsTheWholeBufferCode) {
    struct {
        Bytes bytes;
        int code;
    } cases[] = {
        {B({0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00}), 32},
        {B({0xFF, 0xFE, 0x41, 0x00}), 16},
        {B({0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x41}), 33},
        {B({0xFE, 0xFF, 0x00, 0x41}), 17},
        {B({0xEF, 0xBB, 0xBF}), 8},
        {B({0x00, 0x00, 0xFE}), 65},
        {B("abc"), 65},
        {B({0xE9}), 65},
        {B({0xE9, 0x65}), 74},
        {B({0x82, 0xA0}), 74},
        {B({0xC3, 0xA9}), 8},
        {B({0xE3, 0x81, 0x82}), 8},
        {B({0x80, 0x41, 0x80, 0x41}), 0},
        {Utf16("AB"), 65},
        {{}, 65},
        {B("<html><meta CHARSET=\"utf-8\">") + kUtf8Words, 8},
        {B(std::string(300000, 'x')) + kUtf8Words + B(std::string(300000, 'y')) + kSjisWords, 74},
        {B(std::string(300000, 'x')) + kUtf8Words + B(std::string(300000, 'y')) + kUtf8Words, 8},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::wstring path = Put(L"w" + std::to_wstring(i) + L".bin", c.bytes);
        const int code = DetectTextEncodingFile(path.c_str());
        EXPECT_EQ(c.code, code) << "case " << i;
        EXPECT_EQ(WholeBufferCode(c.bytes), code) << "case " << i;
        const int head = DetectTextEncodingHead(path.c_str());
        Bytes read;
        EXPECT_TRUE(ReadBoundedFile(path.c_str(), read)) << "case " << i;
        EXPECT_EQ(c.bytes, read) << "case " << i;
        EXPECT_EQ(head != 0 ? head : code, DetectTextEncoding(path.c_str())) << "case " << i;
        EXPECT_EQ(head != 0 ? head : code, DetectTextEncodingOfBytes(path.c_str(), read)) << "case " << i;
        ++i;
    }
}

// A file that cannot be opened is answered at once: no retries while the shell waits.
TEST_F(DocHeadFiles, UnreadableFilesAnswerAtOnce) {
    const std::wstring held = Put(L"held.txt", B({0xEF, 0xBB, 0xBF}) + kUtf8Words);
    HeldFile lock(held, GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_TRUE(lock.ok());
    const std::wstring missing = m_dir / L"missing.txt";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(65, DetectTextEncodingFile(held.c_str()));
    EXPECT_EQ(65, DetectTextEncodingFile(missing.c_str()));
    EXPECT_EQ(65, DetectTextEncodingFile(m_dir.path().c_str()));
    EXPECT_EQ(65, DetectTextEncoding(held.c_str()));
    Bytes none = {1};
    EXPECT_FALSE(ReadBoundedFile(held.c_str(), none));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(0, DetectTextEncodingHead(held.c_str()));
    EXPECT_EQ(0, DetectBomCode(held.c_str()));
    EXPECT_TRUE(ReadHead(held.c_str(), 10).empty());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(1));
    lock.Close();
    EXPECT_EQ(8, DetectTextEncodingFile(held.c_str()));
}

// Puts `bytes` at `offset` of an existing file.
void WriteAt(const std::wstring& path, LONGLONG offset, const Bytes& bytes) {
    UniqueFile h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, h.get());
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD put = 0;
    EXPECT_TRUE(SetFilePointerEx(h.get(), at, nullptr, FILE_BEGIN));
    EXPECT_TRUE(WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
    h.reset();
}

// Only the first kThumbReadLimit bytes are judged, however large the file.
TEST_F(DocHeadFiles, LargeFilesAreJudgedByTheirFirstBytes) {
    const LONGLONG limit = static_cast<LONGLONG>(kThumbReadLimit);
    struct {
        LONGLONG size;
        LONGLONG pairAt;  // where the Shift-JIS pair 82 A0 is written
        int code;
    } cases[] = {
        {limit, limit - 2, 74},            // exactly the limit: the whole file, as the buffer test
        {limit + 4096, limit - 2, 74},     // the pair's trail is the last byte read
        {limit + 4096, limit - 1, 65},     // the lead is the last byte read; its trail is not
        {limit + 4096, limit + 100, 65},   // beyond the limit
        {5LL << 30, (5LL << 30) - 2, 65},  // 5 GiB: neither read whole nor held in memory
    };
    for (const auto& c : cases) {
        const std::wstring path = m_dir / L"large.bin";
        if (!MakeSparseFile(path, c.size)) GTEST_SKIP() << "no sparse files here";
        WriteAt(path, c.pairAt, B({0x82, 0xA0}));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.code, DetectTextEncodingFile(path.c_str())) << c.size << " " << c.pairAt;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // The same bytes when the head is read first and the rest after it.
        EXPECT_EQ(c.code, DetectTextEncoding(path.c_str())) << c.size << " " << c.pairAt;
        DeleteFileW(path.c_str());
    }
}

}  // namespace

namespace {

// An encoding once found is given again while the file's path, size and time stay; a file that
// changes is judged afresh, and a file just written or one that cannot be read is not kept.
TEST_F(DocHeadFiles, RememberedEncodingsFollowTheFile) {
    ForgetRememberedEncodings();
    const std::wstring path = Put(L"kept.txt", kUtf8Words);
    ASSERT_TRUE(SetModifiedFromNow(path, -3600));
    EXPECT_EQ(kEncUtf8, DetectTextEncoding(path.c_str()));
    EXPECT_EQ(1u, RememberedEncodingCount());
    EXPECT_EQ(kEncUtf8, DetectTextEncoding(path.c_str()));
    EXPECT_EQ(1u, RememberedEncodingCount());

    // Other bytes of the same size at another time, then of another size at that time.
    const Bytes sjis = B({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA, 0x20, 0x20, 0x20});
    ASSERT_EQ(kUtf8Words.size(), sjis.size());
    ScratchDir::Write(path, sjis);
    ASSERT_TRUE(SetModifiedFromNow(path, -1800));
    EXPECT_EQ(kEncSjis, DetectTextEncoding(path.c_str()));
    ScratchDir::Write(path, B({'a', 'b', 'c'}));
    ASSERT_TRUE(SetModifiedFromNow(path, -1800));
    EXPECT_EQ(kEncAscii, DetectTextEncoding(path.c_str()));

    // The mark's flag comes back with the code.
    const std::wstring marked = Put(L"marked.txt", B({0xEF, 0xBB, 0xBF, 'a'}));
    ASSERT_TRUE(SetModifiedFromNow(marked, -3600));
    for (int round = 0; round < 2; ++round) {
        BOOL fromMark = FALSE;
        EXPECT_EQ(kEncUtf8, DetectTextEncoding(marked.c_str(), &fromMark));
        EXPECT_TRUE(fromMark) << round;
    }

    // Just written: judged every time, never kept.
    ForgetRememberedEncodings();
    const std::wstring fresh = Put(L"fresh.txt", kSjisWords);
    EXPECT_EQ(kEncSjis, DetectTextEncoding(fresh.c_str()));
    EXPECT_EQ(0u, RememberedEncodingCount());

    // Held by another program without sharing: not read, so nothing is kept for it.
    ASSERT_TRUE(SetModifiedFromNow(fresh, -3600));
    UniqueFile lock(CreateFileW(fresh.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, lock.get());
    DetectTextEncoding(fresh.c_str());
    EXPECT_EQ(0u, RememberedEncodingCount());
    lock.reset();
    EXPECT_EQ(kEncSjis, DetectTextEncoding(fresh.c_str()));
    EXPECT_EQ(1u, RememberedEncodingCount());
}

}  // namespace
