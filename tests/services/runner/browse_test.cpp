// test-link: velcore variant_locks_flag
// The rules around the folder and file choosers: where the folder browser starts, which name the
// open dialog shows, the filter in the dialog's form, and the dialog's answer as paths.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <set>
#include <string>
#include <thread>

#include "services/runner/Browse.h"
#include "tests/support/ScratchDir.h"

namespace {

std::wstring S(const CString& s) { return s.str(); }

// A file chooser whose chosen paths a test can fill as the dialog would.
class AnsweredBrowseFile : public BrowseFile {
public:
    AnsweredBrowseFile() : BrowseFile(nullptr, L"") {}
    void Answer(const std::wstring& buffer, BOOL multiple) {
        ParseFileAnswer(buffer.c_str(), buffer.size(), multiple, m_paths);
    }
};

}  // namespace

TEST(Browse, StartFolderIsTheNearestParentThatParses) {
    const std::set<std::wstring> known = {L"C:\\a", L"C:\\a\\b", L"C:/x", L"\\\\srv\\share"};
    auto parses = [&](const CString& c) { return known.count(c.str()) > 0; };
    const struct {
        const wchar_t* text;
        const wchar_t* start;
    } cases[] = {
        {L"C:\\a\\b", L"C:\\a\\b"},
        {L"C:\\a\\b\\missing", L"C:\\a\\b"},
        {L"C:\\a\\missing\\deeper\\file.txt", L"C:\\a"},
        {L"C:/x/missing/y", L"C:/x"},
        {L"\\\\srv\\share\\gone\\x", L"\\\\srv\\share"},
        {L"D:\\nothing\\here", L""},
        {L"nothing", L""},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.start), S(FindStartFolder(c.text, parses))) << c.text;
}

TEST(Browse, TheShellParsesTheNearestExistingParent) {
    ScratchDir dir(L"browse");
    const std::wstring sub = dir / L"sub";
    CreateDirectoryW(sub.c_str(), nullptr);
    BrowseFolder chooser(nullptr, L"unparsed start");
    EXPECT_EQ(std::wstring(L"unparsed start"), S(chooser.GetStartFolder()))
        << "the constructor keeps the text";
    EXPECT_TRUE(chooser.SetStartFolder((sub + L"\\missing\\deeper").c_str()));
    EXPECT_EQ(sub, S(chooser.GetStartFolder()));
    EXPECT_TRUE(chooser.SetStartFolder(sub.c_str()));
    EXPECT_EQ(sub, S(chooser.GetStartFolder()));
}

TEST(Browse, FolderBrowserStartAndFlags) {
    ScratchDir dir(L"browseflags");
    const std::wstring file = dir / L"x.txt";
    ScratchDir::Write(file, std::string("x"));
    const struct {
        std::wstring start, shown;
        UINT added;
    } cases[] = {
        {dir.path(), dir.path(), 0},
        {dir.path() + L"\\", dir.path(), 0},
        {file, file, BIF_BROWSEINCLUDEFILES},
        {dir / L"missing", dir / L"missing", BIF_BROWSEINCLUDEFILES},
        {L"", L"", 0},
    };
    for (const auto& c : cases) {
        UINT flags = BIF_NEWDIALOGSTYLE;
        EXPECT_EQ(c.shown, S(BrowseStartFolder(c.start.c_str(), flags))) << c.start;
        EXPECT_EQ(BIF_NEWDIALOGSTYLE | c.added, flags) << c.start;
    }
}

TEST(Browse, NameShownByTheOpenDialog) {
    ScratchDir dir(L"browsename");
    const std::wstring file = dir / L"there.dll";
    ScratchDir::Write(file, std::string("x"));
    const struct {
        std::wstring name, shown;
    } cases[] = {
        {file, file},
        {dir / L"missing.dll", L"missing.dll"},
        {L"C:/x/missing.dll", L"missing.dll"},
        {L"C:\\x/y\\missing.dll", L"missing.dll"},
        {L"missing.dll", L""},
        {L"\\\\nohost\\share\\gone.dll", L"gone.dll"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, S(OpenDialogFileName(c.name.c_str()))) << c.name;
}

TEST(Browse, FilterInTheDialogsForm) {
    using namespace std::string_literals;
    EXPECT_EQ(L"Executable Files (*.exe)\0*.exe\0All Files (*.*)\0*.*\0\0"s,
              DialogFilter(L"Executable Files (*.exe)|*.exe|All Files (*.*)|*.*||"));
    EXPECT_EQ(L"DLL \u30d5\u30a1\u30a4\u30eb (*.DLL)\0*.DLL\0\0"s,
              DialogFilter(L"DLL \u30d5\u30a1\u30a4\u30eb (*.DLL)|*.DLL||"));
    EXPECT_EQ(L"Text\0*.txt\0\0"s, DialogFilter(L"Text|*.txt"));
    EXPECT_EQ(L"Text\0*.txt\0\0"s, DialogFilter(L"Text|*.txt|"));
    EXPECT_EQ(L"\0\0"s, DialogFilter(L""));
}

TEST(Browse, AnswersOfTheFileDialog) {
    using namespace std::string_literals;
    AnsweredBrowseFile chooser;
    EXPECT_EQ(0, chooser.GetCount());
    EXPECT_EQ(std::wstring(), S(chooser.GetResult()));

    chooser.Answer(L"C:\\docs\0b.txt\0a.txt\0c d.txt\0\0"s, TRUE);
    ASSERT_EQ(3, chooser.GetCount());
    EXPECT_EQ(std::wstring(L"C:\\docs\\b.txt"), S(chooser.GetPath(0)));
    EXPECT_EQ(std::wstring(L"C:\\docs\\a.txt"), S(chooser.GetPath(1)));
    EXPECT_EQ(std::wstring(L"C:\\docs\\c d.txt"), S(chooser.GetPath(2)));
    EXPECT_EQ(std::wstring(), S(chooser.GetPath(3)));
    EXPECT_EQ(std::wstring(), S(chooser.GetPath(-1)));
    EXPECT_EQ(std::wstring(L"C:\\docs\\b.txt"), S(chooser.GetResult()));

    // One file chosen with multiple selection on: the path alone.
    chooser.Answer(L"C:\\docs\\one.txt\0\0"s, TRUE);
    ASSERT_EQ(1, chooser.GetCount());
    EXPECT_EQ(std::wstring(L"C:\\docs\\one.txt"), S(chooser.GetPath(0)));

    // Files in a drive's root folder.
    chooser.Answer(L"C:\\\0x\0y\0\0"s, TRUE);
    ASSERT_EQ(2, chooser.GetCount());
    EXPECT_EQ(std::wstring(L"C:\\x"), S(chooser.GetPath(0)));
    EXPECT_EQ(std::wstring(L"C:\\y"), S(chooser.GetPath(1)));

    chooser.Answer(L"C:\\x y\\single.dll\0stale\0\0"s, FALSE);
    ASSERT_EQ(1, chooser.GetCount());
    EXPECT_EQ(std::wstring(L"C:\\x y\\single.dll"), S(chooser.GetPath(0)));

    chooser.Answer(L"\0\0"s, TRUE);
    EXPECT_EQ(0, chooser.GetCount());
}

TEST(Browse, DefaultsOfTheChoosers) {
    BrowseFolder folder(nullptr, L"C:\\");
    EXPECT_EQ(std::wstring(L"\u30d5\u30a9\u30eb\u30c0\u3092\u9078\u629e\u3057\u3066\u304f\u3060\u3055\u3044"),
              S(folder.GetTitle()));
    EXPECT_EQ(static_cast<UINT>(BIF_NEWDIALOGSTYLE), folder.GetFlags());
    BrowseFile file(nullptr, L"C:\\");
    EXPECT_EQ(std::wstring(L"\u30d5\u30a1\u30a4\u30eb\u3092\u9078\u629e\u3057\u3066\u304f\u3060\u3055\u3044"),
              S(file.GetTitle()));
    EXPECT_EQ(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, file.GetFlags());
    file.SetSaveMode();
    EXPECT_EQ(
        std::wstring(L"\u30d5\u30a1\u30a4\u30eb\u540d\u3092\u6307\u5b9a\u3057\u3066\u304f\u3060\u3055\u3044"),
        S(file.GetTitle()));
}

namespace {

// From another thread: waits for the dialog titled `title` and, when given, until `ready` says the
// dialog has settled, types `name` into its file name field and presses OK. FALSE when no such
// dialog came within ten seconds.
class DialogAnswer {
public:
    DialogAnswer(std::wstring title, std::wstring name, std::function<bool(HWND)> ready = nullptr)
        : m_thread([this, title, name, ready] {
              // Generous limits: a busy machine takes seconds to fill a folder tree.
              for (int i = 0; i < 300; ++i) {
                  HWND dialog = FindWindowW(nullptr, title.c_str());
                  if (dialog && IsWindowVisible(dialog)) {
                      Sleep(200);
                      for (int j = 0; ready && j < 400 && !ready(dialog); ++j) Sleep(100);
                      // The name field: a combo box in the newer dialogs, an edit box in the older.
                      SetDlgItemTextW(dialog, 0x47c, name.c_str());
                      SetDlgItemTextW(dialog, 0x480, name.c_str());
                      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                      m_answered = true;
                      return;
                  }
                  Sleep(100);
              }
          }) {}
    ~DialogAnswer() { Join(); }
    bool Join() {
        if (m_thread.joinable()) m_thread.join();
        return m_answered;
    }

private:
    bool m_answered = false;
    std::thread m_thread;
};

// The text of the selected item of the dialog's folder tree; empty while there is none.
std::wstring SelectedTreeItem(HWND dialog) {
    HWND tree = nullptr;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM found) {
            wchar_t cls[64] = {};
            GetClassNameW(child, cls, 64);
            if (lstrcmpiW(cls, WC_TREEVIEWW) != 0) return TRUE;
            *reinterpret_cast<HWND*>(found) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&tree));
    if (!tree) return std::wstring();
    wchar_t text[MAX_PATH] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    if (!item.hItem || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return std::wstring();
    return text;
}

}  // namespace

TEST(Browse, TheOpenDialogAnswersWithTheChosenFilesInOrder) {
    ScratchDir dir(L"browsedlg");
    for (const wchar_t* n : {L"b.txt", L"a.txt", L"c d.txt"}) ScratchDir::Write(dir / n, std::string("x"));
    BrowseFile chooser(nullptr, dir.path().c_str());
    chooser.SetFlags(chooser.GetFlags() | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
    chooser.SetFilter(L"Text (*.txt)|*.txt||");
    DialogAnswer answer(chooser.GetTitle().str(), L"\"b.txt\" \"a.txt\" \"c d.txt\"");
    ASSERT_TRUE(chooser.DoModal());
    ASSERT_TRUE(answer.Join());
    ASSERT_EQ(3, chooser.GetCount());
    EXPECT_EQ(dir / L"b.txt", S(chooser.GetPath(0)));
    EXPECT_EQ(dir / L"a.txt", S(chooser.GetPath(1)));
    EXPECT_EQ(dir / L"c d.txt", S(chooser.GetPath(2)));
    EXPECT_EQ(std::wstring(), S(chooser.GetPath(3)));

    BrowseFile single(nullptr, dir.path().c_str());
    single.SetFileName((dir / L"missing.txt").c_str());
    DialogAnswer answerSingle(single.GetTitle().str(), L"c d.txt");
    ASSERT_TRUE(single.DoModal());
    ASSERT_TRUE(answerSingle.Join());
    ASSERT_EQ(1, single.GetCount());
    EXPECT_EQ(dir / L"c d.txt", S(single.GetResult()));
}

TEST(Browse, TheFolderBrowserStartsAtTheNearestExistingParent) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    // On the system drive's root, not in the temporary folder: the browser walks its tree down
    // to the start, and stops at a folder whose entries change meanwhile, as the temporary
    // folder's do while other tests run.
    wchar_t windows[MAX_PATH] = {};
    ASSERT_NE(0u, GetWindowsDirectoryW(windows, MAX_PATH));
    ScratchDir dir(L"browsefolder", std::wstring(windows, 3));
    const std::wstring sub = dir / L"sub";
    CreateDirectoryW(sub.c_str(), nullptr);
    BrowseFolder chooser(nullptr, L"");
    chooser.SetStartFolder((sub + L"\\missing\\deeper\\").c_str());
    // OK once the tree shows its start: the answer is where the browser started.
    DialogAnswer answer(L"Browse for Folder", L"",
                        [](HWND dialog) { return SelectedTreeItem(dialog) == L"sub"; });
    ASSERT_TRUE(chooser.DoModal());
    ASSERT_TRUE(answer.Join());
    EXPECT_EQ(sub, S(chooser.GetFolder()));
    EXPECT_EQ(static_cast<UINT>(BIF_NEWDIALOGSTYLE), chooser.GetFlags())
        << "an existing start shows no files";
    OleUninitialize();
}
