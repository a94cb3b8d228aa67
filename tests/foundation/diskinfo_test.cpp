// test-link: velcore variant_locks_flag
// Drive information: the root each query asks about, the queries' answers on the prefix's own
// drive and on a path without a root, the type names and the lines of the drive list.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "foundation/DiskInfo.h"

// A default DiskInfo has no path, so every query fails and the getters give zero or empty. The
// type text is padded to 12 characters, and a size is a six-wide number followed by two spaces.
TEST(DiskInfo, WithoutAPathNothingIsQueried) {
    DiskInfo d;
    EXPECT_FALSE(d.QueryType());
    EXPECT_FALSE(d.QueryVolume());
    EXPECT_FALSE(d.QueryFreeSpace());
    EXPECT_EQ(0u, d.GetType());
    EXPECT_EQ(std::wstring(L"UNKNOWN     "), d.GetTypeText().str());
    EXPECT_EQ(std::wstring(), d.GetVolumeName().str());
    EXPECT_EQ(std::wstring(), d.GetFileSystem().str());
    EXPECT_EQ(0u, d.GetSerial());
    EXPECT_EQ(std::wstring(L"     0  "), d.GetFreeText().str());
    EXPECT_EQ(std::wstring(L"     0  "), d.GetTotalText().str());
    EXPECT_EQ(0u, d.GetFreeBytes());
    EXPECT_EQ(0u, d.GetTotalBytes());
}

TEST(DiskInfo, RootOfAPath) {
    const struct {
        const wchar_t* path;
        const wchar_t* root;
    } cases[] = {
        {L"C:\\Windows\\x.txt", L"C:\\"},
        {L"C:\\", L"C:\\"},
        {L"d:", L"d:\\"},
        {L"C:rel\\x", L"C:\\"},
        {L"\\\\server\\share\\dir\\x", L"\\\\server\\share\\"},
        {L"\\\\server\\share\\", L"\\\\server\\share\\"},
        {L"\\\\server", L"?:\\"},
        {L"sub\\x.txt", L"?:\\"},
        {L"x.txt", L"?:\\"},
    };
    // A drive-relative path such as C:rel gives C:\, a UNC path keeps \\server\share\, and
    // anything without a drive or share gives ?:\.
    for (const auto& c : cases) EXPECT_EQ(std::wstring(c.root), DiskInfo::RootOf(c.path).str()) << c.path;
}

TEST(DiskInfo, QueriesOfTheSystemDrive) {
    // Constructing with a path already fills type, volume and space, as the getters are read here
    // without a query call.
    DiskInfo d(L"C:\\Windows\\x.txt");
    EXPECT_EQ(std::wstring(L"C:\\Windows\\x.txt"), d.GetPath().str());
    EXPECT_EQ(static_cast<UINT>(DRIVE_FIXED), d.GetType());
    EXPECT_EQ(std::wstring(L"FIXED       "), d.GetTypeText().str());

    wchar_t volume[MAX_PATH + 1] = {}, fs[MAX_PATH + 1] = {};
    DWORD serial = 0, maxLen = 0, flags = 0;
    // The expected values come from the system calls on the same root.
    ASSERT_TRUE(GetVolumeInformationW(L"C:\\", volume, MAX_PATH, &serial, &maxLen, &flags, fs, MAX_PATH));
    EXPECT_EQ(std::wstring(volume), d.GetVolumeName().str());
    EXPECT_EQ(std::wstring(fs), d.GetFileSystem().str());
    EXPECT_EQ(serial, d.GetSerial());

    ULARGE_INTEGER freeToCaller{}, total{}, totalFree{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\", &freeToCaller, &total, &totalFree));
    EXPECT_TRUE(d.QueryFreeSpace());
    // Only the total is compared exactly; the free space can change between the two calls.
    EXPECT_EQ(total.QuadPart, d.GetTotalBytes());
    EXPECT_GT(d.GetTotalBytes(), 0u);
    EXPECT_LE(d.GetFreeBytes(), d.GetTotalBytes());

    // The serial number stays the last volume query's until the volume is asked again.
    EXPECT_TRUE(d.SetPath(L"sub\\x.txt"));
    EXPECT_EQ(serial, d.GetSerial());
    // The failed volume query clears the serial to 0.
    EXPECT_FALSE(d.QueryVolume());
    EXPECT_EQ(0u, d.GetSerial());
}

TEST(DiskInfo, APathWithoutARootHasATypeButNoVolumeOrSpace) {
    DiskInfo d(L"C:\\");
    // These asserts make sure there are earlier values for the rootless query to clear.
    ASSERT_GT(d.GetTotalBytes(), 0u);
    ASSERT_FALSE(d.GetFileSystem().IsEmpty());
    EXPECT_TRUE(d.QueryType(L"sub\\x.txt"));
    // A rootless path gives DRIVE_NO_ROOT_DIR, so the volume and space queries that follow fail
    // and reset their fields.
    EXPECT_EQ(static_cast<UINT>(DRIVE_NO_ROOT_DIR), d.GetType());
    EXPECT_FALSE(d.QueryVolume());
    EXPECT_FALSE(d.QueryFreeSpace());
    EXPECT_EQ(std::wstring(), d.GetFileSystem().str());
    EXPECT_EQ(std::wstring(), d.GetVolumeName().str());
    EXPECT_EQ(0u, d.GetTotalBytes());
    EXPECT_EQ(0u, d.GetFreeBytes());
    EXPECT_EQ(std::wstring(L"NO_ROOT_DIR "), d.GetTypeText().str());
}

TEST(DiskInfo, TypeNames) {
    const wchar_t* const names[] = {L"UNKNOWN     ", L"NO_ROOT_DIR ", L"REMOVABLE   ",
                                    L"FIXED       ", L"REMOTE      ", L"CDROM       ",
                                    L"RAMDISK     ", L"??????????  ", L"??????????  "};
    // The numbers 0 to 6 have names, while 7 and the largest UINT fall back to question marks;
    // every name is 12 characters long.
    const UINT types[] = {0, 1, 2, 3, 4, 5, 6, 7, 0xFFFFFFFF};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(std::wstring(names[i]), DiskInfo::TypeText(types[i]).str()) << types[i];
        EXPECT_EQ(12, DiskInfo::TypeText(types[i]).GetLength());
    }
}

// A size moves to the next unit only above 1024 of the current one: 1024 stays bytes, 1025 becomes
// 1.00 KB, and 1 MB exactly shows as 1024.00 KB.
TEST(DiskInfo, DriveLinesWriteSizesInAnEightCharacterColumn) {
    const struct {
        ULONGLONG freeBytes, totalBytes;
        const wchar_t* line;
    } cases[] = {
        {1024, 1025, L"C:\\    1024  B   1.00 KB NTFS     System               FIXED       "},
        {0, 1ull << 20, L"C:\\       0  B 1024.00 KB NTFS     System               FIXED       "},
        {(1ull << 20) + 1, 3ull << 30,
         L"C:\\    1.00 MB   3.00 GB NTFS     System               FIXED       "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.line),
                  DiskInfo::DriveLine(L"C:\\", c.freeBytes, c.totalBytes, L"NTFS", L"System", L"FIXED       ")
                      .str());
}

TEST(DiskInfo, ListDrivesHasALinePerDrive) {
    CStringArray lines;
    lines.Add(L"left over");
    EXPECT_TRUE(DiskInfo::ListDrives(lines));
    // The mask keeps the low 30 drive bits, and the loop counts those set.
    const DWORD mask = GetLogicalDrives() & ((1u << 30) - 1);
    int drives = 0;
    for (int i = 0; i < 30; ++i) drives += (mask >> i) & 1;
    // An equal count shows ListDrives replaced the "left over" line instead of appending to it.
    ASSERT_EQ(drives, static_cast<int>(lines.GetSize()));
    bool sawC = false;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        const std::wstring line = lines[i].str();
        // rfind with position 0 tests whether the line starts with the C: root.
        if (line.rfind(L"C:\\  ", 0) != 0) continue;
        sawC = true;
        // The free column moves while other programs write; the columns after it do not.
        DiskInfo c(L"C:\\");
        const std::wstring want = DiskInfo::DriveLine(L"C:\\", c.GetFreeBytes(), c.GetTotalBytes(),
                                                      c.GetFileSystem(), c.GetVolumeName(), L"FIXED       ")
                                      .str();
        ASSERT_EQ(want.size(), line.size());
        // The first 15 characters hold the root and the free column with its unit, which other
        // programs can change.
        EXPECT_EQ(want.substr(15), line.substr(15));
    }
    EXPECT_TRUE(sawC);
}
