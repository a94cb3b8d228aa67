// The folder and file choosers: BrowseFolder shows the shell's folder browser, BrowseFile the
// platform's open or save dialog. The base keeps the owner, the start folder and the title. The
// rules around the dialogs (where the browser starts, which name the file dialog shows, how the
// filter and the answer are written) are plain functions below.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <string>

#include "classlib/CArray.h"
#include "classlib/CString.h"
#include "classlib/Handles.h"

class CWnd;

// The start of a folder browser for `text`: the text itself when `parses` accepts it, else the
// nearest parent (cut at the last '\', else the last '/') that it accepts; empty when none does.
CString FindStartFolder(const CString& text, const std::function<bool(const CString&)>& parses);
// The start folder without one trailing '\', and the browser flags with BIF_BROWSEINCLUDEFILES
// added when that folder is not empty and not an existing folder (a file's path, say).
CString BrowseStartFolder(const CString& startFolder, UINT& flags);
// The name the open dialog shows: the name itself when it names an existing file, else the text
// after its last '\' (else '/'), else nothing.
CString OpenDialogFileName(const CString& name);
// "text|pattern|...||" in the dialog's form: each '|' a NUL, ending with two NULs.
std::wstring DialogFilter(const CString& filter);
// The paths of the dialog's answer: with multiple selection a folder and the names, each ended by
// a NUL, a second NUL after the last (a single path alone when one file was chosen); else the one
// path.
void ParseFileAnswer(const wchar_t* buffer, size_t size, BOOL multiple, CStringArray& out);

class BrowseFF {
public:
    BrowseFF(const BrowseFF&) = delete;
    BrowseFF& operator=(const BrowseFF&) = delete;
    virtual ~BrowseFF();

    virtual BOOL SetOwner(CWnd* owner);
    // The text is kept; the shell's item of it, or of its nearest parent that the shell knows
    // (which then becomes the start folder), is where the browser starts.
    virtual BOOL SetStartFolder(const CString& text);
    virtual BOOL SetStartWindowsFolder();
    virtual BOOL SetStartSystemFolder();
    virtual BOOL SetStartCurrentFolder();
    virtual BOOL SetTitle(const CString& title);
    // TRUE when the user confirmed a choice.
    virtual BOOL DoModal() = 0;
    virtual CString GetResult() = 0;
    virtual CString GetStartFolder();
    virtual CString GetTitle();

protected:
    BrowseFF(CWnd* owner, const CString& startFolder);
    HWND OwnerWindow() const;

    CWnd* m_owner = nullptr;
    CString m_title;
    CString m_startFolder;
    ComPtr<IMalloc> m_malloc;
    PIDLIST_ABSOLUTE m_startItem = nullptr;
};

class BrowseFolder : public BrowseFF {
public:
    BrowseFolder(CWnd* owner, const CString& startFolder);
    ~BrowseFolder() override;

    BOOL DoModal() override;
    // The chosen folder.
    CString GetResult() override;
    virtual BOOL SetFlags(UINT flags);
    virtual UINT GetFlags();
    virtual CString GetFolder();

protected:
    static int CALLBACK SelectStart(HWND window, UINT message, LPARAM lParam, LPARAM data);

    CString m_folder;
    BROWSEINFOW m_info{};
};

class BrowseFile : public BrowseFF {
public:
    BrowseFile(CWnd* owner, const CString& startFolder);
    ~BrowseFile() override;

    BOOL DoModal() override;
    // The first chosen path.
    CString GetResult() override;
    // "text|pattern|text|pattern||".
    virtual BOOL SetFilter(const CString& filter);
    virtual BOOL SetFlags(int flags);
    // Save dialog, titled "ファイル名を指定してください".
    virtual BOOL SetSaveMode();
    virtual BOOL SetOpenMode();
    virtual BOOL SetFileName(const CString& name);
    virtual int GetFlags();
    virtual INT_PTR GetCount();
    // The index-th chosen path; the empty text before the first and past the last.
    virtual CString GetPath(INT_PTR index);

protected:
    static const size_t kMultiBufferChars = 25600;

    CStringArray m_paths;
    CString m_defaultExt = L"*";
    CString m_fileName;
    int m_flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    CString m_filter = L"Executable Files (*.exe)|*.exe|All Files (*.*)|*.*||";
    std::wstring m_multiBuffer;
    BOOL m_open = TRUE;
};
