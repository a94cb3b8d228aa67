// The extension-list dialog, created from the program's resources and driven as a user drives it;
// the product store's bytes are read back afterwards.
// test-serial
// test-link: velsettings variant_locks_flag
// test-rc: settingsapp/res/Torumi.rc
// test-timeout: 240
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "settingsapp/SetTExtDlg.h"
#include "tests/settingsapp/TorumiTestSupport.h"

using namespace dialogkit;
using namespace torumitest;

namespace {

// The constructor creates the dialog modeless from its resource and pumps messages until idle, so
// the lists are filled before any check reads them.
struct ListSession {
    ListSession() {
        dlg = std::make_unique<CSetTExtDlg>();
        EXPECT_TRUE(dlg->Create(CSetTExtDlg::IDD));
        PumpUntilIdle();
    }
    ~ListSession() { dlg.reset(); }
    HWND hwnd() const { return dlg->m_hWnd; }
    // Rows are read through list-box messages, so the check sees exactly what the user sees rather
    // than the dialog's members.
    std::vector<std::wstring> Rows(int id) const {
        std::vector<std::wstring> out;
        HWND list = ::GetDlgItem(hwnd(), id);
        const int n = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // LB_GETTEXTLEN leaves out the terminator, so one more character is allocated for it
            // and trimmed off after the copy.
            std::wstring s(static_cast<size_t>(::SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
            ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(s.data()));
            s.resize(s.size() - 1);
            out.push_back(s);
        }
        return out;
    }
    // Gives LB_ERR, which is -1, when the list has no selection.
    int Selected(int id) const {
        return static_cast<int>(::SendDlgItemMessageW(hwnd(), id, LB_GETCURSEL, 0, 0));
    }
    // The enabled buttons among the five move and delete buttons.
    std::vector<int> EnabledButtons() const {
        // The fixed id order lets a case compare the result with an expected vector directly.
        std::vector<int> out;
        for (int id :
             {IDC_DELETE_EXT, IDC_OTHER_TO_TEXT, IDC_TEXT_TO_CSV, IDC_CSV_TO_TEXT, IDC_TEXT_TO_OTHER})
            if (::IsWindowEnabled(::GetDlgItem(hwnd(), id))) out.push_back(id);
        return out;
    }
    std::unique_ptr<CSetTExtDlg> dlg;
};

class SetTExtDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The case is skipped rather than failed where no window can be shown.
        if (!CanShowWindows()) GTEST_SKIP() << "no display for windows";
    }
    // The raw stored text is returned, so each escaped CR LF reads as a literal backslash-r
    // backslash-n pair.
    static std::wstring Stored(const wchar_t* key) { return initest::IniRead(ProductIni(), L"DocIB", key); }
};

// The rows show each list as stored, with repeats and blanks included, and no button is enabled
// before a row is selected. OK writes each list sorted and without repeats.
TEST_F(SetTExtDlgTest, OkWithoutChangesWritesEachListSortedWithoutRepeats) {
    WriteLists(L"ssv\r\ncsv\r\ncsv\r\n", L"\r\nini\r\ntxt\r\n", L"tga\r\n\r\nstl\r\n");
    ListSession s;
    EXPECT_EQ((std::vector<std::wstring>{L"ssv", L"csv", L"csv"}), s.Rows(IDC_LIST_CSV));
    EXPECT_EQ((std::vector<std::wstring>{L"", L"ini", L"txt"}), s.Rows(IDC_LIST_TEXT));
    EXPECT_EQ((std::vector<std::wstring>{L"tga", L"", L"stl"}), s.Rows(IDC_LIST_OTHER));
    EXPECT_TRUE(s.EnabledButtons().empty());
    ASSERT_TRUE(Click(s.hwnd(), IDOK));
    EXPECT_EQ(IDOK, s.dlg->GetResult());
    EXPECT_EQ(L"csv\\r\\nssv\\r\\n", Stored(L"File_C_SV_Ext"));
    // An empty first row stays as a leading CR LF; one after other rows is dropped.
    EXPECT_EQ(L"\\r\\nini\\r\\ntxt\\r\\n", Stored(L"File_Text_Ext"));
    EXPECT_EQ(L"stl\\r\\ntga\\r\\n", Stored(L"File_ShellExt"));
}

TEST_F(SetTExtDlgTest, EntriesOfDotsAloneAreNoRowsAndAreNotWrittenBack) {
    // Entries made only of dots are read but get no row, so OK writes the lists back without them.
    WriteLists(L"csv\r\n.\r\n", L".\r\ntxt\r\n...\r\n", L"..\r\ntga\r\n");
    ListSession s;
    EXPECT_EQ((std::vector<std::wstring>{L"csv"}), s.Rows(IDC_LIST_CSV));
    EXPECT_EQ((std::vector<std::wstring>{L"txt"}), s.Rows(IDC_LIST_TEXT));
    EXPECT_EQ((std::vector<std::wstring>{L"tga"}), s.Rows(IDC_LIST_OTHER));
    ASSERT_TRUE(Click(s.hwnd(), IDOK));
    EXPECT_EQ(L"csv\\r\\n", Stored(L"File_C_SV_Ext"));
    EXPECT_EQ(L"txt\\r\\n", Stored(L"File_Text_Ext"));
    EXPECT_EQ(L"tga\\r\\n", Stored(L"File_ShellExt"));
}

TEST_F(SetTExtDlgTest, DroppedFilesPutTheirExtensionsAtTheTopOfTheOtherKinds) {
    WriteLists(L"csv\r\n", L"txt\r\n", L"tga\r\nstl\r\n");
    ListSession s;
    // Extensions are lowercased, added once each at the top of the other kinds in drop order, and
    // added even when another list already holds them. A name without an extension adds nothing.
    DropFiles(s.hwnd(), {L"C:\\Data\\Table.CSV", L"D:\\x\\notes.txt", L"D:\\x\\README", L"E:\\y\\more.Txt"});
    EXPECT_EQ((std::vector<std::wstring>{L"csv", L"txt", L"tga", L"stl"}), s.Rows(IDC_LIST_OTHER));
    EXPECT_EQ((std::vector<std::wstring>{L"csv"}), s.Rows(IDC_LIST_CSV));
    // The dialog releases the block it was handed.
    HDROP drop = MakeDropFiles({L"C:\\Data\\more.CSV"});
    ASSERT_NE(nullptr, drop);
    ::SendMessageW(s.hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    // GMEM_INVALID_HANDLE from GlobalFlags shows the dialog freed the drop handle. A dropped
    // extension already in the list adds no second row.
    EXPECT_EQ(static_cast<UINT>(GMEM_INVALID_HANDLE), ::GlobalFlags(drop));
    EXPECT_EQ((std::vector<std::wstring>{L"csv", L"txt", L"tga", L"stl"}), s.Rows(IDC_LIST_OTHER));
    ASSERT_TRUE(Click(s.hwnd(), IDOK));
    // The same extension may stand in two lists.
    EXPECT_EQ(L"csv\\r\\nstl\\r\\ntga\\r\\ntxt\\r\\n", Stored(L"File_ShellExt"));
    EXPECT_EQ(L"csv\\r\\n", Stored(L"File_C_SV_Ext"));
}

TEST_F(SetTExtDlgTest, MovesAndDeletesKeepTheButtonsInStep) {
    WriteLists(L"csv\r\n", L"txt\r\nini\r\n", L"tga\r\nstl\r\n");
    ListSession s;
    // Selecting a text row enables just its two move buttons. A moved row lands at the top of its
    // target list and is selected there, so the buttons then follow the target list; only the
    // other kinds' list enables delete.
    ASSERT_TRUE(SelectListItem(s.hwnd(), IDC_LIST_TEXT, 1));
    EXPECT_EQ((std::vector<int>{IDC_TEXT_TO_CSV, IDC_TEXT_TO_OTHER}), s.EnabledButtons());
    ASSERT_TRUE(Click(s.hwnd(), IDC_TEXT_TO_CSV));
    EXPECT_EQ((std::vector<std::wstring>{L"ini", L"csv"}), s.Rows(IDC_LIST_CSV));
    EXPECT_EQ(0, s.Selected(IDC_LIST_CSV));
    EXPECT_EQ((std::vector<std::wstring>{L"txt"}), s.Rows(IDC_LIST_TEXT));
    EXPECT_EQ((std::vector<int>{IDC_CSV_TO_TEXT}), s.EnabledButtons());

    ASSERT_TRUE(Click(s.hwnd(), IDC_CSV_TO_TEXT));
    EXPECT_EQ((std::vector<std::wstring>{L"ini", L"txt"}), s.Rows(IDC_LIST_TEXT));
    EXPECT_EQ((std::vector<int>{IDC_TEXT_TO_CSV, IDC_TEXT_TO_OTHER}), s.EnabledButtons());
    ASSERT_TRUE(Click(s.hwnd(), IDC_TEXT_TO_OTHER));
    EXPECT_EQ((std::vector<std::wstring>{L"ini", L"tga", L"stl"}), s.Rows(IDC_LIST_OTHER));
    EXPECT_EQ((std::vector<int>{IDC_DELETE_EXT, IDC_OTHER_TO_TEXT}), s.EnabledButtons());
    ASSERT_TRUE(Click(s.hwnd(), IDC_DELETE_EXT));
    EXPECT_EQ((std::vector<std::wstring>{L"tga", L"stl"}), s.Rows(IDC_LIST_OTHER));
    EXPECT_TRUE(s.EnabledButtons().empty());

    // Delete with nothing selected only disables its buttons.
    ASSERT_TRUE(SelectListItem(s.hwnd(), IDC_LIST_OTHER, 0));
    ::SendDlgItemMessageW(s.hwnd(), IDC_LIST_OTHER, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    // LB_SETCURSEL sends no selection-change notification, so the buttons stay enabled until this
    // click finds no selection.
    ASSERT_TRUE(Click(s.hwnd(), IDC_DELETE_EXT));
    EXPECT_EQ((std::vector<std::wstring>{L"tga", L"stl"}), s.Rows(IDC_LIST_OTHER));
    EXPECT_TRUE(s.EnabledButtons().empty());
}

// The product store's bytes outside its section "ProfileINI": every store that reads the lists
// stamps the time there when it ends, so only that section may differ.
std::wstring StoreWithoutStamps() {
    // The store is read as raw UTF-16 because WriteLists began it with a little-endian byte order
    // mark. Halving the byte count drops an odd trailing byte.
    const std::vector<BYTE> bytes = ScratchDir::Read(ProductIni());
    std::wstring text(bytes.size() / 2, L'\0');
    if (!text.empty()) memcpy(text.data(), bytes.data(), text.size() * 2);
    const size_t stamp = text.find(L"[ProfileINI]");
    if (stamp == std::wstring::npos) return text;
    // The stamp section ends where the next line starting with "[" begins. The +2 skips that CR LF
    // so the next header is kept; with no later section the stamp runs to the end.
    const size_t next = text.find(L"\r\n[", stamp);
    return text.substr(0, stamp) + (next == std::wstring::npos ? L"" : text.substr(next + 2));
}

// Cancel must leave every list as first written, with order and repeats intact, even after a drop,
// a delete and a move.
TEST_F(SetTExtDlgTest, CancelAfterMovesDeletesAndDropsLeavesTheStoreAsItWas) {
    WriteLists(L"ssv\r\ncsv\r\ncsv\r\n", L"txt\r\n", L"tga\r\nstl\r\n");
    const std::wstring before = StoreWithoutStamps();
    // This guard proves the unsorted text was really stored, so the equality after Cancel shows
    // nothing was rewritten.
    ASSERT_NE(std::wstring::npos, before.find(L"File_C_SV_Ext=ssv\\r\\ncsv\\r\\ncsv\\r\\n"));
    ListSession s;
    DropFiles(s.hwnd(), {L"C:\\Data\\Table.dat"});
    ASSERT_TRUE(SelectListItem(s.hwnd(), IDC_LIST_OTHER, 1));
    ASSERT_TRUE(Click(s.hwnd(), IDC_DELETE_EXT));
    ASSERT_TRUE(SelectListItem(s.hwnd(), IDC_LIST_TEXT, 0));
    ASSERT_TRUE(Click(s.hwnd(), IDC_TEXT_TO_CSV));
    ASSERT_TRUE(Click(s.hwnd(), IDCANCEL));
    EXPECT_EQ(IDCANCEL, s.dlg->GetResult());
    EXPECT_EQ(before, StoreWithoutStamps());
}

// NormalizeExtList sorts and drops repeats but keeps a leading empty row. DroppedFileExtension
// lowercases only the suffix after the file name's last dot and ignores dots in folder names.
TEST(SetTExtDlgRules, ListTextsAndDroppedExtensions) {
    EXPECT_EQ(CString(L"a\r\nb\r\n"), NormalizeExtList(L"b\r\na\r\nb\r\n"));
    EXPECT_EQ(CString(L"\r\na\r\n"), NormalizeExtList(L"\r\na\r\n"));
    EXPECT_EQ(CString(L""), NormalizeExtList(L""));
    EXPECT_EQ(CString(L"csv"), DroppedFileExtension(L"C:\\Data\\Table.CSV"));
    EXPECT_EQ(CString(L"gz"), DroppedFileExtension(L"C:\\a.b\\x.tar.GZ"));
    EXPECT_EQ(CString(L""), DroppedFileExtension(L"C:\\a.b\\README"));
    // No dropped name gives an extension of dots alone.
    for (const wchar_t* path : {L"C:\\a\\x..", L"C:\\a\\...", L"C:\\a\\.", L"C:\\a\\x.y.."})
        EXPECT_EQ(CString(L""), DroppedFileExtension(path)) << path;
}

}  // namespace
