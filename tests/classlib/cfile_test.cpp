// CFile, CFileException, CFileStatus and CTime against real files in a private folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <ctime>
#include <string>
#include <vector>

#include "classlib/CFile.h"
#include "classlib/CTime.h"
#include "tests/support/ScratchDir.h"

namespace {

// Checks CFile opens, sharing, errors, reads, writes, seeks and lengths against real files in a
// scratch folder. It also covers the static status, rename and remove helpers, CFileException's
// error mapping and CTime's file-time conversion. MakeFile creates or truncates a file and writes
// the given bytes. Its ASSERTs return only from the helper, so the calling test carries on.
// Contents reads a whole file through a read open that shares with other holders, and returns
// "<cannot open>" when that open fails.
class CFileTest : public ::testing::Test {
protected:
    // Joins with a single backslash onto the scratch folder's path as given.
    std::wstring Path(const wchar_t* name) const { return m_dir + L"\\" + name; }
    void MakeFile(const std::wstring& path, const std::string& bytes) {
        CFile f;
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        ASSERT_TRUE(f.Write(bytes.data(), static_cast<UINT>(bytes.size())));
    }
    std::string Contents(const std::wstring& path) {
        CFile f;
        if (!f.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone)) return "<cannot open>";
        std::string s(static_cast<size_t>(f.GetLength()), '\0');
        s.resize(f.Read(s.data(), static_cast<UINT>(s.size())));
        return s;
    }

    ScratchDir m_scratch{L"cfile"};
    // Initialised after m_scratch because members initialise in declaration order.
    const std::wstring m_dir = m_scratch.path();
};

// The numbers that callers and stored settings use for open modes.
TEST_F(CFileTest, NumericModesOpenCreateAndTruncateAsCallersExpect) {
    const std::wstring p = Path(L"modes.bin");
    struct Case {
        const char* what;
        bool exists;
        UINT flags;
        bool opens;
        const char* after;  // file contents after open, and after writing "W" when writable
    };
    // Each row states whether "old" exists beforehand and what the file holds afterwards: a
    // truncating open then "W" leaves "W", the no-truncate open overwrites only the first byte
    // giving "Wld", and the read-only open leaves "old".
    const Case cases[] = {
        {"4114 truncates", true, 4114, true, "W"},
        {"4114 creates", false, 4114, true, "W"},
        {"4114 + no-truncate keeps", true, 4114 | 0x2000, true, "Wld"},
        {"32 reads existing", true, 32, true, "old"},
        {"32 on missing fails", false, 32, false, "<cannot open>"},
        {"32 + no-truncate on missing fails", false, 32 | 0x2000, false, "<cannot open>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::DeleteFileW(p.c_str());
        // Every case starts from a known state: the file is deleted, then recreated with "old"
        // when the row asks for it.
        if (c.exists) MakeFile(p, "old");
        CFile f;
        CFileException e;
        // Open returns BOOL, so it is compared with != FALSE to match the bool column.
        ASSERT_EQ(c.opens, f.Open(p.c_str(), c.flags, &e) != FALSE);
        if (c.opens) {
            EXPECT_EQ(CFileException::none, e.m_cause);
            // 32 is a read-only open: writing through it fails with "access denied".
            const BOOL wrote = f.Write("W", 1, &e);
            // The low two bits of the flags decide whether the write may succeed: 4114 & 3 is 2
            // and 32 & 3 is 0.
            EXPECT_EQ((c.flags & 3) != 0, wrote != FALSE);
            if (!wrote) {
                EXPECT_EQ(CFileException::accessDenied, e.m_cause);
            }
            f.Close();
        } else {
            EXPECT_EQ(CFileException::fileNotFound, e.m_cause);
            // For a missing file, the platform's own code is also kept in m_lOsError.
            EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), e.m_lOsError);
        }
        EXPECT_EQ(c.after, Contents(p));
    }
}

TEST_F(CFileTest, SecondOpenMeetsTheFirstOpensSharing) {
    const std::wstring p = Path(L"shared.bin");
    MakeFile(p, "data");
    struct Case {
        UINT first, second;
        int cause;  // of the second open
    };
    // Each row is a first open held through the case and a second open against it; e.g. two opens
    // with 32 coexist, while 32 refuses a later writer and a writing holder refuses a later 32.
    const Case cases[] = {
        {4114 | CFile::modeNoTruncate, 32, CFileException::sharingViolation},  // exclusive holder
        {32, 32, CFileException::none},                                        // two readers
        {32, CFile::modeWrite | CFile::shareDenyNone, CFileException::sharingViolation},
        {CFile::modeRead | CFile::shareDenyNone, CFile::modeReadWrite | CFile::shareDenyNone,
         CFileException::none},
        {CFile::modeRead | CFile::shareDenyRead, CFile::modeRead | CFile::shareDenyNone,
         CFileException::sharingViolation},
        {CFile::modeWrite | CFile::shareDenyNone, 32, CFileException::sharingViolation},  // 32 denies writers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        CFile holder;
        // holder and second are destroyed at the end of each iteration, so every case starts with
        // the file free.
        ASSERT_TRUE(holder.Open(p.c_str(), c.first));
        CFile second;
        CFileException e;
        EXPECT_EQ(c.cause == CFileException::none, second.Open(p.c_str(), c.second, &e) != FALSE);
        EXPECT_EQ(c.cause, e.m_cause);
        if (c.cause == CFileException::sharingViolation) {
            EXPECT_EQ(static_cast<LONG>(ERROR_SHARING_VIOLATION), e.m_lOsError);
            // On a sharing failure, the exception also carries the path that was passed to Open.
            EXPECT_STREQ(p.c_str(), e.m_strFileName);
        }
    }
    // Once the holder is gone the same open succeeds.
    CFile again;
    EXPECT_TRUE(again.Open(p.c_str(), 32));
}

TEST_F(CFileTest, FailedOpensReportTheirCause) {
    const std::wstring missingFolder = Path(L"nofolder\\x.txt");
    struct Case {
        const char* what;
        std::wstring path;
        UINT flags;
        int cause;
    };
    // A folder can be neither read nor created as a file, and a missing parent folder gives
    // badPath rather than fileNotFound.
    const Case cases[] = {
        {"read a folder as a file", m_dir, 32, CFileException::accessDenied},
        {"create a file over a folder", m_dir, 4114, CFileException::accessDenied},
        {"missing folder", missingFolder, 4114, CFileException::badPath},
        {"missing file", Path(L"missing.txt"), 32, CFileException::fileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFile f;
        CFileException e(CFileException::diskFull);  // a stale cause from an earlier try is replaced
        EXPECT_FALSE(f.Open(c.path.c_str(), c.flags, &e));
        EXPECT_FALSE(f.IsOpen());
        EXPECT_EQ(c.cause, e.m_cause);
        // Every failure must fill m_lOsError with something other than -1.
        EXPECT_NE(-1, e.m_lOsError);
    }
    // Without an exception object a failure is still only a FALSE.
    CFile f;
    EXPECT_FALSE(f.Open(m_dir.c_str(), 4114));
}

TEST_F(CFileTest, ReadWriteSeekAndLength) {
    const std::wstring p = Path(L"rw.bin");
    CFile f;
    ASSERT_TRUE(f.Open(p.c_str(), 4114));
    EXPECT_FALSE(f.Open(p.c_str(), 4114));  // already holds a file
    ASSERT_TRUE(f.Write("0123456789", 10));
    EXPECT_EQ(10u, f.GetLength());
    // Seek returns the new position from the start of the file: 10 - 3 = 7.
    EXPECT_EQ(7u, f.Seek(-3, CFile::end));
    char buf[8] = {};
    // Only "789" remains, so a read of 8 returns 3; buf was zeroed, so it is still terminated for
    // STREQ.
    EXPECT_EQ(3u, f.Read(buf, 8));
    EXPECT_STREQ("789", buf);
    CFileException e;
    EXPECT_EQ(0u, f.Read(buf, 8, &e));  // the end is no failure
    EXPECT_EQ(CFileException::none, e.m_cause);

    // From position 10, a seek 20 back would land at -10, so Seek returns kSeekFailed and sets
    // badSeek.
    EXPECT_EQ(CFile::kSeekFailed, f.Seek(-20, CFile::current, &e));
    EXPECT_EQ(CFileException::badSeek, e.m_cause);

    EXPECT_EQ(2u, f.Seek(2, CFile::begin));
    ASSERT_TRUE(f.SetLength(4));
    EXPECT_EQ(4u, f.GetLength());
    EXPECT_EQ(2u, f.Seek(0, CFile::current));  // a place inside the new length stays
    ASSERT_TRUE(f.SetLength(6));               // growing pads with zeros
    EXPECT_TRUE(f.Flush());
    f.Close();
    // The expected string is built with an explicit length of 6 so its two zero bytes are kept.
    EXPECT_EQ(std::string("0123\0\0", 6), Contents(p));

    // A closed file fails every operation with "invalid file", and closing again is harmless.
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(0u, f.Read(buf, 1, &e));
    EXPECT_EQ(CFileException::invalidFile, e.m_cause);
    EXPECT_FALSE(f.Write("x", 1, &e));
    EXPECT_EQ(CFileException::invalidFile, e.m_cause);
}

TEST_F(CFileTest, FilePathIsTheFullPathWhileOpen) {
    wchar_t old[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, old);
    ASSERT_TRUE(::SetCurrentDirectoryW(m_dir.c_str()));
    CFile f;
    // The open runs with the scratch folder as the current directory, and the old directory is
    // restored before any ASSERT can end the test.
    const BOOL opened = f.Open(L"relative.txt", 4114);
    ::SetCurrentDirectoryW(old);
    ASSERT_TRUE(opened);
    EXPECT_STREQ(Path(L"relative.txt").c_str(), f.GetFilePath());
    f.Close();
    EXPECT_STREQ(L"", f.GetFilePath());
}

TEST_F(CFileTest, GetStatusOfFilesFoldersAndMisses) {
    const std::wstring p = Path(L"status.txt");
    const __time64_t before = _time64(nullptr);
    MakeFile(p, "12345");
    CFileStatus s;
    ASSERT_TRUE(CFile::GetStatus(p.c_str(), s));
    EXPECT_EQ(5u, s.m_size);
    EXPECT_EQ(0u, s.m_attribute & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_STREQ(p.c_str(), s.m_szFullName);
    // m_mtime must fall between 5 seconds before the file was made and 5 seconds after the check.
    EXPECT_GE(s.m_mtime.GetTime(), before - 5);
    EXPECT_LE(s.m_mtime.GetTime(), _time64(nullptr) + 5);

    CFileStatus d;
    ASSERT_TRUE(CFile::GetStatus(m_dir.c_str(), d));
    EXPECT_NE(0u, d.m_attribute & FILE_ATTRIBUTE_DIRECTORY);

    const std::wstring wild = Path(L"*.txt");
    const std::wstring missing = Path(L"missing.txt");
    // A missing file, a wildcard pattern, an empty string and a null pointer must each make
    // GetStatus return FALSE.
    for (LPCWSTR bad : {missing.c_str(), wild.c_str(), L"", static_cast<LPCWSTR>(nullptr)}) {
        CFileStatus m;
        // Preset to a non-zero value so the check below shows that the failed call overwrote it.
        m.m_size = 77;
        EXPECT_FALSE(CFile::GetStatus(bad, m));
        EXPECT_EQ(0u, m.m_size);  // a failed status reads as zeros
        EXPECT_EQ(0, m.m_mtime.GetTime());
    }
}

TEST_F(CFileTest, SetStatusWritesNonZeroTimesAndAttributesAlsoOnReadOnlyFiles) {
    const __time64_t t2010 = 1262304000;  // 2010-01-01 00:00:00 UTC
    // One year of 365 days after t2010: 1262304000 + 365 * 86400 = 1293840000.
    const __time64_t t2011 = 1293840000;
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        const std::wstring p = Path(readOnly ? L"ro.txt" : L"rw.txt");
        MakeFile(p, "x");
        if (readOnly) {
            // The second pass repeats every step on a file marked read-only.
            ASSERT_TRUE(::SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        CFileStatus s;
        ASSERT_TRUE(CFile::GetStatus(p.c_str(), s));
        const CTime modified = s.m_mtime;
        // Times of 0 stay as they are; the others are set to the second.
        s.m_ctime = 0;
        s.m_atime = t2011;
        s.m_mtime = 0;
        CFileException e;
        ASSERT_TRUE(CFile::SetStatus(p.c_str(), s, &e)) << e.m_lOsError;
        CFileStatus r;
        ASSERT_TRUE(CFile::GetStatus(p.c_str(), r));
        EXPECT_EQ(t2011, r.m_atime.GetTime());
        EXPECT_EQ(modified, r.m_mtime);
        s.m_atime = 0;
        s.m_mtime = t2010;
        ASSERT_TRUE(CFile::SetStatus(p.c_str(), s, &e)) << e.m_lOsError;
        ASSERT_TRUE(CFile::GetStatus(p.c_str(), r));
        EXPECT_EQ(t2010, r.m_mtime.GetTime());
        // The access time set by the first call survives the second, where m_atime is 0.
        EXPECT_EQ(t2011, r.m_atime.GetTime());
        // s still holds the attributes read at the start, so writing them back keeps read-only
        // exactly as it was.
        EXPECT_EQ(readOnly, (r.m_attribute & FILE_ATTRIBUTE_READONLY) != 0);

        // The attribute bits are applied as given.
        r.m_attribute |= FILE_ATTRIBUTE_HIDDEN;
        r.m_attribute &= ~FILE_ATTRIBUTE_READONLY;
        ASSERT_TRUE(CFile::SetStatus(p.c_str(), r));
        const DWORD attrs = ::GetFileAttributesW(p.c_str());
        EXPECT_NE(0u, attrs & FILE_ATTRIBUTE_HIDDEN);
        EXPECT_EQ(0u, attrs & FILE_ATTRIBUTE_READONLY);
    }
    CFileStatus s;
    CFileException e;
    EXPECT_FALSE(CFile::SetStatus(Path(L"missing.txt").c_str(), s, &e));
    EXPECT_EQ(CFileException::fileNotFound, e.m_cause);
}

TEST_F(CFileTest, RemoveAndRenameReportFailures) {
    const std::wstring a = Path(L"a.txt"), b = Path(L"b.txt"), c = Path(L"c.txt");
    MakeFile(a, "a");
    MakeFile(b, "b");
    CFileException e;
    EXPECT_FALSE(CFile::Rename(a.c_str(), b.c_str(), &e));  // never over an existing file
    // An existing target gives accessDenied, the same cause the table below gives
    // ERROR_ALREADY_EXISTS.
    EXPECT_EQ(CFileException::accessDenied, e.m_cause);
    EXPECT_TRUE(CFile::Rename(a.c_str(), c.c_str(), &e));
    EXPECT_EQ("a", Contents(c));

    {
        CFile holder;
        ASSERT_TRUE(holder.Open(c.c_str(), CFile::modeRead | CFile::shareExclusive));
        // Remove fails with sharingViolation while an exclusive holder is open; the holder closes
        // at the end of this block.
        EXPECT_FALSE(CFile::Remove(c.c_str(), &e));
        EXPECT_EQ(CFileException::sharingViolation, e.m_cause);
    }
    EXPECT_TRUE(CFile::Remove(c.c_str(), &e));
    CFileStatus s;
    EXPECT_FALSE(CFile::GetStatus(c.c_str(), s));
    // A second Remove of the same path reports fileNotFound.
    EXPECT_FALSE(CFile::Remove(c.c_str(), &e));
    EXPECT_EQ(CFileException::fileNotFound, e.m_cause);
}

TEST(CFileException, PlatformErrorsMapToTheClassLibrarysCauses) {
    // Several platform codes can share one cause: ERROR_ALREADY_EXISTS maps to accessDenied, and
    // ERROR_OUTOFMEMORY maps to genericException.
    const std::pair<LONG, int> cases[] = {
        {NO_ERROR, CFileException::none},
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_ALREADY_EXISTS, CFileException::accessDenied},
        {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
        {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {ERROR_OUTOFMEMORY, CFileException::genericException},
    };
    for (const auto& [os, cause] : cases) EXPECT_EQ(cause, CFileException::OsErrorToException(os)) << os;
}

TEST(CTime, FileTimesConvertInWholeSecondsAndZeroMeansUnknown) {
    struct Case {
        ULONGLONG fileTime;
        __time64_t seconds;
    };
    // File times count 100-nanosecond units from 1601, and 116444736000000000 is the start of 1970
    // in those units. Adding 10000000 * 86400 is one day, giving 86400 seconds, while one unit
    // before 1970 gives 0 and 9999999 units past a whole second are dropped.
    const Case cases[] = {
        {0, 0},
        {116444736000000000ULL - 1, 0},  // before 1970
        {116444736000000000ULL + 10000000ULL * 86400, 86400},
        {116444736000000000ULL + 10000000ULL * 86400 + 9999999, 86400},  // the fraction is cut
    };
    for (const Case& c : cases) {
        // The 64-bit count is split into the low and high DWORDs of FILETIME.
        FILETIME ft = {static_cast<DWORD>(c.fileTime), static_cast<DWORD>(c.fileTime >> 32)};
        EXPECT_EQ(c.seconds, CTime::FromFileTime(ft).GetTime()) << c.fileTime;
    }
    FILETIME ft;
    // A zero CTime has no file time to give, so GetAsFileTime fails.
    EXPECT_FALSE(CTime(0).GetAsFileTime(ft));
    ASSERT_TRUE(CTime(86400).GetAsFileTime(ft));
    // A conversion to a file time and back keeps the whole seconds.
    EXPECT_EQ(86400, CTime::FromFileTime(ft).GetTime());
    EXPECT_LT(CTime(1), CTime(2));
}

}  // namespace
