// test-link: variant_locks_flag
// test-code-pages: both
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/FileVer.h"
#include "tests/foundation/ScratchDir.h"
#include "tests/support/VersionBlock.h"

namespace {

// The text that GetError and every getter answer with when there is no text to give: no version
// resource, a name left out of the translation, or an error cleared by SetError with an empty
// string. A value stored empty comes back as "" instead, so the two cases stay apart.
const CString kNoError = L"_____________________";

// Folder of the running test program with its trailing backslash, since the fixture DLLs sit
// beside it; with no backslash, find_last_of gives npos, npos + 1 wraps to 0 and the result is
// empty.
std::wstring TestFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::wstring path = buf;
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// For example TestFolder() "...\bin\" plus "ver_two.dll".
std::wstring Fixture(const wchar_t* name) { return TestFolder() + name; }

// The twelve getters, in their order.
std::vector<CString> AllValues(FileVer& v) {
    // The want vectors in the tests list values in this same order, so a value read into the wrong
    // getter fails the whole comparison.
    return {v.Comments(),     v.CompanyName(),    v.FileDescription(), v.FileVersion(),
            v.InternalName(), v.LegalCopyright(), v.LegalTrademarks(), v.OriginalFilename(),
            v.PrivateBuild(), v.ProductName(),    v.ProductVersion(),  v.SpecialBuild()};
}

}  // namespace

// Values come only from the first translation, so SpecialBuild, absent there, answers kNoError and
// is not looked up in the second; PrivateBuild, present but empty, answers "".
TEST(FileVer, TheFirstOfTwoTranslationsIsRead) {
    FileVer v(Fixture(L"ver_two.dll").c_str());
    EXPECT_FALSE(v.HasError());
    EXPECT_EQ(kNoError, v.GetError());
    const std::vector<CString> want = {L"コメント",
                                       L"Velmora",
                                       L"Parvelle 設定",
                                       L"1, 55, 2022, 927",
                                       L"Fixture",
                                       L"Copyright (C) 2022 Velmora",
                                       L"TM",
                                       L"ver_two.dll",
                                       L"",  // stored empty
                                       L"Parvelle",
                                       L"1, 55",
                                       kNoError};  // left out of the first translation
    EXPECT_EQ(want, AllValues(v));
    // GetPath answers the path exactly as it was passed to the constructor.
    EXPECT_EQ(CString(Fixture(L"ver_two.dll").c_str()), v.GetPath());
}

// After a failed load, HasError, GetError and all twelve getters answer with one and the same
// error text; a file with no version resource is no error and answers kNoError everywhere.
TEST(FileVer, FailedLoadsAnswerEveryValueWithTheirErrorText) {
    struct Case {
        std::wstring path;
        int hasError;
        CString text;
    };
    const Case cases[] = {
        {L"", 1, L"FileNameIsEmpty"},
        {Fixture(L"ver_missing.dll"), 1, L"FileIsNothing"},
        {Fixture(L"ver_none.dll"), 0, kNoError},  // no version resource: no error text either
        {Fixture(L"ver_notrans.dll"), 1, L"VerQueryValue(...\"\\VarFileInfo\\Translation\"...) ..... 0"},
    };
    for (const Case& c : cases) {
        FileVer v(c.path.c_str());
        EXPECT_EQ(c.hasError, v.HasError()) << c.path;
        EXPECT_EQ(c.text, v.GetError()) << c.path;
        // Each getter is checked, not just GetError.
        for (const CString& value : AllValues(v)) EXPECT_EQ(c.text, value) << c.path;
    }
    // Pins the translation error text at 55 characters, so any change to its wording or padding
    // shows up here too.
    EXPECT_EQ(55, CString(L"VerQueryValue(...\"\\VarFileInfo\\Translation\"...) ..... 0").GetLength());
}

// Copies ver_none.dll with a hand-built version resource to reach two empty cases: a Translation
// entry holding no words, and a string stored with length 0.
TEST(FileVer, HandMadeResourcesWithEmptyEntries) {
    using namespace versionblock;
    ScratchDir dir(L"filever");
    // A translation table of length 0, and a value stored with length 0.
    const std::wstring noTable = dir / L"notable.dll";
    ASSERT_TRUE(MakeDllWithVersion(
        Fixture(L"ver_none.dll"), noTable,
        Resource({Block(L"StringFileInfo", {Block(L"040904b0", {Text(L"Comments", L"x")})}),
                  Block(L"VarFileInfo", {Words(L"Translation", {})})})));
    // The empty table gives a different text from the file with no table, 70 characters against
    // 55, and Comments answers with it although a Comments string is present.
    FileVer v1(noTable.c_str());
    const CString lengthText = L"VerQueryValue(...\"\\VarFileInfo\\Translation\"...)  Length Buffer ..... 0";
    EXPECT_EQ(70, lengthText.GetLength());
    EXPECT_TRUE(v1.HasError());
    EXPECT_EQ(lengthText, v1.GetError());
    EXPECT_EQ(lengthText, v1.Comments());

    const std::wstring emptyValue = dir / L"emptyvalue.dll";
    ASSERT_TRUE(MakeDllWithVersion(
        Fixture(L"ver_none.dll"), emptyValue,
        Resource({Block(L"StringFileInfo",
                        {Block(L"040904B0", {Empty(L"Comments"), Text(L"CompanyName", L"Velmora")})}),
                  Block(L"VarFileInfo", {Words(L"Translation", {0x409, 1200})})})));
    // The block key is in upper case here, yet it is still found from the translation words 0x409
    // and 1200 (0x04B0); the empty Comments does not stop CompanyName after it from being read.
    FileVer v2(emptyValue.c_str());
    EXPECT_FALSE(v2.HasError());
    EXPECT_EQ(CString(L""), v2.Comments());
    EXPECT_EQ(CString(L"Velmora"), v2.CompanyName());
}

// SetPath loads again and returns whether that load succeeded; the empty-name error goes away, and
// a later file with no version resource drops the old values, so CompanyName answers kNoError.
TEST(FileVer, SetPathLoadsAgainAndClearsTheOldError) {
    FileVer v(L"");
    EXPECT_TRUE(v.HasError());
    EXPECT_TRUE(v.SetPath(Fixture(L"ver_two.dll").c_str()));
    EXPECT_FALSE(v.HasError());
    EXPECT_EQ(CString(L"Velmora"), v.CompanyName());
    EXPECT_FALSE(v.SetPath(Fixture(L"ver_none.dll").c_str()));
    EXPECT_EQ(kNoError, v.CompanyName());
}

// SetError returns TRUE for both texts; a non-empty text sets HasError, an empty one clears it,
// and GetError then gives kNoError rather than "".
TEST(FileVer, SetErrorKeepsTheFlagInLineWithTheText) {
    FileVer v(Fixture(L"ver_two.dll").c_str());
    EXPECT_TRUE(v.SetError(L"broken"));
    EXPECT_TRUE(v.HasError());
    EXPECT_EQ(CString(L"broken"), v.GetError());
    EXPECT_TRUE(v.SetError(L""));
    EXPECT_FALSE(v.HasError());
    EXPECT_EQ(kNoError, v.GetError());
}

TEST(FileVer, VersionTextsBecomeNumbersByTheirFirstTwoFields) {
    const struct {
        const wchar_t* text;
        double number;
    } cases[] = {
        {L"1, 2, 3, 4", 1.234},
        {L"2.10.0.5", 2.1005},
        {L"", 0.0},
        {L"3", 3.0},
        {L"v1.2", 0.0},
        {L"1, 55, 2022, 927", 1.552022927},
        {L" 7 , 5", 7.5},
    };
    for (const auto& c : cases) {
        // Both conversions must agree on every case.
        EXPECT_DOUBLE_EQ(c.number, FileVer::VersionToNumber(c.text)) << c.text;
        EXPECT_DOUBLE_EQ(c.number, FileVer::VersionTextToNumber(c.text)) << c.text;
    }
    // The test program carries no version resource: its own number is 0.
    EXPECT_DOUBLE_EQ(0.0, FileVer::GetOwnVersionNumber());
}
