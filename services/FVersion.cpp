/*
 * Reads string values from a file's version resource, writing each failure as one line on standard
 * error and answering with an empty string. The constructor or SetFile sets the path and loads
 * when the file exists. Load fills the block and builds the prefix of the first translation with
 * lowercase digits. QueryValue loads on its own when no prefix is held.
 */
#include "services/FVersion.h"

#include <cstdio>
#include <cwchar>

#include "foundation/Folders.h"

namespace {

// One diagnostic line as bytes of the ANSI code page, whatever mode the stream is in.
void ErrorLine(const std::wstring& line) {
    std::string bytes;
    int n = ::WideCharToMultiByte(CP_ACP, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr,
                                  nullptr);
    if (n > 0) {
        bytes.resize(static_cast<size_t>(n));
        ::WideCharToMultiByte(CP_ACP, 0, line.c_str(), static_cast<int>(line.size()), bytes.data(), n,
                              nullptr, nullptr);
    }
    bytes += '\n';
    fputs(bytes.c_str(), stderr);
    fflush(stderr);
}

}  // namespace

FVersion::FVersion(const std::wstring& path) : m_path(path) {
    // An empty or missing path loads nothing and reports nothing; QueryValue then tries Load and
    // reports its failure.
    if (!m_path.empty() && FileExistsWS(m_path.c_str(), FALSE)) Load();
}

BOOL FVersion::SetFile(const std::wstring& path) { return SetFile(path.c_str()); }

BOOL FVersion::SetFile(const wchar_t* path) {
    m_path = path ? path : L"";
    if (!m_path.empty() && FileExistsWS(m_path.c_str(), FALSE)) return Load();
    return FALSE;
}

BOOL FVersion::Load() {
    m_prefix.clear();
    m_handle = 0;
    m_size = ::GetFileVersionInfoSizeW(m_path.c_str(), &m_handle);
    if (m_size == 0) {
        ErrorLine(L"::GetFileVersionInfoSize ... 0");
        return FALSE;
    }
    // Twice the reported size is zero-filled for the block.
    m_data.assign(static_cast<size_t>(m_size) * 2, 0);
    if (!::GetFileVersionInfoW(m_path.c_str(), m_handle, m_size, m_data.data())) {
        ErrorLine(L"::GetFileVersionInfo ... false");
        return FALSE;
    }
    LPVOID value = nullptr;
    UINT len = 0;
    if (!::VerQueryValueW(m_data.data(), L"\\VarFileInfo\\Translation", &value, &len)) {
        ErrorLine(L"::VerQueryValue ... false");
        return FALSE;
    }
    if (len == 0 || !value) {
        ErrorLine(L"::VerQueryValue   len = 0");
        return FALSE;
    }
    const WORD* words = static_cast<const WORD*>(value);
    wchar_t code[16];
    // _snwprintf leaves no terminator when the output fills the count, so the last element is set
    // to null by hand.
    _snwprintf(code, 16, L"%04x%04x", words[0], words[1]);
    code[15] = L'\0';
    m_prefix = std::wstring(L"\\StringFileInfo\\") + code + L"\\";
    return TRUE;
}

std::wstring FVersion::QueryValue(const std::wstring& name) {
    // While no prefix is held, each query retries Load, so each such failure writes its line
    // again.
    if (m_prefix.empty() && !Load()) return std::wstring();
    LPVOID value = nullptr;
    UINT len = 0;
    const std::wstring key = m_prefix + name;
    if (!::VerQueryValueW(m_data.data(), key.c_str(), &value, &len) || !value) {
        ErrorLine(L"::VerQueryValue ...   " + name);
        return std::wstring();
    }
    if (len == 0) {
        ErrorLine(L"::VerQueryValue len=0 " + name);
        return std::wstring();
    }
    const auto* text = static_cast<const wchar_t*>(value);
    // Takes at most len characters and stops at the first null inside them.
    return std::wstring(text, ::wcsnlen(text, len));
}
