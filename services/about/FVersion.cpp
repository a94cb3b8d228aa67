/*
 * Reads a file's version resource through VersionResource and answers its string values. Every
 * failure writes one line to the standard error stream naming the step that failed, and the caller
 * gets FALSE or the empty text.
 */
#include "services/about/FVersion.h"

#include <cstdio>

#include "foundation/Folders.h"

namespace {

// One diagnostic line as bytes of the ANSI code page, whatever mode the stream is in.
void ErrorLine(const std::wstring& line) {
    std::string bytes;
    // The first call only measures the converted length; the second fills the buffer. If
    // conversion fails, only the newline is written.
    int n = ::WideCharToMultiByte(CP_ACP, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr,
                                  nullptr);
    if (n > 0) {
        bytes.resize(static_cast<size_t>(n));
        ::WideCharToMultiByte(CP_ACP, 0, line.c_str(), static_cast<int>(line.size()), bytes.data(), n,
                              nullptr, nullptr);
    }
    bytes += '\n';
    fputs(bytes.c_str(), stderr);
    // Flushing puts each line out at once, even when stderr is buffered.
    fflush(stderr);
}

}  // namespace

FVersion::FVersion(const std::wstring& path) : m_path(path) {
    // A path naming no existing file is only stored; QueryValue tries to load it again later.
    if (!m_path.empty() && FileExistsWS(m_path.c_str(), FALSE)) Load();
}

BOOL FVersion::SetFile(const std::wstring& path) { return SetFile(path.c_str()); }

BOOL FVersion::SetFile(const wchar_t* path) {
    m_path = path ? path : L"";
    if (!m_path.empty() && FileExistsWS(m_path.c_str(), FALSE)) return Load();
    return FALSE;
}

BOOL FVersion::Load() {
    switch (m_resource.Read(m_path.c_str(), VersionResource::Digits::Lower)) {
        case VersionResource::Load::Read:
            return TRUE;
        case VersionResource::Load::NoResource:
            ErrorLine(L"::GetFileVersionInfoSize ... 0");
            return FALSE;
        case VersionResource::Load::ReadFailed:
            ErrorLine(L"::GetFileVersionInfo ... false");
            return FALSE;
        case VersionResource::Load::NoTranslation:
            ErrorLine(L"::VerQueryValue ... false");
            return FALSE;
        case VersionResource::Load::EmptyTranslation:
            ErrorLine(L"::VerQueryValue   len = 0");
            return FALSE;
    }
    // Reached only for a value outside the enumeration.
    return FALSE;
}

std::wstring FVersion::QueryValue(const std::wstring& name) {
    // While nothing is loaded, each query retries the load, so a failing file writes its error
    // line again on every query.
    if (!m_resource.IsLoaded() && !Load()) return std::wstring();
    std::wstring text;
    switch (m_resource.Query(name, text)) {
        case VersionResource::Value::Text:
            return text;
        case VersionResource::Value::Empty:
            ErrorLine(L"::VerQueryValue len=0 " + name);
            return std::wstring();
        // A missing value falls through to the general line below, which names the value.
        case VersionResource::Value::Missing:
            break;
    }
    ErrorLine(L"::VerQueryValue ...   " + name);
    return std::wstring();
}
