// test-code-pages: both
// test-link: velviewer variant_metafile_viewer variant_locks_flag
// The viewer's list file: read in any encoding with repeats removed, written in code page 932 on
// a 932 system when every path converts and as UTF-16LE with mark otherwise; its place in the
// work folder; the counted list operations.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "foundation/Report.h"
#include "services/start/ServiceReporting.h"
#include "tests/support/ScratchDir.h"
#include "viewer/list/ListFile.h"

namespace {

std::vector<std::wstring> Items(const CStringArray& a) {
    std::vector<std::wstring> v;
    for (const CString& s : a) v.push_back(s.str());
    return v;
}

std::vector<BYTE> Utf16WithMark(const std::wstring& text) {
    std::vector<BYTE> b = {0xFF, 0xFE};
    for (wchar_t c : text) {
        b.push_back(static_cast<BYTE>(c & 0xFF));
        b.push_back(static_cast<BYTE>(c >> 8));
    }
    return b;
}

std::string AsString(const std::vector<BYTE>& b) { return std::string(b.begin(), b.end()); }

std::vector<BYTE> Cp932(const std::wstring& text) {
    const int n = WideCharToMultiByte(932, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(932, 0, text.c_str(), static_cast<int>(text.size()), s.data(), n, nullptr, nullptr);
    return std::vector<BYTE>(s.begin(), s.end());
}

TEST(ListFile, ReadRemovesRepeatsAndKeepsEmptyInnerLines) {
    ScratchDir dir(L"listfile");
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"a, b, a", "C:\\a.txt\r\nC:\\b.txt\r\nC:\\a.txt\r\n", {L"C:\\a.txt", L"C:\\b.txt"}},
        {"empty line inside", "C:\\a.txt\r\n\r\nC:\\b.txt\r\n", {L"C:\\a.txt", L"", L"C:\\b.txt"}},
        {"tail without line end", "C:\\a.txt\r\nC:\\b.txt", {L"C:\\a.txt", L"C:\\b.txt"}},
        {"UTF-8 with mark",
         "\xEF\xBB\xBF"
         "C:\\\xE6\x96\x87\xE6\x9B\xB8\\a.txt\r\n",
         {L"C:\\文書\\a.txt"}},
        {"UTF-16LE with mark", AsString(Utf16WithMark(L"D:\\データ\r\n")), {L"D:\\データ"}},
    };
    for (const auto& c : cases) {
        const std::wstring file = dir / L"Kalvo.yxd";
        ScratchDir::Write(file, c.bytes);
        CStringArray paths;
        EXPECT_TRUE(ReadDocumentList(CString(file), paths)) << c.name;
        EXPECT_EQ(Items(paths), c.expected) << c.name;
    }
    CStringArray none;
    none.Add(L"old");
    EXPECT_FALSE(ReadDocumentList(CString(dir / L"missing.yxd"), none));
    EXPECT_TRUE(none.IsEmpty());
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::vector<std::wstring>& LoggedLines() {
    static std::vector<std::wstring> lines;
    return lines;
}

// A file of `written` bytes of text that then runs on, without anything written, to `length`
// bytes: the file system keeps the tail as a hole, so a file of 256 MiB costs no disk.
void WriteLongFile(const std::wstring& path, const std::string& text, LONGLONG length) {
    UniqueFile h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(h);
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(h.get(), text.data(), static_cast<DWORD>(text.size()), &put, nullptr));
    LARGE_INTEGER end;
    end.QuadPart = length;
    ASSERT_TRUE(SetFilePointerEx(h.get(), end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h.get()));
}

// A list file of 256 MiB, as anyone may leave in the shared folder: its first 16 MiB are read and
// nothing more, the line the limit cuts is dropped with everything after it, and one line in the
// log tells of it. What is taken is the same however much lies beyond the limit.
TEST(ListFile, OnlyTheFirst16MiBOfALongFileAreRead) {
    ScratchDir dir(L"listfile");
    const std::wstring file = dir / L"Kalvo.yxd";
    const LONGLONG kLength = LONGLONG{256} * 1024 * 1024;
    const size_t kWritten = kListFileReadLimit + 1024 * 1024;
    // Lines of 4000 bytes, in single bytes and in UTF-16 with its mark: the limit falls inside
    // line 4194.
    const size_t kLine = 4000;
    auto line = [&](size_t i, size_t unit) {
        std::string s = "C:\\docs\\" + std::to_string(i) + "-";
        s.resize(kLine / unit - 6, 'x');
        return s + ".txt";
    };
    std::string lines, wideLines = "\xFF\xFE";
    for (size_t i = 0; lines.size() < kWritten; ++i) lines += line(i, 1) + "\r\n";
    for (size_t i = 0; wideLines.size() < kWritten; ++i) {
        for (char ch : line(i, 2) + "\r\n") wideLines += std::string{ch, '\0'};
    }
    const size_t whole = kListFileReadLimit / kLine;

    struct Case {
        const char* name;
        std::string text;
        size_t unit;  // bytes per character
        size_t entries;
    } cases[] = {
        {"many lines", lines, 1, whole},
        {"many lines, UTF-16", wideLines, 2, whole},
        {"one line", std::string(kWritten, 'y'), 1, 0},
    };
    for (const Case& c : cases) {
        WriteLongFile(file, c.text, kLength);
        LoggedLines().clear();
        Reporting capture;
        capture.logLine = [](const std::wstring& text) { LoggedLines().push_back(text); };
        InstallReporting(capture);
        CStringArray paths;
        ListFileRead read;
        const BOOL ok = ReadDocumentList(CString(file), paths, &read);
        InstallServiceReporting();

        EXPECT_TRUE(ok) << c.name;
        EXPECT_EQ(read.length, static_cast<ULONGLONG>(kLength)) << c.name;
        EXPECT_EQ(read.bytesRead, kListFileReadLimit) << c.name;
        EXPECT_TRUE(read.cut) << c.name;
        ASSERT_EQ(static_cast<size_t>(paths.GetSize()), c.entries) << c.name;
        if (c.entries > 0) {
            EXPECT_EQ(paths[0].str(), Wide(line(0, c.unit))) << c.name;
            EXPECT_EQ(paths[paths.GetSize() - 1].str(), Wide(line(c.entries - 1, c.unit))) << c.name;
        }
        ASSERT_EQ(LoggedLines().size(), 1u) << c.name;
        EXPECT_NE(LoggedLines()[0].find(file), std::wstring::npos) << c.name;
    }

    // A file of the limit's length exactly is read whole, its last line too.
    std::string full = lines.substr(0, whole * kLine);
    full += std::string(kListFileReadLimit - full.size() - 2, 'z') + "\r\n";
    WriteLongFile(file, full, static_cast<LONGLONG>(full.size()));
    CStringArray paths;
    ListFileRead read;
    ASSERT_TRUE(ReadDocumentList(CString(file), paths, &read));
    EXPECT_FALSE(read.cut);
    EXPECT_EQ(read.bytesRead, kListFileReadLimit);
    ASSERT_EQ(static_cast<size_t>(paths.GetSize()), whole + 1);
    EXPECT_EQ(paths[paths.GetSize() - 1].str(), std::wstring(kListFileReadLimit - whole * kLine - 2, L'z'));
}

TEST(ListFile, WriteEncodingFollowsTheCodePageAndEveryPath) {
    ScratchDir dir(L"listfile");
    const std::wstring file = dir / L"Kalvo.yxd";
    // A list saved by an editor as UTF-8 with mark, then written back by the viewer.
    ScratchDir::Write(file, std::string("\xEF\xBB\xBF"
                                        "C:\\\xE6\x96\x87\xE6\x9B\xB8\\a.txt\r\n\r\nC:\\b.txt\r\n"));
    CStringArray paths;
    ASSERT_TRUE(ReadDocumentList(CString(file), paths));
    ASSERT_EQ(paths.GetSize(), 3);
    ASSERT_TRUE(WriteDocumentList(CString(file), paths));
    const std::wstring text = L"C:\\文書\\a.txt\r\nC:\\b.txt\r\n";  // the empty entry adds no line
    if (GetACP() == 932)
        EXPECT_EQ(ScratchDir::Read(file), Cp932(text));
    else
        EXPECT_EQ(ScratchDir::Read(file), Utf16WithMark(text));

    // One path outside code page 932 makes the whole file UTF-16LE on any system.
    paths.Add(L"C:\\가\\c.txt");
    ASSERT_TRUE(WriteDocumentList(CString(file), paths));
    EXPECT_EQ(ScratchDir::Read(file), Utf16WithMark(text + L"C:\\가\\c.txt\r\n"));
    CStringArray back;
    ASSERT_TRUE(ReadDocumentList(CString(file), back));
    EXPECT_EQ(Items(back), (std::vector<std::wstring>{L"C:\\文書\\a.txt", L"C:\\b.txt", L"C:\\가\\c.txt"}));
}

TEST(ListFile, LivesInTheWorkFolderAndIsCreatedEmpty) {
    const std::wstring work = GetWorkFolder();
    ASSERT_GT(work.size(), 14u);
    EXPECT_EQ(work.substr(work.size() - 13), L"\\Temp\\Velmora");
    EXPECT_EQ(work.find(L'/'), std::wstring::npos);

    const std::wstring list = GetSideFilePath();
    EXPECT_EQ(list, work + L"\\Recent\\Kalvo.yxd");
    EXPECT_NE(GetFileAttributesW(list.c_str()), INVALID_FILE_ATTRIBUTES);
    // An existing list is left as it is.
    ScratchDir::Write(list, std::string("C:\\kept.txt\r\n"));
    EXPECT_EQ(GetSideFilePath(), list);
    EXPECT_EQ(ScratchDir::Read(list),
              (std::vector<BYTE>{'C', ':', '\\', 'k', 'e', 'p', 't', '.', 't', 'x', 't', '\r', '\n'}));
    DeleteFileW(list.c_str());
}

TEST(ListOperations, CountedHelpers) {
    EXPECT_EQ(RemoveDuplicateLines({L"b", L"a", L"b", L"", L"B", L""}),
              (std::vector<std::wstring>{L"b", L"a", L"", L"B"}));

    CStringArray a;
    for (const wchar_t* s : {L"b", L"a", L"b", L"c", L"a"}) a.Add(s);
    RemoveDuplicatesCounted(a);
    EXPECT_EQ(Items(a), (std::vector<std::wstring>{L"b", L"a", L"c"}));
    SortStringsCounted(a);
    EXPECT_EQ(Items(a), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    ReverseStringsCounted(a);
    EXPECT_EQ(Items(a), (std::vector<std::wstring>{L"c", L"b", L"a"}));

    EXPECT_EQ(SortUniqueLines(L"b\r\na\r\nb\r\n").str(), L"a\r\nb\r\n");
    EXPECT_EQ(SortUniqueLines(L"b\r\n\r\na").str(), L"\r\na\r\nb\r\n");

    // Many items: the same results with the progress display running.
    CStringArray many;
    for (int i = 2999; i >= 0; --i) {
        CString s;
        s.Format(L"%05d", i % 1500);
        many.Add(s);
    }
    RemoveDuplicatesCounted(many);
    ASSERT_EQ(many.GetSize(), 1500);
    SortStringsCounted(many);
    EXPECT_EQ(many[0], CString(L"00000"));
    EXPECT_EQ(many[1499], CString(L"01499"));
}

}  // namespace
