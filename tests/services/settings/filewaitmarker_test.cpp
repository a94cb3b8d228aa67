// test-link: velcore variant_locks_flag
// The file-writing marker: the three values under the product key's "FileWait", written by Begin
// only for a write of an existing file and cleared by End and by the destructor.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "classlib/CArchive.h"
#include "classlib/CFile.h"
#include "foundation/FileWait.h"
#include "services/settings/SettingsFolder.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/RegStateSupport.h"

using regstate::RegState;
using regstate::SzState;

namespace {

// Each helper below works on the three values under this key in HKEY_CURRENT_USER, which is the
// hive the last test deletes it from.
std::wstring MarkerKey() { return (GetProductRegKey() + L"FileWait").str(); }

// Builds the text RegState gives for a REG_DWORD: "type 4:" and then the four bytes, low byte
// first, as two lowercase hex digits each. For example, 1 becomes "type 4:01000000" and 7 becomes
// "type 4:07000000".
std::wstring DwordState(DWORD v) {
    std::wstring out = L"type 4:";
    static const wchar_t hex[] = L"0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        // Byte i is taken from bit 8*i upward, so the bytes come out little-endian, as the
        // registry stores a DWORD.
        const int b = (v >> (8 * i)) & 0xFF;
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// The state texts of the three marker values; the defaulted == compares all three, so one
// EXPECT_EQ checks the whole marker.
struct Marker {
    std::wstring mode, path, exe;
    bool operator==(const Marker&) const = default;
};

// Lets gtest print a failing Marker field by field.
std::ostream& operator<<(std::ostream& os, const Marker& m) {
    return os << "mode " << testing::PrintToString(m.mode) << " path " << testing::PrintToString(m.path)
              << " exe " << testing::PrintToString(m.exe);
}

Marker Read() {
    const std::wstring key = MarkerKey();
    return {RegState(key, L"Open_WriteMode"), RegState(key, L"Open_FilePath"),
            RegState(key, L"Open_ExeName")};
}

// After End or the destructor, the values are still present but zeroed: mode is DWORD 0 and both
// strings are empty REG_SZ.
const Marker kCleared = {DwordState(0), SzState(L""), SzState(L"")};

// Values no code of ours writes, so that "nothing written" can be seen.
Marker PutSentinel() {
    // Mode 7 and two non-empty strings; the returned Marker is what Read must give back if nothing
    // touched the key.
    const std::wstring key = MarkerKey();
    regstate::RegSetDword(key, L"Open_WriteMode", 7);
    regstate::RegSetText(key, L"Open_FilePath", REG_SZ, L"sentinel path");
    regstate::RegSetText(key, L"Open_ExeName", REG_SZ, L"sentinel exe");
    return {DwordState(7), SzState(L"sentinel path"), SzState(L"sentinel exe")};
}

// Begin records the running executable's full path as Open_ExeName; this is the text the tests
// expect there.
std::wstring ThisExe() {
    wchar_t buf[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, buf, MAX_PATH);
    return buf;
}

}  // namespace

TEST(FileWaitMarker, BeginWritesOnlyForAWriteOfAnExistingFile) {
    ScratchDir dir(L"marker");
    const std::wstring existing = dir / L"doc 1.txt";
    ScratchDir::Write(existing, std::string("x"));
    const std::wstring missing = dir / L"missing.txt";

    {
        const Marker sentinel = PutSentinel();
        FileWait marker;
        EXPECT_FALSE(marker.Begin(L"", TRUE));
        EXPECT_EQ(sentinel, Read()) << "an empty path writes nothing";
    }
    // The destructor clears the marker even though Begin failed and wrote nothing.
    EXPECT_EQ(kCleared, Read()) << "the object's end clears the marker all the same";

    struct Case {
        const std::wstring* path;
        BOOL writing;
    };
    // Begin answers TRUE in both cases, but writes nothing: a write of a missing file, and a read
    // of an existing file.
    for (const Case& c : {Case{&missing, TRUE}, Case{&existing, FALSE}}) {
        const Marker sentinel = PutSentinel();
        {
            FileWait marker;
            EXPECT_TRUE(marker.Begin(c.path->c_str(), c.writing));
            EXPECT_EQ(sentinel, Read()) << *c.path << " writing " << c.writing;
        }
        EXPECT_EQ(kCleared, Read());
    }

    PutSentinel();
    {
        FileWait marker;
        EXPECT_TRUE(marker.Begin(existing.c_str(), TRUE));
        EXPECT_EQ((Marker{DwordState(1), SzState(existing), SzState(ThisExe())}), Read());
        // IsFileBeingWritten answers the stored mode, which is 1 while a write is marked.
        EXPECT_EQ(1u, IsFileBeingWritten());
        EXPECT_TRUE(marker.End());
        EXPECT_EQ(kCleared, Read());
        EXPECT_EQ(0u, IsFileBeingWritten());
        // After End, the same object can mark the file again.
        EXPECT_TRUE(marker.Begin(existing.c_str(), TRUE));
        EXPECT_EQ(1u, IsFileBeingWritten());
    }
    EXPECT_EQ(kCleared, Read()) << "a marked file is cleared when its object dies";
    EXPECT_EQ(0u, IsFileBeingWritten());
}

TEST(FileWaitMarker, ArchivesMarkOnlyWhenStoring) {
    ScratchDir dir(L"marker_ar");
    const std::wstring path = dir / L"stored.bin";
    ScratchDir::Write(path, std::string("data"));

    PutSentinel();
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone));
        CArchive ar(&file, CArchive::load);
        FileWait marker(ar);
        // A loading archive leaves the sentinel mode 7 in place, and the object's end still clears
        // it (next check).
        EXPECT_EQ(DwordState(7), Read().mode) << "a loading archive is never marked";
    }
    EXPECT_EQ(kCleared, Read());

    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeWrite | CFile::shareDenyNone));
        CArchive ar(&file, CArchive::store);
        FileWait marker(ar);
        // A storing archive marks its file's path, as Begin does for a write.
        EXPECT_EQ((Marker{DwordState(1), SzState(path), SzState(ThisExe())}), Read());
    }
    EXPECT_EQ(kCleared, Read());
}

TEST(FileWaitMarker, NoKeyReadsAsNothingMarked) {
    RegDeleteTreeW(HKEY_CURRENT_USER, MarkerKey().c_str());
    EXPECT_EQ(0u, IsFileBeingWritten());
    PutSentinel();
    // The stored mode is answered as is: the sentinel's 7, not just 0 or 1.
    EXPECT_EQ(7u, IsFileBeingWritten()) << "any nonzero mode counts, whatever the path";
    // Leaves no key behind for other tests.
    RegDeleteTreeW(HKEY_CURRENT_USER, MarkerKey().c_str());
}
