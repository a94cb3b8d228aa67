// test-link: velviewer variant_metafile_viewer variant_locks_flag
// test-timeout: 180
// Filling the viewer's document list: the item texts, folder indentation, the first pictures,
// and the budget of recorded icon pictures, whose files are gone when the program has ended (the
// fill runs in a child copy of this program).
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ChildTests.h"
#include "foundation/Paths.h"
#include "thumbext/picture/CachePath.h"
#include "viewer/list/DocumentList.h"
#include "viewer/list/ODListBox.h"

namespace {

const wchar_t kChildVar[] = L"VEL_DOCLIST_CHILD";
const wchar_t kReportVar[] = L"VEL_DOCLIST_REPORT";
using childtests::EnvVar;
const int kDocuments = 60;

std::wstring DocPath(const std::wstring& folder, int i) {
    return folder + L"\\doc" + std::to_wstring(i) + L".vqz";
}

std::wstring IconPictureOf(const std::wstring& doc) {
    return (MakeCacheEmfPath(CString(doc), 1000) + kIconPictureSuffix).str();
}

bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(DocumentListText, Table) {
    struct Case {
        const wchar_t* path;
        bool full;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\docs\\a.txt", false, L"a.txt"},          {L"C:/docs/b.txt", false, L"b.txt"},
        {L"plain-name.txt", false, L"plain-name.txt"},  {L"C:\\docs\\", false, L"C:\\docs\\"},
        {L"C:\\docs\\a.txt", true, L"C:\\docs\\a.txt"}, {L"", false, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentListText(c.path, c.full, false).str(), std::wstring(c.expected)) << c.path;

    CreateDirectoryW(L"C:\\vlt_a", nullptr);
    CreateDirectoryW(L"C:\\vlt_a\\b", nullptr);
    EXPECT_EQ(DocumentListText(L"C:\\vlt_a\\b\\", false, true).str(), L"  C:\\vlt_a\\b\\");
    EXPECT_EQ(DocumentListText(L"C:\\vlt_a\\b", false, true).str(), L"  b");
    EXPECT_EQ(DocumentListText(L"C:\\vlt_a\\none", false, true).str(), L"none") << "not a folder";
    RemoveDirectoryW(L"C:\\vlt_a\\b");
    RemoveDirectoryW(L"C:\\vlt_a");
}

TEST(FillDocumentList, FirstPicturesAndTexts) {
    ScratchDir dir(L"doclist");
    const std::wstring emf = dir / L"own.emf";
    {
        HDC rec = CreateEnhMetaFileW(nullptr, emf.c_str(), nullptr, nullptr);
        Rectangle(rec, 0, 0, 10, 10);
        UniqueEmf done(CloseEnhMetaFile(rec));
    }
    CStringArray paths;
    paths.Add(CString(emf));
    paths.Add(CString(dir / L"missing.txt"));
    ListBoxDocMF list;
    CArray<DImageS> pictures;
    ASSERT_TRUE(FillDocumentList(paths, list, pictures, false, false));
    ASSERT_EQ(pictures.GetSize(), 2);
    EXPECT_EQ(pictures[1].GetPath(), paths[1]);
    EXPECT_EQ(list.GetText(0), CString(L"own.emf"));
    EXPECT_EQ(list.Documents().GetTextCount(), 2);
    // The EMF document: its own picture, or the icon picture recorded for it.
    const CString first = list.GetPicture(0);
    EXPECT_TRUE(first == CString(emf) || first == CString(IconPictureOf(emf))) << first.str().size();
}

// Runs in a child copy of this program: fills the list with 60 documents and writes the number of
// icon pictures present, of records and of list texts into the report file; then the program
// ends and its deletion list runs.
TEST(FillDocumentListChild, Fill) {
    const std::wstring folder = EnvVar(kChildVar), report = EnvVar(kReportVar);
    if (folder.empty()) GTEST_SKIP() << "runs in a child process";
    CStringArray paths;
    for (int i = 0; i < kDocuments; ++i) paths.Add(CString(DocPath(folder, i)));
    ListBoxDocMF list;
    CArray<DImageS> pictures;
    ASSERT_TRUE(FillDocumentList(paths, list, pictures, false, false));
    int present = 0;
    for (int i = 0; i < kDocuments; ++i) present += Exists(IconPictureOf(DocPath(folder, i))) ? 1 : 0;
    std::ofstream(std::string(report.begin(), report.end()))
        << present << " " << pictures.GetSize() << " " << list.Documents().GetTextCount();
}

// The cache folders of the kind "Other" whose extensions begin with the prefix.
size_t CacheFoldersOf(const std::wstring& prefix) {
    const CString probe = CacheEmfName(CString(L"C:\\x." + prefix + L"probe"), 1000);
    const std::wstring other = GetFolderPart(GetFolderPart(probe)).str();
    WIN32_FIND_DATAW fd;
    UniqueFindFile h(FindFirstFileW((other + L"\\" + prefix + L"*").c_str(), &fd));
    size_t n = 0;
    if (h.valid()) {
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ++n;
        } while (FindNextFileW(h.get(), &fd));
    }
    return n;
}

// A clock that moves on by a millisecond each time it is read: a pass's time then counts what
// the pass looked at, whatever the machine's speed.
DWORD g_ticks = 0;
DWORD TickPerReading() { return ++g_ticks; }

// 100,000 documents of 997 kinds: every one gets its record and its list item, but each pass
// makes cache names and looks for pictures only while its time lasts, and a cache folder comes
// only with a picture recorded into it.
TEST(FillDocumentList, ManyDocumentsCostPicturesOnlyWithinEachPass) {
    const int kMany = 100000, kKinds = 997;
    const std::wstring prefix = L"vf" + std::to_wstring(GetCurrentProcessId() % 1000) + L"k";
    CStringArray paths;
    for (int i = 0; i < kMany; ++i)
        paths.Add(
            CString(L"C:\\vel fill\\doc" + std::to_wstring(i) + L"." + prefix + std::to_wstring(i % kKinds)));
    ASSERT_EQ(CacheFoldersOf(prefix), 0u);

    SetFillClock(&TickPerReading);
    ListBoxDocMF list;
    CArray<DImageS> pictures;
    const BOOL filled = FillDocumentList(paths, list, pictures, false, false);
    SetFillClock(nullptr);
    ASSERT_TRUE(filled);

    const FillWork& work = LastFillWork();
    EXPECT_EQ(pictures.GetSize(), kMany);
    EXPECT_EQ(list.Documents().GetTextCount(), kMany);
    EXPECT_EQ(work.first.entries, static_cast<size_t>(kMany));
    EXPECT_EQ(work.second.entries, static_cast<size_t>(kMany));
    for (const FillPassWork* pass : {&work.first, &work.second}) {
        EXPECT_GT(pass->cacheNames, 0u);
        EXPECT_LE(pass->cacheNames, static_cast<size_t>(kPicturePassMs) + 1);
    }
    EXPECT_LE(work.first.recorded, static_cast<size_t>(kIconPictureBudget));
    EXPECT_EQ(work.second.pictures + work.second.icons, work.second.cacheNames);
    // Folders only where icon pictures were recorded, not one per kind.
    EXPECT_LE(CacheFoldersOf(prefix), work.first.recorded);
    EXPECT_EQ(list.GetText(kMany - 1),
              CString(L"doc99999." + prefix + std::to_wstring((kMany - 1) % kKinds)));
}

// A cache picture whose name is 260 characters or longer is found, like any other, by the fill:
// it is the item's picture and no icon picture is recorded in its place.
TEST(FillDocumentList, CachePicturesWithLongNamesAreFound) {
    ScratchDir dir(L"doclist");
    const std::wstring doc = dir / (L"long." + std::wstring(200, L'e'));
    const CString cache = MakeCacheEmfPath(CString(doc), 1000);
    ASSERT_GE(cache.GetLength(), 260);
    {
        HDC rec = CreateEnhMetaFileW(nullptr, cache, nullptr, nullptr);
        ASSERT_NE(rec, nullptr);
        Rectangle(rec, 0, 0, 10, 10);
        UniqueEmf done(CloseEnhMetaFile(rec));
    }
    ASSERT_TRUE(Exists(cache.str()));
    EXPECT_TRUE(PictureFileExists(cache));
    EXPECT_FALSE(PictureFileExists(cache + L"x"));
    EXPECT_FALSE(PictureFileExists(CString()));

    CStringArray paths;
    paths.Add(CString(doc));
    ListBoxDocMF list;
    CArray<DImageS> pictures;
    ASSERT_TRUE(FillDocumentList(paths, list, pictures, false, false));
    EXPECT_EQ(LastFillWork().first.recorded, 0u);
    EXPECT_EQ(LastFillWork().second.pictures, 1u);
    EXPECT_EQ(list.GetPicture(0), cache);
    DeleteFileW(cache);
    RemoveDirectoryW(GetFolderPart(cache));
}

TEST(FillDocumentList, AtMostFiftyIconPicturesPerFillAndNoneAfterExit) {
    ScratchDir dir(L"doclist");
    for (int i = 0; i < kDocuments; ++i) ScratchDir::Write(DocPath(dir.path(), i), std::string("x"));
    const std::wstring report = dir / L"report.txt";
    ASSERT_EQ(childtests::RunChildTests(L"FillDocumentListChild.*",
                                        {{kChildVar, dir.path()}, {kReportVar, report}}),
              0);
    std::ifstream in(std::string(report.begin(), report.end()));
    int present = -1, records = -1, texts = -1;
    in >> present >> records >> texts;
    EXPECT_GT(present, 0);
    EXPECT_LE(present, 50);
    EXPECT_EQ(records, kDocuments);
    EXPECT_EQ(texts, kDocuments);
    for (int i = 0; i < kDocuments; ++i) EXPECT_FALSE(Exists(IconPictureOf(DocPath(dir.path(), i)))) << i;
}

}  // namespace
