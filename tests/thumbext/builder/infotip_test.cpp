// The info tip of a document: which report or the general lines, the 10 MiB gate, the trimming
// of line ends, the missing-file text, and a file that comes and goes while tips are asked for.
// test-link: velthumb variant_metafile_ext velcore variant_locks_kernel
// test-timeout: 120
#include <gtest/gtest.h>

#include "tests/support/ByteFixtures.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "foundation/NumText.h"
#include "tests/support/ScratchDir.h"
#include "thumbext/builder/DocIB.h"
#include "tests/thumbext/TipPieces.h"

namespace {

// The end of a report line: an ideographic space, a space, then CRLF.
const std::wstring LE = L"\u3000 \r\n";

// A fresh DocIB for each tip. The text is copied into a wstring before the object is destroyed.
std::wstring Tip(const std::wstring& path) {
    DocIB doc(CString(path.c_str()));
    return static_cast<const wchar_t*>(doc.GetInfoTipText());
}

// The expected general lines for dir / name, given the size text that should appear in them.
std::wstring GeneralLines(const ScratchDir& dir, const std::wstring& name, const std::wstring& sizeText) {
    return tippieces::GeneralLines(dir / name, sizeText);
}

// False on an empty string and on text ending in a line end, a space or an ideographic space. The
// tests use it to check that the last line end is trimmed.
bool EndsWithoutBlank(const std::wstring& s) {
    return !s.empty() && s.back() != L'\n' && s.back() != L' ' && s.back() != L'\u3000';
}

// Pads with spaces, or cuts, to exactly n bytes.
std::string Padded(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

}  // namespace

// Size texts are right-aligned. 2048 bytes shows as 2.00 K, while 512 and 0 show as plain counts.
TEST(InfoTip, GeneralLinesForFilesWithoutAReport) {
    ScratchDir dir(L"tip_general");
    const struct {
        const wchar_t* name;
        std::string bytes;
        const wchar_t* sizeText;
    } cases[] = {
        {L"data.bin", std::string(512, '\0'), L"   512  "},
        {L"k.bin", std::string(2048, '\0'), L"  2.00 K"},
        {L"empty.txt", "", L"     0  "},
        // An STL file shorter than its 80-byte header has no report, even as text.
        {L"short.stl", "solid tiny facet", L"    16  "},
    };
    for (const auto& c : cases) {
        ScratchDir::Write(dir / c.name, c.bytes);
        const std::wstring tip = Tip(dir / c.name);
        EXPECT_EQ(GeneralLines(dir, c.name, c.sizeText), tip) << c.name;
    }
}

TEST(InfoTip, TextReportGateAtTenMebibytes) {
    ScratchDir dir(L"tip_gate");
    // Exactly kTipTextReportLimit bytes, the largest size that still gets a text report.
    std::string exact(static_cast<size_t>(kTipTextReportLimit), 'a');
    // Each step of 100 turns bytes 98 and 99 into CRLF, giving lines of 98 'a'.
    for (size_t i = 100; i < exact.size(); i += 100) exact[i - 2] = '\r', exact[i - 1] = '\n';
    ScratchDir::Write(dir / L"exact.txt", exact);
    ScratchDir::Write(dir / L"over.txt", exact + "b");

    const std::wstring atLimit = Tip(dir / L"exact.txt");
    EXPECT_EQ(0u, atLimit.find(L"exact.txt" + LE + L"種類： ")) << atLimit.substr(0, 200);
    const std::wstring sizeLine = std::wstring(L"サイズ： ") +
                                  static_cast<const wchar_t*>(FormatByteSize(kTipTextReportLimit)) +
                                  L"バイト  ( ASCII )";
    EXPECT_NE(std::wstring::npos, atLimit.find(sizeLine + LE)) << atLimit.substr(0, 400);
    // The first shown line is cut to 80 characters and followed by "...". A line of "..." comes
    // next, and then the location line.
    EXPECT_NE(std::wstring::npos,
              atLimit.find(std::wstring(98, L'a').substr(0, 80) + L"...\r\n...\r\n場所： "));
    EXPECT_EQ(std::wstring::npos, atLimit.find(L"作成日時"));
    EXPECT_TRUE(EndsWithoutBlank(atLimit));

    // One byte over the limit gets only the general lines.
    const std::wstring over = Tip(dir / L"over.txt");
    EXPECT_EQ(
        GeneralLines(dir, L"over.txt", static_cast<const wchar_t*>(FormatByteSize(kTipTextReportLimit + 1))),
        over);
}

TEST(InfoTip, ReportsByKindWithTheirLastLineEndTrimmed) {
    ScratchDir dir(L"tip_reports");
    // Text that would pass the text test: the extension still asks for the TGA report.
    ScratchDir::Write(dir / L"a.tga", std::string("hello world, plain text\r\n"));
    // An 18-byte header whose fields come out in the report as 640 x 480 at 24 bits. The
    // plain-text a.tga above is read as a header in the same way, giving its odd size and depth.
    const std::string tga =
        std::string("\0\0\x02", 3) + std::string(9, '\0') + std::string("\x80\x02\xe0\x01\x18\x00", 6);
    ScratchDir::Write(dir / L"vga.tga", tga);
    // Padded to 90 bytes, past the 80-byte header that short.stl lacks.
    ScratchDir::Write(dir / L"model.stl", Padded("solid m\n facet normal 0 0 1\n", 90));
    // A BOM and two lines, 13 bytes in all; the BOM shows in the head line.
    ScratchDir::Write(dir / L"note.txt", std::string("\xEF\xBB\xBFone\r\ntwo\r\n"));

    auto head = [&](const std::wstring& name, const std::wstring& size) {
        return tippieces::ReportHead(dir / name, size + L"バイト");
    };
    // The location line ends the tip with no line end after it.
    const std::wstring tail = L"場所： " + dir.path();
    const struct {
        const wchar_t* name;
        std::wstring want;
    } cases[] = {
        {L"a.tga", head(L"a.tga", L"    25  ") + LE + L"大きさ： 942 x 13576" + LE +
                       L"105 ビット色\u3000   " + LE + tail},
        {L"vga.tga", head(L"vga.tga", L"    18  ") + LE + L"大きさ： 640 x 480" + LE +
                         L"24 ビット色\u3000 RGB " + LE + tail},
        {L"model.stl", head(L"model.stl", L"    90  ") + LE + L"STL ASCII  \r\n" + tail},
        {L"note.txt", head(L"note.txt", L"    13  ") + L"  BOM  ( UTF-8 )" + LE + L"one\r\ntwo\r\n" + tail},
    };
    for (const auto& c : cases) EXPECT_EQ(c.want, Tip(dir / c.name)) << c.name;
}

TEST(InfoTip, MissingFilesGiveTheFixedText) {
    ScratchDir dir(L"tip_missing");
    // The cases cover missing files of two kinds, an empty path, and a file inside a missing
    // folder.
    for (const std::wstring& path :
         {dir / L"gone.txt", dir / L"gone.tga", std::wstring(), dir.path() + L"\\no\\x.stl"})
        EXPECT_EQ(L"ファイルが存在しません", Tip(path)) << path;
}

TEST(InfoTip, AFileThatComesAndGoesNeverGivesAnEmptyOrHalfText) {
    ScratchDir dir(L"tip_flip");
    const std::wstring path = dir / L"flip.txt";
    std::atomic<bool> stop{false};
    // Writes and deletes the file as fast as it can, so tips are asked at every stage of its
    // coming and going.
    std::thread churn([&] {
        while (!stop) {
            ScratchDir::Write(path, std::string("first line\r\nsecond line\r\n"));
            DeleteFileW(path.c_str());
        }
    });
    // Whatever the moment the file goes, the answer is a whole text: the missing-file text or
    // one that starts with the file's name line.
    for (int i = 0; i < 400; ++i) {
        const std::wstring tip = Tip(path);
        if (!EndsWithoutBlank(tip)) {
            ADD_FAILURE() << "empty or blank-ended at " << i;
            // Stops after the first failure, rather than reporting up to 400 of them.
            break;
        }
        if (tip.rfind(L"ファイルが存在しません", 0) != 0) {
            // Any text other than the missing-file text must begin with the file's name line.
            EXPECT_EQ(0u, tip.find(L"flip.txt" + LE)) << tip;
        }
    }
    // The loop has to be stopped before join, or the churn thread would never end.
    stop = true;
    churn.join();
}
