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
#include "tests/foundation/ScratchDir.h"
#include "tests/services/ChildTests.h"
#include "thumbext/picture/CachePath.h"
#include "viewer/DocumentList.h"
#include "viewer/ODListBox.h"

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
