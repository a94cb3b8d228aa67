// test-link: velviewer variant_metafile_viewer variant_locks_flag variant_filewait_viewer
// test-link: variant_abouttext_viewer
// test-rc: viewer/res/Kalvo.rc
// test-serial
// test-timeout: 300
//
// Runs alone: it uses the list file, the product's settings folder and the user's class keys.
// The viewer's main dialog driven as a user drives it: the About command, the layout when the
// window is resized, the register button, copying a picture beside its document, the programs
// it starts, the window rectangle kept on closing, the double click and the Enter key.
#include "tests/viewer/dialog/KalvoDlgFixture.h"

#include "classlib/CMenu.h"
#include "services/about/AboutIds.h"
#include "services/journal/ExtLists.h"
#include "services/registry/ServerClass.h"
#include "tests/support/RegStateSupport.h"
#include "thumbext/picture/CachePath.h"

namespace kalvotest {
namespace {

using namespace dialogkit;

// The ShellEx subkeys under an extension's class key. Their default values name the handlers, and
// the register button looks at both of them.
const wchar_t kThumbnailKey[] = L"\\ShellEx\\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}";
const wchar_t kInfoTipKey[] = L"\\ShellEx\\{00021500-0000-0000-C000-000000000046}";

// The per-user class key for an extension given without its dot.
std::wstring ClassKey(const std::wstring& ext) { return L"Software\\Classes\\." + ext; }

// Writes the default value (a null value name) of the subkey as REG_SZ. The size counts the
// terminating NUL.
void SetHandler(const std::wstring& ext, const wchar_t* which, const wchar_t* value) {
    UniqueRegKey k;
    RegCreateKeyExW(HKEY_CURRENT_USER, (ClassKey(ext) + which).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                    k.put(), nullptr);
    RegSetValueExW(k.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
}

// The handler value; a missing value reads as empty, as the shell reads it.
std::wstring Handler(const std::wstring& ext, const wchar_t* which) {
    // An absent value comes back from ReadRegSz as the text "<missing>", which is mapped to empty
    // here.
    const std::wstring v = initest::ReadRegSz(ClassKey(ext) + which, L"");
    return v == L"<missing>" ? std::wstring() : v;
}

bool InShellExtList(const std::wstring& ext) {
    // The list is lines ended by CRLF. Putting CRLF in front and searching for CRLF + ext + CRLF
    // matches whole lines only, the first line included, so "tga" is not found inside "tgax".
    return (L"\r\n" + GetShellExtList().str()).find(L"\r\n" + ext + L"\r\n") != std::wstring::npos;
}

// Extensions that no real program uses, removed again at the end.
struct ScratchExtensions {
    std::vector<std::wstring> names;
    // The name is "vkz", then the tag, then the process id modulo 10000; for example tag "n" and
    // id 51234 give "vkzn1234". Any key left over from an earlier run with the same name is
    // deleted first.
    std::wstring Make(const wchar_t* tag) {
        names.push_back(std::wstring(L"vkz") + tag + std::to_wstring(GetCurrentProcessId() % 10000));
        RegDeleteTreeW(HKEY_CURRENT_USER, ClassKey(names.back()).c_str());
        return names.back();
    }
    ~ScratchExtensions() {
        for (const auto& n : names) RegDeleteTreeW(HKEY_CURRENT_USER, ClassKey(n).c_str());
    }
};

TEST_F(KalvoDlgTest, SystemCommandsSixteenToThirtyOneOpenTheAboutBox) {
    Open({});
    // GetSystemMenu(FALSE) returns the dialog's own system menu, the one the dialog changed.
    CMenu* menu = CWnd::FromHandle(Dlg())->GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    const int last = menu->GetMenuItemCount() - 1;
    EXPECT_EQ(menu->GetMenuItemID(last), static_cast<UINT>(IDM_ABOUTBOX));
    CString text;
    menu->GetMenuString(IDM_ABOUTBOX, text, MF_BYCOMMAND);
    EXPECT_EQ(text.str(), L"ﾊﾞｰｼﾞｮﾝ情報(&A)...");

    // 15 and 32 lie one step outside 16 to 31, so both edges of the range that opens the box are
    // tested.
    for (UINT command = 15; command <= 32; ++command) {
        std::wstring version;
        // Armed before the command is sent, so it is already waiting when the box appears. It
        // reads the version text and then closes the box with IDOK.
        NextWindowAnswerer answer(L"ﾊﾞｰｼﾞｮﾝ情報", IDOK,
                                  [&](HWND box) { version = ItemText(box, IDC_ABOUT_VERSION_VIEWER); });
        ::SendMessageW(Dlg(), WM_SYSCOMMAND, command, 0);
        PumpUntilIdle(300);
        const bool opens = command >= 16 && command <= 31;
        EXPECT_EQ(answer.answered(), opens) << command;
        if (opens) {
            EXPECT_EQ(version, L"Kalvo   Version 1, 0, 2022, 1") << command;
        }
    }
    // None of the eighteen commands closed the dialog.
    EXPECT_TRUE(::IsWindowVisible(Dlg()));
}

TEST_F(KalvoDlgTest, ResizingStretchesListPathAndPreviewAndKeepsTheButtons) {
    Open({});
    const int buttons[] = {
        IDCANCEL,           IDC_KALVO_PASTE,    IDC_KALVO_OPEN,      IDC_KALVO_EXPLORER,
        IDC_KALVO_REGISTER, IDC_KALVO_COPY_EMF, IDC_KALVO_EDIT_LIST, IDC_KALVO_RELOAD_LIST};
    std::vector<RECT> before;
    for (int id : buttons) before.push_back(ItemRect(Dlg(), id));
    const RECT list0 = ItemRect(Dlg(), IDC_KALVO_LIST), path0 = ItemRect(Dlg(), IDC_KALVO_PATH),
               preview0 = ItemRect(Dlg(), IDC_KALVO_PREVIEW);
    // The list starts at the template's place: the layout of the first show keeps its right edge.
    EXPECT_EQ(list0.right, DialogUnitsToPixels(Dlg(), 0, 30, 137, 124).right);

    // The second step shrinks the already grown window, so the layout is checked both growing and
    // shrinking.
    for (SIZE grow : {SIZE{260, 180}, SIZE{-120, -60}}) {
        RECT w{};
        ::GetWindowRect(Dlg(), &w);
        ::MoveWindow(Dlg(), w.left, w.top, w.right - w.left + grow.cx, w.bottom - w.top + grow.cy, TRUE);
        PumpUntilIdle();
        RECT client{};
        ::GetClientRect(Dlg(), &client);
        // Every button keeps both its position and its size.
        for (size_t i = 0; i < before.size(); ++i) {
            const RECT r = ItemRect(Dlg(), buttons[i]);
            EXPECT_TRUE(EqualRect(&r, &before[i])) << "button " << buttons[i];
        }
        const RECT list = ItemRect(Dlg(), IDC_KALVO_LIST), path = ItemRect(Dlg(), IDC_KALVO_PATH),
                   preview = ItemRect(Dlg(), IDC_KALVO_PREVIEW);
        // The list stays at its width, pinned to the left edge and stretched to the bottom. The
        // path keeps its height and stretches right. The preview stretches right and down.
        EXPECT_EQ(list.left, 0);
        EXPECT_EQ(list.top, list0.top);
        EXPECT_EQ(list.right, list0.right);
        EXPECT_EQ(list.bottom, client.bottom);
        EXPECT_EQ(path.left, path0.left);
        EXPECT_EQ(path.top, path0.top);
        EXPECT_EQ(path.bottom - path.top, path0.bottom - path0.top);
        EXPECT_EQ(path.right, client.right);
        EXPECT_EQ(preview.left, preview0.left);
        EXPECT_EQ(preview.top, preview0.top);
        EXPECT_EQ(preview.right, client.right);
        EXPECT_EQ(preview.bottom, client.bottom);
    }
}

TEST_F(KalvoDlgTest, RegisterButtonFollowsTheHandlerStateOfTheSelection) {
    ScratchExtensions ext;
    const std::wstring none = ext.Make(L"n"), oursThumb = ext.Make(L"o"), oursTip = ext.Make(L"p"),
                       otherThumb = ext.Make(L"q"), otherTip = ext.Make(L"r");
    // Only the extension with no handler on either key should enable the button. A handler on
    // either key, ours or another program's, disables it.
    SetHandler(oursThumb, kThumbnailKey, kParvelleClassId);
    SetHandler(oursTip, kInfoTipKey, kParvelleClassId);
    SetHandler(otherThumb, kThumbnailKey, L"{11111111-2222-3333-4444-555555555555}");
    SetHandler(otherTip, kInfoTipKey, L"{11111111-2222-3333-4444-555555555555}");
    struct Case {
        std::wstring path;
        bool enabled;
    } cases[] = {
        {Doc(L"a." + none), true},
        {Doc(L"b." + oursThumb), false},
        {Doc(L"c." + oursTip), false},
        {Doc(L"d." + otherThumb), false},
        {Doc(L"e." + otherTip), false},
        {Doc(L"noext"), false},
        {Doc(L"dot."), false},
        {L"bare." + none, false},  // no folder: the name is the placeholder "????????.???"
        {m_docs / L"sub.dir\\", false},
    };
    std::vector<std::wstring> paths;
    for (const Case& c : cases) paths.push_back(c.path);
    Open(paths);
    // Selecting by index relies on Open listing the paths in the order given.
    for (size_t i = 0; i < std::size(cases); ++i) {
        Select(static_cast<int>(i));
        EXPECT_EQ(RegisterEnabled(), cases[i].enabled) << cases[i].path;
    }

    // Nothing is written for a name without a usable extension, even when the command arrives.
    const std::wstring listBefore = GetShellExtList().str();
    // Entries 5 to 8 are the names without a usable extension. Command sends the command even
    // though the button is disabled, so the dialog itself must refuse.
    for (int i : {5, 6, 7, 8}) {
        Select(i);
        Command(IDC_KALVO_REGISTER);
    }
    EXPECT_EQ(GetShellExtList().str(), listBefore);
    // An empty extension would have written under the class key ".".
    EXPECT_EQ(Handler(L"", kThumbnailKey), L"");
    EXPECT_FALSE(InShellExtList(L"????????.???"));

    // Another handler written after the selection is not overwritten by the press.
    Select(0);
    ASSERT_TRUE(RegisterEnabled());
    SetHandler(none, kInfoTipKey, L"{99999999-2222-3333-4444-555555555555}");
    Command(IDC_KALVO_REGISTER);
    EXPECT_EQ(Handler(none, kThumbnailKey), L"");
    EXPECT_EQ(Handler(none, kInfoTipKey), L"{99999999-2222-3333-4444-555555555555}");
    EXPECT_FALSE(RegisterEnabled());
    EXPECT_FALSE(InShellExtList(none));

    // A free extension: both handler keys and the list, lower-cased.
    RegDeleteTreeW(HKEY_CURRENT_USER, ClassKey(none).c_str());
    // The extension is written in upper case; the press registers it in lower case. For example,
    // process id 51234 gives "VKZU1234", registered as "vkzu1234".
    const std::wstring upper =
        Doc(L"UP." + std::wstring(L"VKZU") + std::to_wstring(GetCurrentProcessId() % 10000));
    // Pushed by hand so that the destructor removes the key the press creates.
    ext.names.push_back(L"vkzu" + std::to_wstring(GetCurrentProcessId() % 10000));
    Open({upper});
    Select(0);
    ASSERT_TRUE(RegisterEnabled());
    // Click presses the real button, which only works while it is enabled, unlike Command.
    ASSERT_TRUE(Click(Dlg(), IDC_KALVO_REGISTER));
    EXPECT_EQ(Handler(ext.names.back(), kThumbnailKey), kParvelleClassId);
    EXPECT_EQ(Handler(ext.names.back(), kInfoTipKey), kParvelleClassId);
    EXPECT_TRUE(InShellExtList(ext.names.back()));
    EXPECT_TRUE(InShellExtList(L"tga")) << "the list keeps what it held";
    EXPECT_FALSE(RegisterEnabled()) << "the extension is ours now";
}

TEST_F(KalvoDlgTest, RegisterButtonIsEvaluatedAgainAfterADrop) {
    ScratchExtensions ext;
    const std::wstring ours = ext.Make(L"s"), free = ext.Make(L"t"), other = ext.Make(L"w");
    SetHandler(ours, kThumbnailKey, kParvelleClassId);
    SetHandler(other, kThumbnailKey, L"{11111111-2222-3333-4444-555555555555}");
    const std::wstring oursDoc = Doc(L"a." + ours), freeDoc = Doc(L"b." + free),
                       otherDoc = Doc(L"c." + other);
    Open({oursDoc});
    Select(0);
    EXPECT_FALSE(RegisterEnabled());

    // The dropped document becomes the selection; the button follows it, and the press acts on it.
    DropFiles(Dlg(), {freeDoc});
    EXPECT_EQ(m_dlg->GetSelectedPath().str(), freeDoc);
    EXPECT_TRUE(RegisterEnabled());
    ASSERT_TRUE(Click(Dlg(), IDC_KALVO_REGISTER));
    EXPECT_EQ(Handler(free, kThumbnailKey), kParvelleClassId);
    // The earlier selection's registration is left as it was.
    EXPECT_EQ(Handler(ours, kThumbnailKey), kParvelleClassId);

    // And the other way: a drop of another program's kind disables it, and a press changes nothing.
    Open({freeDoc});
    RegDeleteTreeW(HKEY_CURRENT_USER, ClassKey(free).c_str());
    Select(0);
    EXPECT_TRUE(RegisterEnabled());
    DropFiles(Dlg(), {otherDoc});
    EXPECT_FALSE(RegisterEnabled());
    Command(IDC_KALVO_REGISTER);
    EXPECT_EQ(Handler(other, kThumbnailKey), L"{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(Handler(other, kInfoTipKey), L"");
}

TEST_F(KalvoDlgTest, CopyEmfBesideTheDocument) {
    const std::wstring doc = Doc(L"a.txt");
    // The cache picture kept for size 0 is the source of the copy.
    const std::wstring cache = MakeCacheEmfPath(CString(doc), 0).str();
    const std::vector<BYTE> picture = {'E', 'M', 'F', 1, 2, 3};
    const std::wstring sibling = m_docs / L"a.emf", full = doc + L".emf";
    const std::vector<BYTE> userFile = {'m', 'i', 'n', 'e'};
    struct Case {
        const char* what;
        bool cachePresent;
        bool siblingPresent;
        std::wstring expectedTarget;  // empty: nothing copied
    } cases[] = {
        {"a.emf free", true, false, sibling},
        {"a.emf present", true, true, full},
        {"cache picture missing", false, false, L""},
    };
    Open({doc});
    Select(0);
    // All three files are removed first, so no case inherits another's state.
    for (const Case& c : cases) {
        DeleteFileW(sibling.c_str());
        DeleteFileW(full.c_str());
        DeleteFileW(cache.c_str());
        if (c.cachePresent) ScratchDir::Write(cache, picture);
        if (c.siblingPresent) ScratchDir::Write(sibling, userFile);
        ASSERT_TRUE(Click(Dlg(), IDC_KALVO_COPY_EMF));
        // "a.emf" is used when free, otherwise "a.txt.emf". With no cache picture, nothing is
        // written.
        if (c.expectedTarget.empty()) {
            EXPECT_FALSE(ScratchDir::Exists(sibling)) << c.what;
            EXPECT_FALSE(ScratchDir::Exists(full)) << c.what;
        } else {
            EXPECT_EQ(ScratchDir::Read(c.expectedTarget), picture) << c.what;
        }
        if (c.siblingPresent) {
            EXPECT_EQ(ScratchDir::Read(sibling), userFile) << "a user's file stays: " << c.what;
        }
    }
    DeleteFileW(cache.c_str());
}

TEST_F(KalvoDlgTest, ExplorerNotepadAndOpenStartTheRightPrograms) {
    // The comma in the name shows that the /select argument is quoted.
    const std::wstring doc = Doc(L"a,b.txt");
    const std::wstring folder = m_docs.path();
    Open({doc, folder, folder + L"\\"});

    Select(0);
    ASSERT_TRUE(Click(Dlg(), IDC_KALVO_EXPLORER));
    ASSERT_EQ(ShellCalls().size(), 1u);
    EXPECT_EQ(GetFileNamePartWS(ShellCalls()[0].file), L"explorer.exe");
    EXPECT_EQ(ShellCalls()[0].params, L"/e,/select,\"" + doc + L"\"");

    // A folder, with or without its trailing backslash, is started as itself with no parameters
    // and with its text unchanged.
    for (int i : {1, 2}) {
        ShellCalls().clear();
        Select(i);
        ASSERT_TRUE(Click(Dlg(), IDC_KALVO_EXPLORER));
        ASSERT_EQ(ShellCalls().size(), 1u);
        EXPECT_EQ(ShellCalls()[0].file, i == 1 ? folder : folder + L"\\");
        EXPECT_EQ(ShellCalls()[0].params, L"");
    }

    ShellCalls().clear();
    ASSERT_TRUE(Click(Dlg(), IDC_KALVO_EDIT_LIST));
    ASSERT_EQ(ShellCalls().size(), 1u);
    // Compared without case, because the case of notepad's path may differ.
    EXPECT_EQ(_wcsicmp(GetFileNamePartWS(ShellCalls()[0].file).c_str(), L"notepad.exe"), 0)
        << ShellCalls()[0].file;
    EXPECT_EQ(ShellCalls()[0].params, GetSideFilePath());

    ShellCalls().clear();
    Select(0);
    ASSERT_TRUE(Click(Dlg(), IDC_KALVO_OPEN));
    ASSERT_EQ(ShellCalls().size(), 1u);
    EXPECT_EQ(ShellCalls()[0].file, doc);
    EXPECT_EQ(ShellCalls()[0].params, L"");
}

// The cases build on each other. The minimised case expects the rectangle saved by the case before
// it, because a minimised close saves nothing.
TEST_F(KalvoDlgTest, ClosingSavesTheWindowRectangleUnlessMinimised) {
    auto windowRect = [&] {
        RECT r{};
        ::GetWindowRect(Dlg(), &r);
        return r;
    };
    const RECT first{40, 50, 40 + 720, 50 + 420}, second{70, 90, 70 + 640, 90 + 380};
    // Each way of closing, then a fresh dialog that restores what was saved.
    struct Case {
        const char* how;
        RECT placed;
        bool minimise;
        RECT expected;
    } cases[] = {
        {"終了", first, false, first},
        {"close box", second, false, second},
        {"minimised", first, true, second},
    };
    for (const Case& c : cases) {
        Open({});
        ::MoveWindow(Dlg(), c.placed.left, c.placed.top, c.placed.right - c.placed.left,
                     c.placed.bottom - c.placed.top, TRUE);
        if (c.minimise) ::ShowWindow(Dlg(), SW_MINIMIZE);
        PumpUntilIdle();
        // "終了" presses the IDCANCEL button; the other cases close through the system menu's close
        // command.
        if (std::string(c.how) == "終了")
            ASSERT_TRUE(Click(Dlg(), IDCANCEL));
        else
            ::SendMessageW(Dlg(), WM_SYSCOMMAND, SC_CLOSE, 0);
        PumpUntilIdle();
        EXPECT_EQ(m_dlg->GetResult(), IDCANCEL) << c.how;
        Open({});
        const RECT now = windowRect();
        EXPECT_TRUE(EqualRect(&now, &c.expected))
            << c.how << ": " << now.left << "," << now.top << "," << now.right << "," << now.bottom;
    }
}

TEST_F(KalvoDlgTest, DoubleClickPutsTheEntryFirstAndOpensIt) {
    const std::wstring a = Doc(L"a.txt"), b = Doc(L"b.txt"), c = Doc(L"c.txt");
    Open({a, b, c});
    // Entry 2 moves to the front and the rest keep their order: {a, b, c} becomes {c, a, b}, in
    // both the dialog and the list file.
    ASSERT_TRUE(DoubleClickListItem(Dlg(), IDC_KALVO_LIST, 2));
    EXPECT_EQ(ListFileLines(), (std::vector<std::wstring>{c, a, b}));
    EXPECT_EQ(Lines(m_dlg->GetDocumentPaths()), (std::vector<std::wstring>{c, a, b}));
    EXPECT_EQ(m_dlg->GetSelectionIndex(), 0);
    EXPECT_EQ(ItemText(Dlg(), IDC_KALVO_PATH), c);
    ASSERT_FALSE(ShellCalls().empty());
    EXPECT_EQ(ShellCalls().back().file, c);
}

TEST_F(KalvoDlgTest, EnterDoesNotCloseTheDialog) {
    const std::wstring a = Doc(L"a.txt");
    Open({a});
    Select(0);
    HWND list = ::GetDlgItem(Dlg(), IDC_KALVO_LIST);
    ::SetFocus(list);
    ::PostMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
    ::PostMessageW(list, WM_KEYUP, VK_RETURN, 0xC0000001);
    PumpUntilIdle();
    EXPECT_TRUE(::IsWindowVisible(Dlg()));
    // -1 means the dialog has not ended.
    EXPECT_EQ(m_dlg->GetResult(), -1);
}

// The last extension, lower-cased. It needs a folder ("bare.txt" gives ""), must be non-empty, and
// must have no space or "*". "/" counts as a separator, and "a.b.csv" gives "csv".
TEST(KalvoDlgHelpers, RegistrableExtension) {
    struct Case {
        const wchar_t* path;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\d\\a.TXT", L"txt"}, {L"C:\\d\\a.b.csv", L"csv"}, {L"C:\\d\\noext", L""},
        {L"C:\\d\\dot.", L""},     {L"bare.txt", L""},          {L"C:\\d\\", L""},
        {L"C:\\d\\a. b", L""},     {L"C:\\d\\a.x*", L""},       {L"C:/d/a.Log", L"log"},
    };
    for (const Case& c : cases) EXPECT_EQ(RegistrableExtension(c.path).str(), c.expected) << c.path;
}

}  // namespace
}  // namespace kalvotest
