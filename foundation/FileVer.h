// FileVer: the string values of a program's or DLL's version resource (first translation),
// answered by name; a value that cannot be read answers with the reader's error text, so that a
// field that shows it is never empty. Also the version-number rule and the About box texts.
#pragma once

#include <windows.h>

#include "classlib/CString.h"
#include "foundation/VersionResource.h"

class FileVer {
public:
    explicit FileVer(const CString& path = CString());
    virtual ~FileVer() = default;

    virtual BOOL SetPath(const CString& path);
    virtual CString GetPath() const { return m_path; }
    // Reads the version resource of the path; TRUE when it and its first translation were read.
    virtual BOOL Load();
    // The value of the first translation, else the current error text.
    virtual CString QueryValue(const CString& name);

    virtual CString Comments() { return QueryValue(L"Comments"); }
    virtual CString CompanyName() { return QueryValue(L"CompanyName"); }
    virtual CString FileDescription() { return QueryValue(L"FileDescription"); }
    virtual CString FileVersion() { return QueryValue(L"FileVersion"); }
    virtual CString InternalName() { return QueryValue(L"InternalName"); }
    virtual CString LegalCopyright() { return QueryValue(L"LegalCopyright"); }
    virtual CString LegalTrademarks() { return QueryValue(L"LegalTrademarks"); }
    virtual CString OriginalFilename() { return QueryValue(L"OriginalFilename"); }
    virtual CString PrivateBuild() { return QueryValue(L"PrivateBuild"); }
    virtual CString ProductName() { return QueryValue(L"ProductName"); }
    virtual CString ProductVersion() { return QueryValue(L"ProductVersion"); }
    virtual CString SpecialBuild() { return QueryValue(L"SpecialBuild"); }

    // An empty text clears the error (the text becomes 21 underscores, the flag 0).
    virtual BOOL SetError(const CString& text);
    virtual CString GetError() const { return m_error; }
    virtual BOOL HasError() const { return m_hasError; }

    // A version text as a number that orders versions by their first two fields ("1, 2, 3, 4"
    // gives 1.234); 0 for a text that does not begin with a digit.
    static double VersionToNumber(const CString& text);
    static double VersionTextToNumber(const CString& text) { return VersionToNumber(text); }
    // VersionToNumber of the running program's own "FileVersion".
    static double GetOwnVersionNumber();

    // Fills the About box's two text items of this program from its own version resource:
    // "<FileDescription>   Version <FileVersion>" and the "LegalCopyright" line. The item ids are
    // the program's (chosen where the program is linked).
    static BOOL SetAboutText(HWND hDialog);
    // The same with the two items given.
    static BOOL SetAboutTextItems(HWND hDialog, int versionItem, int copyrightItem);

private:
    CString m_path;
    VersionResource m_resource;  // the block and the prefix of the first translation
    int m_hasError = 0;
    CString m_error;
};
