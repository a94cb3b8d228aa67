// The settings program's main dialog: switches the extension's per-user class registration on and
// off, shows for each extension of the three lists whether the extension serves it, and writes
// the handler keys of the checked rows. Every registry write goes through one journal that lives
// as long as the dialog: OK keeps the writes, any other way out puts every value back.
#pragma once

#include <windows.h>

#include "classlib/CArray.h"
#include "classlib/CCheckListBox.h"
#include "classlib/CDialog.h"
#include "classlib/CString.h"
#include "classlib/Controls.h"
#include "services/journal/RollBack.h"
#include "services/update/UpdateCheckTask.h"
#include "settingsapp/res/TorumiIds.h"

// The merged list of the three extension lists (CSV kinds, text kinds, other kinds), each entry
// once at the place of its first appearance, in stored order.
void GetAllExtensions(CStringArray& out);
// An entry that may become a row: not empty, not dots alone, no path or wildcard character
// (\ / : * ? " < > |), no control character and no "..". Any other name would address another
// registry key or a file outside the temporary folder, and the empty one would claim every file
// without extension.
BOOL IsListableExtension(const CString& e);
// A row's text: a blank, the extension padded with blanks to 8 characters and cut to 8, a blank
// and the type name.
CString ExtensionRowText(const CString& e, const CString& typeName);
// The shell's type name of files with the extension, asked of an empty file "Cache.tmp\.<e>" in
// the temporary folder (deleted when the program ends); empty when the shell gives none.
CString GetExtensionTypeName(const CString& e);

// The six values of the class registration below HKEY_CURRENT_USER\Software\Classes through the
// journal: on, the class with dllPath and "ThreadingModel" "Apartment"; off, the empty text in the
// same values. FALSE at the first write the registry refused (the journal's error text names it).
BOOL WriteClassRegistration(RollBackP& journal, BOOL on, const CString& dllPath);
// TRUE when the class key, its "ProgID" and "InProcServer32" name the class and dllPath exactly
// (case-sensitive), below HKEY_CURRENT_USER\Software\Classes, or below HKEY_CLASSES_ROOT.
BOOL ProbeClassRegistrationHKCU(RollBackP& journal, const CString& dllPath);
BOOL ProbeClassRegistrationHKCR(RollBackP& journal, const CString& dllPath);

class CTorumiDlg : public CDialog {
public:
    enum { IDD = IDD_TORUMI_DIALOG };
    // programPath: the program's own file, beside which the extension's DLL is looked for; empty
    // for the running program.
    explicit CTorumiDlg(CWnd* pParent = nullptr, const CString& programPath = CString());

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSysCommand(UINT nID, LPARAM lParam) override;
    void OnPaint() override;
    void OnSize(UINT nType, int cx, int cy) override;
    HCURSOR OnQueryDragIcon() override;
    void OnDestroy() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // The extensions of the rows, taken when the rows were filled: row i belongs to entry i.
    const CStringArray& RowExtensions() const { return m_rowExtensions; }

    RollBackP m_journal;
    CEdit m_editState;
    CButton m_btnRegister;
    CButton m_btnOK;
    CButton m_chkUse;
    CButton m_btnBrowse;
    CCheckListBox m_extList;
    CString m_dllPath;
    CString m_dllVersion;
    CString m_stateText;
    BOOL m_useShellExt = FALSE;
    HICON m_hIcon = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    void OnUseShellExt();
    void OnBrowseDll();
    void OnTextSettings();
    void OnRegisterChecked();

    BOOL CheckDllPath();
    void UpdateRegistrationState();
    void FillExtensionList(CCheckListBox& list);
    void ApplyHandlerStates(RollBackP& journal, CCheckListBox& list, BOOL use);
    // Shows a registry failure in the logged message box.
    void ReportRegistryFailure(const CString& errorText);
    void Layout(int cx, int cy);

private:
    CString m_programPath;
    CStringArray m_rowExtensions;
    // The update check of the start, beside the dialog.
    UpdateCheckTask m_updateCheck;
};
