/*
 * Tests two status readers: F_Stat, which asks a stat function for a path's size, times and mode,
 * and F_Attribute, which reads a path's attribute bits once, when it is constructed. F_Stat takes
 * the stat function as a constructor argument, so RefusedStat can inject a refusal. After a
 * failure every getter reads zero, and only an EINVAL refusal makes it ask the platform instead.
 * F_Attribute normalises separators and trailing slashes before reading, and its Set, Clear and
 * MakeWritable work from the bits read at construction, not from the file's current bits.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "classlib/Handles.h"
#include "foundation/FileStat.h"
#include "tests/foundation/ScratchDir.h"

namespace {

// A folder of its own under the temporary folder, with one 5-byte file and one subfolder.
class FileStatTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ScratchDir::IsDir(dir_));
        ASSERT_TRUE(CreateDirectoryW(sub_.c_str(), nullptr));
        WriteFile5(file_);
    }
    static void WriteFile5(const std::wstring& path) {
        UniqueFile h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE(INVALID_HANDLE_VALUE, h.get());
        DWORD written = 0;
        WriteFile(h.get(), "12345", 5, &written, nullptr);
        h.reset();
        ASSERT_EQ(5u, written);
    }
    static std::wstring WithSlashes(std::wstring p) {
        for (auto& c : p) {
            if (c == L'\\') c = L'/';
        }
        return p;
    }
    static DWORD AttributesOf(const std::wstring& p) { return GetFileAttributesW(p.c_str()); }

    ScratchDir scratch_{L"filestat"};
    // scratch_ is declared first, so it exists before dir_ copies its path.
    const std::wstring dir_ = scratch_.path();
    // An apostrophe, a space and a non-ASCII file name put the wide-character path handling to
    // use.
    const std::wstring sub_ = dir_ + L"\\'s x";
    const std::wstring file_ = sub_ + L"\\文書.txt";
};

// Stands in for a run time that refuses the path with the given error number.
template <int Err>
int RefusingStat(const wchar_t*, struct _stat64* st) {
    // Written before the refusal, so any copy of it would show up as a size of 99 instead of 0.
    st->st_size = 99;  // a refusal must not leave anything behind
    errno = Err;
    return -1;
}

template <int Err>
class RefusedStat : public F_Stat {
public:
    explicit RefusedStat(const wchar_t* path) : F_Stat(path, &RefusingStat<Err>) {}
};

void ExpectZeros(const F_Stat& s) {
    EXPECT_TRUE(s.Failed());
    EXPECT_EQ(0, s.GetSize());
    EXPECT_EQ(0, s.GetATime());
    EXPECT_EQ(0, s.GetMTime());
    EXPECT_EQ(0, s.GetCTime());
    EXPECT_EQ(0, s.GetMode());
    EXPECT_FALSE(s.IsFile());
    EXPECT_FALSE(s.IsFolder());
}

}  // namespace

TEST_F(FileStatTest, StatOfFileAndFolder) {
    const __time64_t now = _time64(nullptr);
    F_Stat file(file_.c_str());
    EXPECT_FALSE(file.Failed());
    EXPECT_EQ(5, file.GetSize());
    EXPECT_TRUE(file.IsFile());
    EXPECT_FALSE(file.IsFolder());
    // Allows two minutes either way for clock and file-system granularity.
    EXPECT_LE(std::llabs(file.GetMTime() - now), 120);
    EXPECT_LE(std::llabs(file.GetCTime() - now), 120);

    // Checks both the subfolder and the scratch folder itself.
    for (const std::wstring& p : {sub_, dir_}) {
        F_Stat folder(p.c_str());
        EXPECT_FALSE(folder.Failed());
        EXPECT_TRUE(folder.IsFolder());
        EXPECT_FALSE(folder.IsFile());
    }
}

TEST_F(FileStatTest, StatOfMissingNullAndEmptyPathsFailsWithZeros) {
    const std::wstring missing = dir_ + L"\\missing.txt";
    ExpectZeros(F_Stat(missing.c_str()));
    // Null and empty paths fail just like a missing one, with every field zero.
    ExpectZeros(F_Stat(nullptr));
    ExpectZeros(F_Stat(L""));
}

// When the run time rejects the argument itself, the platform's status is asked instead.
TEST_F(FileStatTest, RejectedArgumentFallsBackToThePlatformStatus) {
    F_Stat direct(file_.c_str());
    RefusedStat<EINVAL> file(file_.c_str());
    EXPECT_FALSE(file.Failed());
    EXPECT_EQ(5, file.GetSize());
    EXPECT_EQ(direct.GetMTime(), file.GetMTime());
    EXPECT_EQ(direct.GetCTime(), file.GetCTime());
    EXPECT_EQ(0x8000, file.GetMode());  // the kind alone, no permission bits
    EXPECT_TRUE(file.IsFile());

    // The fallback accepts a folder written with a trailing separator.
    RefusedStat<EINVAL> folder((sub_ + L"\\").c_str());
    EXPECT_FALSE(folder.Failed());
    EXPECT_EQ(0x4000, folder.GetMode());
    EXPECT_TRUE(folder.IsFolder());

    // The fallback also fails with zeros on a missing file.
    ExpectZeros(RefusedStat<EINVAL>((dir_ + L"\\missing.txt").c_str()));
}

TEST_F(FileStatTest, OtherRefusalsGetNoSecondTry) {
    // Not-found and access-denied are taken as final, with no fallback.
    ExpectZeros(RefusedStat<ENOENT>(file_.c_str()));
    ExpectZeros(RefusedStat<EACCES>(file_.c_str()));
}

TEST_F(FileStatTest, AttributeReadsThroughNormalisedPath) {
    // Back and forward slashes, with or without trailing separators, all normalise to file_.
    const std::wstring forms[] = {file_, WithSlashes(file_), file_ + L"\\", WithSlashes(file_) + L"//"};
    for (const std::wstring& form : forms) {
        F_Attribute a(form);
        EXPECT_FALSE(a.IsMissing()) << testing::PrintToString(form);
        EXPECT_EQ(file_, a.GetPath()) << testing::PrintToString(form);
        EXPECT_EQ(AttributesOf(file_), a.Get());
        EXPECT_EQ(0u, a.Has(FILE_ATTRIBUTE_DIRECTORY));
    }
    F_Attribute folder(sub_ + L"/");
    EXPECT_EQ(sub_, folder.GetPath());
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), folder.Has(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_F(FileStatTest, AttributeOfMissingNullOrEmptyPathChangesNothing) {
    const std::wstring missing = dir_ + L"\\missing.txt";
    F_Attribute byString(missing);
    // The cast picks the pointer constructor for null.
    F_Attribute byNull(static_cast<const wchar_t*>(nullptr));
    F_Attribute byEmpty(L"");
    for (F_Attribute* a : {&byString, &byNull, &byEmpty}) {
        EXPECT_TRUE(a->IsMissing());
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, a->Get());
        // A missing path keeps no path, and each change then fails without writing anything.
        EXPECT_EQ(L"", a->GetPath());
        EXPECT_FALSE(a->Set(FILE_ATTRIBUTE_HIDDEN));
        EXPECT_FALSE(a->Clear(FILE_ATTRIBUTE_READONLY));
        EXPECT_FALSE(a->MakeWritable());
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, AttributesOf(missing));
}

// Set and Clear compute from the bits read at construction: a second call replaces the first.
TEST_F(FileStatTest, SetCallsDoNotAddUp) {
    const DWORD before = AttributesOf(file_);
    F_Attribute a(file_);
    EXPECT_TRUE(a.Set(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(before | FILE_ATTRIBUTE_READONLY, AttributesOf(file_));
    EXPECT_TRUE(a.Set(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(before | FILE_ATTRIBUTE_HIDDEN, AttributesOf(file_));
    // Get still returns the bits read at construction, even after two changes.
    EXPECT_EQ(before, a.Get());
}

TEST_F(FileStatTest, MakeWritableClearsOnlyWhenABitWasSet) {
    ASSERT_TRUE(SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    {
        F_Attribute a(file_);
        EXPECT_TRUE(a.MakeWritable());
        EXPECT_EQ(0u, AttributesOf(file_) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    }
    // Bits read as clear: the file is not touched, even when it changed since.
    F_Attribute clean(file_);
    ASSERT_TRUE(SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_READONLY));
    // clean read both bits as clear, so it returns TRUE without writing, and the read-only bit set
    // since then stays.
    EXPECT_TRUE(clean.MakeWritable());
    EXPECT_TRUE(clean.ClearIfSet(FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY), AttributesOf(file_) & FILE_ATTRIBUTE_READONLY);
}
