// test-link: velcore variant_locks_flag
// Numbered names of earlier page copies and their rotation.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "classlib/Handles.h"
#include "services/update/PageCopies.h"
#include "tests/support/ScratchDir.h"

namespace {

TEST(PageCopies, NextNumberedNameWithAndWithoutExtension) {
    ScratchDir dir(L"numbered");
    const std::wstring page = dir / L"_.htm", bare = dir / L"page";
    EXPECT_EQ(NextNumberedName(page, FALSE), page);  // missing: its own answer
    EXPECT_EQ(NextNumberedName(page, TRUE), dir / L"_.000.htm");
    ScratchDir::Write(page, "x");
    EXPECT_EQ(NextNumberedName(page, FALSE), dir / L"_.000.htm");
    ScratchDir::Write(dir / L"_.000.htm", "x");
    ScratchDir::Write(dir / L"_.001.htm", "x");
    EXPECT_EQ(NextNumberedName(page, FALSE), dir / L"_.002.htm");
    EXPECT_EQ(NextNumberedName(bare, TRUE), dir / L"page.000");
    ScratchDir::Write(dir / L"page.000", "x");
    EXPECT_EQ(NextNumberedName(bare, TRUE), dir / L"page.001");
}

TEST(PageCopies, RotationMovesTheCopyAside) {
    ScratchDir dir(L"rotate");
    const std::wstring page = dir / L"_.htm";
    EXPECT_FALSE(RotatePreviousCopy(page));
    ScratchDir::Write(page, "first");
    EXPECT_TRUE(RotatePreviousCopy(page));
    ScratchDir::Write(page, "second");
    EXPECT_TRUE(RotatePreviousCopy(page));
    EXPECT_FALSE(ScratchDir::Exists(page));
    EXPECT_EQ(ScratchDir::Read(dir / L"_.000.htm"), std::vector<BYTE>({'f', 'i', 'r', 's', 't'}));
    EXPECT_EQ(ScratchDir::Read(dir / L"_.001.htm"), std::vector<BYTE>({'s', 'e', 'c', 'o', 'n', 'd'}));
}

// After a thousand starts every number is taken: the name answers itself, and the rotation makes
// room by dropping the oldest copies, so the newest previous copy still moves aside.
TEST(PageCopies, AllNamesTakenPrunesTheOldest) {
    ScratchDir dir(L"allnames");
    const std::wstring page = dir / L"_.htm";
    FILETIME t{};
    SYSTEMTIME st{2020, 1, 0, 1, 0, 0, 0, 0};
    SystemTimeToFileTime(&st, &t);
    for (int n = 0; n < 1000; ++n) {
        wchar_t name[16];
        swprintf(name, 16, L"_.%03d.htm", n);
        // Copy 500 is the oldest, then 501, ...: numbers wrap around after pruning.
        ULARGE_INTEGER when{{t.dwLowDateTime, t.dwHighDateTime}};
        when.QuadPart += static_cast<ULONGLONG>((n + 500) % 1000) * 10000000ull;
        const FILETIME written{when.LowPart, when.HighPart};
        const std::wstring path = dir / name;
        UniqueFile h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_NE(h.get(), INVALID_HANDLE_VALUE);
        DWORD put = 0;
        WriteFile(h.get(), "old", 3, &put, nullptr);
        SetFileTime(h.get(), nullptr, nullptr, &written);
        h.reset();
    }
    EXPECT_EQ(NextNumberedName(page, TRUE), page);

    ScratchDir::Write(page, "newest");
    EXPECT_TRUE(RotatePreviousCopy(page));
    EXPECT_FALSE(ScratchDir::Exists(page));
    // The hundred oldest (500..599) went; the first free number took the copy.
    EXPECT_EQ(ScratchDir::Read(dir / L"_.500.htm"), std::vector<BYTE>({'n', 'e', 'w', 'e', 's', 't'}));
    EXPECT_FALSE(ScratchDir::Exists(dir / L"_.501.htm"));
    EXPECT_FALSE(ScratchDir::Exists(dir / L"_.599.htm"));
    EXPECT_TRUE(ScratchDir::Exists(dir / L"_.499.htm"));
    EXPECT_TRUE(ScratchDir::Exists(dir / L"_.600.htm"));
    EXPECT_EQ(NextNumberedName(page, TRUE), dir / L"_.501.htm");
}

}  // namespace
