// test-link: velviewer variant_metafile_viewer variant_locks_flag
// The owner-drawn list boxes as windows: the styles of a list the object creates, owner-draw
// requests handed back from the parent to the list's drawing object, the list's texts beside the
// drawing object's, and the horizontal extent from the widest text.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "classlib/CWnd.h"
#include "classlib/Handles.h"
#include "tests/support/ScratchDir.h"
#include "tests/viewer/Canvas.h"
#include "viewer/list/DocumentList.h"
#include "viewer/list/ODListBox.h"

namespace {

const COLORREF kRed = RGB(255, 0, 0);
const UINT kListId = 1000;

// A top-level window whose messages pass through a window object, with a list of this test's
// kind as its child.
template <class List>
class ListHost {
public:
    ListHost() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelListHost";
        RegisterClassW(&wc);
        HWND h = CreateWindowExW(0, wc.lpszClassName, L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        parent.SubclassWindow(h);
        // Without LBS_HASSTRINGS, as a caller may well ask: the list adds it.
        list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_SORT | LBS_OWNERDRAWVARIABLE,
                    RECT{0, 0, 300, 200}, &parent, kListId);
    }
    ~ListHost() {
        list.DestroyWindow();
        parent.DestroyWindow();
    }
    ListHost(const ListHost&) = delete;
    ListHost& operator=(const ListHost&) = delete;

    CWnd parent;
    List list;
};

TEST(ODListBox, CreatesAFixedOwnerDrawnUnsortedListWithAnEdge) {
    ListHost<ODListBox> host;
    ASSERT_NE(host.list.m_hWnd, nullptr);
    const LONG_PTR style = GetWindowLongPtrW(host.list.m_hWnd, GWL_STYLE);
    EXPECT_TRUE(style & LBS_OWNERDRAWFIXED);
    EXPECT_FALSE(style & LBS_OWNERDRAWVARIABLE);
    EXPECT_FALSE(style & LBS_SORT);
    EXPECT_TRUE(style & LBS_HASSTRINGS);
    EXPECT_TRUE(GetWindowLongPtrW(host.list.m_hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

// The list keeps copies of its texts: a text made for the call and gone after it still reads back,
// as the horizontal extent and the list's own accessibility ask for it.
TEST(ListBoxDocMF, ItsOwnListKeepsTheTextsItIsGiven) {
    ListHost<ListBoxDocMF> host;
    for (int i = 0; i < 3; ++i)
        host.list.AddDocument(CString(L"document " + std::to_wstring(i)), L"C:\\d.txt");
    for (int i = 0; i < 3; ++i) {
        const std::wstring expected = L"document " + std::to_wstring(i);
        EXPECT_EQ(host.list.GetTextLen(i), static_cast<int>(expected.size())) << i;
        CString text;
        host.list.GetText(i, text);
        EXPECT_EQ(text.str(), expected) << i;
    }
}

TEST(ListBoxDocMF, OwnerDrawRequestsReachTheDocumentDrawing) {
    ScratchDir dir(L"listbox");
    const std::wstring emf = dir / L"pic.emf";
    canvas::WriteSolidEmf(emf, kRed);

    ListHost<ListBoxDocMF> host;
    ListBoxDocMF& list = host.list;
    ASSERT_TRUE(list.AttachDrawing());
    ASSERT_TRUE(list.SetItemHeight(30));
    EXPECT_EQ(list.GetItemHeight(), 30);
    EXPECT_EQ(list.GetItemHeight(0), 30) << "the window's items take the height too";

    ASSERT_TRUE(list.AddDocument(L"b-doc", CString(emf)));
    ASSERT_TRUE(list.AddDocument(L"a-doc", CString(dir / L"other.txt")));
    EXPECT_EQ(list.GetCount(), 2);
    CString first;
    list.GetText(0, first);
    EXPECT_EQ(first, CString(L"b-doc")) << "the list never sorts";
    EXPECT_EQ(list.GetText(1), CString(L"a-doc"));
    EXPECT_EQ(list.GetPicture(0), CString(emf));

    MEASUREITEMSTRUCT m = {};
    m.CtlType = ODT_LISTBOX;
    m.CtlID = kListId;
    host.parent.SendMessage(WM_MEASUREITEM, kListId, reinterpret_cast<LPARAM>(&m));
    EXPECT_EQ(m.itemHeight, 30u);

    canvas::Canvas c(300, 30);
    DRAWITEMSTRUCT d = {};
    d.CtlType = ODT_LISTBOX;
    d.CtlID = kListId;
    d.itemID = 0;
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = ODS_SELECTED;
    d.hwndItem = list.m_hWnd;
    d.hDC = c.hdc();
    d.rcItem = RECT{0, 0, 300, 30};
    host.parent.SendMessage(WM_DRAWITEM, kListId, reinterpret_cast<LPARAM>(&d));
    EXPECT_EQ(c.At(17, 15), kRed) << "the item's picture";
    EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_HIGHLIGHT));

    ASSERT_TRUE(list.Clear());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.Documents().GetTextCount(), 0);
}

TEST(MeasureTextExtent, WidestTextPlusEdgesAndScrollBar) {
    ListHost<ListBoxDocMF> host;
    ListBoxDocMF& list = host.list;
    list.AddDocument(L"ab   ", L"C:\\x\\ab");
    list.AddDocument(L"a much longer text", L"C:\\x\\long");
    ASSERT_TRUE(MeasureTextExtent(list));
    SIZE s = {};
    {
        const UniqueWindowDC dc = UniqueWindowDC::Client(list.m_hWnd);
        const HFONT font = list.GetFont();
        const HGDIOBJ old = font ? SelectObject(dc.get(), font) : nullptr;
        GetTextExtentPoint32W(dc.get(), L"a much longer text", 18, &s);
        if (old) SelectObject(dc.get(), old);
    }
    EXPECT_EQ(list.GetHorizontalExtent(),
              s.cx + 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL));

    ListBoxDocMF detached;
    EXPECT_FALSE(MeasureTextExtent(detached));
}

}  // namespace
