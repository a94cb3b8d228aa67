/*
 * Walks matching entries one step ahead: FindFile fetches the first match into m_next, and each
 * FindNextFile makes m_next current and fetches the one after it, so its result says whether
 * anything is left. The pattern's folder text, kept in m_prefix, is joined to each name by
 * GetFilePath. The accessors answer empty, 0 or FALSE until an entry is current.
 */
#include "classlib/CFileFind.h"

#include <cwchar>

BOOL CFileFind::FindFile(LPCWSTR pattern) {
    // Closing first means a second FindFile on the same object drops the earlier search and its
    // current entry.
    Close();
    if (!pattern || !*pattern) pattern = L"*.*";

    const std::wstring text(pattern);
    const size_t sep = text.find_last_of(L"\\/");
    if (sep != std::wstring::npos) {
        m_prefix = CString(text.substr(0, sep + 1));
    } else if (text.size() >= 2 && text[1] == L':') {
        m_prefix = CString(text.substr(0, 2));  // drive-relative, as in "C:*.txt"
    } else {
        m_prefix.Empty();
    }

    m_hFind.reset(::FindFirstFileW(pattern, &m_next));
    if (!m_hFind) {
        m_prefix.Empty();
        return FALSE;
    }
    m_hasNext = true;
    return TRUE;
}

BOOL CFileFind::FindNextFile() {
    if (!m_hasNext) return FALSE;
    m_current = m_next;
    m_hasCurrent = true;
    // A failed fetch ends the walk but leaves the entry just made current readable.
    m_hasNext = ::FindNextFileW(m_hFind.get(), &m_next) != FALSE;
    return m_hasNext;
}

void CFileFind::Close() {
    m_hFind.reset();
    m_hasNext = false;
    m_hasCurrent = false;
    m_prefix.Empty();
}

CString CFileFind::GetFileName() const { return m_hasCurrent ? CString(m_current.cFileName) : CString(); }

CString CFileFind::GetFilePath() const { return m_hasCurrent ? m_prefix + m_current.cFileName : CString(); }

CString CFileFind::GetFileTitle() const {
    if (!m_hasCurrent) return CString();
    CString name(m_current.cFileName);
    const int dot = name.ReverseFind(L'.');
    return dot < 0 ? name : name.Left(dot);
}

ULONGLONG CFileFind::GetLength() const {
    if (!m_hasCurrent) return 0;
    return (static_cast<ULONGLONG>(m_current.nFileSizeHigh) << 32) | m_current.nFileSizeLow;
}

BOOL CFileFind::MatchesMask(DWORD mask) const {
    return m_hasCurrent && (m_current.dwFileAttributes & mask) != 0;
}

BOOL CFileFind::IsDots() const {
    if (!m_hasCurrent || !IsDirectory()) return FALSE;
    const wchar_t* n = m_current.cFileName;
    return (n[0] == L'.' && n[1] == L'\0') || (n[0] == L'.' && n[1] == L'.' && n[2] == L'\0');
}
