/*
 * Loads a file's version resource into a VersionResource and answers its string values by name,
 * with an error text that stands in for any value that cannot be read. Construction and SetPath
 * run Load, so queries see the current path's resource. Version texts are turned into comparable
 * numbers, and an About box is filled from the running module's own resource.
 */
#include "foundation/FileVer.h"

#include <cwchar>
#include <string>

#include "foundation/Folders.h"

namespace {

const wchar_t kNoError[] = L"_____________________";  // 21 underscores
const wchar_t kTranslation[] = L"\\VarFileInfo\\Translation";

CString ModuleFilePath() { return CString(GetModuleFilePath(nullptr)); }

}  // namespace

FileVer::FileVer(const CString& path) { FileVer::SetPath(path); }

BOOL FileVer::SetPath(const CString& path) {
    m_path = path;
    return Load();
}

BOOL FileVer::SetError(const CString& text) {
    if (text.IsEmpty()) {
        m_hasError = 0;
        m_error = kNoError;
    } else {
        m_hasError = 1;
        m_error = text;
    }
    return TRUE;
}

BOOL FileVer::Load() {
    // Clearing first means a failed load keeps neither an earlier block nor an earlier error text.
    SetError(CString());
    m_resource.Clear();

    if (m_path.IsEmpty()) {
        SetError(L"FileNameIsEmpty");
        return FALSE;
    }
    if (!FileExists(m_path, FALSE)) {
        SetError(L"FileIsNothing");
        return FALSE;
    }
    switch (m_resource.Read(m_path, VersionResource::Digits::Upper)) {
        case VersionResource::Load::Read:
            return TRUE;
        case VersionResource::Load::NoResource:
            return FALSE;  // no version resource: no error text either
        case VersionResource::Load::ReadFailed:
            SetError(L"GetFileVersionInfo ..... 0");
            return FALSE;
        case VersionResource::Load::NoTranslation:
            SetError(CString(L"VerQueryValue(...\"") + kTranslation + L"\"...) ..... 0");
            return FALSE;
        case VersionResource::Load::EmptyTranslation:
            SetError(CString(L"VerQueryValue(...\"") + kTranslation + L"\"...)  Length Buffer ..... 0");
            return FALSE;
    }
    return FALSE;
}

CString FileVer::QueryValue(const CString& name) {
    std::wstring text;
    switch (m_resource.Query(name.str(), text)) {
        case VersionResource::Value::Text:
            return CString(text.c_str(), static_cast<int>(text.size()));
        case VersionResource::Value::Empty:
            return CString();
        case VersionResource::Value::Missing:
            break;
    }
    // A value that is not there, or nothing loaded: the current error text (the load's failure
    // text, or the 21 underscores) answers.
    return m_error;
}

double FileVer::VersionToNumber(const CString& text) {
    // Starting with "0" lets a text with no digits still parse; "1, 2, 3, 4" becomes "01.234",
    // which _wtof reads as 1.234, since spaces are dropped and only the first separator becomes a
    // point.
    std::wstring number = L"0";
    bool pointSeen = false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text.GetAt(i);
        if (c == L'.' || c == L',') {
            if (!pointSeen) number += L'.';
            pointSeen = true;
        } else if (c != L' ') {
            number += c;
        }
    }
    return _wtof(number.c_str());
}

double FileVer::GetOwnVersionNumber() {
    FileVer ver(ModuleFilePath());
    return VersionToNumber(ver.FileVersion());
}

BOOL FileVer::SetAboutTextItems(HWND hDialog, int versionItem, int copyrightItem) {
    FileVer ver(ModuleFilePath());
    ::SetDlgItemTextW(hDialog, copyrightItem, ver.LegalCopyright());
    // Both parts come from QueryValue, so an unreadable description or version shows the error
    // text instead of an empty field.
    CString line;
    line.Format(L"%s   Version %s", static_cast<LPCWSTR>(ver.FileDescription()),
                static_cast<LPCWSTR>(ver.FileVersion()));
    ::SetDlgItemTextW(hDialog, versionItem, line);
    return TRUE;
}
