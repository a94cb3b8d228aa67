#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Paths.h"

namespace {

// Both members are wide C texts, so one table can feed the CString, std::wstring and const
// wchar_t* forms.
struct Case {
    const wchar_t* in;
    const wchar_t* out;
};

using CStringOp = CString (*)(const CString&);
using WideOp = std::wstring (*)(const std::wstring&);
using SzOp = std::wstring (*)(const wchar_t*);

// PrintToString quotes the input, so an empty or blank text is visible in the failure message.
void CheckCString(const char* what, CStringOp op, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_STREQ(c.out, op(CString(c.in))) << what << " of [" << testing::PrintToString(c.in) << "]";
    }
}

// Every standard-string case is also run through the C-text form when there is one.
void CheckWide(const char* what, WideOp op, SzOp sz, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(std::wstring(c.out), op(c.in)) << what << " of [" << testing::PrintToString(c.in) << "]";
        // A null sz skips the C-text check for functions that have no such overload.
        if (sz) {
            EXPECT_EQ(std::wstring(c.out), sz(c.in))
                << what << "Sz of [" << testing::PrintToString(c.in) << "]";
        }
    }
}

}  // namespace

// ---- CString family ----------------------------------------------------------------------

TEST(PathsCString, FolderAndFileNameParts) {
    // GetFolderPart cuts at the last backslash if there is one, otherwise at the last slash, so
    // "a\b/c" gives "a" even though the slash comes later. With no separator at all the answer is
    // a single backslash. A path such as "\b.txt" gives an empty folder, because nothing precedes
    // its only separator.
    CheckCString("GetFolderPart", GetFolderPart,
                 {{L"C:\\a\\b.txt", L"C:\\a"},
                  {L"C:\\b.txt", L"C:"},
                  {L"\\b.txt", L""},
                  {L"name.txt", L"\\"},
                  {L"", L"\\"},
                  {L"C:\\dir/sub\\file.txt", L"C:\\dir/sub"},  // a backslash outranks any slash
                  {L"C:/dir/file.txt", L"C:/dir"},
                  {L"a\\b/c", L"a"},
                  {L"\\\\srv\\share\\x", L"\\\\srv\\share"}});
    // GetFileNamePart uses the same cut point, so "a\b/c" gives "b/c". With no separator it
    // returns the placeholder name rather than the input.
    CheckCString("GetFileNamePart", GetFileNamePart,
                 {{L"C:\\a\\b.txt", L"b.txt"},
                  {L"C:\\a\\", L""},
                  {L"name.txt", L"????????.???"},
                  {L"", L"????????.???"},
                  {L"C:\\dir/sub\\file.txt", L"file.txt"},
                  {L"C:/dir/file.txt", L"file.txt"},
                  {L"a\\b/c", L"b/c"}});
}

TEST(PathsCString, ExtensionAndBaseNameWithPlaceholders) {
    // Only the text after the cut point is searched for a dot. A leading dot counts, so ".profile"
    // has the extension "profile".
    CheckCString("GetExtension", GetExtension,
                 {{L"C:\\a\\b.txt", L"txt"},
                  {L"C:\\a\\x.tar.gz", L"gz"},
                  {L"C:\\dir\\name", L""},
                  {L"C:\\a.b\\name", L""},  // a dot in a folder is not an extension
                  {L"C:\\dir\\.profile", L"profile"},
                  {L"name.txt", L"????????.???"},  // no separator: the placeholder name itself
                  {L"C:\\a\\", L""},
                  {L"C:\\a\\ ", L" "},
                  {L"C:\\a\\????????.???", L"????????.???"}});
    CheckCString("GetBaseName", GetBaseName,
                 {{L"C:\\a\\b.txt", L"b"},
                  {L"C:\\a\\x.tar.gz", L"x.tar"},
                  {L"C:\\dir\\name", L"name"},
                  {L"C:\\dir\\.profile", L""},
                  {L"name.txt", L"????????"},
                  {L"C:\\a\\", L"????????"},
                  {L"C:\\a\\ ", L"????????"},
                  {L"C:\\a\\????????.???", L"????????"}});
    // The lower-case form passes placeholders through unchanged, and a null input also yields the
    // placeholder.
    EXPECT_STREQ(L"csv", GetExtensionLower(L"C:\\x\\Data.CSV"));
    EXPECT_STREQ(L"????????.???", GetExtensionLower(L"Data.CSV"));
    EXPECT_STREQ(L"????????.???", GetExtensionLower(nullptr));
}

TEST(PathsCString, DriveAndRoot) {
    // A drive is a letter and a colon at the very start. Anything else, a network path included,
    // gives "?:".
    CheckCString("GetDrivePart", GetDrivePart,
                 {{L"C:\\x", L"C:"},
                  {L"d:", L"d:"},
                  {L"C", L"?:"},
                  {L"", L"?:"},
                  {L"\\\\srv\\share\\x", L"?:"},
                  {L"rel\\x", L"?:"}});
    // For a network root, the server and share must both be present and followed by a backslash.
    CheckCString("GetPathRoot", GetPathRoot,
                 {{L"C:\\x\\y", L"C:"},
                  {L"\\\\server\\share\\x", L"\\\\server\\share"},
                  {L"\\\\server\\share\\", L"\\\\server\\share"},
                  {L"\\\\server\\share", L"?:"},  // the share needs a backslash after it
                  {L"\\\\server", L"?:"},
                  {L"//server/share/x", L"?:"},  // only backslashes make a network root
                  {L"\\x\\y", L"?:"},
                  {L"", L"?:"}});
}

// A trailing slash or backslash both count; an empty text and a null pointer are false.
TEST(PathsCString, EndsWithSeparator) {
    EXPECT_TRUE(EndsWithSeparator(L"C:\\a\\"));
    EXPECT_TRUE(EndsWithSeparator(L"a/"));
    EXPECT_TRUE(EndsWithSeparator(L"\\"));
    EXPECT_FALSE(EndsWithSeparator(L"C:\\a"));
    EXPECT_FALSE(EndsWithSeparator(L""));
    EXPECT_FALSE(EndsWithSeparator(nullptr));
}

// ---- standard-string family ---------------------------------------------------------------

TEST(PathsWide, PartsAnswerWithWholeOrEmptyTexts) {
    // Unlike the CString family, a text with no separator has the whole text as its file name, and
    // its extension is found ("name.txt" gives "txt"). The folder for that case is still a single
    // backslash.
    CheckWide("GetFolderPartWS", GetFolderPartWS, GetFolderPartSz,
              {{L"C:\\a\\b.txt", L"C:\\a"},
               {L"C:\\b.txt", L"C:"},
               {L"name.txt", L"\\"},
               {L"C:\\dir/sub\\file.txt", L"C:\\dir/sub"},
               {L"C:/dir/file.txt", L"C:/dir"}});
    CheckWide("GetFileNamePartWS", GetFileNamePartWS, GetFileNamePartSz,
              {{L"C:\\a\\b.txt", L"b.txt"},
               {L"name.txt", L"name.txt"},
               {L"C:\\a\\", L""},
               {L"a\\b/c", L"b/c"},
               {L"C:/dir/file.txt", L"file.txt"}});
    // A name that contains '?' has no extension or base name in this family, so the CString
    // placeholder name never reads as a real name here. A blank name also gives empty results.
    CheckWide("GetExtensionWS", GetExtensionWS, GetExtensionSz,
              {{L"C:\\a\\b.txt", L"txt"},
               {L"name.txt", L"txt"},
               {L"x.tar.gz", L"gz"},
               {L"C:\\dir\\name", L""},
               {L"C:\\a.b\\name", L""},
               {L"C:\\dir\\a?.txt", L""},
               {L"C:\\dir\\????????.???", L""},
               {L"C:\\a\\ ", L""},
               {L"C:\\a\\", L""},
               {L".profile", L"profile"}});
    CheckWide("GetBaseNameWS", GetBaseNameWS, GetBaseNameSz,
              {{L"C:\\a\\b.txt", L"b"},
               {L"name.txt", L"name"},
               {L"C:\\a\\x.tar.gz", L"x.tar"},
               {L"C:\\dir\\name", L"name"},
               {L".profile", L""},
               {L"C:\\dir\\a?.txt", L""},
               {L"C:\\a\\ ", L""},
               {L"C:\\a\\", L""}});
    // A null pointer answers like an input with no separator: the folder is a single backslash,
    // and the file name and extension are empty.
    EXPECT_EQ(L"\\", GetFolderPartSz(nullptr));
    EXPECT_EQ(L"", GetFileNamePartSz(nullptr));
    EXPECT_EQ(L"", GetExtensionSz(nullptr));
    EXPECT_EQ(L"txt", GetExtensionLowerWS(L"C:\\A\\B.TxT"));
    EXPECT_EQ(L"", GetExtensionLowerWS(L"C:\\A\\B"));
}

TEST(PathsWide, SeparatorsAddedAndRemoved) {
    // AddSeparator leaves an empty text empty. It adds the given separator only when neither kind
    // of separator already ends the text.
    EXPECT_EQ(L"", AddSeparator(L"", L'\\'));
    EXPECT_EQ(L"C:\\a\\", AddSeparator(L"C:\\a", L'\\'));
    EXPECT_EQ(L"C:\\a\\", AddSeparator(L"C:\\a\\", L'\\'));
    EXPECT_EQ(L"C:/a/", AddSeparator(L"C:/a/", L'\\'));
    EXPECT_EQ(L"a/", AddSeparator(L"a", L'/'));

    // RemoveSeparator drops exactly one trailing separator of either kind. RemoveLeadingSeparator
    // likewise drops one leading separator.
    CheckWide("RemoveSeparator", RemoveSeparator, RemoveSeparatorSz,
              {{L"C:\\a\\\\", L"C:\\a\\"},  // one only
               {L"C:\\a/", L"C:\\a"},
               {L"C:\\a", L"C:\\a"},
               {L"\\", L""},
               {L"", L""}});
    EXPECT_EQ(L"", RemoveSeparatorSz(nullptr));
    CheckWide("RemoveLeadingSeparator", RemoveLeadingSeparator, nullptr,
              {{L"\\\\srv", L"\\srv"}, {L"/a", L"a"}, {L"a\\", L"a\\"}, {L"", L""}});
}

TEST(PathsWide, ExtensionsRemovedAndChanged) {
    // The results equal the folder part joined by a backslash to the base name. That is why
    // "a/b.txt" becomes "a\b", a bare "n.txt" becomes a backslash followed by "n", and "C:\a\"
    // stays unchanged.
    CheckWide("RemoveExtension", RemoveExtension, nullptr,
              {{L"C:\\x.tar.gz", L"C:\\x.tar"},
               {L"a/b.txt", L"a\\b"},
               {L"n.txt", L"\\n"},
               {L"C:\\a\\b", L"C:\\a\\b"},
               {L"C:\\a\\", L"C:\\a\\"}});
    // The new extension may be given with or without its dot, and an empty or null one removes the
    // extension. Only the last extension is replaced, so "b.txt.txt" becomes "b.txt.emf".
    const std::wstring p = L"C:\\a\\b.txt";
    EXPECT_EQ(L"C:\\a\\b.emf", ChangeExtension(p, L"emf"));
    EXPECT_EQ(L"C:\\a\\b.emf", ChangeExtension(p, L".emf"));
    EXPECT_EQ(L"C:\\a\\b", ChangeExtension(p, L""));
    EXPECT_EQ(L"C:\\a\\b", ChangeExtension(p, nullptr));
    EXPECT_EQ(L"C:\\a\\b.txt.emf", ChangeExtension(L"C:\\a\\b.txt.txt", L"emf"));
}

TEST(PathsWide, SplitPathFieldsKeepsApostrophesOrdinary) {
    // Each separator ends a field, so doubled separators give empty fields and a leading separator
    // gives an empty first field. A single trailing separator adds no field. Only double quotes
    // group text.
    struct SplitCase {
        const wchar_t* in;
        std::vector<std::wstring> fields;
    };
    const SplitCase cases[] = {
        {L"a\\\\b", {L"a", L"", L"b"}},
        {L"\\\\srv\\x", {L"", L"", L"srv", L"x"}},
        {L"a\\b\\", {L"a", L"b"}},
        {L"", {}},
        {L"'s x\\b", {L"'s x", L"b"}},
        {L"a\\'b\\c'\\d", {L"a", L"'b", L"c'", L"d"}},
        {L"\"a\\b\"x\\c", {L"\"a\\b\"x", L"c"}},  // a double-quoted part stays whole
        {L"\"a\\b", {L"\"a\\b"}},                 // an open quote takes the rest
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(c.fields, SplitPathFields(c.in, L'\\')) << testing::PrintToString(c.in);
    }
}

TEST(PathsWide, NormalizeSeparators) {
    // Every slash and backslash becomes the target. Runs of separators collapse to one, except
    // that a leading pair is kept as a network head. A trailing separator is dropped, even right
    // after a drive.
    const Case toBackslash[] = {
        {L"C:/a//b\\", L"C:\\a\\b"},
        {L"\\\\srv//share", L"\\\\srv\\share"},
        {L"//server/share/x", L"\\\\server\\share\\x"},
        {L"\\\\server\\share\\x", L"\\\\server\\share\\x"},
        {L"C:\\a\\", L"C:\\a"},
        {L"C:\\", L"C:"},
        {L"\\a", L"\\a"},
        {L"/a//", L"\\a"},
        {L"C:\\a\\\\\\b", L"C:\\a\\b"},
        {L"", L""},
        // An apostrophe in a folder name is an ordinary character.
        {L"C:\\a\\'s x\\b", L"C:\\a\\'s x\\b"},
        {L"C:\\a\\'s x\\b\\", L"C:\\a\\'s x\\b"},
        {L"C:/a/'s x//b/", L"C:\\a\\'s x\\b"},
        {L"C:\\x\\'a\\\\b'/c", L"C:\\x\\'a\\b'\\c"},
        // A double-quoted part (a quoted program in a command line) keeps its separators.
        {L"\"C:/a b\"/x", L"\"C:/a b\"\\x"},
    };
    for (const Case& c : toBackslash) {
        EXPECT_EQ(std::wstring(c.out), NormalizeSeparators(c.in, L'\\')) << testing::PrintToString(c.in);
    }
    // With '/' as the target the same rules apply: a URL-like path comes back with single slashes,
    // and a network head becomes "//srv".
    EXPECT_EQ(L"www.example.com/a/b/c", NormalizeSeparators(L"www.example.com\\a/b//c/", L'/'));
    EXPECT_EQ(L"//srv/share", NormalizeSeparators(L"\\\\srv\\share\\", L'/'));
}

TEST(PathsWide, DriveOrServer) {
    // A drive start gives the letter and colon. A network start gives the two leading separators
    // and the server name, but only when a separator follows the server. The head ends at the next
    // backslash if there is one, otherwise at the first slash: "\\server/share\x" has a backslash
    // after the share, so it gives "\\server/share".
    CheckWide("GetDriveOrServerWS", GetDriveOrServerWS, nullptr,
              {{L"", L""},
               {L"C", L""},
               {L"C:", L"C:"},
               {L"C:\\a\\b", L"C:"},
               {L"\\\\server\\share\\x", L"\\\\server"},
               {L"//server/share/x", L"//server"},
               {L"\\\\server/share", L"\\\\server"},  // no backslash after the head: the slash
               {L"\\\\server/share\\x", L"\\\\server/share"},
               {L"\\\\server", L""},
               {L"\\a\\b", L""},
               {L"rel\\x", L""}});
}

// When the path is longer than max, the result is the head, then a backslash, three dots and a
// backslash, then the longest run of whole trailing folders plus the name that fits. The head is
// the drive and first folder, or the server and share. Take deep at 30: "C:\Users" (8) + 5 +
// "deep\z.txt" (10) = 23 fits, but adding "Documents\" would make 33. If not even head, dots and
// name fit, only the name comes back.
TEST(PathsWide, ShortenPathCases) {
    struct ShortCase {
        const wchar_t* path;
        int max;
        const wchar_t* out;
    };
    const std::wstring deep = L"C:\\Users\\someone\\Documents\\deep\\z.txt";  // 37 characters
    const std::wstring unc = L"\\\\server\\share\\a\\b\\c\\file.txt";         // 29 characters
    const ShortCase cases[] = {
        {deep.c_str(), 37, deep.c_str()},
        {deep.c_str(), 1000, deep.c_str()},
        {deep.c_str(), 36, L"C:\\Users\\...\\Documents\\deep\\z.txt"},
        {deep.c_str(), 30, L"C:\\Users\\...\\deep\\z.txt"},
        {deep.c_str(), 18, L"C:\\Users\\...\\z.txt"},
        {deep.c_str(), 17, L"z.txt"},  // no room for head, dots and name
        {deep.c_str(), 3, L"z.txt"},   // the name is never cut
        {deep.c_str(), -1, L"z.txt"},
        {unc.c_str(), 28, L"\\\\server\\share\\...\\file.txt"},
        {unc.c_str(), 26, L"file.txt"},
        {L"C:/Users/x/yy/zz/f.txt", 20, L"C:/Users\\...\\f.txt"},
        {L"C:\\a\\b\\c\\", 3, L""},  // a trailing separator leaves no name
        {L"name.txt", 3, L"name.txt"},
    };
    for (const ShortCase& c : cases) {
        EXPECT_EQ(std::wstring(c.out), ShortenPath(c.path, c.max))
            << testing::PrintToString(c.path) << " to " << c.max;
    }
}

// For every width the result is the path, the bare name, or a shortened form that fits, keeps
// the head and the name, and holds the dots in place of whole folders.
TEST(PathsWide, ShortenPathNeverExceedsTheWidthOnceItShortens) {
    // Each path is tried at every width from 0 to one past its length. Non-ASCII folder names are
    // included, because widths are counted in characters.
    const std::wstring paths[] = {
        L"C:\\Users\\someone\\Documents\\deep\\z.txt",
        L"\\\\server\\share\\a\\bb\\ccc\\dddd\\file.txt",
        L"//server/share/a/bb/ccc/file.txt",
        L"C:\\Program Files\\日本語\\フォルダ\\文書.csv",
    };
    for (const std::wstring& p : paths) {
        const std::wstring name = GetFileNamePartWS(p);
        for (int m = 0; m <= static_cast<int>(p.size()) + 1; ++m) {
            const std::wstring r = ShortenPath(p, m);
            // A result equal to the path or to the bare name is a permitted outcome and has no
            // further shape to check.
            if (r == p || r == name) continue;
            EXPECT_LE(static_cast<int>(r.size()), m) << testing::PrintToString(p) << " to " << m;
            EXPECT_NE(std::wstring::npos, r.find(L"\\...\\")) << testing::PrintToString(r);
            EXPECT_EQ(name, r.substr(r.size() - name.size())) << testing::PrintToString(r);
            // The head's length is the position of the dots in the result, and the input must
            // start with that head.
            const std::wstring head = p.substr(0, r.find(L"\\...\\"));
            EXPECT_EQ(0u, p.find(head));
            // The 5 skips the five characters of the backslash, dots, backslash group.
            const std::wstring tail = r.substr(head.size() + 5);
            EXPECT_EQ(tail, p.substr(p.size() - tail.size()));
            // The character just before the tail in the input must be a separator, so the tail
            // starts on a folder boundary.
            const wchar_t before = p[p.size() - tail.size() - 1];
            EXPECT_TRUE(before == L'\\' || before == L'/')
                << "a folder was cut inside: " << testing::PrintToString(r);
        }
    }
}
