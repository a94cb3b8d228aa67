// test-link: velcore variant_locks_flag
// The page comparison: the quick test on two texts, the split into lines, and the saved texts
// of a comparison in a folder whose name the command processor would misread.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "classlib/Handles.h"
#include "foundation/TextFile.h"
#include "services/update/PageCompare.h"
#include "tests/support/ScratchDir.h"

namespace {

TEST(PageCompare, PagesEqualIgnoresEmptyLinesAndHttpsAgainstHttp) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool equal;
    } const cases[] = {
        {L"a\r\nb\r\n", L"a\r\nb\r\n", true},
        {L"a\r\n\r\n\r\nb", L"a\r\nb\r\n", true},
        {L"<a href=\"https://h/\">", L"<a href=\"http://h/\">", true},
        {L"<a href=\"HTTPS://h/\">", L"<a href=\"http://h/\">", true},
        {L"", L"\r\n\r\n", true},
        {L"a\r\nb", L"a\r\nc", false},
        {L"a\nb", L"a\r\nb", false},  // only CR LF ends a line
        {L"a b", L"a  b", false},
        {L"x", L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(PagesEqual(c.a, c.b), c.equal) << c.a << L" | " << c.b;
}

TEST(PageCompare, HtmlToLinesBreaksBetweenTags) {
    EXPECT_EQ(HtmlToLines(L"<DIV><span>x</SPAN></div><img src=a/><p>f();g()</p>"),
              L"<DIV>\r\n<span>x</span>\r\n</div>\r\n<img src=a/>\r\n<p>f();\r\ng()</p>");
    EXPECT_EQ(NonEmptyLines(L"\r\n\"a\r\n\r\nb\"\r\n"), L"\"a\r\nb\"\r\n");
}

TEST(PageCompare, SavedTextsInAFolderWithCommandCharacters) {
    ScratchDir base(L"compare");
    const std::wstring folder = base / L"a b&c (x) ^%TEMP%";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));

    // Equal once split into lines and cleaned: "no update", no comparison run.
    EXPECT_TRUE(ComparePagesIn(folder, L"<div>a</div>\r\n\r\n", L"<div>a</div>"));

    EXPECT_FALSE(ComparePagesIn(folder, L"<li>old</li>", L"<li>new</li>\u65e5"));
    WIN32_FIND_DATAW fd;
    UniqueFindFile h(FindFirstFileW((folder + L"\\*_02o.txt").c_str(), &fd));
    ASSERT_NE(h.get(), INVALID_HANDLE_VALUE);
    h.reset();
    const std::wstring stem = folder + L"\\" + std::wstring(fd.cFileName).substr(0, 7);
    EXPECT_EQ(ReadTextFile((stem + L"o.txt").c_str()), L"<li>old</li>\r\n");
    EXPECT_EQ(ReadTextFile((stem + L"n.txt").c_str()), L"<li>new</li>\r\n\u65e5\r\n");
    EXPECT_EQ(ReadTextFile((stem + L"n.utf_8.txt").c_str()), L"<li>new</li>\r\n\u65e5");
    EXPECT_EQ(ReadTextFile((stem + L"n.utf16.txt").c_str()), L"<li>new</li>\r\n\u65e5");
    EXPECT_EQ(ScratchDir::Read(stem + L"n.utf_8.txt").front(), '<');  // no mark
    // The System folder's fc.exe got both paths whole, each as one argument.
    EXPECT_EQ(ReadTextFile((stem + L"_.txt").c_str()),
              L"fc\r\n/U\r\n" + stem + L"o.txt\r\n" + stem + L"n.txt\r\n");
}

// fc.exe inherits the answer file and nothing else: a file the program holds open with an
// inheritable handle is free again as soon as the program closes it after the comparison.
TEST(PageCompare, TheComparisonKeepsNoFileOfTheProgramOpen) {
    ScratchDir dir(L"compare_held");
    const std::wstring a = dir / L"a.txt", b = dir / L"b.txt", held = dir / L"held.txt";
    ScratchDir::Write(a, "a\r\n");
    ScratchDir::Write(b, "b\r\n");
    for (int round = 0; round < 3; ++round) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        UniqueFile mine(CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(mine.valid());
        // A fresh answer file each round: the last round's fc.exe may hold its own a moment longer.
        const std::wstring answer = dir / (L"answer" + std::to_wstring(round) + L".txt");
        ASSERT_TRUE(RunFileCompare(a, b, answer)) << "round " << round << ", error " << GetLastError();
        mine.reset();
        UniqueFile exclusive(
            CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_TRUE(exclusive.valid()) << "round " << round << ", error " << GetLastError();
    }
    // The answer still reached its file.
    EXPECT_EQ(ReadTextFile((dir / L"answer2.txt").c_str()), L"fc\r\n/U\r\n" + a + L"\r\n" + b + L"\r\n");
}

}  // namespace
