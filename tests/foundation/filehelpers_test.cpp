// The library's CString-family file and text helpers: file times, sizes and attributes,
// separators, the long path and the temporary folder, deletion at exit, integer texts, joining
// and the CSV readers' names for splitting and unquoting.
// test-link: velcore variant_locks_kernel
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "classlib/Handles.h"
#include "classlib/CArchive.h"
#include "classlib/CFile.h"
#include "foundation/DeleteList.h"
#include "foundation/Escape.h"
#include "foundation/FileStat.h"
#include "foundation/FileTimes.h"
#include "foundation/Folders.h"
#include "foundation/NumText.h"
#include "foundation/Paths.h"
#include "foundation/Split.h"
#include "foundation/TextFile.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RetryPause.h"

namespace {

using Bytes = std::vector<BYTE>;

// Joins the two halves of a FILETIME into one count of 100 ns ticks, so times can be compared and
// added as plain integers.
ULONGLONG Ticks(const FILETIME& ft) {
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
FILETIME FromTicks(ULONGLONG t) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
}
// A file time counts 100 ns ticks, ten million to the second.
constexpr ULONGLONG kTicksPerSecond = 10000000ULL;
constexpr ULONGLONG kEpochTicks = 116444736000000000ULL;  // 1970-01-01 as a file time
// Turns seconds since 1970 into ticks. For example, kWhole = 1600000000 gives 116444736000000000 +
// 16000000000000000 = 132444736000000000.
ULONGLONG TicksOfSeconds(__time64_t t) { return kEpochTicks + static_cast<ULONGLONG>(t) * kTicksPerSecond; }

struct Times {
    ULONGLONG created, accessed, modified;
};
Times TimesOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA d = {};
    // A missing path gives all zeros, which no real time equals, so the comparison fails visibly.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return {0, 0, 0};
    return {Ticks(d.ftCreationTime), Ticks(d.ftLastAccessTime), Ticks(d.ftLastWriteTime)};
}
void SetTimes(const std::wstring& path, ULONGLONG accessed, ULONGLONG modified) {
    // Write-attributes access is enough for SetFileTime, and backup semantics lets the same call
    // open the folder case too.
    UniqueFile h(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, h.get());
    FILETIME a = FromTicks(accessed), m = FromTicks(modified);
    // A null creation time leaves that time unchanged, so the tests can check that the code under
    // test keeps it too.
    ASSERT_TRUE(SetFileTime(h.get(), nullptr, &a, &m));
    h.reset();
}

// 2020-09-13 12:26:40 UTC and a fraction of a second.
constexpr __time64_t kWhole = 1600000000;
// The odd ticks after the whole second, 0.1234567 s here, show whether a time was copied exactly
// or cut to whole seconds.
const ULONGLONG kModified = TicksOfSeconds(kWhole) + 1234567;
// One day (86400 s) before kModified, with a different fraction, so the access and modification
// times cannot be mistaken for each other.
const ULONGLONG kOldAccess = TicksOfSeconds(kWhole - 86400) + 7654321;

class ExtFiles : public ::testing::Test {
protected:
    ScratchDir m_dir{L"filehelpers"};
    std::wstring Put(const std::wstring& name, const Bytes& bytes) {
        std::wstring path = m_dir / name;
        ScratchDir::Write(path, bytes);
        return path;
    }
};

// ---- file times ------------------------------------------------------------------------------

TEST_F(ExtFiles, TouchFileSetsOnlyTheAccessTime) {
    const std::wstring plain = Put(L"plain.emf", {1, 2, 3});
    const std::wstring readOnly = Put(L"readonly.emf", {1, 2, 3});
    const std::wstring folder = m_dir / L"sub";
    CreateDirectoryW(folder.c_str(), nullptr);
    // The same checks run on a plain file, a read-only file and a folder.
    for (const std::wstring& path : {plain, readOnly, folder}) {
        SetTimes(path, kOldAccess, kModified);
        if (path == readOnly) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        const Times before = TimesOf(path);

        const __time64_t from = _time64(nullptr);
        // Zero means the current time. The access time must land between one second before and two
        // seconds after the call, while the creation and modification times stay as they were.
        ASSERT_TRUE(TouchFile(path.c_str(), 0));
        const __time64_t to = _time64(nullptr);
        Times after = TimesOf(path);
        EXPECT_EQ(kModified, after.modified);
        EXPECT_EQ(before.created, after.created);
        EXPECT_GE(after.accessed, TicksOfSeconds(from - 1));
        EXPECT_LT(after.accessed, TicksOfSeconds(to + 2));

        // An explicit time, here an hour after kWhole, is set exactly in whole seconds.
        ASSERT_TRUE(TouchFile(path.c_str(), kWhole + 3600));
        after = TimesOf(path);
        EXPECT_EQ(TicksOfSeconds(kWhole + 3600), after.accessed);
        EXPECT_EQ(kModified, after.modified);
        // The read-only bit stays where it was set and is not added anywhere else.
        EXPECT_EQ(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY,
                  path == readOnly ? DWORD{FILE_ATTRIBUTE_READONLY} : DWORD{0});
    }
    EXPECT_FALSE(TouchFile((m_dir / L"missing.emf").c_str(), 0));
}

// A file already read within the second it is touched to keeps its time (a thumbnail touches its
// picture every time it is drawn); one from before that second is set to it.
TEST_F(ExtFiles, TouchFileLeavesATimeWithinTheSameSecond) {
    const std::wstring path = Put(L"seen.emf", {1});
    const ULONGLONG second = TicksOfSeconds(kWhole);
    // Each row gives the access time before and after touching to kWhole. Any time in [second,
    // second + 9999999] ticks is kept: for example, second + 5000000, half a second in, stays. One
    // tick earlier, the next second and the old access time all become second.
    const struct {
        ULONGLONG before, after;
    } cases[] = {
        {second, second},     {second + 5000000, second + 5000000}, {second + 9999999, second + 9999999},
        {second - 1, second}, {second + 10000000, second},          {kOldAccess, second},
    };
    for (const auto& c : cases) {
        SetTimes(path, c.before, kModified);
        ASSERT_TRUE(TouchFile(path.c_str(), kWhole));
        EXPECT_EQ(c.after, TimesOf(path).accessed) << c.before - second;
        EXPECT_EQ(kModified, TimesOf(path).modified);
    }
}

TEST_F(ExtFiles, CopyModifiedTimeInWholeSeconds) {
    const std::wstring source = Put(L"doc.txt", {'a'});
    const std::wstring target = Put(L"doc.emf", {'b'});
    const std::wstring missing = m_dir / L"missing.txt";
    const ULONGLONG targetModified = TicksOfSeconds(kWhole + 500) + 42;
    SetTimes(source, kOldAccess, kModified);
    SetTimes(target, kOldAccess, targetModified);

    // The first argument receives the time and the second supplies it. With either file missing,
    // both functions fail and neither file is changed or created.
    EXPECT_FALSE(CopyModifiedTime(target.c_str(), missing.c_str()));
    EXPECT_FALSE(CopyModifiedTimeChecked(target.c_str(), missing.c_str()));
    EXPECT_EQ(targetModified, TimesOf(target).modified);
    EXPECT_FALSE(CopyModifiedTime(missing.c_str(), source.c_str()));
    EXPECT_FALSE(CopyModifiedTimeChecked(missing.c_str(), source.c_str()));
    EXPECT_FALSE(ScratchDir::Exists(missing));

    // The target gets the source's modification time cut to whole seconds: kModified, kWhole plus
    // 0.1234567 s, becomes exactly kWhole. The target's access time and the source are left alone.
    EXPECT_TRUE(CopyModifiedTime(target.c_str(), source.c_str()));
    EXPECT_EQ(TicksOfSeconds(kWhole), TimesOf(target).modified);
    EXPECT_EQ(kOldAccess, TimesOf(target).accessed);
    EXPECT_EQ(kModified, TimesOf(source).modified);

    // Reset so that the checked variant has to change the time itself.
    SetTimes(target, kOldAccess, targetModified);
    EXPECT_TRUE(CopyModifiedTimeChecked(target.c_str(), source.c_str()));
    EXPECT_EQ(TicksOfSeconds(kWhole), TimesOf(target).modified);
}

TEST_F(ExtFiles, StatusShortcuts) {
    const std::wstring file = Put(L"five.bin", {1, 2, 3, 4, 5});
    SetTimes(file, kOldAccess, kModified);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN);
    const std::wstring missing = m_dir / L"missing.bin";

    // Seconds since 1970 with the fraction dropped, so kModified gives kWhole.
    EXPECT_EQ(kWhole, GetFileMTime(file.c_str()));
    EXPECT_EQ(5, GetFileSizeOf(file.c_str()));
    EXPECT_EQ(DWORD{FILE_ATTRIBUTE_HIDDEN},
              GetPathAttributes(file.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(0, GetFileMTime(missing.c_str()));
    EXPECT_EQ(0, GetFileSizeOf(missing.c_str()));
    // A missing path gives 0 from all three, not INVALID_FILE_ATTRIBUTES.
    EXPECT_EQ(DWORD{0}, GetPathAttributes(missing.c_str()));
    // A folder written with its trailing separator.
    EXPECT_NE(DWORD{0}, GetPathAttributes((m_dir.path() + L"\\").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

// ---- paths ---------------------------------------------------------------------------------

TEST(ExtPaths, Separators) {
    // Each row holds the input, then the results of AddLastSeparator, RemoveLastSeparator and
    // RemoveFirstSeparator. Forward slashes count as separators, only one of a doubled pair is
    // removed, and a UNC path loses one of its two leading backslashes.
    struct {
        const wchar_t *in, *added, *removed, *removedFirst;
    } cases[] = {
        {L"", L"", L"", L""},
        {L"C:\\a", L"C:\\a\\", L"C:\\a", L"C:\\a"},
        {L"C:\\a\\\\", L"C:\\a\\\\", L"C:\\a\\", L"C:\\a\\\\"},
        {L"C:/a/", L"C:/a/", L"C:/a", L"C:/a/"},
        {L"\\\\srv\\x", L"\\\\srv\\x\\", L"\\\\srv\\x", L"\\srv\\x"},
        {L"/x", L"/x\\", L"/x", L"x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CString(c.added), AddLastSeparator(c.in, L'\\'))
            << testing::PrintToString(std::wstring(c.in));
        EXPECT_EQ(CString(c.removed), RemoveLastSeparator(c.in));
        EXPECT_EQ(CString(c.removedFirst), RemoveFirstSeparator(c.in));
    }
    // The second argument chooses which character is added.
    EXPECT_EQ(CString(L"a/"), AddLastSeparator(L"a", L'/'));
}

TEST_F(ExtFiles, Extensions) {
    // Works on the text alone, with no file at that path, and lowers the case.
    EXPECT_EQ(CString(L"csv"), GetExtensionLower(L"C:\\x\\Data.CSV"));
    const std::wstring path = Put(L"Data.CSV", {});
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    // Through the archive's file, the extension keeps its case as it is on disk.
    EXPECT_EQ(CString(L"CSV"), ArchiveFileExtension(ar));
}

class EnvVar {
public:
    // Saves the variable's value and sets the new one. The destructor puts the old value back, or
    // removes the variable if it was not set. Only the name pointer is kept, so the name must
    // outlive the object.
    EnvVar(const wchar_t* name, const std::wstring& value) : m_name(name) {
        wchar_t buf[4096] = {};
        DWORD n = GetEnvironmentVariableW(name, buf, 4096);
        // A return of zero means the variable was unset.
        m_had = n > 0 && n < 4096;
        m_old = buf;
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~EnvVar() { SetEnvironmentVariableW(m_name, m_had ? m_old.c_str() : nullptr); }

private:
    const wchar_t* m_name;
    bool m_had;
    std::wstring m_old;
};

TEST_F(ExtFiles, TempFolderKeepsTheSystemsAnswer) {
    const CString temp = GetTempFolder();
    ASSERT_FALSE(temp.IsEmpty());
    EXPECT_EQ(L'\\', temp[temp.GetLength() - 1]);
    EXPECT_TRUE(FolderExists(temp));

    // A temporary folder inside the Windows folder is kept here, unlike GetTempFolderWS.
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring inside = std::wstring(windows) + L"\\Temp";
    CreateDirectoryW(inside.c_str(), nullptr);
    // Setting both TMP and TEMP makes this the system's temporary folder, whichever of the two it
    // consults.
    EnvVar tmp(L"TMP", inside);
    EnvVar temp2(L"TEMP", inside);
    // The folder comes back as its long path with a trailing separator.
    EXPECT_EQ(CString(GetLongPath((inside + L"\\").c_str())), GetTempFolder());
    EXPECT_NE(GetTempFolder().str(), GetTempFolderWS());
}

// A folder whose path is longer than the 260 characters of a classic path buffer.
std::wstring MakeLongFolder(const std::wstring& base) {
    std::wstring path = base;
    // Each 40-character segment adds 41 characters. The loop stops at the first length of 320 or
    // more, beyond the 260 of a classic buffer.
    while (path.size() < 320) {
        path += L"\\" + std::wstring(40, L'd');
        CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr);
    }
    return path;
}

TEST_F(ExtFiles, LongPathsAreNeverCutOrLeftEmpty) {
    const std::wstring longFolder = MakeLongFolder(m_dir.path());
    ASSERT_TRUE(ScratchDir::IsDir(L"\\\\?\\" + longFolder));
    EXPECT_EQ(longFolder, GetLongPath(longFolder.c_str()).str());

    // The short form of a name comes back long.
    const std::wstring named = Put(L"a rather long file name.text", {});
    wchar_t shortName[MAX_PATH] = {};
    // Checked only where the volume made a distinct short name.
    if (GetShortPathNameW(named.c_str(), shortName, MAX_PATH) && named != shortName) {
        EXPECT_EQ(named, GetLongPath(shortName).str());
    }
    // A path without a long form is given back as it is.
    EXPECT_EQ(CString(L"Q:\\no\\such\\thing"), GetLongPath(L"Q:\\no\\such\\thing"));

    // The system gives the temporary folder within a classic buffer; its long form may not fit.
    std::wstring shortFolder(4096, L'\0');
    // The call returns the short path's length without the terminator, or 0 on failure, and the
    // string is cut to that length.
    shortFolder.resize(GetShortPathNameW(longFolder.c_str(), shortFolder.data(), 4096));
    // Skipped where short names are off, or where the short form still would not fit a classic
    // buffer.
    if (shortFolder.empty() || shortFolder.size() >= MAX_PATH - 1) GTEST_SKIP() << "no short names here";
    EnvVar tmp(L"TMP", shortFolder);
    EnvVar temp(L"TEMP", shortFolder);
    // The long form, over 320 characters, comes back whole with its separator.
    EXPECT_EQ(longFolder + L"\\", GetTempFolder().str());
}

// ---- deletion at exit ----------------------------------------------------------------------

const wchar_t kChildDirVar[] = L"VEL_DELETE_AT_EXIT_DIR";
constexpr int kFiles = 64;

std::wstring FileOf(const std::wstring& folder, int i) {
    return folder + L"\\gone" + std::to_wstring(i) + L".tmp";
}

// Runs only inside the child process that DeleteAtExitFromManyThreads starts. Every file is
// put on the list once, among many names of files that do not exist, all threads at once: an
// append lost to a race leaves its file behind.
TEST(DeleteAtExitChild, AddFromManyThreads) {
    wchar_t folder[MAX_PATH] = {};
    // The variable is set only by DeleteAtExitFromManyThreads, so in ordinary runs this test is
    // skipped.
    if (!GetEnvironmentVariableW(kChildDirVar, folder, MAX_PATH)) GTEST_SKIP() << "runs in a child process";
    // 64 files over 8 threads gives each thread eight files, one every 2000 / 8 = 250 names.
    constexpr int kThreads = 8, kNames = 2000;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &ready, dirPath = std::wstring(folder)] {
            const std::wstring none = dirPath + L"\\none\\" + std::to_wstring(t) + L"_";
            // A spin barrier: no thread starts appending until all eight are running, so the
            // appends overlap.
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            for (int k = 0; k < kNames; ++k) {
                if (k % (kNames / (kFiles / kThreads)) == 0) {
                    // k = 0, 250, ..., 1750 gives k / 250 = 0..7, so thread t adds files t, t + 8,
                    // ..., t + 56. Across the eight threads that is each of 0..63 exactly once.
                    const int i = t + kThreads * (k / (kNames / (kFiles / kThreads)));
                    DeleteAtExit(FileOf(dirPath, i).c_str());
                }
                // These paths lie in a folder that is never made, so they only lengthen the list.
                DeleteAtExit((none + std::to_wstring(k)).c_str());
            }
        });
    }
    for (auto& th : threads) th.join();
}

TEST_F(ExtFiles, DeleteAtExitFromManyThreads) {
    for (int i = 0; i < kFiles; ++i) ScratchDir::Write(FileOf(m_dir.path(), i), Bytes{1});
    const std::wstring kept = Put(L"kept.tmp", {1});

    SetEnvironmentVariableW(kChildDirVar, m_dir.path().c_str());
    // Runs this same program, filtered to the child test. The listed files are deleted when that
    // process exits.
    const int code = RunAndWait(L"\"" + ThisProgramPath() + L"\" --gtest_filter=DeleteAtExitChild.*");
    // Cleared again so that later tests in this process do not act as the child.
    SetEnvironmentVariableW(kChildDirVar, nullptr);
    EXPECT_EQ(0, code);

    int left = 0;
    for (int i = 0; i < kFiles; ++i) left += ScratchDir::Exists(FileOf(m_dir.path(), i)) ? 1 : 0;
    EXPECT_EQ(0, left);
    // kept.tmp was never put on the list, so it must survive.
    EXPECT_TRUE(ScratchDir::Exists(kept));
}

// ---- integer texts and joining -------------------------------------------------------------

TEST(ExtTexts, IntegerTexts) {
    // In radix 16 and 2, negative values give the 32-bit two's complement, for example -1 as
    // ffffffff, while radix 10 keeps the sign. The radix 1 and 99 rows pin down what out-of-range
    // radixes give.
    struct {
        int v, radix;
        const wchar_t* text;
    } ints[] = {
        {0, 10, L"0"},
        {255, 16, L"ff"},
        {-5, 10, L"-5"},
        {-1, 16, L"ffffffff"},
        {INT_MIN, 10, L"-2147483648"},
        {35, 36, L"z"},
        {5, 1, L"101"},
        {5, 99, L"5"},
        {-1, 2, L"11111111111111111111111111111111"},
    };
    for (const auto& c : ints)
        EXPECT_EQ(CString(c.text), IntToCString(c.v, c.radix)) << c.v << " r" << c.radix;

    // The 64-bit form: -1 in radix 16 is sixteen f's, and LLONG_MIN keeps its full sign and
    // digits.
    struct {
        long long v;
        int radix;
        const wchar_t* text;
    } longs[] = {
        {-1, 16, L"ffffffffffffffff"},
        {LLONG_MIN, 10, L"-9223372036854775808"},
        {1LL << 40, 10, L"1099511627776"},
        {-255, 10, L"-255"},
    };
    for (const auto& c : longs) EXPECT_EQ(CString(c.text), Int64ToCString(c.v, c.radix)) << c.v;

    // Width pads on the left: with zeros for non-negative and hex values, and with spaces for
    // negative decimals ("  -5"). A width at or below the text's length, and zero or negative
    // widths, change nothing.
    struct {
        int v, radix, width;
        const wchar_t* text;
    } padded[] = {
        {255, 16, 4, L"00ff"},       {12345, 10, 3, L"12345"}, {5, 10, 4, L"0005"}, {-5, 10, 4, L"  -5"},
        {-5, 16, 10, L"00fffffffb"}, {7, 10, 0, L"7"},         {7, 10, -3, L"7"},   {-5, 10, 2, L"-5"},
    };
    for (const auto& c : padded)
        EXPECT_EQ(CString(c.text), IntToTextPadded(c.v, c.radix, c.width)) << c.v << " w" << c.width;
}

CStringArray Items(std::initializer_list<const wchar_t*> list) {
    CStringArray out;
    for (const wchar_t* s : list) out.Add(s);
    return out;
}

TEST(ExtTexts, JoinEachEnded) {
    // Each row holds the items, the starting text of out, the separator and the expected result.
    // The separator follows an item only when out does not already end with it. So {"", "a"} from
    // empty still adds "\r\n" for the empty item, while in {"a", "", "b"} the empty item follows
    // "a\r\n" and adds nothing.
    struct {
        std::initializer_list<const wchar_t*> items;
        const wchar_t* before;
        const wchar_t* separator;
        const wchar_t* after;
    } cases[] = {
        {{L"a", L"", L"b"}, L"", L"\r\n", L"a\r\nb\r\n"},
        {{L"", L"a"}, L"", L"\r\n", L"\r\na\r\n"},
        {{L"a\r\n", L"b"}, L"", L"\r\n", L"a\r\nb\r\n"},
        {{L"a", L"b"}, L"x\r\n", L"\r\n", L"x\r\na\r\nb\r\n"},
        {{L"a", L"b"}, L"", L"", L"ab"},
        {{}, L"x", L",", L"x"},
    };
    for (const auto& c : cases) {
        CString out = c.before;
        EXPECT_TRUE(JoinEachEnded(Items(c.items), out, c.separator));
        EXPECT_EQ(CString(c.after), out) << testing::PrintToString(std::wstring(c.after));
    }
}

TEST(ExtTexts, TheExtensionsNamesForSplittingAndUnquoting) {
    CStringArray parts;
    parts.Add(L"kept");
    // Parts are appended after what the array already held. The empty middle part is kept, but the
    // trailing separator adds no empty last part.
    EXPECT_TRUE(SplitString(L"a\r\n\r\nb\r\n", parts, L"\r\n"));
    ASSERT_EQ(4, parts.GetSize());
    EXPECT_EQ(CString(L"kept"), parts[0]);
    EXPECT_EQ(CString(L"a"), parts[1]);
    EXPECT_EQ(CString(L""), parts[2]);
    EXPECT_EQ(CString(L"b"), parts[3]);
    EXPECT_EQ(CString(L""), UnquoteCsvField(L"\"\""));
    // Quotes that do not match do not make a quoted field, so the text comes back unchanged.
    EXPECT_EQ(CString(L"\"x'"), UnquoteCsvField(L"\"x'"));
}

}  // namespace
