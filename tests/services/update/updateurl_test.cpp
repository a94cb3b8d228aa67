// test-link: velcore variant_locks_flag
// The update server's address from the settings, its check, and the page copy's path.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "services/update/UpdateUrl.h"

namespace {

// The server and path settings may come with leading or trailing slashes or backslashes, a leading
// "//", or doubled separators, and each form must reduce to one "//host/path" address with single
// forward slashes and no trailing slash. For example, "upd.example\\" with "\\Velmora\\download\\"
// gives "//upd.example/Velmora/download". Empty settings still give "//h" or "//".
TEST(UpdateUrl, FromServerAndPathInEveryForm) {
    struct Case {
        const wchar_t* server;
        const wchar_t* path;
        const wchar_t* url;
    } const cases[] = {
        {L"upd.example", L"Velmora/download/", L"//upd.example/Velmora/download"},
        {L"upd.example/", L"/Velmora/download/", L"//upd.example/Velmora/download"},
        {L"upd.example\\", L"\\Velmora\\download\\", L"//upd.example/Velmora/download"},
        {L"//upd.example", L"Velmora/download/", L"//upd.example/Velmora/download"},
        {L"127.0.0.1:8080", L"a//b/", L"//127.0.0.1:8080/a/b"},
        {L"h", L"", L"//h"},
        {L"", L"", L"//"},
    };
    // The server and path are streamed after a failed check so the message names the case.
    for (const auto& c : cases)
        EXPECT_EQ(MakeUpdateUrl(c.server, c.path), c.url) << c.server << L" " << c.path;
}

// IsUpdateUrlSafe passes only the scheme-relative form "//host[:port][/path]". The host must be
// letters, digits, dots and hyphens, with no leading hyphen and no empty label such as "h..x". A
// port must be digits only, from 1 to 65535. The path may hold "?", "&", "=" and "%" escapes, but
// no blank, tab, line break, quote or backslash. The cases also reject an empty text, a bare "//",
// a missing or third leading slash, an "@", a nested scheme, a drive path and a non-ASCII host.
TEST(UpdateUrl, OnlyAPlainHostPortAndPathPass) {
    struct Case {
        const wchar_t* url;
        bool safe;
    } const cases[] = {
        {L"//upd.example/Velmora/download", true},
        {L"//127.0.0.1:65535/a/b.php?x=1&y=%20", true},
        {L"//h", true},
        {L"//h-1.h2:80", true},
        {L"//h/page.exe", true},  // opened by the shell as an address, never looked up as a program
        {L"", false},
        {L"//", false},
        {L"h/x", false},
        {L"///x", false},
        {L"//h x/y", false},
        {L"//h/a b", false},
        {L"//h/a\"b", false},
        {L"//h/a'b", false},
        {L"//h/a\tb", false},
        {L"//h/a\nb", false},
        {L"//h/a\\b", false},
        {L"//h:0/", false},
        {L"//h:65536/", false},
        {L"//h:/", false},
        {L"//h:80x/", false},
        {L"//h..x/", false},
        {L"//-h/", false},
        {L"//https://h/", false},
        {L"//h@evil/", false},
        {L"//C:\\Windows\\notepad.exe", false},
        {L"//\u30db\u30b9\u30c8/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsUpdateUrlSafe(c.url), c.safe) << c.url;
}

// Any http or https scheme is dropped and the leading slashes are set to exactly two, so "h/x",
// "/h/x" and "//h/x" all become "//h/x".
TEST(UpdateUrl, SchemeRelativeForm) {
    EXPECT_EQ(MakeSchemeRelative(L"https://h/x"), L"//h/x");
    EXPECT_EQ(MakeSchemeRelative(L"http://h/x"), L"//h/x");
    EXPECT_EQ(MakeSchemeRelative(L"//h/x"), L"//h/x");
    EXPECT_EQ(MakeSchemeRelative(L"/h/x"), L"//h/x");
    EXPECT_EQ(MakeSchemeRelative(L"h/x"), L"//h/x");
}

// The local path starts with "_" and then a doubled backslash before the host. The host keeps its
// case and has its dots turned into underscores. A port becomes a folder of its own, and each
// query pair becomes a folder such as "x_1". A path ending in a folder gets "_.htm", while ".png"
// and ".HTML" names stay as they are. "." and ".." segments become "_". Each "%" splits a segment,
// so "%2e%2e" gives two "2e" folders and is never decoded into dots.
TEST(UpdateUrl, LocalPathOfAnAddress) {
    struct Case {
        const wchar_t* url;
        const wchar_t* local;
    } const cases[] = {
        {L"//H/Velmora/download", L"_\\\\H\\Velmora\\download\\_.htm"},
        {L"//h1.h2/Velmora/download", L"_\\\\h1_h2\\Velmora\\download\\_.htm"},
        {L"//h/a/", L"_\\\\h\\a\\_.htm"},
        {L"//h/a/b.png", L"_\\\\h\\a\\b.png"},
        {L"//h/a/B.HTML", L"_\\\\h\\a\\B.HTML"},
        {L"//h/a/b.php", L"_\\\\h\\a\\b_php\\_.html"},
        {L"//h/a/b.php?x=1&y=2", L"_\\\\h\\a\\b_php\\x_1\\y_2\\_.htm"},
        {L"//h:8080/a", L"_\\\\h\\8080\\a\\_.htm"},
        {L"//h/../../x.htm", L"_\\\\h\\_\\_\\x.htm"},
        {L"//h/%2e%2e/%2e%2e/x.htm", L"_\\\\h\\2e\\2e\\2e\\2e\\x.htm"},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlToLocalPath(c.url), c.local) << c.url;
}

// PageCopyPath accepts the folder with or without a trailing backslash and collapses the local
// path's doubled backslash into one separator. Each address in the loop must still give a nonempty
// path inside the folder: dot runs, backslash steps, escaped dots, a drive, a UNC name, dots in
// the query, or a 300-dot segment.
TEST(UpdateUrl, PageCopyNeverLeavesThePageFolder) {
    const std::wstring folder = L"C:\\work\\Velmora.tmp\\Ostrel";
    EXPECT_EQ(PageCopyPath(folder, L"//H/Velmora/download"), folder + L"\\_\\H\\Velmora\\download\\_.htm");
    EXPECT_EQ(PageCopyPath(folder + L"\\", L"//h1.h2/x.txt"), folder + L"\\_\\h1_h2\\x.txt");
    for (const std::wstring& url :
         std::vector<std::wstring>{L"//h/../../../../Windows/x.htm", L"//h/..\\..\\..\\x.htm",
                                   L"//h/%2e%2e/%2e%2e/%2e%2e/x.htm", L"//h/.../..../x.js", L"//h/a/..",
                                   L"//h/C:\\x.htm", L"..\\..\\..\\x.htm", L"\\\\server\\share\\x.htm",
                                   L"//h/a?..=..&..=../x", L"//h/" + std::wstring(300, L'.') + L"/x.htm"}) {
        const std::wstring copy = PageCopyPath(folder, url);
        ASSERT_FALSE(copy.empty()) << url;
        // The prefix compared includes the backslash, so a sibling folder whose name merely begins
        // like the page folder would not pass.
        EXPECT_EQ(copy.compare(0, folder.size() + 1, folder + L"\\"), 0) << url << L" -> " << copy;
        // No ".." may survive anywhere, because Windows resolves it when the path is opened and
        // the copy could then land outside the folder.
        EXPECT_EQ(copy.find(L".."), std::wstring::npos) << url << L" -> " << copy;
    }
}

}  // namespace
