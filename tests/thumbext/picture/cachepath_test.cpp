// The EMF cache: names by kind, extension and size, shortened long paths, the fall-back name,
// folders listed once and removed at the end when empty, and the time comparisons of pictures.
// Every case runs with the temporary folder pointed at a scratch folder of its own.
// test-link: velthumb velcore variant_locks_kernel
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "classlib/CFile.h"
#include "foundation/Folders.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/IniTestSupport.h"
#include "tests/support/FileTimes.h"
#include "tests/thumbext/TempRedirect.h"
#include "thumbext/picture/CachePath.h"

using initest::ChildDispatch;
using initest::RunChild;

namespace {

// Members are built in declaration order, so the scratch folder exists before the temporary folder
// is redirected to it. They are destroyed in reverse, so the redirect ends before the folder goes.
class CacheTest : public ::testing::Test {
protected:
    ScratchDir m_dir{L"cache"};
    TempRedirect m_redirect{m_dir.path()};
    // T: the temporary folder as the cache sees it.
    std::wstring T() const { return GetTempFolder().str(); }
};

// Gives -1 when the status cannot be read, so a missing file never matches a real time.
__time64_t ModifiedSeconds(const std::wstring& path) {
    CFileStatus st;
    return CFile::GetStatus(path.c_str(), st) ? st.m_mtime.GetTime() : -1;
}

// Turning the bit off sets normal attributes, clearing any other attribute the file had.
void SetReadOnly(const std::wstring& path, bool on) {
    SetFileAttributesW(path.c_str(), on ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

// ---- kinds ----------------------------------------------------------------------------------

TEST(CacheKinds, FixedListsCompareLowerCasedExtensions) {
    // Only the last extension counts, compared lower-cased against fixed lists. "a.emf.txt" is
    // neither kind, and a bare "png" with no dot is not an image.
    struct Case {
        const wchar_t* path;
        BOOL image, metafile;
    } cases[] = {
        {L"C:\\p\\cat.png", TRUE, FALSE},    {L"C:\\p\\CAT.PNG", TRUE, FALSE}, {L"C:\\p\\a.mub", TRUE, FALSE},
        {L"C:\\p\\a.jpeg", FALSE, FALSE},    {L"C:\\p\\a.emf", FALSE, TRUE},   {L"C:\\p\\a.WMF", FALSE, TRUE},
        {L"C:\\p\\a.emf.txt", FALSE, FALSE}, {L"C:\\p\\png", FALSE, FALSE},    {L"png", FALSE, FALSE},
    };
    for (const auto& c : cases) {
        // The wide path is narrowed character by character for the trace, which reads correctly
        // only for ASCII paths.
        SCOPED_TRACE(testing::Message() << std::string(c.path, c.path + wcslen(c.path)));
        EXPECT_EQ(c.image, IsImageKind(c.path));
        EXPECT_EQ(c.metafile, IsMetafileKind(c.path));
    }
}

// ---- names ----------------------------------------------------------------------------------

TEST_F(CacheTest, NamesFollowKindExtensionAndSize) {
    // Images go under DIB with a five-digit size folder, and sizes 0 to 10 all become 00256.
    // Metafiles go under _MF and keep their own name with no ".emf" added. Others go under Other,
    // and size is ignored for them. The extension folder is lower-cased, while the name keeps its
    // case. Colon and separators become '_', and '?' becomes '_', '<' '(', '>' ')', '*' 'x' and
    // ';' '.'. A name with no extension has no extension folder.
    struct Case {
        const wchar_t* path;
        int size;
        const wchar_t* rest;  // after T
    } cases[] = {
        {L"C:\\Data\\table.csv", 0, L"Cache.tmp\\CachMF\\Other\\csv\\C__Data_table.csv.emf"},
        {L"C:\\Data\\table.csv", 500, L"Cache.tmp\\CachMF\\Other\\csv\\C__Data_table.csv.emf"},
        {L"C:\\Data\\table.csv", 1000, L"Cache.tmp\\CachMF\\Other\\csv\\C__Data_table.csv.emf"},
        {L"C:\\Users\\a\\Documents\\report.txt", 0,
         L"Cache.tmp\\CachMF\\Other\\txt\\C__Users_a_Documents_report.txt.emf"},
        {L"C:\\Pics\\cat.png", 0, L"Cache.tmp\\CachMF\\DIB\\png\\00256\\C__Pics_cat.png.emf"},
        {L"C:\\Pics\\cat.png", 1, L"Cache.tmp\\CachMF\\DIB\\png\\00256\\C__Pics_cat.png.emf"},
        {L"C:\\Pics\\cat.png", 10, L"Cache.tmp\\CachMF\\DIB\\png\\00256\\C__Pics_cat.png.emf"},
        {L"C:\\Pics\\cat.png", 11, L"Cache.tmp\\CachMF\\DIB\\png\\00011\\C__Pics_cat.png.emf"},
        {L"C:\\Pics\\cat.png", 500, L"Cache.tmp\\CachMF\\DIB\\png\\00500\\C__Pics_cat.png.emf"},
        {L"C:\\Pics\\Cat.PNG", 1000, L"Cache.tmp\\CachMF\\DIB\\png\\01000\\C__Pics_Cat.PNG.emf"},
        {L"C:\\Art\\logo.wmf", 0, L"Cache.tmp\\CachMF\\_MF\\wmf\\C__Art_logo.wmf"},
        {L"C:\\Art\\logo.EMF", 500, L"Cache.tmp\\CachMF\\_MF\\emf\\C__Art_logo.EMF"},
        {L"C:\\x\\odd.???", 0, L"Cache.tmp\\CachMF\\Other\\___\\C__x_odd.___.emf"},
        {L"C:\\Data\\README", 0, L"Cache.tmp\\CachMF\\Other\\C__Data_README.emf"},
        {L"C:\\d\\a<b>*;c.txt", 0, L"Cache.tmp\\CachMF\\Other\\txt\\C__d_a(b)x.c.txt.emf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::string(c.path, c.path + wcslen(c.path)) << " size " << c.size);
        const std::wstring name = MakeCacheEmfPath(c.path, c.size).str();
        EXPECT_EQ(T() + c.rest, name);
        // The folders are made, the picture is not.
        EXPECT_TRUE(ScratchDir::IsDir(name.substr(0, name.rfind(L'\\'))));
        EXPECT_FALSE(ScratchDir::Exists(name));
    }
}

// In "width 100", 3 + 91 + 6 = 100. In "wide grandparent", 15 'x' plus 7 ideographs is 29 columns,
// so the eighth would reach 31 and a blank brings the width to 30. In "parent and name", 30 + 1 +
// 40 + 1 + 40 = 112. In "name alone", 50 + 1 + 50 = 101. A lone name of 102 columns is kept whole.
TEST(CacheShorten, LongPathsKeepTheirLastLevels) {
    const std::wstring a30(30, L'a'), b40(40, L'b'), n20(20, L'n');
    const std::wstring kanji = L"\u65e5\u672c\u8a9e";  // width 6
    struct Case {
        const char* name;
        std::wstring path, expected;
    } cases[] = {
        // Width exactly 100 stays whole.
        {"width 100", L"C:\\" + std::wstring(91, L'x') + L"\\f.txt",
         L"C:\\" + std::wstring(91, L'x') + L"\\f.txt"},
        // Width 101: grandparent, parent and name.
        {"width 101", L"C:\\" + std::wstring(88, L'x') + L"\\g\\p\\f.txt", L"g\\p\\f.txt"},
        {"three levels", L"C:\\root\\" + std::wstring(80, L'r') + L"\\" + a30 + L"\\par\\" + n20,
         a30 + L"\\par\\" + n20},
        // A grandparent wider than 30 is cut to 30.
        {"grandparent cut", L"C:\\" + std::wstring(60, L'r') + L"\\" + b40 + L"\\par\\" + n20,
         std::wstring(30, L'b') + L"\\par\\" + n20},
        // An ideograph that would straddle the limit is left out and a blank fills up.
        {"wide grandparent",
         L"C:\\" + std::wstring(70, L'r') + L"\\" + std::wstring(15, L'x') + kanji + kanji + kanji +
             L"\\p\\f.txt",
         std::wstring(15, L'x') + kanji + kanji + L"\u65e5" + L" " + L"\\p\\f.txt"},
        // Name, parent and grandparent of 100 or more: parent and name.
        {"parent and name", L"C:\\" + a30 + L"\\" + std::wstring(40, L'p') + L"\\" + std::wstring(40, L'n'),
         std::wstring(40, L'p') + L"\\" + std::wstring(40, L'n')},
        // Name and parent of 100 or more: the name alone.
        {"name alone", L"C:\\g\\" + std::wstring(50, L'p') + L"\\" + std::wstring(50, L'n'),
         std::wstring(50, L'n')},
        // Ideographs count 2: 51 of them are 102 columns.
        {"ideographs", L"C:\\" + std::wstring(51, L'\u65e5'), std::wstring(51, L'\u65e5')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, ShortenCachePath(c.path.c_str()).str());
    }
}

TEST_F(CacheTest, LongDocumentPathsGiveShortenedSafeNames) {
    // After shortening to "grand dir\par\f:1.txt", the blank, the separators and the colon all
    // become '_'.
    const std::wstring doc = L"C:\\" + std::wstring(90, L'x') + L"\\grand dir\\par\\f:1.txt";
    EXPECT_EQ(T() + L"Cache.tmp\\CachMF\\Other\\txt\\grand_dir_par_f_1.txt.emf",
              MakeCacheEmfPath(doc.c_str(), 0).str());
}

// The older image name has no extension level. It is chosen only when that file exists and the
// current one does not; once the current file exists, it wins again.
TEST_F(CacheTest, ImagesFallBackToTheOlderNameOnlyWhenItExists) {
    const wchar_t* doc = L"C:\\Pics\\dog.tga";
    const std::wstring current = T() + L"Cache.tmp\\CachMF\\DIB\\tga\\00500\\C__Pics_dog.tga.emf";
    const std::wstring older = T() + L"Cache.tmp\\CachMF\\DIB\\00500\\C__Pics_dog.tga.emf";
    EXPECT_EQ(current, MakeCacheEmfPath(doc, 500).str());

    ScratchDir::Write(older, "old");
    EXPECT_EQ(older, MakeCacheEmfPath(doc, 500).str());

    ScratchDir::Write(current, "new");
    EXPECT_EQ(current, MakeCacheEmfPath(doc, 500).str());
}

// When the top folder cannot be made, the flat name is joined straight onto the temporary folder
// with "Cache.tmp" and no separator, and nothing is added to the clean-up list.
TEST_F(CacheTest, FolderThatCannotBeMadeGivesANameInTheTemporaryFolder) {
    // A file where the cache's top folder belongs.
    ScratchDir::Write(m_dir / L"Cache.tmp", "in the way");
    const size_t before = CacheFolderCleanup().Count();
    EXPECT_EQ(T() + L"Cache.tmpC__Data_table.csv.emf", MakeCacheEmfPath(L"C:\\Data\\table.csv", 0).str());
    EXPECT_EQ(T() + L"Cache.tmp", GetCacheFolder(L"Cache.tmp", L"CachMF", L"", L"x", nullptr).str());
    // The temporary folder itself is never put up for removal.
    EXPECT_EQ(before, CacheFolderCleanup().Count());
}

// Empty parts add no level, and the result ends with a separator. The folders are created as well
// as named.
TEST_F(CacheTest, GetCacheFolderSkipsEmptyPartsAndEndsWithSeparator) {
    EXPECT_EQ(T() + L"top\\a\\c\\", GetCacheFolder(L"top", L"a", L"", L"c", nullptr).str());
    EXPECT_TRUE(ScratchDir::IsDir(T() + L"top\\a\\c"));
    EXPECT_EQ(T() + L"top\\", GetCacheFolder(L"top", nullptr, nullptr, nullptr, nullptr).str());
}

// ---- clean-up list --------------------------------------------------------------------------

TEST_F(CacheTest, EveryFolderIsListedOnce) {
    // The clean-up list is shared by the whole process, so counts are compared with their value
    // before each step. Extensions are lower-cased, so "LQ1" reuses the "lq1" folder.
    CacheFolderList& list = CacheFolderCleanup();
    size_t before = list.Count();
    MakeCacheEmfPath(L"C:\\a\\one.lq1", 0);
    EXPECT_EQ(before + 1, list.Count());
    for (int i = 0; i < 50; ++i) MakeCacheEmfPath(L"C:\\a\\two.LQ1", 0);
    EXPECT_EQ(before + 1, list.Count());

    // An image names its size folder, the extension folder above it and the older size folder.
    before = list.Count();
    MakeCacheEmfPath(L"C:\\a\\one.pbm", 777);
    EXPECT_EQ(before + 3, list.Count());
    for (int i = 0; i < 50; ++i) MakeCacheEmfPath(L"C:\\b\\two.pbm", 777);
    EXPECT_EQ(before + 3, list.Count());
}

// The folders go when the list is destroyed. A trailing separator or a change of case names the
// same folder and is refused. A folder holding a file is kept.
TEST(CacheFolderListTest, RemovesEmptyFoldersAndKeepsPictures) {
    ScratchDir dir(L"cachelist");
    const std::wstring a = dir / L"a", ab = dir / L"a\\b", c = dir / L"c", d = dir / L"d";
    for (const auto& f : {a, ab, c, d}) CreateDirectoryW(f.c_str(), nullptr);
    ScratchDir::Write(c + L"\\pic.emf", "picture");
    {
        CacheFolderList list;
        // The parent before its child: removed once the child has gone.
        EXPECT_TRUE(list.Add(a.c_str()));
        EXPECT_TRUE(list.Add(ab.c_str()));
        EXPECT_TRUE(list.Add(c.c_str()));
        EXPECT_FALSE(list.Add((ab + L"\\").c_str()));
        EXPECT_FALSE(list.Add(CString(c.c_str()).MakeUpper()));
        EXPECT_EQ(3u, list.Count());
    }
    EXPECT_FALSE(ScratchDir::Exists(ab));
    EXPECT_FALSE(ScratchDir::Exists(a));
    EXPECT_TRUE(ScratchDir::Exists(c + L"\\pic.emf"));
    EXPECT_TRUE(ScratchDir::IsDir(d));  // never listed
}

// The child names cache pictures of two documents (its temporary folder is the parent's
// scratch folder) and ends; what it named and left empty goes with it.
int ChildMain(const std::vector<std::wstring>& args) {
    // args[0] is the parent test's scratch folder. The csv folder is left empty, while the tsv
    // folder gets a picture written into it.
    TempRedirect redirect(args[0]);
    MakeCacheEmfPath(L"C:\\Data\\gone.csv", 0);
    MakeCacheEmfPath(L"C:\\Data\\kept.tsv", 0);
    const std::wstring kept = MakeCacheEmfPath(L"C:\\Data\\kept.tsv", 0).str();
    ScratchDir::Write(kept, "picture");
    return 0;
}
::testing::Environment* const g_child = ::testing::AddGlobalTestEnvironment(new ChildDispatch(&ChildMain));

TEST(CacheUnload, EmptyCacheFoldersGoWhenTheProgramEnds) {
    ScratchDir dir(L"cacheunload");
    // The child's exit code must be 0, and its clean-up at exit runs before these checks.
    ASSERT_EQ(0, RunChild({dir.path()}));
    const std::wstring other = dir / L"Cache.tmp\\CachMF\\Other";
    EXPECT_FALSE(ScratchDir::Exists(other + L"\\csv"));
    EXPECT_TRUE(ScratchDir::Exists(other + L"\\tsv\\C__Data_kept.tsv.emf"));
    // Levels above the named folders are left as they are.
    EXPECT_TRUE(ScratchDir::IsDir(other));
}

// ---- time comparisons -----------------------------------------------------------------------

struct StaleCase {
    // pictureKept tells whether the picture file must still exist after the call; result is the
    // expected return value.
    const char* name;
    bool pictureExists;
    int pictureOffset;  // seconds from the source's time
    bool readOnly;
    BOOL result;
    bool pictureKept;
};

// A picture within 5 s of its source is kept, 10 s either way is deleted, and a read-only one is
// kept even 100 s off. Every case here expects TRUE.
const StaleCase kStaleCases[] = {
    {"same time", true, 0, false, TRUE, true},       {"within 5 s", true, 5, false, TRUE, true},
    {"newer by 10 s", true, 10, false, TRUE, false}, {"older by 10 s", true, -10, false, TRUE, false},
    {"read-only", true, 100, true, TRUE, true},      {"no picture", false, 0, false, TRUE, false},
};

// Every stale case through `drop` (picture, source → result): the source holds `text` and is
// dated `age` seconds back, the case's picture `pictureOffset` seconds from the source.
template <typename Drop>
void RunStaleCases(const std::wstring& src, const char* text, int age, const std::wstring& pic, Drop drop) {
    // Each case rewrites and re-dates the source, and at its end clears the read-only bit and
    // deletes the picture so the next case starts with none.
    for (const auto& c : kStaleCases) {
        SCOPED_TRACE(c.name);
        ScratchDir::Write(src, text);
        EXPECT_TRUE(SetModifiedFromNow(src, -age));
        if (c.pictureExists) {
            ScratchDir::Write(pic, "emf");
            EXPECT_TRUE(SetModifiedFromNow(pic, -age + c.pictureOffset));
            if (c.readOnly) SetReadOnly(pic, true);
        }
        EXPECT_EQ(c.result, drop(pic.c_str(), src.c_str()));
        EXPECT_EQ(c.pictureKept, ScratchDir::Exists(pic));
        SetReadOnly(pic, false);
        DeleteFileW(pic.c_str());
    }
}

TEST_F(CacheTest, DropIfStaleDeletesPicturesAwayFromTheirSource) {
    // A new CacheFile for each call keeps one case's answer about the source from carrying into
    // the next, since a CacheFile keeps the first answer for a path.
    RunStaleCases(m_dir / L"doc.txt", "text", 3600, m_dir / L"doc.txt.emf", [](LPCWSTR pic, LPCWSTR src) {
        CacheFile cache;
        return cache.DropIfStale(pic, src);
    });
}

// With no source the call returns FALSE. It deletes a writable picture and leaves a read-only one.
TEST_F(CacheTest, DropIfStaleWithoutSourceDeletesAnyWritablePicture) {
    const std::wstring src = m_dir / L"missing.txt", pic = m_dir / L"p.emf", ro = m_dir / L"ro.emf";
    ScratchDir::Write(pic, "emf");
    ScratchDir::Write(ro, "emf");
    SetReadOnly(ro, true);
    CacheFile cache;
    EXPECT_FALSE(cache.DropIfStale(pic.c_str(), src.c_str()));
    EXPECT_FALSE(ScratchDir::Exists(pic));
    EXPECT_FALSE(cache.DropIfStale(ro.c_str(), src.c_str()));
    EXPECT_TRUE(ScratchDir::Exists(ro));
    SetReadOnly(ro, false);
}

TEST_F(CacheTest, DeleteStaleEmfComparesOnlyEmfPictures) {
    // The picture's extension is upper-case ".EMF", and it is still compared.
    RunStaleCases(m_dir / L"d.csv", "a,b", 7200, m_dir / L"d.csv.EMF",
                  [](LPCWSTR pic, LPCWSTR doc) { return DeleteStaleEmf(pic, doc); });
    // Not an EMF: nothing is compared or deleted.
    const std::wstring wmf = m_dir / L"d.wmf";
    ScratchDir::Write(wmf, "wmf");
    EXPECT_TRUE(SetModifiedFromNow(wmf, -100000));
    EXPECT_FALSE(DeleteStaleEmf(wmf.c_str(), (m_dir / L"d.csv").c_str()));
    EXPECT_TRUE(ScratchDir::Exists(wmf));
    // A document that cannot be read is no reason to delete.
    const std::wstring pic = m_dir / L"x.emf";
    ScratchDir::Write(pic, "emf");
    EXPECT_FALSE(DeleteStaleEmf(pic.c_str(), (m_dir / L"none.csv").c_str()));
    EXPECT_TRUE(ScratchDir::Exists(pic));
}

// The answer for a missing file is kept even after the file appears. A different spelling of the
// same path is read afresh, and that answer is then kept after the file is deleted.
TEST_F(CacheTest, SetSourceReadsAPathOnce) {
    const std::wstring src = m_dir / L"s.txt";
    CacheFile cache;
    EXPECT_FALSE(cache.SetSource(src.c_str()));
    ScratchDir::Write(src, "now here");
    // The same path keeps its first answer.
    EXPECT_FALSE(cache.SetSource(src.c_str()));
    EXPECT_TRUE(cache.SetSource((m_dir / L"S.TXT").c_str()));
    DeleteFileW(src.c_str());
    EXPECT_TRUE(cache.SetSource((m_dir / L"S.TXT").c_str()));
}

// The copy gets the source's bytes and modified time without the read-only bit, even when it
// replaces an existing target. An empty target or a missing source fails and creates nothing.
TEST_F(CacheTest, CopyToGivesTheTargetTheSourceTimeAndNoReadOnlyBit) {
    const std::wstring src = m_dir / L"src.emf", dst = m_dir / L"sub_copy.emf";
    ScratchDir::Write(src, "picture bytes");
    EXPECT_TRUE(SetModifiedFromNow(src, -86400));
    SetReadOnly(src, true);
    CacheFile cache;
    EXPECT_FALSE(cache.CopyTo(L"", src.c_str()));
    ASSERT_TRUE(cache.CopyTo(dst.c_str(), src.c_str()));
    EXPECT_EQ(ScratchDir::Read(src), ScratchDir::Read(dst));
    EXPECT_EQ(ModifiedSeconds(src), ModifiedSeconds(dst));
    EXPECT_EQ(0u, GetFileAttributesW(dst.c_str()) & FILE_ATTRIBUTE_READONLY);
    // Over an existing target as well.
    ScratchDir::Write(dst, "other");
    EXPECT_TRUE(cache.CopyTo(dst.c_str(), src.c_str()));
    EXPECT_EQ(ScratchDir::Read(src), ScratchDir::Read(dst));
    SetReadOnly(src, false);

    CacheFile none;
    EXPECT_FALSE(none.CopyTo((m_dir / L"x.emf").c_str(), (m_dir / L"missing.emf").c_str()));
    EXPECT_FALSE(ScratchDir::Exists(m_dir / L"x.emf"));
}

// Setting the time fails while the target is missing, and succeeds once the file exists.
TEST_F(CacheTest, CopyTimeToNeedsAnExistingTarget) {
    const std::wstring src = m_dir / L"doc.txt", pic = m_dir / L"doc.emf";
    ScratchDir::Write(src, "text");
    EXPECT_TRUE(SetModifiedFromNow(src, -5000));
    CacheFile cache;
    EXPECT_FALSE(cache.CopyTimeTo(pic.c_str(), src.c_str()));
    ScratchDir::Write(pic, "emf");
    EXPECT_TRUE(cache.CopyTimeTo(pic.c_str(), src.c_str()));
    EXPECT_EQ(ModifiedSeconds(src), ModifiedSeconds(pic));
    EXPECT_TRUE(cache.Exists(pic.c_str()));
    EXPECT_FALSE(cache.Exists((m_dir / L"nothing").c_str()));
}

// Both a file and a folder count as existing, while a missing path and an empty string do not.
TEST_F(CacheTest, NetworkAwareExistence) {
    const std::wstring f = m_dir / L"here.txt";
    ScratchDir::Write(f, "x");
    EXPECT_TRUE(FileExistsNetAware(f.c_str()));
    EXPECT_TRUE(FileExistsNetAware(m_dir.path().c_str()));
    EXPECT_FALSE(FileExistsNetAware((m_dir / L"gone.txt").c_str()));
    EXPECT_FALSE(FileExistsNetAware(L""));
}

}  // namespace
