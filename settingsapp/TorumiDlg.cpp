/*
 * The settings program's main dialog. At start it starts the update check, reads which DLL the
 * per-user class registration names, looks for the DLL beside the program, and fills a check list
 * with one row per listable extension. It then probes the class registration and each row's
 * handler keys to set the checks. m_rowExtensions runs parallel to the rows, and
 * ApplyHandlerStates and OnRegisterChecked index both with the same i. Every registry write goes
 * through m_journal, and OnOK commits it. The update check's result comes back as kDoneMessage,
 * and OnDestroy stops the check.
 */
#include "settingsapp/TorumiDlg.h"

#include <shellapi.h>

#include <string>

#include "classlib/AppCore.h"
#include "classlib/CDC.h"
#include "classlib/CMenu.h"
#include "foundation/DeleteList.h"
#include "foundation/FileVer.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "foundation/Split.h"
#include "services/about/AboutDlg.h"
#include "services/runner/Browse.h"
#include "services/journal/ExtLists.h"
#include "services/report/MessageBoxLog.h"
#include "services/registry/ServerClass.h"
#include "settingsapp/SetTExtDlg.h"

namespace {

const wchar_t kClassesKey[] = L"Software\\Classes";
// The program registers the class with "ThreadingModel" "Apartment", and looks for it so.
const bool kApartment = true;
const wchar_t kNotRegistered[] = L"未登録";
const wchar_t kDllName[] = L"Parvexon.dll";
const wchar_t kDllFilter[] = L"DLL ファイル (*.DLL)|*.DLL||";

}  // namespace

void GetAllExtensions(CStringArray& out) {
    out.RemoveAll();
    const CString joined = GetCsvExtList() + GetTextExtList() + GetShellExtList();
    SplitByString(joined, out, L"\r\n");
    // Empty entries, such as those from repeated CR LF, are not removed here; IsListableExtension
    // refuses them later.
    RemoveDuplicates(out);
}

BOOL IsListableExtension(const CString& e) {
    if (e.IsEmpty() || e.Find(L"..") >= 0) return FALSE;
    // "." would be listed as an extension and its handler keys written below "..".
    if (e.SpanIncluding(L".") == e) return FALSE;
    // Each character is checked, so "txt" passes, while "a/b" fails on '/' and a name holding a
    // tab (0x09) fails as a control character.
    for (int i = 0; i < e.GetLength(); ++i) {
        const wchar_t c = e[i];
        if (c < 0x20 || c == 0x7F || wcschr(L"\\/:*?\"<>|", c)) return FALSE;
    }
    return TRUE;
}

CString ExtensionRowText(const CString& e, const CString& typeName) {
    // Padding first and cutting second gives a fixed width: "csv" becomes "csv" plus five blanks,
    // and "properties" becomes "properti". With type name "Text Document" the row reads " csv
    // Text Document".
    CString padded = e + CString(L' ', 8);
    return L" " + padded.Left(8) + L" " + typeName;
}

CString GetExtensionTypeName(const CString& e) {
    // The dummy file lies in the temporary folder, never beside the current one.
    const CString folder = GetTempFolder();
    if (folder.IsEmpty()) return CString();
    // The file name is a dot followed by the extension, so the shell sees a file with no base name
    // and extension e; for "log" that is "Cache.tmp\.log" in the temporary folder.
    const CString path = folder + L"Cache.tmp\\." + e;
    // The dummy files go when the program ends.
    static DelFileE dummies;
    if (CreateEmptyFile(path)) dummies.Add(path);
    SHFILEINFOW info{};
    // Without SHGFI_USEFILEATTRIBUTES the shell reads the file itself, so the file must exist; a
    // zero return gives the empty name.
    if (!::SHGetFileInfoW(path, 0, &info, sizeof info, SHGFI_TYPENAME)) return CString();
    return CString(info.szTypeName);
}

BOOL WriteClassRegistration(RollBackP& journal, BOOL on, const CString& dllPath) {
    // Comparing with FALSE turns any nonzero BOOL into on.
    return WriteServerClass(journal, HKEY_CURRENT_USER, kClassesKey, dllPath.str(), kApartment, on != FALSE);
}

BOOL ProbeClassRegistrationHKCU(RollBackP& journal, const CString& dllPath) {
    return ProbeServerClass(journal, HKEY_CURRENT_USER, kClassesKey, dllPath.str(), kApartment);
}

BOOL ProbeClassRegistrationHKCR(RollBackP& journal, const CString& dllPath) {
    // HKEY_CLASSES_ROOT is itself the classes view, so the subkey is empty; it merges per-user and
    // machine classes, so a registration made for all users is found here too.
    return ProbeServerClass(journal, HKEY_CLASSES_ROOT, L"", dllPath.str(), kApartment);
}

CTorumiDlg::CTorumiDlg(CWnd* pParent, const CString& programPath)
    : CDialog(IDD, pParent), m_journal(L""), m_programPath(programPath) {
    m_hIcon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

void CTorumiDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_STATE, m_editState);
    DDX_Control(pDX, IDC_REGISTER_CHECKED, m_btnRegister);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDC_USE_SHELL_EXT, m_chkUse);
    DDX_Control(pDX, IDC_BROWSE_DLL, m_btnBrowse);
    DDX_Control(pDX, IDC_EXT_LIST, m_extList);
    DDX_Text(pDX, IDC_DLL_PATH, m_dllPath);
    DDX_Text(pDX, IDC_DLL_VERSION, m_dllVersion);
    DDX_Text(pDX, IDC_STATE, m_stateText);
    DDX_Check(pDX, IDC_USE_SHELL_EXT, m_useShellExt);
}

BOOL CTorumiDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    AppendAboutMenuItem(this, IDS_ABOUTBOX);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // Before anything is read from the registry, on a thread of its own: the dialog shows and
    // answers at once; the result comes back as a message.
    m_updateCheck.Start(m_hWnd);

    // The state box shows the DLL the per-user registration names, or kNotRegistered when it names
    // none.
    m_stateText = ReadServerClassDll(m_journal, HKEY_CURRENT_USER, kClassesKey);
    if (m_stateText.IsEmpty()) m_stateText = kNotRegistered;

    const std::wstring program = m_programPath.IsEmpty() ? GetModuleFilePath(nullptr) : m_programPath.str();
    std::wstring folder = GetFolderPart(CString(program.c_str())).str();
    // A separator is added only when missing, so "C:\Tools" and "C:\Tools\" both give "C:\Tools\"
    // + kDllName.
    if (folder.empty() || !IsPathSeparator(folder.back())) folder += L'\\';
    const CString defaultDll = CString(folder.c_str()) + kDllName;

    // Rows and m_rowExtensions must exist before UpdateRegistrationState probes them; each row is
    // made as tall as the state box.
    FillExtensionList(m_extList);
    RECT stateRect{};
    m_editState.GetWindowRect(&stateRect);
    m_extList.SetItemHeight(0, static_cast<UINT>(stateRect.bottom - stateRect.top));

    m_dllPath = defaultDll;
    m_dllVersion = FileVer(m_dllPath).FileVersion();
    // The path and version reach their controls before CheckDllPath runs its own exchange.
    UpdateData(FALSE);

    // This order matters: CheckDllPath disables OK when the DLL is missing, and
    // UpdateRegistrationState re-enables it when a registration is found. OK therefore stays
    // disabled only when the DLL is missing and nothing is registered.
    CheckDllPath();
    UpdateRegistrationState();

    RECT client{};
    GetClientRect(&client);
    // Layout runs once for the size the dialog starts with.
    Layout(client.right, client.bottom);
    return TRUE;
}

BOOL CTorumiDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == UpdateCheckTask::kDoneMessage) {
        m_updateCheck.Finish(wParam);
        if (pResult) *pResult = 0;
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}

void CTorumiDlg::OnDestroy() {
    // A check still running is ended; it posts nothing to the window that goes.
    m_updateCheck.Stop();
    CDialog::OnDestroy();
}

void CTorumiDlg::OnOK() {
    m_journal.Commit();
    EndDialog(IDOK);
}

BOOL CTorumiDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    static const CommandEntry<CTorumiDlg> table[] = {
        {BN_CLICKED, IDC_USE_SHELL_EXT, &CTorumiDlg::OnUseShellExt},
        {BN_CLICKED, IDC_BROWSE_DLL, &CTorumiDlg::OnBrowseDll},
        {BN_CLICKED, IDC_TEXT_SETTINGS, &CTorumiDlg::OnTextSettings},
        {BN_CLICKED, IDC_REGISTER_CHECKED, &CTorumiDlg::OnRegisterChecked},
    };
    // Only a listed notification code and id pair goes to a handler; anything else reaches the
    // base class.
    return DispatchCommand(this, table, wParam) || CDialog::OnCommand(wParam, lParam);
}

void CTorumiDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // The system uses the low four bits of nID, so they are masked before comparing.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CTorumiDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = ::GetSystemMetrics(SM_CXICON);
    const int cyIcon = ::GetSystemMetrics(SM_CYICON);
    RECT rect{};
    GetClientRect(&rect);
    // The icon is centred with rounding: a client 36 wide and an icon 32 wide give x = (36 - 32 +
    // 1) / 2 = 2.
    const int x = (rect.right - rect.left - cxIcon + 1) / 2;
    const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    ::DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
}

void CTorumiDlg::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    Layout(cx, cy);
}

void CTorumiDlg::Layout(int cx, int cy) {
    const HWND list = ::GetDlgItem(m_hWnd, IDC_EXT_LIST);
    const HWND state = ::GetDlgItem(m_hWnd, IDC_STATE);
    // WM_SIZE can arrive before the controls exist, and then nothing is moved.
    if (!list || !state) return;
    // The list keeps its top and gets 10-pixel margins left, right and bottom, so cx = 400 gives a
    // width of 380. The state box keeps its left, top and height, and its right edge goes to cx -
    // 10.
    RECT r{};
    ::GetWindowRect(list, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    ::MoveWindow(list, 10, r.top, cx - 20, cy - 10 - r.top, TRUE);
    ::GetWindowRect(state, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    ::MoveWindow(state, r.left, r.top, cx - 10 - r.left, r.bottom - r.top, TRUE);
}

HCURSOR CTorumiDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

BOOL CTorumiDlg::CheckDllPath() {
    // A path whose text lacks "Parve" changes nothing and gives FALSE.
    if (m_dllPath.Find(L"Parve") < 0) return FALSE;
    if (FileExists(m_dllPath)) {
        m_btnBrowse.ShowWindow(SW_HIDE);
        m_chkUse.EnableWindow(TRUE);
    } else {
        m_btnBrowse.ShowWindow(SW_SHOW);
        m_chkUse.EnableWindow(FALSE);
        m_btnOK.EnableWindow(FALSE);
        // The chooser opens by itself once the dialog runs.
        PostMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSE_DLL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(m_btnBrowse.m_hWnd));
    }
    UpdateData(FALSE);
    return TRUE;
}

void CTorumiDlg::UpdateRegistrationState() {
    BOOL registered = ProbeClassRegistrationHKCU(m_journal, m_dllPath);
    // HKCU is asked first, and HKCR only when HKCU has no match.
    if (!registered) registered = ProbeClassRegistrationHKCR(m_journal, m_dllPath);
    m_useShellExt = registered;
    m_btnRegister.EnableWindow(registered);
    // OK is enabled here when the class is registered but never disabled.
    if (registered) m_btnOK.EnableWindow(TRUE);
    ApplyHandlerStates(m_journal, m_extList, m_useShellExt);
    UpdateData(FALSE);
}

void CTorumiDlg::FillExtensionList(CCheckListBox& list) {
    list.ResetContent();
    CStringArray all;
    GetAllExtensions(all);
    m_rowExtensions.RemoveAll();
    for (INT_PTR i = 0; i < all.GetSize(); ++i) {
        const CString& e = all[i];
        if (!IsListableExtension(e)) continue;
        const int row = list.AddString(ExtensionRowText(e, GetExtensionTypeName(e)));
        if (row < 0) continue;
        // The extension is stored only after its row was added, so the row index and the array
        // index stay in step. Every row starts checked until ApplyHandlerStates corrects it.
        m_rowExtensions.Add(e);
        list.SetCheck(row, 1);
    }
}

void CTorumiDlg::ApplyHandlerStates(RollBackP& journal, CCheckListBox& list, BOOL use) {
    const int rows = list.GetCount();
    for (int i = 0; i < rows && i < m_rowExtensions.GetSize(); ++i) {
        const int c = list.GetCheck(i);
        // The handlers decide the check: ours gives 1 and none gives 0. With any other answer the
        // row is enabled only while use is on, and a checked row becomes 2, which
        // OnRegisterChecked then skips. For example, a checked row whose extension is served by
        // another handler, with use on, shows state 2.
        switch (ProbeExtensionHandlers(journal, m_rowExtensions[i])) {
            case kHandlerOurs:
                if (c == 0) list.SetCheck(i, 1);
                break;
            case kHandlerNone:
                if (c == 1) list.SetCheck(i, 0);
                break;
            default:
                list.Enable(i, use);
                if (use && c == 1) list.SetCheck(i, 2);
                break;
        }
    }
}

void CTorumiDlg::ReportRegistryFailure(const CString& errorText) {
    MessageBoxLog(errorText, MB_OK | MB_ICONEXCLAMATION);
}

void CTorumiDlg::OnUseShellExt() {
    UpdateData(TRUE);
    m_btnRegister.EnableWindow(m_useShellExt);
    if (m_useShellExt) m_btnOK.EnableWindow(TRUE);
    if (!WriteClassRegistration(m_journal, m_useShellExt, m_dllPath)) {
        ReportRegistryFailure(m_journal.GetErrorText());
        // Show what the registry holds now, not what was asked for.
        UpdateRegistrationState();
        return;
    }
    ApplyHandlerStates(m_journal, m_extList, m_useShellExt);
}

void CTorumiDlg::OnBrowseDll() {
    BrowseFile chooser(this, m_dllPath);
    chooser.SetFilter(kDllFilter);
    // A cancelled chooser leaves path, version and state as they were.
    if (!chooser.DoModal()) return;
    m_dllPath = chooser.GetResult();
    m_dllVersion = FileVer(m_dllPath).FileVersion();
    UpdateData(FALSE);
    CheckDllPath();
    UpdateRegistrationState();
}

void CTorumiDlg::OnTextSettings() {
    CSetTExtDlg lists(this);
    lists.DoModal();
    // The lists may have changed whatever DoModal returned, so the rows and their extensions are
    // rebuilt and probed again.
    FillExtensionList(m_extList);
    UpdateRegistrationState();
}

void CTorumiDlg::OnRegisterChecked() {
    CString failures;
    const int rows = m_extList.GetCount();
    for (int i = 0; i < rows && i < m_rowExtensions.GetSize(); ++i) {
        const int state = m_extList.GetCheck(i);
        // Only clear states 0 and 1 are written; rows in state 2 stay untouched.
        if (state != 0 && state != 1) continue;
        CString failure;
        // A failure that comes without text is not reported.
        if (!SetExtensionHandlers(m_journal, state, m_rowExtensions[i], &failure) && !failure.IsEmpty())
            failures += failure + L"\n";
    }
    if (!failures.IsEmpty()) ReportRegistryFailure(failures);
    // A new probe shows what the writes actually left in the registry.
    ApplyHandlerStates(m_journal, m_extList, m_useShellExt);
}
