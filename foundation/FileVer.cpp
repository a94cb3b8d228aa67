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
    SetError(CString());
    m_size = 0;
    m_block.RemoveAll();
    m_block.SetSize(1024);
    m_prefix.Empty();

    if (m_path.IsEmpty()) {
        SetError(L"FileNameIsEmpty");
        return FALSE;
    }
    if (!FileExists(m_path, FALSE)) {
        SetError(L"FileIsNothing");
        return FALSE;
    }
    m_handle = 0;
    m_size = ::GetFileVersionInfoSizeW(m_path, &m_handle);
    if (m_size == 0) return FALSE;  // no version resource: no error text either

    m_block.RemoveAll();
    m_block.SetSize(static_cast<INT_PTR>(m_size) * 2);
    if (!::GetFileVersionInfoW(m_path, m_handle, m_size, m_block.GetData())) {
        SetError(L"GetFileVersionInfo ..... 0");
        return FALSE;
    }

    LPVOID value = nullptr;
    UINT len = 0;
    if (!::VerQueryValueW(m_block.GetData(), kTranslation, &value, &len)) {
        SetError(CString(L"VerQueryValue(...\"") + kTranslation + L"\"...) ..... 0");
        return FALSE;
    }
    if (len == 0 || !value) {
        SetError(CString(L"VerQueryValue(...\"") + kTranslation + L"\"...)  Length Buffer ..... 0");
        return FALSE;
    }
    const WORD* words = static_cast<const WORD*>(value);
    CString prefix;
    prefix.Format(L"\\StringFileInfo\\%04X%04X\\", words[0], words[1]);
    m_prefix = prefix;
    return TRUE;
}

CString FileVer::QueryValue(const CString& name) {
    // Without a loaded block there is nothing to ask: the error text of the load answers.
    if (m_prefix.IsEmpty()) return m_error;
    LPVOID value = nullptr;
    UINT len = 0;
    CString key = m_prefix + name;
    if (!::VerQueryValueW(m_block.GetData(), key, &value, &len) || !value) return m_error;
    // The text is at most len characters; a value stored with length 0 has none (what follows it
    // in the block belongs to the next entry).
    return CString(static_cast<const wchar_t*>(value),
                   static_cast<int>(::wcsnlen(static_cast<const wchar_t*>(value), len)));
}

double FileVer::VersionToNumber(const CString& text) {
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
    CString line;
    line.Format(L"%s   Version %s", static_cast<LPCWSTR>(ver.FileDescription()),
                static_cast<LPCWSTR>(ver.FileVersion()));
    ::SetDlgItemTextW(hDialog, versionItem, line);
    return TRUE;
}
