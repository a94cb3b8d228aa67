// test-link: variant_locks_flag
// test-code-pages: both
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "services/about/FVersion.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/StderrCapture.h"
#include "tests/support/VersionBlock.h"

namespace {

// Gives the path of `name` in the directory of the running test program: everything up to the last
// backslash of the module path, plus the name.
std::wstring Fixture(const wchar_t* name) {
    wchar_t buf[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::wstring path = buf;
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

}  // namespace

// Values come from the first translation. An entry stored as an empty text gives no line on
// stderr. An entry absent from that translation gives an empty result and one VerQueryValue line
// naming it.
TEST(FVersion, TheFirstOfTwoTranslationsIsRead) {
    std::string err = CaptureStderr([] {
        FVersion v(Fixture(L"ver_two.dll"));
        EXPECT_EQ(L"Parvelle 設定", v.FileDescription());
        EXPECT_EQ(L"1, 55, 2022, 927", v.FileVersion());
        EXPECT_EQ(L"コメント", v.Comments());
        EXPECT_EQ(L"Copyright (C) 2022 Velmora", v.LegalCopyright());
        EXPECT_EQ(L"", v.PrivateBuild());  // stored as an empty text (length 1)
        EXPECT_EQ(L"", v.SpecialBuild());  // left out of the first translation
    });
    EXPECT_EQ("::VerQueryValue ...   SpecialBuild\n", err);
}

// A missing or empty path loads nothing at construction and writes nothing, and each getter then
// tries the load itself and logs. A file without a version resource, or without translations, logs
// once while being built and again in the getter.
TEST(FVersion, FailuresGiveEmptyTextsAndTheirErrorLines) {
    struct Case {
        std::wstring path;
        std::string constructionLines;  // written while the object is built
        std::string getterLines;        // written by one getter
    };
    const Case cases[] = {
        // Nothing is loaded at construction; the getter's own load then fails.
        {L"", "", "::GetFileVersionInfoSize ... 0\n"},
        {Fixture(L"ver_missing.dll"), "", "::GetFileVersionInfoSize ... 0\n"},
        {Fixture(L"ver_none.dll"), "::GetFileVersionInfoSize ... 0\n", "::GetFileVersionInfoSize ... 0\n"},
        {Fixture(L"ver_notrans.dll"), "::VerQueryValue ... false\n", "::VerQueryValue ... false\n"},
    };
    for (const Case& c : cases) {
        // Holding the object in a pointer lets it be built inside the capture lambda and still be
        // used after it.
        std::unique_ptr<FVersion> v;
        EXPECT_EQ(c.constructionLines, CaptureStderr([&] { v = std::make_unique<FVersion>(c.path); }))
            << c.path.size();
        std::wstring value;
        EXPECT_EQ(c.getterLines, CaptureStderr([&] { value = v->CompanyName(); }));
        EXPECT_EQ(L"", value);
    }
}

// SetFile returns FALSE for an empty or missing path and writes nothing to stderr. It returns TRUE
// for an existing file, whose values the getters then read.
TEST(FVersion, SetFileLoadsOnlyAnExistingFile) {
    FVersion v;
    std::string err = CaptureStderr([&] {
        EXPECT_FALSE(v.SetFile(L""));
        EXPECT_FALSE(v.SetFile(Fixture(L"ver_missing.dll").c_str()));
    });
    EXPECT_EQ("", err);
    EXPECT_TRUE(v.SetFile(Fixture(L"ver_two.dll")));
    EXPECT_EQ(L"Velmora", v.CompanyName());
}

TEST(FVersion, EmptyEntriesOfHandMadeResources) {
    using namespace versionblock;
    ScratchDir dir(L"fversion");
    const std::wstring noTable = dir / L"notable.dll";
    // Builds a DLL from ver_none.dll with a hand-made resource whose Translation list is empty.
    // Reading Comments then gives an empty text and two len = 0 lines.
    ASSERT_TRUE(MakeDllWithVersion(
        Fixture(L"ver_none.dll"), noTable,
        Resource({Block(L"StringFileInfo", {Block(L"040904b0", {Text(L"Comments", L"x")})}),
                  Block(L"VarFileInfo", {Words(L"Translation", {})})})));
    std::string err = CaptureStderr([&] {
        FVersion v(noTable);
        EXPECT_EQ(L"", v.Comments());
    });
    EXPECT_EQ("::VerQueryValue   len = 0\n::VerQueryValue   len = 0\n", err);

    // A value of length 0 (the prefix is written in lower case: 040904b0).
    const std::wstring emptyValue = dir / L"emptyvalue.dll";
    ASSERT_TRUE(MakeDllWithVersion(
        Fixture(L"ver_none.dll"), emptyValue,
        Resource({Block(L"StringFileInfo",
                        {Block(L"040904b0", {Empty(L"Comments"), Text(L"CompanyName", L"Velmora")})}),
                  Block(L"VarFileInfo", {Words(L"Translation", {0x409, 1200})})})));
    // Only the empty Comments value logs its entry, and CompanyName beside it reads normally.
    err = CaptureStderr([&] {
        FVersion v(emptyValue);
        EXPECT_EQ(L"", v.Comments());
        EXPECT_EQ(L"Velmora", v.CompanyName());
    });
    EXPECT_EQ("::VerQueryValue len=0 Comments\n", err);
}
