// FVersion: the string values of a file's version resource (first translation) for the
// standard-string family. A value that cannot be read answers with the empty text; the reason goes
// to the standard error stream, one line each.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/VersionResource.h"

class FVersion {
public:
    explicit FVersion(const std::wstring& path = std::wstring());
    virtual ~FVersion() = default;
    FVersion(const FVersion&) = delete;
    FVersion& operator=(const FVersion&) = delete;

    // Stores the path and loads it when it names an existing file; the load's result, else FALSE.
    virtual BOOL SetFile(const std::wstring& path);
    virtual BOOL SetFile(const wchar_t* path);
    virtual std::wstring QueryValue(const std::wstring& name);
    virtual BOOL Load();

    virtual std::wstring Comments() { return QueryValue(L"Comments"); }
    virtual std::wstring CompanyName() { return QueryValue(L"CompanyName"); }
    virtual std::wstring FileDescription() { return QueryValue(L"FileDescription"); }
    virtual std::wstring FileVersion() { return QueryValue(L"FileVersion"); }
    virtual std::wstring InternalName() { return QueryValue(L"InternalName"); }
    virtual std::wstring LegalCopyright() { return QueryValue(L"LegalCopyright"); }
    virtual std::wstring LegalTrademarks() { return QueryValue(L"LegalTrademarks"); }
    virtual std::wstring OriginalFilename() { return QueryValue(L"OriginalFilename"); }
    virtual std::wstring PrivateBuild() { return QueryValue(L"PrivateBuild"); }
    virtual std::wstring ProductName() { return QueryValue(L"ProductName"); }
    virtual std::wstring ProductVersion() { return QueryValue(L"ProductVersion"); }
    virtual std::wstring SpecialBuild() { return QueryValue(L"SpecialBuild"); }

private:
    std::wstring m_path;
    VersionResource m_resource;  // the data and the prefix of the first translation
};
