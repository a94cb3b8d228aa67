/*
 * Implements the viewer's main dialog around three pieces of shared state. m_docPaths is read from
 * the list file, and its order matches the list's items. m_selectedIndex indexes it or is -1, and
 * m_selectedPath is bound to the path field through data exchange. Setup attaches the list, lays
 * out the controls, loads the list file, restores the window rectangle and starts the update
 * check, whose done message OnWndMsg catches. Commands reach their handlers through one table.
 * Handlers that change the list refill it and rewrite the list file, and the register button is
 * evaluated again after selection changes and registrations.
 */
#include "viewer/dialog/KalvoDlg.h"

#include <cwchar>

#include "classlib/AppCore.h"
#include "classlib/CDC.h"
#include "classlib/CMenu.h"
#include "foundation/FileStat.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "services/about/AboutDlg.h"
#include "services/about/AboutIds.h"
#include "services/journal/ExtLists.h"
#include "services/runner/ProgramRunner.h"
#include "services/journal/RollBack.h"
#include "thumbext/picture/CachePath.h"
#include "thumbext/picture/MetaFile.h"
#include "viewer/list/DocumentList.h"
#include "viewer/list/ListFile.h"

namespace {

const wchar_t kWindowKey[] = L"CKalvoDlg";

}  // namespace

// The control-character test runs first and so also catches L'\0', for which wcschr would find the
// terminator. A rejected character empties the whole result rather than being stripped.
CString RegistrableExtension(const CString& path) {
    CString ext = GetExtensionLower(path);
    if (ext.IsEmpty()) return CString();
    for (int i = 0; i < ext.GetLength(); ++i) {
        const wchar_t c = ext[i];
        if (c < 0x20 || c == L' ' || wcschr(L"?*\\/:\"<>|.", c)) return CString();
    }
    return ext;
}

// Example: "C:\d\a.txt" gives "C:\d\a.emf", or "C:\d\a.txt.emf" when that exists. For a document
// "x.emf" the first name is the document itself, so the copy goes to "x.emf.emf" rather than over
// it.
CString EmfCopyTarget(const CString& document) {
    CString target = CString(ChangeExtension(document.str(), L"emf"));
    if (FileExists(target)) target = document + L".emf";
    return target;
}

CKalvoDlg::CKalvoDlg(CWnd* pParent) : CDialog(IDD, pParent), m_profile(L"") {
    // Loaded once and used for both icon sizes and for the minimized paint.
    m_icon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

// The window goes while the members that its messages reach are still there.
CKalvoDlg::~CKalvoDlg() { DestroyWindow(); }

void CKalvoDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_KALVO_REGISTER, m_registerButton);
    DDX_Control(pDX, IDC_KALVO_PATH, m_pathField);
    DDX_Control(pDX, IDC_KALVO_PREVIEW, m_preview);
    // The path field and m_selectedPath are bound. UpdateData(TRUE) takes an edited path from the
    // field and UpdateData(FALSE) shows the selection in it, so handlers that read first act on
    // what the user typed.
    DDX_Text(pDX, IDC_KALVO_PATH, m_selectedPath);
}

BOOL CKalvoDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    AppendAboutMenuItem(this, IDS_ABOUTBOX);
    SetIcon(m_icon, TRUE);
    SetIcon(m_icon, FALSE);

    // Attached to the dialog's list control before LoadListFile fills it through FillList.
    m_list.SubclassDlgItem(IDC_KALVO_LIST, this);
    m_list.AttachDrawing();
    m_list.Clear();
    m_list.SetItemHeight(30);

    LayoutControls();
    LoadListFile();
    m_profile.RestoreWindowRect(this, kWindowKey);
    // On a thread of its own: the dialog shows and answers at once; the result comes back as a
    // message.
    m_updateCheck.Start(m_hWnd);
    return TRUE;
}

BOOL CKalvoDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // Caught before the base dispatch: the task's message ends it with its result in wParam and is
    // answered 0.
    if (message == UpdateCheckTask::kDoneMessage) {
        m_updateCheck.Finish(wParam);
        if (pResult) *pResult = 0;
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}

void CKalvoDlg::OnDestroy() {
    // A check still running is ended; it posts nothing to the window that goes.
    m_updateCheck.Stop();
    CDialog::OnDestroy();
}

BOOL CKalvoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Each entry pairs a notification code and a control ID with a handler; commands that
    // DispatchCommand does not take go to the base class.
    static const CommandEntry<CKalvoDlg> table[] = {
        {LBN_SELCHANGE, IDC_KALVO_LIST, &CKalvoDlg::OnListSelChange},
        {BN_CLICKED, IDC_KALVO_PASTE, &CKalvoDlg::OnPasteClipboard},
        {BN_CLICKED, IDC_KALVO_OPEN, &CKalvoDlg::OnOpenDocument},
        {BN_CLICKED, IDC_KALVO_EXPLORER, &CKalvoDlg::OnShowInExplorer},
        {LBN_DBLCLK, IDC_KALVO_LIST, &CKalvoDlg::OnListDblClk},
        {BN_CLICKED, IDC_KALVO_REGISTER, &CKalvoDlg::OnRegisterExtension},
        {BN_CLICKED, IDC_KALVO_COPY_EMF, &CKalvoDlg::OnCopyEmfToDocumentFolder},
        {BN_CLICKED, IDC_KALVO_EDIT_LIST, &CKalvoDlg::OnEditSideFile},
        {BN_CLICKED, IDC_KALVO_RELOAD_LIST, &CKalvoDlg::OnReloadSideFile},
    };
    if (DispatchCommand(this, table, wParam)) return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

void CKalvoDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // The system uses the low four bits of a system command ID, so they are masked before the
    // comparison.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(nID, lParam);
}

void CKalvoDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        CRect rect;
        GetClientRect(&rect);
        // Centres the icon: a 36-pixel client and a 32-pixel icon give (36 - 32 + 1) / 2 = 2.
        const int x = (rect.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (rect.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
        dc.DrawIcon(x, y, m_icon);
        return;
    }
    CDialog::OnPaint();
    // Reading the field first means the preview shows the size-500 cache picture of the path the
    // field holds, edited or not.
    UpdateData(TRUE);
    if (!HasSelection() || !m_preview.GetSafeHwnd()) return;
    MetaFile picture(MetaFile::kEmf);
    picture.DrawInWindow(&m_preview, MakeCacheEmfPath(m_selectedPath, 500));
}

HCURSOR CKalvoDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_icon); }

int CKalvoDlg::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
    if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
    return 0;
}

void CKalvoDlg::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    LayoutControls();
    RepaintPreview();
}

void CKalvoDlg::LayoutControls() {
    if (!m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    // Each control's screen rectangle is mapped into client coordinates and one or two edges are
    // pulled to the client's edges. The list, for example, keeps its top and right and stretches
    // left and down.
    auto place = [&](int id, auto&& change) {
        HWND item = ::GetDlgItem(m_hWnd, id);
        if (!item) return;
        RECT r{};
        ::GetWindowRect(item, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        change(r);
        ::MoveWindow(item, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    };
    place(IDC_KALVO_PATH, [&](RECT& r) { r.right = client.right; });
    place(IDC_KALVO_LIST, [&](RECT& r) {
        r.left = client.left;
        r.bottom = client.bottom;
    });
    place(IDC_KALVO_PREVIEW, [&](RECT& r) {
        r.right = client.right;
        r.bottom = client.bottom;
    });
}

void CKalvoDlg::RepaintPreview() {
    if (!m_preview.GetSafeHwnd()) return;
    m_preview.ShowWindow(SW_HIDE);
    m_preview.ShowWindow(SW_SHOW);
}

bool CKalvoDlg::HasSelection() const {
    // Both -1 and an index past a shortened m_docPaths count as no selection.
    return m_selectedIndex >= 0 && m_selectedIndex < m_docPaths.GetSize();
}

// Without full paths or indenting, each item shows only its file name.
void CKalvoDlg::FillList() { FillDocumentList(m_docPaths, m_list, m_pictures, false, false); }

void CKalvoDlg::LoadListFile() {
    ReadDocumentList(CString(GetSideFilePath()), m_docPaths);
    FillList();
}

void CKalvoDlg::UpdateRegisterButton() {
    if (!m_registerButton.GetSafeHwnd()) return;
    BOOL enable = FALSE;
    const CString ext = HasSelection() ? RegistrableExtension(m_selectedPath) : CString();
    if (!ext.IsEmpty()) {
        RollBackP journal(L"");
        // This journal is never committed; it serves only the probe for an existing handler.
        enable = ProbeExtensionHandlers(journal, ext) == kHandlerNone;
    }
    m_registerButton.EnableWindow(enable);
}

void CKalvoDlg::OnListSelChange() {
    UpdateData(TRUE);
    // List item i stands for m_docPaths[i], because FillDocumentList adds one item per path in
    // order; -1 empties the path.
    m_selectedIndex = m_list.GetCurSel();
    m_selectedPath.Empty();
    if (!HasSelection()) {
        UpdateRegisterButton();
        return;
    }
    m_selectedPath = m_docPaths[m_selectedIndex];
    UpdateData(FALSE);
    RepaintPreview();
    UpdateRegisterButton();
}

void CKalvoDlg::OnListDblClk() {
    UpdateData(TRUE);
    m_selectedIndex = m_list.GetCurSel();
    m_selectedPath.Empty();
    if (!HasSelection()) return;
    m_selectedPath = m_docPaths[m_selectedIndex];
    UpdateData(FALSE);
    RepaintPreview();

    // Moves the document to the top: with c double-clicked, [a, b, c] becomes [c, a, b, c] and
    // then [c, a, b], since repeats yield to the first occurrence. Index 0 then matches it.
    m_selectedIndex = 0;
    m_docPaths.InsertAt(0, m_selectedPath);
    RemoveDuplicatesCounted(m_docPaths);
    FillList();
    m_list.SetCurSel(0);
    WriteDocumentList(CString(GetSideFilePath()), m_docPaths);
    OnOpenDocument();
}

void CKalvoDlg::OnOpenDocument() {
    // Reads the field first, so a typed path is opened as readily as a selected one.
    UpdateData(TRUE);
    S_Exec exec;
    exec.SetFile(m_selectedPath);
    exec.Execute();
}

void CKalvoDlg::OnShowInExplorer() {
    UpdateData(TRUE);
    S_Exec exec;
    // A folder is opened itself; a file is shown selected in its folder.
    if (GetPathAttributes(m_selectedPath) & FILE_ATTRIBUTE_DIRECTORY) {
        exec.SetFile(m_selectedPath);
    } else {
        // Quoted: the file browser splits its parameters at commas, and a comma is a legal
        // character of a file name.
        exec.SetFile(L"explorer.exe");
        exec.SetParams(CString(L"/e,/select,\"") + m_selectedPath + L"\"");
    }
    exec.Execute();
}

void CKalvoDlg::OnRegisterExtension() {
    // The press acts on the selection as it stands now, and only on an extension that no
    // program serves yet: another program's handler is never overwritten.
    const CString ext = HasSelection() ? RegistrableExtension(m_selectedPath) : CString();
    if (!ext.IsEmpty()) {
        RollBackP journal(L"");
        // The journal commits only after the handlers are set, and the extension then joins the
        // shell list sorted with repeats removed.
        if (ProbeExtensionHandlers(journal, ext) == kHandlerNone) {
            SetExtensionHandlers(journal, TRUE, ext);
            journal.Commit();
            PutShellExtList(SortUniqueLines(GetShellExtList() + ext + L"\r\n"));
        }
    }
    UpdateRegisterButton();
}

void CKalvoDlg::OnCopyEmfToDocumentFolder() {
    // Takes m_selectedPath as last exchanged, without reading the field. The size-0 cache picture
    // is the source, and CopyFileW's FALSE lets the copy replace an existing target.
    const CString document = m_selectedPath;
    if (!FileExists(document)) return;
    const CString source = MakeCacheEmfPath(document, 0);
    if (source.IsEmpty() || !FileExists(source)) return;
    CopyFileW(source, EmfCopyTarget(document), FALSE);
}

void CKalvoDlg::OnEditSideFile() {
    S_Exec exec;
    exec.SetFile(L"NotePad.exe");
    exec.SetParams(GetSideFilePath().c_str());
    exec.Execute();
}

void CKalvoDlg::OnReloadSideFile() { LoadListFile(); }

void CKalvoDlg::OnCancel() {
    // Saved under the same key that OnInitDialog restores from, before the dialog closes.
    m_profile.SaveWindowRect(this, kWindowKey, nullptr);
    CDialog::OnCancel();
}
