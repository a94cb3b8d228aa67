// The viewer's main dialog (dialog 102): the document list with pictures, the selected
// document's path and picture, and the buttons that act on the selected document (paste a
// picture for it, open it, show it in Explorer, register its extension for thumbnails, copy its
// picture beside it) and on the list file (edit it in Notepad, reload it). Files dropped on the
// window join the list at the top.
#pragma once

#include <windows.h>

#include "classlib/CArray.h"
#include "classlib/CDialog.h"
#include "classlib/Controls.h"
#include "classlib/CString.h"
#include "services/settings/Profile.h"
#include "services/update/UpdateCheckTask.h"
#include "viewer/pictures/DImageS.h"
#include "viewer/list/ODListBox.h"
#include "viewer/res/KalvoIds.h"

// The extension of a path as the register button takes it, lower-cased: empty when the path has
// none, or when it is a placeholder or holds characters that no extension holds (wildcards,
// separators, quotes, blanks or control characters); such a name must never become a key below
// the user's classes.
CString RegistrableExtension(const CString& path);

// Where the copy button puts a document's picture: beside the document under its name with
// ".emf" in place of its last extension, or, when that file exists, the document's full name
// followed by ".emf".
CString EmfCopyTarget(const CString& document);

// The lines the paste shows for a pasted EMF: the bounds (top, left, right, bottom and height to
// width), then the frame the same way. A width of 0 gives the ratio 0.
CString EmfHeaderText(const ENHMETAHEADER& header);

class CKalvoDlg : public CDialog {
public:
    enum { IDD = IDD_KALVO_DIALOG };
    explicit CKalvoDlg(CWnd* pParent = nullptr);
    ~CKalvoDlg() override;

    BOOL OnInitDialog() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnSysCommand(UINT nID, LPARAM lParam) override;
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;
    void OnSize(UINT nType, int cx, int cy) override;
    int OnCreate(LPCREATESTRUCTW lpCreateStruct) override;
    void OnDropFiles(HDROP hDropInfo) override;
    void OnDestroy() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    void OnListSelChange();
    void OnPasteClipboard();
    void OnOpenDocument();
    void OnShowInExplorer();
    void OnListDblClk();
    void OnRegisterExtension();
    void OnCopyEmfToDocumentFolder();
    void OnEditSideFile();
    void OnReloadSideFile();

    // What the dialog holds (for the program's own checks and its tests).
    const CStringArray& GetDocumentPaths() const { return m_docPaths; }
    int GetSelectionIndex() const { return m_selectedIndex; }
    const CString& GetSelectedPath() const { return m_selectedPath; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    bool HasSelection() const;
    // The control layout rule: the row of buttons stays, the list, the path field and the
    // preview stretch with the window.
    void LayoutControls();
    // The list file's lines become the document paths; the list is filled again.
    void LoadListFile();
    void FillList();
    // Hides and shows the preview, so that it is painted again.
    void RepaintPreview();
    // Enables the register button only for a selected document whose extension can be
    // registered and has no shell handler yet.
    void UpdateRegisterButton();

    Profile m_profile;
    CStringArray m_docPaths;
    ListBoxDocMF m_list;
    CArray<DImageS> m_pictures;
    CButton m_registerButton;
    CEdit m_pathField;
    CStatic m_preview;
    CString m_selectedPath;
    HICON m_icon = nullptr;  // a shared resource icon: not destroyed
    int m_selectedIndex = -1;
    // The update check of the start, beside the dialog.
    UpdateCheckTask m_updateCheck;
};
