// The settings program's main dialog, created from its real resources and driven as a user drives
// it; the registry and the product store are read back afterwards, byte for byte where an undo
// must restore a value exactly.
// test-serial
// test-link: velsettings variant_abouttext_settings variant_locks_flag
// test-rc: settingsapp/res/Torumi.rc
// test-timeout: 300
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "services/registry/ServerClass.h"
#include "settingsapp/TorumiDlg.h"
#include "tests/settingsapp/TorumiTestSupport.h"
#include "tests/support/RegStateSupport.h"

using namespace dialogkit;
using namespace torumitest;
using regstate::kMissing;
using regstate::RegKeyExists;
using regstate::RegSetText;
using regstate::RegState;
using regstate::SzState;

namespace {

// The main dialog, modeless, as the program's main window.
struct Session {
    // The program folder is made before the dialog opens, with the DLL beside the program path or
    // not, and the dialog looks for the DLL next to that path.
    explicit Session(bool withDll = true) : program(withDll) {}
    void Open() {
        dlg = std::make_unique<CTorumiDlg>(nullptr, CString(program.ProgramPath()));
        ASSERT_TRUE(dlg->Create(CTorumiDlg::IDD));
        // Setting the application's main window makes the modeless dialog act as the program's
        // main window.
        app.m_pMainWnd = dlg.get();
        PumpUntilIdle();
    }
    // Cancel or OK, then the dialog object goes as the program's scope ends.
    void Close(int button) {
        EXPECT_TRUE(Click(dlg->m_hWnd, button));
        // The main window is cleared before the dialog object is destroyed, so the application
        // never keeps a pointer to a freed dialog.
        app.m_pMainWnd = nullptr;
        dlg.reset();
    }
    HWND hwnd() const { return dlg->m_hWnd; }
    bool Enabled(int id) const { return ::IsWindowEnabled(::GetDlgItem(hwnd(), id)) != FALSE; }
    bool Visible(int id) const { return ::IsWindowVisible(::GetDlgItem(hwnd(), id)) != FALSE; }
    int Checked(int id) const { return static_cast<int>(::IsDlgButtonChecked(hwnd(), id)); }
    std::vector<std::wstring> RowTexts() const {
        std::vector<std::wstring> out;
        for (int i = 0; i < dlg->m_extList.GetCount(); ++i) {
            CString s;
            dlg->m_extList.GetText(i, s);
            out.push_back(s.str());
        }
        return out;
    }
    // Row states as "ext:check" with "-" for a disabled row.
    std::vector<std::wstring> RowStates() const {
        std::vector<std::wstring> out;
        // The extension comes from the dialog's own row extensions rather than the row text, which
        // is cut to eight characters and padded.
        for (int i = 0; i < dlg->m_extList.GetCount(); ++i)
            out.push_back(dlg->RowExtensions()[i].str() + L":" + std::to_wstring(dlg->m_extList.GetCheck(i)) +
                          (dlg->m_extList.IsEnabled(i) ? L"" : L"-"));
        return out;
    }

    // Message boxes carry kAppName as their title, and the failure case waits for a window with
    // that title.
    CWinApp app{kAppName};
    ProgramFolder program;
    std::unique_ptr<CTorumiDlg> dlg;
};

class TorumiDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CanShowWindows()) GTEST_SKIP() << "no display for windows";
        // The registration and each test extension's class key are removed before every case, so
        // no state from an earlier case or run leaks in; TearDown repeats the cleanup.
        ForgetRegistration();
        for (const wchar_t* e : kExtensions)
            DeleteTree(HKEY_CURRENT_USER, std::wstring(L"Software\\Classes\\.") + e);
    }
    void TearDown() override {
        ForgetRegistration();
        for (const wchar_t* e : kExtensions)
            DeleteTree(HKEY_CURRENT_USER, std::wstring(L"Software\\Classes\\.") + e);
    }
    // The made-up extensions of these cases.
    static constexpr const wchar_t* kExtensions[] = {L"zqa", L"zqb", L"zqc", L"zqd", L"zqe", L"zqf"};

    void Mark(const wchar_t* e, const wchar_t* handler) {
        // Sets the extension's thumbnail handler to the given class id, which is the state the
        // dialog reads to set a row's check.
        RegSetText(HandlerKey(e, kThumbnailId), L"", REG_SZ, handler);
    }
};

// Every value of the class registration below HKCU as RegState shows it, in the table's order.
std::vector<std::wstring> RegistrationStates() {
    std::vector<std::wstring> out;
    // An empty DLL path still yields the table's keys and names. Each value is turned into its
    // RegState text, so the whole registration compares in one step.
    for (const auto& v : ServerClassValues(L"", true))
        out.push_back(RegState(L"Software\\Classes\\" + v.key, v.name));
    return out;
}

// A row whose handler is our class starts checked, and a row without a handler starts unchecked. A
// row served by another handler is checked but disabled while the switch is off. Nothing is
// registered, so the register button and OK stay disabled.
TEST_F(TorumiDlgTest, CleanAccountShowsUnregisteredAndRowsByHandlerState) {
    WriteLists(L"zqa\r\n", L"zqb\r\n", L"zqc\r\nzqd\r\n");
    Mark(L"zqb", kParvelleClassId);
    Mark(L"zqc", kOtherHandler);
    Session s;
    s.Open();
    EXPECT_EQ(L"未登録", ItemText(s.hwnd(), IDC_STATE));
    EXPECT_EQ(s.program.DllPath(), ItemText(s.hwnd(), IDC_DLL_PATH));
    EXPECT_EQ(0, s.Checked(IDC_USE_SHELL_EXT));
    EXPECT_TRUE(s.Enabled(IDC_USE_SHELL_EXT));
    EXPECT_FALSE(s.Visible(IDC_BROWSE_DLL));
    EXPECT_FALSE(s.Enabled(IDC_REGISTER_CHECKED));
    EXPECT_FALSE(s.Enabled(IDOK));
    // Ours checked, none unchecked, another handler checked and disabled while the switch is off.
    EXPECT_EQ((std::vector<std::wstring>{L"zqa:0", L"zqb:1", L"zqc:1-", L"zqd:0"}), s.RowStates());
    // The rows' height is the state line's.
    RECT state{};
    ::GetWindowRect(::GetDlgItem(s.hwnd(), IDC_STATE), &state);
    // The list's row height must equal the height of the state line's control.
    EXPECT_EQ(state.bottom - state.top, s.dlg->m_extList.GetItemHeight(0));
    s.Close(IDCANCEL);
    // Every value missing proves that Cancel created nothing.
    for (const auto& v : RegistrationStates()) EXPECT_EQ(kMissing, v);
}

// Turning the switch on writes each table value with this DLL path. Turning it off writes empty
// texts rather than deleting, so after OK the values exist but hold empty strings.
TEST_F(TorumiDlgTest, TheSwitchWritesTheSixValuesAndOffWritesEmptyTexts) {
    WriteLists(L"zqa\r\n", L"", L"zqc\r\n");
    Mark(L"zqc", kOtherHandler);
    Session s;
    s.Open();
    const std::wstring dll = s.program.DllPath();
    ASSERT_TRUE(Click(s.hwnd(), IDC_USE_SHELL_EXT));
    std::vector<std::wstring> want;
    for (const auto& v : ServerClassValues(dll, true)) want.push_back(SzState(v.text));
    EXPECT_EQ(want, RegistrationStates());
    // Written in the table's order: the journal keeps its records in the order of first writes.
    const std::wstring dump = s.dlg->m_journal.DumpStrJournal().str();
    size_t at = 0;
    for (const auto& v : ServerClassValues(dll, true)) {
        // Each journal record starts with the key, a tab, the value name and CR LF, and a default
        // value's null name shows as empty. Searching on from the end of the last match proves the
        // records come in table order.
        const std::wstring head = L"Software\\Classes\\" + v.key + L"\t" + (v.name ? v.name : L"") + L"\r\n";
        const size_t found = dump.find(head, at);
        ASSERT_NE(std::wstring::npos, found) << v.key;
        at = found + head.size();
    }
    EXPECT_TRUE(s.Enabled(IDC_REGISTER_CHECKED));
    EXPECT_TRUE(s.Enabled(IDOK));
    // The row served by another handler turns indeterminate and can be used.
    EXPECT_EQ((std::vector<std::wstring>{L"zqa:0", L"zqc:2"}), s.RowStates());

    ASSERT_TRUE(Click(s.hwnd(), IDC_USE_SHELL_EXT));
    for (const auto& v : RegistrationStates()) EXPECT_EQ(SzState(L""), v);
    EXPECT_FALSE(s.Enabled(IDC_REGISTER_CHECKED));
    EXPECT_TRUE(s.Enabled(IDOK));
    EXPECT_EQ((std::vector<std::wstring>{L"zqa:0", L"zqc:2-"}), s.RowStates());
    s.Close(IDOK);
    for (const auto& v : RegistrationStates()) EXPECT_EQ(SzState(L""), v);
}

TEST_F(TorumiDlgTest, CancelPutsEveryValueBackAndOkKeepsThem) {
    // The same edit runs twice, once ending with Cancel and once with OK. The registration is
    // forgotten and the lists rewritten at the start of each pass, so the passes share no state.
    for (const int button : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(button == IDOK ? "OK" : "Cancel");
        ForgetRegistration();
        WriteLists(L"zqa\r\n", L"zqb\r\n", L"");
        // A value that existed, one missing (its key too), one existing but empty.
        RegSetText(ClassKey(), L"", REG_SZ, L"Old.Class");
        RegSetText(ClassKey() + L"\\InprocServer32", L"ThreadingModel", REG_SZ, L"");
        RegSetText(HandlerKey(L"zqb", kInfoTipId), L"", REG_EXPAND_SZ, L"%x%");
        const std::vector<std::wstring> before = RegistrationStates();
        const std::wstring tipBefore = RegState(HandlerKey(L"zqb", kInfoTipId), L"");
        ASSERT_EQ(kMissing, RegState(ClassKey() + L"\\ProgID", L""));

        Session s;
        s.Open();
        ASSERT_TRUE(Click(s.hwnd(), IDC_USE_SHELL_EXT));
        // Row 1 is checked directly on the control rather than by a click.
        s.dlg->m_extList.SetCheck(1, 1);  // zqb
        ASSERT_TRUE(Click(s.hwnd(), IDC_REGISTER_CHECKED));
        const std::vector<std::wstring> during = RegistrationStates();
        // This guard proves the register step took effect before the dialog closes.
        ASSERT_EQ(SzState(kParvelleClassId), RegState(HandlerKey(L"zqb", kThumbnailId), L""));
        s.Close(button);

        if (button == IDOK) {
            // OK keeps exactly the values seen after registering.
            EXPECT_EQ(during, RegistrationStates());
            EXPECT_EQ(SzState(kParvelleClassId), RegState(HandlerKey(L"zqb", kInfoTipId), L""));
        } else {
            EXPECT_EQ(before, RegistrationStates());
            EXPECT_EQ(tipBefore, RegState(HandlerKey(L"zqb", kInfoTipId), L""));
            // Cancel deletes the thumbnail handler that the register step created.
            EXPECT_EQ(kMissing, RegState(HandlerKey(L"zqb", kThumbnailId), L""));
            // Keys the journal created stay.
            EXPECT_TRUE(RegKeyExists(ClassKey() + L"\\ProgID"));
        }
    }
}

// The per-user probe matches the DLL path exactly, letter case included. An upper-case path shows
// as the state text, but the switch stays off. A machine-wide registration of the exact path turns
// the switch on while the state text still shows the unregistered text.
TEST_F(TorumiDlgTest, TheProbesCompareTheDllPathExactlyAndSeeMachineWideRegistrations) {
    WriteLists(L"zqa\r\n", L"", L"");
    const std::wstring machineClass = std::wstring(L"Software\\Classes\\CLSID\\") + kParvelleClassId;
    {
        SCOPED_TRACE("per-user registration of the same path in other letter case");
        Session s;
        CString upper(s.program.DllPath());
        upper.MakeUpper();
        // The class is written before Open, so the probe made at opening sees it.
        ASSERT_TRUE(WriteServerClass(HKEY_CURRENT_USER, L"Software\\Classes", upper.str(), true));
        s.Open();
        EXPECT_EQ(upper.str(), ItemText(s.hwnd(), IDC_STATE));
        EXPECT_EQ(0, s.Checked(IDC_USE_SHELL_EXT));
        EXPECT_FALSE(s.Enabled(IDC_REGISTER_CHECKED));
        EXPECT_FALSE(s.Enabled(IDOK));
        s.Close(IDCANCEL);
        ForgetRegistration();
    }
    {
        SCOPED_TRACE("machine-wide registration only");
        Session s;
        // Writing below HKEY_LOCAL_MACHINE needs write access to that hive; without it the ASSERT
        // stops this block.
        ASSERT_TRUE(WriteServerClass(HKEY_LOCAL_MACHINE, L"Software\\Classes", s.program.DllPath(), true));
        s.Open();
        EXPECT_EQ(L"未登録", ItemText(s.hwnd(), IDC_STATE));
        EXPECT_EQ(1, s.Checked(IDC_USE_SHELL_EXT));
        EXPECT_TRUE(s.Enabled(IDC_REGISTER_CHECKED));
        EXPECT_TRUE(s.Enabled(IDOK));
        s.Close(IDCANCEL);
        // The machine-wide keys are removed here by hand, because SetUp and TearDown clean only
        // HKEY_CURRENT_USER.
        DeleteTree(HKEY_LOCAL_MACHINE, machineClass);
        DeleteTree(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\Classes\\") + kParvelleProgId);
    }
}

TEST_F(TorumiDlgTest, RowsShowEachListableExtensionOnceCutToEightCharacters) {
    // zqb in two lists stands where its first list puts it; unsafe entries get no row.
    WriteLists(L"zqa\r\nzqb\r\n\r\n..\r\n.\r\n", L"zqb\r\nabcdefghi\r\na/b\r\nc\\d\r\nx:y\r\n",
               L"q*\r\nq?\r\nq\"\r\nq<\r\nq>\r\nq|\r\nt\tb\r\nzqc\r\n");
    // The stored text is kept to prove that the dialog never rewrites the lists.
    const std::wstring stored = initest::IniRead(ProductIni(), L"DocIB", L"File_C_SV_Ext");
    Session s;
    s.Open();
    ASSERT_EQ(4, s.dlg->RowExtensions().GetSize());
    const std::vector<std::wstring> rows = s.RowTexts();
    ASSERT_EQ(4u, rows.size());
    const wchar_t* want[] = {L" zqa      ", L" zqb      ", L" abcdefgh ", L" zqc      "};
    // Only the first ten characters are compared: one blank, the extension cut or padded to eight
    // characters, and one blank.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(want[i], rows[i].substr(0, 10)) << rows[i];
    EXPECT_EQ(L"abcdefghi", s.dlg->RowExtensions()[2].str());
    // No dummy file for the names that are no extensions.
    const std::wstring cache = initest::TempFolderLong() + L"Cache.tmp\\.";
    EXPECT_TRUE(ScratchDir::Exists(cache + L"zqa"));
    for (const wchar_t* e : {L"q*", L"q?", L"q<", L"t\tb"}) EXPECT_FALSE(ScratchDir::Exists(cache + e)) << e;

    // Registering every row writes only the rows' own extensions.
    ASSERT_TRUE(Click(s.hwnd(), IDC_USE_SHELL_EXT));
    for (int i = 0; i < 4; ++i) s.dlg->m_extList.SetCheck(i, 1);
    ASSERT_TRUE(Click(s.hwnd(), IDC_REGISTER_CHECKED));
    EXPECT_EQ(SzState(kParvelleClassId), RegState(HandlerKey(L"abcdefghi", kThumbnailId), L""));
    // No ShellEx key may appear for empty or dot-only names, nor for the fragments of the rejected
    // entries before a separator or wildcard.
    for (const wchar_t* bad : {L"", L".", L"..", L"a", L"x", L"q", L"t"})
        EXPECT_FALSE(RegKeyExists(std::wstring(L"Software\\Classes\\.") + bad + L"\\ShellEx")) << bad;
    s.Close(IDCANCEL);
    EXPECT_EQ(stored, initest::IniRead(ProductIni(), L"DocIB", L"File_C_SV_Ext"));
    // The key for ".abcdefghi" is not among kExtensions, so this case removes it.
    DeleteTree(HKEY_CURRENT_USER, L"Software\\Classes\\.abcdefghi");
}

// A checked row gets our class as both its thumbnail and info-tip handler. An unchecked row that
// was ours gets an empty text. The indeterminate row keeps the other handler and gets no info tip,
// and an unchecked row that was never ours gets no key.
TEST_F(TorumiDlgTest, RegisteringWritesCheckedRowsClearsUncheckedOnesAndSkipsIndeterminateOnes) {
    WriteLists(L"zqa\r\nzqb\r\n", L"zqc\r\n", L"zqd\r\n");
    Mark(L"zqb", kParvelleClassId);
    Mark(L"zqc", kOtherHandler);
    Session s;
    s.Open();
    ASSERT_TRUE(Click(s.hwnd(), IDC_USE_SHELL_EXT));
    EXPECT_EQ((std::vector<std::wstring>{L"zqa:0", L"zqb:1", L"zqc:2", L"zqd:0"}), s.RowStates());
    s.dlg->m_extList.SetCheck(0, 1);  // zqa on
    s.dlg->m_extList.SetCheck(1, 0);  // zqb off
    // The lists change under the open dialog: the rows keep their own extensions.
    WriteLists(L"zqd\r\nzqc\r\n", L"zqb\r\n", L"zqa\r\n");
    ASSERT_TRUE(Click(s.hwnd(), IDC_REGISTER_CHECKED));
    EXPECT_EQ(SzState(kParvelleClassId), RegState(HandlerKey(L"zqa", kThumbnailId), L""));
    EXPECT_EQ(SzState(kParvelleClassId), RegState(HandlerKey(L"zqa", kInfoTipId), L""));
    EXPECT_EQ(SzState(L""), RegState(HandlerKey(L"zqb", kThumbnailId), L""));
    EXPECT_EQ(SzState(kOtherHandler), RegState(HandlerKey(L"zqc", kThumbnailId), L""));
    EXPECT_EQ(kMissing, RegState(HandlerKey(L"zqc", kInfoTipId), L""));
    EXPECT_EQ(kMissing, RegState(HandlerKey(L"zqd", kThumbnailId), L""));
    EXPECT_EQ((std::vector<std::wstring>{L"zqa:1", L"zqb:0", L"zqc:2", L"zqd:0"}), s.RowStates());
    s.Close(IDOK);
}

// With no DLL beside the program, opening the dialog shows the file chooser. While it is up, the
// switch is disabled and the browse button is shown, and the picked file then takes the DLL's
// place.
TEST_F(TorumiDlgTest, AMissingDllOpensTheChooserAndThePickedFileIsUsed) {
    WriteLists(L"zqa\r\n", L"", L"");
    // The file picked: a DLL with a version resource of its own.
    ProgramFolder other(false);
    ASSERT_TRUE(
        CopyFileW((hostrun::BuildRoot() + L"\\tests\\ver_two.dll").c_str(), other.DllPath().c_str(), FALSE));
    Session s(false);
    bool useWasDisabled = false, browseShown = false;
    // The answerer records the main dialog's state while the chooser is up and fills the chooser's
    // name fields with the picked DLL before confirming.
    NextWindowAnswerer chooser(L"ファイルを選択してください", IDOK, [&](HWND box) {
        HWND main = s.dlg->m_hWnd;
        useWasDisabled = !::IsWindowEnabled(::GetDlgItem(main, IDC_USE_SHELL_EXT));
        browseShown = ::IsWindowVisible(::GetDlgItem(main, IDC_BROWSE_DLL)) != FALSE;
        ::SetDlgItemTextW(box, 0x47c, other.DllPath().c_str());
        ::SetDlgItemTextW(box, 0x480, other.DllPath().c_str());
    });
    s.Open();
    // The chooser opens after Create returns, so the test pumps up to 50 rounds of 200 ms until it
    // has been answered.
    for (int i = 0; i < 50 && !chooser.answered(); ++i) PumpUntilIdle(200);
    PumpUntilIdle();
    ASSERT_TRUE(chooser.answered());
    EXPECT_TRUE(useWasDisabled);
    EXPECT_TRUE(browseShown);
    EXPECT_EQ(other.DllPath(), ItemText(s.hwnd(), IDC_DLL_PATH));
    EXPECT_EQ(L"1, 55, 2022, 927", ItemText(s.hwnd(), IDC_DLL_VERSION));
    EXPECT_TRUE(s.Enabled(IDC_USE_SHELL_EXT));
    EXPECT_FALSE(s.Visible(IDC_BROWSE_DLL));
    ASSERT_TRUE(Click(s.hwnd(), IDC_USE_SHELL_EXT));
    // The registration written uses the picked path.
    EXPECT_EQ(SzState(other.DllPath()), RegState(ClassKey() + L"\\InprocServer32", L""));
    s.Close(IDCANCEL);
}

TEST_F(TorumiDlgTest, AFailedRegistryWriteIsShownAndTheStateProbedAgain) {
    WriteLists(L"zqa\r\n", L"", L"zqe\r\n");
    // A volatile key cannot hold the lasting subkeys that the writes need.
    for (const std::wstring& key : {ClassKey(), std::wstring(L"Software\\Classes\\.zqe")}) {
        // UniqueRegKey closes its handle at the end of each pass, but the volatile key itself
        // stays until it is deleted.
        UniqueRegKey k;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, k.put(), nullptr));
    }
    Session s;
    s.Open();
    std::wstring shown;
    {
        // The message box is found by the application's title, and its text is read before it is
        // confirmed.
        NextWindowAnswerer box(kAppName, IDOK, [&](HWND w) { shown = ItemText(w, 0xFFFF); });
        ASSERT_TRUE(Click(s.hwnd(), IDC_USE_SHELL_EXT));
        EXPECT_TRUE(box.answered());
    }
    // The message must start with the failure text and name a path below the class key.
    EXPECT_EQ(0u, shown.find(L"指定セクションを開けない")) << shown;
    EXPECT_NE(std::wstring::npos, shown.find(ClassKey() + L"\\")) << shown;
    // The registration is not complete: the switch is off again and nothing claims otherwise.
    EXPECT_EQ(0, s.Checked(IDC_USE_SHELL_EXT));
    EXPECT_FALSE(s.Enabled(IDC_REGISTER_CHECKED));
    s.Close(IDCANCEL);
    // Removing the volatile class key lets the second session register the class, while the ".zqe"
    // key stays volatile so its handler write fails.
    ForgetRegistration();

    Session t;
    t.Open();
    ASSERT_TRUE(Click(t.hwnd(), IDC_USE_SHELL_EXT));
    t.dlg->m_extList.SetCheck(1, 1);  // zqe
    shown.clear();
    {
        NextWindowAnswerer box(kAppName, IDOK, [&](HWND w) { shown = ItemText(w, 0xFFFF); });
        ASSERT_TRUE(Click(t.hwnd(), IDC_REGISTER_CHECKED));
        EXPECT_TRUE(box.answered());
    }
    EXPECT_NE(std::wstring::npos, shown.find(L"Software\\Classes\\.zqe\\ShellEx\\")) << shown;
    // The rows are probed again after the failure, and zqe, which got no handler, shows unchecked.
    EXPECT_EQ((std::vector<std::wstring>{L"zqa:0", L"zqe:0"}), t.RowStates());
    t.Close(IDCANCEL);
}

// The list dialog opened from here writes the store on OK. The main dialog then rebuilds its rows
// from the new lists, with zqb now taken from the text list and unchecked.
TEST_F(TorumiDlgTest, TheListDialogOpensFromTheMainDialogAndTheRowsFollowIt) {
    WriteLists(L"zqa\r\n", L"", L"zqb\r\n");
    Session s;
    s.Open();
    ASSERT_EQ(2, s.dlg->m_extList.GetCount());
    {
        // The list dialog moves zqb to the text kinds and is confirmed.
        NextWindowAnswerer lists(L"テキスト形式拡張子設定", IDOK, [](HWND w) {
            // This runs on the list dialog's window before the answerer presses its OK.
            SelectListItem(w, IDC_LIST_OTHER, 0);
            ::SendMessageW(::GetDlgItem(w, IDC_OTHER_TO_TEXT), BM_CLICK, 0, 0);
        });
        ASSERT_TRUE(Click(s.hwnd(), IDC_TEXT_SETTINGS));
        EXPECT_TRUE(lists.answered());
    }
    EXPECT_EQ(L"zqb\\r\\n", initest::IniRead(ProductIni(), L"DocIB", L"File_Text_Ext"));
    EXPECT_EQ(L"", initest::IniRead(ProductIni(), L"DocIB", L"File_ShellExt"));
    EXPECT_EQ((std::vector<std::wstring>{L"zqa:0", L"zqb:0"}), s.RowStates());
    s.Close(IDCANCEL);
}

TEST_F(TorumiDlgTest, TheSystemMenuOpensTheAboutBox) {
    WriteLists(L"zqa\r\n", L"", L"");
    Session s;
    s.Open();
    HMENU sys = ::GetSystemMenu(s.hwnd(), FALSE);
    ASSERT_NE(nullptr, sys);
    wchar_t text[64] = {};
    // The menu item's text is compared literally.
    GetMenuStringW(sys, IDM_ABOUTBOX, text, 64, MF_BYCOMMAND);
    EXPECT_STREQ(L"ﾊﾞｰｼﾞｮﾝ情報(&A)...", text);
    std::wstring version;
    NextWindowAnswerer about(L"ﾊﾞｰｼﾞｮﾝ情報", IDOK,
                             [&](HWND w) { version = ItemText(w, IDC_ABOUT_VERSION_SETTINGS); });
    ::SendMessageW(s.hwnd(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    PumpUntilIdle();
    EXPECT_TRUE(about.answered());
    EXPECT_EQ(L"Parvelle 設定   Version 1, 55, 2022, 927", version);
    s.Close(IDCANCEL);
}

}  // namespace
