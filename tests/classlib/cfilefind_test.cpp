// CFileFind over a small private folder tree.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "classlib/CFile.h"
#include "classlib/CFileFind.h"
#include "tests/support/ScratchDir.h"

namespace {

// Checks CFileFind's pattern matching, its stepping rules, the paths it returns and per-entry
// details over a fixed tree. SetUp builds a sub folder and five files of known sizes, one of them
// inside sub, and marks c.log read-only and hidden. FindFile only starts a search. FindNextFile
// both moves to the next entry and reports whether another follows. So Names reads each name after
// the step, and the last entry is read after FindNextFile has returned FALSE.
class CFileFindTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(::CreateDirectoryW((m_dir + L"\\sub").c_str(), nullptr));
        for (const auto& [name, size] : std::vector<std::pair<const wchar_t*, UINT>>{
                 {L"a.txt", 1}, {L"b.txt", 22}, {L"c.log", 3}, {L"abcdefgh.txt", 0}, {L"sub\\d.txt", 4}}) {
            CFile f;
            // The nested name sub\d.txt opens only because the sub folder is created first above.
            ASSERT_TRUE(f.Open((m_dir + L"\\" + name).c_str(), 4114));
            const std::string bytes(size, 'x');
            ASSERT_TRUE(f.Write(bytes.data(), size));
        }
        ::SetFileAttributesW((m_dir + L"\\c.log").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    }
    // All names one search gives, sorted.
    static std::vector<std::wstring> Names(const std::wstring& pattern) {
        std::vector<std::wstring> names;
        CFileFind ff;
        BOOL more = ff.FindFile(pattern.c_str());
        while (more) {
            more = ff.FindNextFile();
            names.push_back(ff.GetFileName().str());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchDir m_scratch{L"cfilefind"};
    const std::wstring m_dir = m_scratch.path();
};

TEST_F(CFileFindTest, WildcardsSelectTheMatchingEntries) {
    using V = std::vector<std::wstring>;
    // Each pattern is appended to the scratch folder: ? matches one character, so abcdefgh.txt is
    // left out; *.* also yields . and ..; and a missing folder yields nothing, like a pattern with
    // no match.
    const std::pair<const wchar_t*, V> cases[] = {
        {L"\\*.txt", {L"a.txt", L"abcdefgh.txt", L"b.txt"}},
        {L"\\?.txt", {L"a.txt", L"b.txt"}},
        {L"\\c.*", {L"c.log"}},
        {L"\\*.*", {L".", L"..", L"a.txt", L"abcdefgh.txt", L"b.txt", L"c.log", L"sub"}},
        {L"\\sub", {L"sub"}},
        {L"\\sub\\*.txt", {L"d.txt"}},
        {L"\\nothing*", {}},
        {L"\\nofolder\\*.*", {}},
    };
    for (const auto& [suffix, expected] : cases) EXPECT_EQ(expected, Names(m_dir + suffix)) << suffix;
}

TEST_F(CFileFindTest, FindNextFileAnswersWhetherMoreEntriesFollow) {
    CFileFind ff;
    ASSERT_TRUE(ff.FindFile((m_dir + L"\\?.txt").c_str()));
    EXPECT_STREQ(L"", ff.GetFileName());  // nothing is current before the first step
    EXPECT_TRUE(ff.FindNextFile());
    const CString first = ff.GetFileName();
    EXPECT_FALSE(ff.FindNextFile());  // the second of two entries is the last
    const CString last = ff.GetFileName();
    EXPECT_NE(first, last);
    EXPECT_FALSE(ff.FindNextFile());
    EXPECT_EQ(last, ff.GetFileName());  // stepping past the end keeps the last entry
    ff.Close();
    EXPECT_STREQ(L"", ff.GetFileName());
    EXPECT_FALSE(ff.FindNextFile());
}

TEST_F(CFileFindTest, PathsKeepThePatternsFolderTextAsGiven) {
    // Dot steps and sub\.. are not resolved, and a forward slash stays as written.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {m_dir + L"\\*.log", m_dir + L"\\c.log"},
        {m_dir + L"\\.\\.\\c.*", m_dir + L"\\.\\.\\c.log"},
        {m_dir + L"\\sub\\..\\c.log", m_dir + L"\\sub\\..\\c.log"},
        {m_dir + L"/c.log", m_dir + L"/c.log"},
    };
    for (const auto& [pattern, path] : cases) {
        CFileFind ff;
        ASSERT_TRUE(ff.FindFile(pattern.c_str())) << pattern;
        ff.FindNextFile();
        EXPECT_STREQ(path.c_str(), ff.GetFilePath());
    }

    // Without a folder in the pattern the current folder is searched and paths stay bare names.
    wchar_t old[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, old);
    ASSERT_TRUE(::SetCurrentDirectoryW(m_dir.c_str()));
    CFileFind ff;
    BOOL more = ff.FindFile(nullptr);
    std::vector<std::wstring> paths;
    while (more) {
        more = ff.FindNextFile();
        paths.push_back(ff.GetFilePath().str());
    }
    ::SetCurrentDirectoryW(old);
    // Seven entries: ., .., the four top-level files and sub.
    EXPECT_EQ(7u, paths.size());
    EXPECT_NE(paths.end(), std::find(paths.begin(), paths.end(), L"a.txt"));
}

TEST_F(CFileFindTest, EntryDetails) {
    CFileFind ff;
    // A bare * covers the same seven entries as *.*, dots included.
    BOOL more = ff.FindFile((m_dir + L"\\*").c_str());
    int seen = 0;
    while (more) {
        more = ff.FindNextFile();
        const CString name = ff.GetFileName();
        SCOPED_TRACE(name.GetString());
        ++seen;
        if (name == L"." || name == L"..") {
            EXPECT_TRUE(ff.IsDots());
            EXPECT_TRUE(ff.IsDirectory());
        } else if (name == L"sub") {
            EXPECT_TRUE(ff.IsDirectory());
            EXPECT_FALSE(ff.IsDots());
        } else {
            EXPECT_FALSE(ff.IsDirectory());
            EXPECT_FALSE(ff.IsDots());
        }
        if (name == L"b.txt") {
            EXPECT_EQ(22u, ff.GetLength());
            // GetFileTitle drops the extension, also for the eight-character base name below.
            EXPECT_STREQ(L"b", ff.GetFileTitle());
        }
        if (name == L"abcdefgh.txt") {
            EXPECT_STREQ(L"abcdefgh", ff.GetFileTitle());
        }
        const bool special = name == L"c.log";
        EXPECT_EQ(special, ff.IsReadOnly() != FALSE);
        EXPECT_EQ(special, ff.IsHidden() != FALSE);
        // c.log is read-only but not system and still matches, so one bit of the mask is enough;
        // the other entries have neither bit.
        EXPECT_EQ(special, ff.MatchesMask(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM) != FALSE);
    }
    EXPECT_EQ(7, seen);
}

}  // namespace
